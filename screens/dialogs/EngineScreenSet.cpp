/*
 * Connects the engine's screen makers to this program's screens. The menu, file-select and backlog
 * makers each build their screen over the script they are given, and the quick-load chooser runs a
 * TQuickLoadForm on the dialog host. Only the menu maker stores that script in the shared slot, so
 * the chooser answers an empty name until a menu has been made.
 */
#include "screens/dialogs/EngineScreenSet.h"

#include <memory>
#include <string>

#include "engine/core/KelEngine.h"
#include "screens/KelFileSelectScreen.h"
#include "screens/KelLogScreen.h"
#include "screens/KelMenuScreen.h"
#include "screens/dialogs/DialogHost.h"
#include "screens/dialogs/QuickLoadForm.h"

namespace kel {

void InstallEngineScreens(EngineDevices& devices, DialogHost& host) {
  // The game thread is made after the devices are handed over; the makers learn it first.
  auto game = std::make_shared<TKelScript*>(nullptr);
  // The file-select screen and devices.chooseQuickLoad both hold copies of this lambda, and it
  // holds the host by reference.
  auto chooseQuickLoad = [game, &host] {
    if (!*game) return std::string();
    TQuickLoadForm form(**game);
    host.RunModal(form);
    return form.ChosenFile();
  };
  devices.makeScreens.menu = [game](TKelScript& script, MessageDialogs&) -> std::unique_ptr<TKelMenu> {
    *game = &script;
    return std::make_unique<KelMenuScreen>(script);
  };
  devices.makeScreens.fileSelect = [chooseQuickLoad](TKelScript& script,
                                                     MessageDialogs& dialogs) -> std::unique_ptr<TKelFileselect> {
    auto screen = std::make_unique<KelFileSelectScreen>(script, dialogs);
    screen->ChooseQuickLoad = chooseQuickLoad;
    return screen;
  };
  devices.makeScreens.logScreen = [](TKelScript& script, MessageDialogs&) -> std::unique_ptr<TKelLog> {
    return std::make_unique<KelLogScreen>(script);
  };
  devices.chooseQuickLoad = chooseQuickLoad;
}

}  // namespace kel
