#pragma once
// The image list of an animation and its entries: a still picture (shared through the
// decoded-image cache, optionally shown through a filtered copy), a movie, a nested
// animation or a 3-D model.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "animation/ABMPData.h"
#include "animation/ABMPFile.h"
#include "animation/AnimationMedia.h"
#include "foundation/Stream.h"

namespace kel {

class TARGB8888;
class TAnimationBMP;

class TABMPImageData10 : public TABMPBaseClass {
 public:
  // nesting: how many animations embed the one that owns this entry.
  TABMPImageData10(const TABMPBaseClass* owner, std::string name, bool shared, TAnimationSoundSystem* sound,
                   int32_t nesting);
  ~TABMPImageData10() override;

  // Name, filter and content emptied.
  void Clear();
  // length bytes at the stream's position (0: the rest), decoded by the name's extension,
  // in place of the entry's content (its name and filter kept); the stream then stands
  // behind them. False when nothing could be loaded.
  bool LoadFromStream(Stream& stream, int64_t length, std::string_view name);
  // An entry as stored in a ".b" file.
  bool LoadRecord(const TABMPImageRecord& record);
  // Rebuilds the filtered copy when the text differs (letter case aside) from the current one.
  void SetFilter(std::string_view text);
  // The picture becomes an owned copy of the image.
  void AssignImage(const TARGB8888* image);

  // The current picture: the movie's frame, the Theora movie's frame, the filtered copy or
  // the picture; nullptr when none.
  TARGB8888* GetImage() const;
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  // Running time: a movie's length, a nested animation's length, else 1.
  int32_t GetLength() const;

  TAnimationBMP* Animation() const { return animation_.get(); }
  TAnimationModel* Model() const { return model_.get(); }
  TARGB8888* Picture() const { return picture_.get(); }
  TARGB8888* Filtered() const { return filtered_.get(); }
  const std::string& Filter() const { return filter_; }
  // The nested animation was refused for nesting too deep.
  bool NestingRefused() const { return nestingRefused_; }

  uint8_t Kind = 3;
  uint8_t KindCopy = 3;
  int32_t OriginX = 0, OriginY = 0, OriginZ = 0;
  std::string FileName;
  std::string RawBytes;  // with the keep-sources flag only

 private:
  void RebuildFilter();
  // The picture, movie, animation or model and the raw bytes freed.
  void ReleaseContent();

  TAnimationSoundSystem* sound_ = nullptr;
  int32_t nesting_ = 0;
  bool nestingRefused_ = false;
  std::string filter_;
  std::shared_ptr<TARGB8888> picture_;  // from the decoded-image cache, or an owned copy
  std::unique_ptr<TARGB8888> filtered_;
  std::unique_ptr<TAnimationMovie> movie_, theora_;
  std::unique_ptr<TAnimationModel> model_;
  std::unique_ptr<TAnimationBMP> animation_;
};

class TABMPImage10 : public TABMPBaseClass {
 public:
  TABMPImage10(const TABMPBaseClass* owner, bool shared, TAnimationSoundSystem* sound, int32_t nesting);

  // Frees the entries from count on and makes empty ones up to it (named "ImgDat%d").
  void SetCount(size_t count);
  // One fresh empty entry.
  void Clear();
  bool LoadRecords(const std::vector<TABMPImageRecord>& records);
  size_t Count() const { return entries_.size(); }
  // nullptr beyond the list.
  TABMPImageData10* Entry(size_t i) const { return i < entries_.size() ? entries_[i].get() : nullptr; }

  int32_t Version = 10;

 private:
  TAnimationSoundSystem* sound_ = nullptr;
  int32_t nesting_ = 0;
  std::vector<std::unique_ptr<TABMPImageData10>> entries_;
};

}  // namespace kel
