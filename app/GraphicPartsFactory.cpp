#include "app/GraphicPartsFactory.h"

#include "foundation/SystemData.h"
#include "graphics/KelGraphicObject.h"
#include "sound/Sound.h"

namespace kel {

std::unique_ptr<TKelGraphic> GraphicPartsFactory::MakeGraphic(TSound* sound) {
  KelGraphicSettings s;
  const TSystemData& config = SystemConfig();
  s.width = config.ScreenWidth > 0 ? config.ScreenWidth : 640;
  s.height = config.ScreenHeight > 0 ? config.ScreenHeight : 480;
  if (sound) {
    s.effectChannels = sound->Effects().GetCount();
    s.streamChannels = sound->Streams().GetCount();
  }
  s.transitionsOff = [] { return SystemConfig().NamesOnlyMode != 0; };
  s.filterMode = [] { return SystemConfig().TextureFilterMode; };
  return std::make_unique<KelGraphicObject>(std::move(s));
}

}  // namespace kel
