// The settings dialog's readers of the game's files: any text as "System\Voice\VoiceData.dat"
// (its panels, their colours, names and pictures, the pictures being the same bytes under
// every name asked for) and as "System\Font\fontdata.dat" builds the pages without fault.
#include <cstdint>
#include <string>

#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "screens/SettingsModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  const std::string text(reinterpret_cast<const char*>(data), size);
  InitSystemConfig();
  SettingsModel::Services services;
  services.read = [&text](std::string_view, std::string& bytes) {
    bytes = text;
    return true;
  };
  services.useAlternate = [](std::string_view variable) { return variable.size() % 2 == 1; };
  SettingsModel model(services);
  model.Open();
  for (size_t i = 0; i < model.VoicePanels().size(); ++i) {
    const VoicePanel& panel = model.VoicePanels()[i];
    if (panel.Picture().GetWidth() != kVoicePictureWidth) __builtin_trap();
    model.SetVoicePosition(i, static_cast<int>(i % 11));
    (void)model.VoiceLabel(i);
  }
  (void)model.PageVisible(kSettingsFont);
  model.Close(false);
  return 0;
}
