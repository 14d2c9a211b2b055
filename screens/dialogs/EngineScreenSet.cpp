#include "screens/dialogs/EngineScreenSet.h"

#include <memory>
#include <string>

#include "engine/core/KelEngine.h"
#include "screens/dialogs/DialogHost.h"
#include "screens/dialogs/QuickLoadForm.h"

namespace kel {

void InstallEngineScreens(EngineDevices& devices, DialogHost& host) {
  // The game thread is made after the devices are handed over; the makers learn it first.
  auto game = std::make_shared<TKelScript*>(nullptr);
  devices.makeScreens.menu = [game](TKelScript& script) -> std::unique_ptr<TKelMenu> {
    *game = &script;
    return std::make_unique<NullMenu>();
  };
  devices.chooseQuickLoad = [game, &host] {
    if (!*game) return std::string();
    TQuickLoadForm form(**game);
    host.RunModal(form);
    return form.ChosenFile();
  };
}

}  // namespace kel
