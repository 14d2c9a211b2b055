#pragma once
// The script state record: 1199 bytes saved raw with every game. The fields the
// interpreter uses sit at fixed offsets; every other byte belongs to the command sets
// and is kept exactly as it was set, so a save and load round-trips the whole block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Stream.h"

namespace kel {

class StateBlock {
 public:
  static constexpr size_t kSize = 1199;

  // Offsets of the named fields.
  static constexpr size_t kPlayClock = 0;            // u32 ms, saturating at 0x0FFFFFFF
  static constexpr size_t kLockFlags = 4;            // u32
  static constexpr size_t kCustomLockMask = 8;       // u32
  static constexpr size_t kCustomCheckMask = 12;     // u32
  static constexpr size_t kPlayMode = 16;            // u8
  static constexpr size_t kLinesPerFrame = 17;       // u32
  static constexpr size_t kOldSaveInfo = 21;         // 4 x 64-byte short strings
  static constexpr size_t kMouseLayerMask = 277;     // u32
  static constexpr size_t kDrawLayerMask = 281;      // u32
  static constexpr size_t kSceneReturnLabel = 285;   // 128-byte short string
  static constexpr size_t kSceneSkipEnabled = 413;   // u8
  // The layout names the scripts chose for the save, load, menu and backlog screens:
  // 128-byte short strings each.
  static constexpr size_t kSaveLayoutName = 414;
  static constexpr size_t kLoadLayoutName = 542;
  static constexpr size_t kMenuLayoutName = 670;
  static constexpr size_t kLogLayoutName = 798;
  static constexpr size_t kCursorVisible = 926;      // u8
  static constexpr size_t kKeyWeightAlong = 931;     // u32
  static constexpr size_t kKeyWeightAcross = 935;    // u32
  static constexpr size_t kUseRootObjects = 939;     // u32
  static constexpr size_t kFrameEventSaved = 943;    // u8
  static constexpr size_t kFormatVersion = 944;      // u8
  static constexpr size_t kThumbnailParam = 945;     // u32
  static constexpr size_t kLimiterLevel = 949;       // u32
  static constexpr size_t kLimiterThreshold1 = 953;  // u32
  static constexpr size_t kLimiterThreshold2 = 957;  // u32
  static constexpr size_t kLimiterRelease = 961;     // u32
  static constexpr size_t kLimiterAttack = 965;      // u32

  StateBlock() { Zero(); }

  void Zero() { bytes_.fill(0); }

  uint8_t U8(size_t offset) const { return bytes_[offset]; }
  void SetU8(size_t offset, uint8_t v) { bytes_[offset] = v; }
  uint32_t U32(size_t offset) const;
  void SetU32(size_t offset, uint32_t v);
  // A short string of `fieldSize` bytes: a length byte and up to fieldSize-1 bytes.
  std::string ShortString(size_t offset, size_t fieldSize) const;
  // Stores the text cut to fieldSize-1 bytes, never splitting a double-byte character.
  void SetShortString(size_t offset, size_t fieldSize, std::string_view text);

  const std::array<uint8_t, kSize>& Bytes() const { return bytes_; }
  bool SaveToStream(Stream& stream) const { return stream.WriteAll(bytes_.data(), kSize); }
  // All or nothing: on a short stream the block is left as it was.
  bool LoadFromStream(Stream& stream);

  // Named accessors.
  uint32_t PlayClock() const { return U32(kPlayClock); }
  void SetPlayClock(uint32_t v) { SetU32(kPlayClock, v); }
  uint32_t LockFlags() const { return U32(kLockFlags); }
  void SetLockFlags(uint32_t v) { SetU32(kLockFlags, v); }
  uint32_t CustomLockMask() const { return U32(kCustomLockMask); }
  void SetCustomLockMask(uint32_t v) { SetU32(kCustomLockMask, v); }
  uint32_t CustomCheckMask() const { return U32(kCustomCheckMask); }
  void SetCustomCheckMask(uint32_t v) { SetU32(kCustomCheckMask, v); }
  uint8_t PlayMode() const { return U8(kPlayMode); }
  void SetPlayMode(uint8_t v) { SetU8(kPlayMode, v); }
  uint32_t LinesPerFrame() const { return U32(kLinesPerFrame); }
  void SetLinesPerFrame(uint32_t v) { SetU32(kLinesPerFrame, v); }
  uint32_t MouseLayerMask() const { return U32(kMouseLayerMask); }
  void SetMouseLayerMask(uint32_t v) { SetU32(kMouseLayerMask, v); }
  uint32_t DrawLayerMask() const { return U32(kDrawLayerMask); }
  void SetDrawLayerMask(uint32_t v) { SetU32(kDrawLayerMask, v); }
  std::string SceneReturnLabel() const { return ShortString(kSceneReturnLabel, 128); }
  void SetSceneReturnLabel(std::string_view v) { SetShortString(kSceneReturnLabel, 128, v); }
  bool SceneSkipEnabled() const { return U8(kSceneSkipEnabled) != 0; }
  void SetSceneSkipEnabled(bool v) { SetU8(kSceneSkipEnabled, v ? 1 : 0); }
  uint32_t ThumbnailParam() const { return U32(kThumbnailParam); }
  void SetThumbnailParam(uint32_t v) { SetU32(kThumbnailParam, v); }
  uint8_t CursorVisible() const { return U8(kCursorVisible); }
  void SetCursorVisible(uint8_t v) { SetU8(kCursorVisible, v); }
  uint32_t UseRootObjects() const { return U32(kUseRootObjects); }
  void SetUseRootObjects(uint32_t v) { SetU32(kUseRootObjects, v); }

 private:
  std::array<uint8_t, kSize> bytes_;
};

}  // namespace kel
