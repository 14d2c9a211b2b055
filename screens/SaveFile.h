#pragma once
// One save file as the game state sees it: seven information texts, an optional thumbnail
// (BMP bytes) and the game-state payload. InterimSaveData stores them in a checksummed
// envelope until the screens bring the save file of the game's own format.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/Stream.h"

namespace kel {

namespace platform {
class GameFileSystem;
}  // namespace platform

class TKelSaveData {
 public:
  virtual ~TKelSaveData() = default;
  virtual void SetHeader(const std::array<std::string, 7>& info) = 0;
  virtual void SetData(std::string payload) = 0;
  virtual const std::string& Data() const = 0;
  virtual void SetThumbnail(std::string bmp) = 0;
  // False when the save has no thumbnail.
  virtual bool SaveThumbnailToStream(Stream& stream) const = 0;
  virtual bool SaveToStream(Stream& target, bool encrypt, bool compress) = 0;
  virtual bool LoadFromStream(Stream& source, bool loadThumbnail, bool loadData) = 0;

  // The same through a file of the game folder (atomic replacement on save).
  bool SaveToFile(const platform::GameFileSystem& files, std::string_view path, bool encrypt, bool compress);
  bool LoadFromFile(const platform::GameFileSystem& files, std::string_view path, bool loadThumbnail, bool loadData);
};

class InterimSaveData : public TKelSaveData {
 public:
  explicit InterimSaveData(uint32_t key) : key_(key) {}
  void SetHeader(const std::array<std::string, 7>& info) override { info_ = info; }
  void SetData(std::string payload) override { data_ = std::move(payload); }
  const std::string& Data() const override { return data_; }
  void SetThumbnail(std::string bmp) override { thumbnail_ = std::move(bmp); }
  bool SaveThumbnailToStream(Stream& stream) const override;
  bool SaveToStream(Stream& target, bool encrypt, bool compress) override;
  bool LoadFromStream(Stream& source, bool loadThumbnail, bool loadData) override;
  const std::array<std::string, 7>& Header() const { return info_; }

 private:
  uint32_t key_;
  std::array<std::string, 7> info_;
  std::string thumbnail_;
  std::string data_;
};

}  // namespace kel
