#pragma once
// The ".b" animation file, both families: "abmp10", "abmp11" and "abmp12" (a compressed
// motion-data block, then the image and sound lists with their embedded files) and the old
// "ABMP7" (a 12-byte header, packed motions of 32-key layers, one image and Ogg sounds).
// The reader builds the motion data (shared by name through the motion-data cache), hands
// the embedded files to the animation's image and sound lists, and brings older data to
// the current meaning of the key fields.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "animation/ABMPData.h"
#include "foundation/ByteReader.h"
#include "foundation/Stream.h"

namespace kel {

class TMotionDataManager;

// One image entry as stored: kind 0 ".bmp", 1 ".jpg", 2 or 3 ".png", 4 ".m", 5 ".argb",
// 6 ".b", 7 ".ogv", 8 ".mdl".
struct TABMPImageRecord {
  int32_t Version = 0;  // number of the entry's tag; 7 for the old family's picture
  std::string Name;
  std::string FileName;
  uint8_t Kind = 3;
  int32_t OriginX = 0, OriginY = 0, OriginZ = 0;
  std::string_view Data;  // the embedded file; valid during the load only
  // The name the entry loads its file under (empty without data): the file name, else a
  // name of the entry's own within this animation plus the kind's extension.
  std::string LoadName;
};

// One sound entry as stored: kind 0 ".wav", 1 ".ogg".
struct TABMPSoundRecord {
  int32_t Version = 0;
  std::string Name;
  std::string FileName;
  uint8_t Kind = 1;
  std::string_view Data;
  std::string LoadName;
};

// The animation's image and sound lists, as the reader sees them.
class TABMPMedia {
 public:
  virtual ~TABMPMedia() = default;
  // The lists in file order; false fails the load. The data views live during the call.
  virtual bool LoadImages(const std::vector<TABMPImageRecord>& images) = 0;
  virtual bool LoadSounds(const std::vector<TABMPSoundRecord>& sounds) = 0;
  // The picture size of image entry i as loaded; 0 x 0 when there is none.
  virtual void GetImageSize(size_t index, int32_t& width, int32_t& height) = 0;
};

struct TABMPLoadResult {
  // Holds one lock of the cache entry: give it back with TMotionDataManager::Release.
  std::shared_ptr<TABMPData10> Data;
  int32_t FormatVersion = 0;  // 7, 10, 11 or 12
  bool FromCache = false;
};

// The file name without its extension (folder kept).
std::string AnimationNameOf(std::string_view fileName);
// The motion-data cache name of an animation: its name with "/" read as "\", plus "_Data".
// The folder is part of it, so same-named files in different folders keep their own data.
std::string MotionDataKey(std::string_view animationName);
// Extension of an image entry's or a sound entry's kind ("" for an unknown kind).
std::string_view ImageKindExtension(uint8_t kind);
std::string_view SoundKindExtension(uint8_t kind);

// Reads a ".b" file at the stream's position. A stream that is not an animation gives
// false with the position unchanged and no message; a broken or truncated one gives false
// with a line in the error log, the position unchanged and nothing kept (the media may
// hold entries: the caller clears them). On success the stream stands behind the file.
bool ReadAnimationFile(Stream& stream, std::string_view fileName, TMotionDataManager& cache, TABMPMedia& media,
                       TABMPLoadResult& result);

// The new family's motion-data block (tag, u32 length, compressed motion data) into data.
bool ReadMotionDataBlock(ByteReader& reader, TABMPData10& data);

}  // namespace kel
