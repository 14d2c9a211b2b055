#include "app/GraphicPartsFactory.h"

#include "foundation/DataFileLookup.h"
#include "foundation/FileReadStream.h"
#include "platform/GameFileSystem.h"
#include "platform/RandomAccessFile.h"
#include "foundation/SystemData.h"
#include "graphics/KelGraphicObject.h"
#include "scene/AnimationSoundChannels.h"
#include "scene/ImageAnimationBMP.h"
#include "scene/ImageLib.h"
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

std::unique_ptr<TImageLib> GraphicPartsFactory::MakeImage(TSound* sound) {
  ImageFiles files;
  files.resolve = [](std::string_view name) { return ResolveDataName(name); };
  files.read = [](std::string_view name, std::string& bytes) {
    std::unique_ptr<MemoryStream> file = OpenDataFile(name);
    if (!file) return false;
    bytes = file->TakeBytes();
    return true;
  };
  auto animation = std::make_unique<TImageAnimationBMP>(std::make_unique<TAnimationSoundChannels>(sound));
  return std::make_unique<TImageLib>(sound, std::move(animation), std::move(files));
}

}  // namespace kel

namespace kel {

MovieFiles GraphicPartsFactory::Files() const {
  MovieFiles f;
  platform::GameFileSystem* files = files_;
  f.openLoose = [files](std::string_view name) -> std::unique_ptr<Stream> {
    if (!files || name.empty()) return nullptr;
    std::unique_ptr<Stream> found;
    for (const char* base : {"", "GameData\\"}) {
      const std::optional<std::filesystem::path> path = files->Resolve(std::string(base) + "movie\\" + std::string(name));
      if (!path) continue;
      if (auto file = platform::RandomAccessFile::Open(*path)) found = std::make_unique<FileReadStream>(std::move(file));
    }
    return found;
  };
  f.openData = [](std::string_view name) -> std::unique_ptr<Stream> {
    if (name.empty() || ResolveDataName(name).empty()) return nullptr;
    return OpenDataFile(name);
  };
  return f;
}

std::unique_ptr<TKelTheoraMovie> GraphicPartsFactory::MakeTheoraMovie(TSound* sound, const void* owner) {
  return std::make_unique<TKelTheoraMovie>(sound, owner, clock_, Files());
}

}  // namespace kel
