#pragma once
// The save file "KELSAVE110": a checksummed envelope around a 1024-byte header (magic,
// flags, date, seven information texts, the check string enciphered under the game's code
// key, version 4), a 15-bit BMP thumbnail and the game-state payload, compressed and then
// enciphered in 8-byte blocks. The body is padded with zeros to a multiple of 8 bytes, so
// the envelope's checksum guards every byte of it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/interpreter/KelSaveData.h"

namespace kel {

class KelSaveFile : public TKelSaveData {
 public:
  static constexpr size_t kHeaderSize = 1024;
  static constexpr int32_t kVersion = 4;

  explicit KelSaveFile(uint32_t key);

  void Clear() override;
  void SetHeader(const InfoTexts& texts) override;
  std::string InfoText(int index) const override;
  void SetInfoText(int index, std::string_view text) override;
  double SaveTime() const override;
  bool Enciphered() const override { return header_[16] != 0; }
  bool Compressed() const override { return header_[17] != 0; }
  void SetData(std::string payload) override;
  bool HasData() const override { return hasData_; }
  const std::string& Data() const override { return data_; }
  void SetThumbnail(const TARGB8888& picture) override;
  const std::string& ThumbnailBmp() const override { return thumbnail_; }
  bool SaveToStream(Stream& target, bool encipher, bool compress) override;
  bool LoadFromStream(Stream& source, bool loadThumbnail, bool loadPayload) override;

  // The header as it would be written or was read.
  const std::array<uint8_t, kHeaderSize>& Header() const { return header_; }
  // The clock SetHeader dates saves by; the local wall clock unless replaced.
  std::function<SaveDateTime()> Now = LocalNow;

 private:
  uint32_t key_;
  std::array<uint8_t, kHeaderSize> header_{};
  std::string thumbnail_;
  std::string data_;
  bool hasData_ = false;
};

// The first 122 bytes of the text, or 123 when the 122nd starts a double-byte character:
// the clip of the header's texts.
std::string ClipSjisString122(std::string_view text);

}  // namespace kel
