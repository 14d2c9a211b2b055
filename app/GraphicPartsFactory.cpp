#include "app/GraphicPartsFactory.h"

#include "foundation/DataFileLookup.h"
#include "foundation/SystemData.h"
#include "graphics/KelGraphicObject.h"
#include "scene/AnimationSoundChannels.h"
#include "scene/ImageAnimationBMP.h"
#include "scene/ImageLib.h"
#include "scene/ImageTransition.h"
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
  return std::make_unique<KelGraphicObject>(std::move(s), std::make_unique<TImageTransition>(MakeImage(sound)));
}

std::unique_ptr<TImageLib> GraphicPartsFactory::MakeImage(TSound* sound) {
  ImageFiles files;
  files.resolve = [](std::string_view name) { return ResolveDataName(name); };
  files.read = [](std::string_view name, std::string& bytes) {
    std::unique_ptr<MemoryStream> file = OpenDataFile(name);
    if (!file) return false;
    bytes = file->TakeBytes();
    return true;
  };
  return std::make_unique<TImageLib>(sound, MakeAnimation(sound), std::move(files));
}

std::unique_ptr<TImageAnimation> GraphicPartsFactory::MakeAnimation(TSound* sound) {
  return std::make_unique<TImageAnimationBMP>(std::make_unique<TAnimationSoundChannels>(sound));
}

}  // namespace kel
