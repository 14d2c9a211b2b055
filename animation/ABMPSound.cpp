/*
 * Holds an animation's sound list as owned entries, each keeping the raw bytes of one ".wav" or
 * ".ogg" file together with its names and kind. TABMPSound10 sizes the list through SetCount,
 * which caps it at kMaxAnimationCount. LoadRecords then fills the entries from the records in
 * order, and Clear leaves exactly one empty entry.
 */
#include "animation/ABMPSound.h"

#include <algorithm>

#include "foundation/CaseFold.h"

namespace kel {

TABMPSoundData10::TABMPSoundData10(const TABMPBaseClass* owner, std::string name, bool shared)
    : TABMPBaseClass(owner, std::move(name), shared) {}

void TABMPSoundData10::Clear() {
  Name.clear();
  FileName.clear();
  LoadName.clear();
  Kind = 1;
  Data.clear();
}

bool TABMPSoundData10::Load(std::string_view bytes, std::string_view name) {
  size_t dot = name.find_last_of('.');
  // Only the part from the last dot counts, lower-cased, so "Hit.WAV" is accepted; a name without
  // a dot gets an empty extension and is refused.
  std::string ext = dot == std::string_view::npos ? std::string() : AnsiLowerCase(name.substr(dot));
  if (ext != ".wav" && ext != ".ogg") return false;
  Data = std::string(bytes);
  LoadName = std::string(name);
  return true;
}

bool TABMPSoundData10::LoadRecord(const TABMPSoundRecord& record) {
  Clear();
  // A record without data counts as loaded. Names and kind are copied whether or not Load accepted
  // the bytes.
  bool ok = record.Data.empty() || Load(record.Data, record.LoadName);
  Name = record.Name;
  FileName = record.FileName;
  Kind = KindCopy = record.Kind;
  return ok;
}

TABMPSound10::TABMPSound10(const TABMPBaseClass* owner, bool shared) : TABMPBaseClass(owner, "Sound", shared) {
  Clear();
}

void TABMPSound10::SetCount(size_t count) {
  count = std::min(count, kMaxAnimationCount);
  if (entries_.size() > count) entries_.resize(count);
  while (entries_.size() < count) {
    // New entries are named by their index, so the third is "SndDat2".
    entries_.push_back(std::make_unique<TABMPSoundData10>(this, "SndDat" + std::to_string(entries_.size()), Shared));
  }
}

void TABMPSound10::Clear() {
  entries_.clear();
  SetCount(1);
}

bool TABMPSound10::LoadRecords(const std::vector<TABMPSoundRecord>& records) {
  SetCount(records.size());
  // Records past the capped count are skipped.
  for (size_t i = 0; i < records.size() && i < entries_.size(); ++i) entries_[i]->LoadRecord(records[i]);
  return true;
}

}  // namespace kel
