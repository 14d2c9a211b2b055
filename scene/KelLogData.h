#pragma once
// The back-log ring: the last 256 messages the message windows finished, each with its
// speaker, the voice played with it and the voice's settings. Logical index 0 is the newest
// entry. The engine core owns one; message windows add to it, the log commands and the
// backlog screen read it, and the game state saves it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Stream.h"

namespace kel {

class TKelLogData {
 public:
  static constexpr int kSlots = 256;
  // The actor of a speaker no actor list names.
  static constexpr int kDefaultActor = 31;

  TKelLogData();

  // Every slot emptied (volume 255) and the count 0; the write index stays.
  void Clear();
  // Nothing for an empty text. The text loses its trailing tags whose name begins with
  // "n"; each text is kept to what one stream string holds.
  void Add(std::string_view text, std::string_view name, std::string_view voice, int32_t startMs,
           int32_t silenceThreshold, int32_t volume, int32_t agcLevel);

  int Count() const { return count_; }
  int WriteIndex() const { return writeIndex_; }
  // The ring slot of a logical index, or -1 when it has none.
  int SlotOf(int index) const;

  // By logical index; empty or 0 for an index without a slot.
  std::string GetName(int index) const;
  std::string GetText(int index) const;
  std::string GetVoice(int index) const;
  int32_t GetStartPosition(int index) const;
  int32_t GetSilenceThreshold(int index) const;
  int32_t GetVoiceVolume(int index) const;
  int32_t GetVoiceEffect(int index) const;

  // The actor 0..31 of a speaker by the configured actor lists; 31 when none holds it.
  static int FindActorIndex(std::string_view name);

  // u32 count, u32 write index, then slots 0..255 in slot order: name, text and voice as
  // stream strings, then silence threshold, start position, volume and AGC level.
  bool SaveToStream(Stream& stream) const;
  // False, and the ring left empty, when the stream is short or holds a count or write
  // index out of range.
  bool LoadFromStream(Stream& stream);

  // Drops trailing "[n..." tags, double-byte aware.
  static std::string StripTrailingNewLineTags(std::string_view text);

 private:
  struct Slot {
    std::string name, text, voice;
    int32_t startPosition = 0, silenceThreshold = 0, volume = 255, agcLevel = 0;
  };
  const Slot* At(int index) const;

  std::array<Slot, kSlots> slots_;
  int count_ = 0;
  int writeIndex_ = 0;
};

}  // namespace kel
