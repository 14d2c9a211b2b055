/*
 * Builds a context's graphic chain. MakeGraphic wraps a transition around MakeImage's image
 * library, which owns MakeAnimation's BMP animation with sound channels on the given sound object.
 * Screen size and channel counts are read once, at creation. The names-only and filter settings
 * are lambdas that read SystemConfig again on every call. Movie players share FindMovie, which
 * looks in the game file system, and clock_ from the constructor or SetClock.
 */
#include "app/GraphicPartsFactory.h"

#include "animation/MoviePlayers.h"
#include "foundation/DataFileLookup.h"
#include "foundation/FileReadStream.h"
#include "platform/GameFileSystem.h"
#include "platform/RandomAccessFile.h"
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
  // A screen size of zero or less in the config falls back to 640 by 480.
  s.width = config.ScreenWidth > 0 ? config.ScreenWidth : 640;
  s.height = config.ScreenHeight > 0 ? config.ScreenHeight : 480;
  // With a null sound, the channel counts keep the defaults of KelGraphicSettings.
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
  // Returns false and leaves bytes untouched when the data-file lookup opens nothing.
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

namespace kel {

// Tries "movie\name" and then "GameData\movie\name"; a path counts only if it resolves and is a
// file. The later match overwrites the earlier, so the GameData path wins when both exist. A null
// file system or an empty name gives nullopt.
std::optional<std::filesystem::path> GraphicPartsFactory::FindMovie(std::string_view name) const {
  std::optional<std::filesystem::path> found;
  if (!files_ || name.empty()) return found;
  for (const char* base : {"", "GameData\\"}) {
    std::optional<std::filesystem::path> path = files_->Resolve(std::string(base) + "movie\\" + std::string(name));
    if (path && files_->IsFile(std::string(base) + "movie\\" + std::string(name))) found = std::move(path);
  }
  return found;
}

std::unique_ptr<TKelDirectShowPlayer> GraphicPartsFactory::MakeDirectShowPlayer(TSound* sound) {
  TKelDirectShowPlayer::Environment env;
  // The lambda captures this, so the factory must outlive the player.
  env.findMovie = [this](std::string_view name) { return FindMovie(name); };
  env.sound = sound;
  // The clock pointer is copied when the player is made, so a later SetClock does not reach
  // existing players.
  env.clock = clock_;
  return std::make_unique<TKelDirectShowPlayer>(std::move(env));
}

std::unique_ptr<TKelFlashLib> GraphicPartsFactory::MakeFlashPlayer() {
  TKelFlashLib::Environment env;
  env.findMovie = [this](std::string_view name) { return FindMovie(name); };
  return std::make_unique<TKelFlashLib>(std::move(env));
}

MovieFiles GraphicPartsFactory::Files() const {
  MovieFiles f;
  // Opens the found path as a random-access stream. Returns null when the movie is not found or
  // the open fails.
  f.openLoose = [this](std::string_view name) -> std::unique_ptr<Stream> {
    const std::optional<std::filesystem::path> path = FindMovie(name);
    if (!path) return nullptr;
    auto file = platform::RandomAccessFile::Open(*path);
    return file ? std::make_unique<FileReadStream>(std::move(file)) : nullptr;
  };
  f.openData = [](std::string_view name) -> std::unique_ptr<Stream> {
    // Empty names and names the lookup does not resolve return null before any open is tried.
    if (name.empty() || ResolveDataName(name).empty()) return nullptr;
    return OpenDataFile(name);
  };
  return f;
}

std::unique_ptr<TKelTheoraMovie> GraphicPartsFactory::MakeTheoraMovie(TSound* sound, const void* owner) {
  return std::make_unique<TKelTheoraMovie>(sound, owner, clock_, Files());
}

}  // namespace kel
