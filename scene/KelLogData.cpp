/*
 * Keeps the last kSlots finished messages in a fixed ring of slots. Add writes at the write index
 * and moves it on, wrapping after the last slot, while the count grows to at most kSlots. A
 * logical index is turned into a slot counted backwards from the write index, so the getters see
 * the newest entry at index 0 and give empty or zero outside the count. SaveToStream writes the
 * count, the write index and every slot. LoadFromStream reads all of it into a separate array and
 * takes it over only when every read succeeded and both header values are in range.
 */
#include "scene/KelLogData.h"

#include <memory>
#include <vector>

#include "foundation/ActorAndFontLists.h"
#include "foundation/StreamString.h"
#include "foundation/SystemData.h"
#include "foundation/TextRoutines.h"

namespace kel {

// The write index keeps its initial 0 here; Clear never touches it.
TKelLogData::TKelLogData() { Clear(); }

void TKelLogData::Clear() {
  // A default Slot has empty strings, zero settings and volume 255.
  for (Slot& s : slots_) s = Slot{};
  count_ = 0;
}

std::string TKelLogData::StripTrailingNewLineTags(std::string_view text) {
  // Where each character starts: a trail byte equal to a bracket is no bracket.
  std::vector<bool> starts(text.size(), false);
  // A lead byte in the last position has no trail byte to pair with, so it counts as a one-byte
  // character.
  for (size_t i = 0; i < text.size();) {
    starts[i] = true;
    i += IsSJISLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
  }
  size_t size = text.size();
  // Example: "abc[n][n]" drops both tags and leaves "abc"; "[n][n]" leaves an empty string,
  // because the search can reach position 0.
  while (size >= 2 && text[size - 1] == ']' && starts[size - 1]) {
    size_t open = std::string_view::npos;
    // The post-decrement means the first position tested is size - 3, so the "n" after a found
    // bracket always lies inside the text.
    for (size_t p = size - 2; p-- > 0;) {
      if (text[p] == '[' && starts[p]) {
        open = p;
        break;
      }
    }
    // A trailing tag that does not begin with "n", such as "[c]", or a "]" with no "[" before it,
    // ends the stripping and stays in the text.
    if (open == std::string_view::npos || text[open + 1] != 'n') break;
    size = open;
  }
  return std::string(text.substr(0, size));
}

void TKelLogData::Add(std::string_view text, std::string_view name, std::string_view voice, int32_t startMs,
                      int32_t silenceThreshold, int32_t volume, int32_t agcLevel) {
  // A text that becomes empty after stripping is still added, because the test runs before the
  // strip.
  if (text.empty()) return;
  Slot& s = slots_[static_cast<size_t>(writeIndex_)];
  s.name = SJISCutBytes(name, kMaxStreamString);
  // Tags are stripped before the cut, so a trailing tag cannot push text past the stream-string
  // bound.
  s.text = SJISCutBytes(StripTrailingNewLineTags(text), kMaxStreamString);
  s.voice = SJISCutBytes(voice, kMaxStreamString);
  s.startPosition = startMs;
  s.silenceThreshold = silenceThreshold;
  s.volume = volume;
  s.agcLevel = agcLevel;
  // Once the count reaches kSlots, each Add overwrites the oldest entry.
  writeIndex_ = (writeIndex_ + 1) % kSlots;
  if (count_ < kSlots) ++count_;
}

int TKelLogData::SlotOf(int index) const {
  if (index < 0 || index >= count_) return -1;
  // Example: write index 2 with a full ring maps index 0 to slot 1, index 1 to slot 0 and index 2
  // to -1 + 256 = slot 255.
  const int slot = writeIndex_ - index - 1;
  return slot >= 0 ? slot : slot + kSlots;
}

const TKelLogData::Slot* TKelLogData::At(int index) const {
  const int slot = SlotOf(index);
  return slot < 0 ? nullptr : &slots_[static_cast<size_t>(slot)];
}

std::string TKelLogData::GetName(int index) const { return At(index) ? At(index)->name : std::string(); }
std::string TKelLogData::GetText(int index) const { return At(index) ? At(index)->text : std::string(); }
std::string TKelLogData::GetVoice(int index) const { return At(index) ? At(index)->voice : std::string(); }
int32_t TKelLogData::GetStartPosition(int index) const { return At(index) ? At(index)->startPosition : 0; }
int32_t TKelLogData::GetSilenceThreshold(int index) const { return At(index) ? At(index)->silenceThreshold : 0; }
int32_t TKelLogData::GetVoiceVolume(int index) const { return At(index) ? At(index)->volume : 0; }
int32_t TKelLogData::GetVoiceEffect(int index) const { return At(index) ? At(index)->agcLevel : 0; }

int TKelLogData::FindActorIndex(std::string_view name) {
  // A negative result means no actor list holds the name.
  const int actor = FindActor(SystemConfig(), name);
  return actor < 0 ? kDefaultActor : actor;
}

bool TKelLogData::SaveToStream(Stream& stream) const {
  // Every slot is written whatever the count, so a record always holds kSlots entries. Silence
  // threshold comes before start position, the order LoadFromStream expects.
  bool ok = stream.WriteU32(static_cast<uint32_t>(count_)) && stream.WriteU32(static_cast<uint32_t>(writeIndex_));
  for (const Slot& s : slots_) {
    // Writing stops at the first integer write that fails; the string writes are not checked.
    if (!ok) break;
    WriteStreamString(&stream, s.name);
    WriteStreamString(&stream, s.text);
    WriteStreamString(&stream, s.voice);
    ok = stream.WriteI32(s.silenceThreshold) && stream.WriteI32(s.startPosition) && stream.WriteI32(s.volume) &&
         stream.WriteI32(s.agcLevel);
  }
  return ok;
}

bool TKelLogData::LoadFromStream(Stream& stream) {
  // Read whole before anything is taken over; a ring that cannot be read comes back empty.
  auto loaded = std::make_unique<std::array<Slot, kSlots>>();
  uint32_t count = 0, writeIndex = 0;
  // The count may be 0..kSlots and the write index 0..kSlots - 1; anything else fails before any
  // slot is read.
  bool ok = stream.ReadU32(count) && stream.ReadU32(writeIndex) && count <= kSlots && writeIndex < kSlots;
  for (Slot& s : *loaded) {
    if (!ok) break;
    ok = ReadStreamString(stream, s.name) && ReadStreamString(stream, s.text) && ReadStreamString(stream, s.voice) &&
         stream.ReadI32(s.silenceThreshold) && stream.ReadI32(s.startPosition) && stream.ReadI32(s.volume) &&
         stream.ReadI32(s.agcLevel);
  }
  // Clear alone would keep the old write index, so it is zeroed here to leave a plain empty ring.
  if (!ok) {
    Clear();
    writeIndex_ = 0;
    return false;
  }
  slots_ = std::move(*loaded);
  count_ = static_cast<int>(count);
  writeIndex_ = static_cast<int>(writeIndex);
  return true;
}

}  // namespace kel
