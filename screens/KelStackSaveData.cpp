/*
 * Keeps named data blocks, found by case-folded name, and charges each entry's Cost to
 * ScriptMemory; charged_ holds the total so that Clear and the destructor can give it back. Put,
 * DeleteAt and LoadFromStream keep charged_ equal to the sum of the entries' costs. A stream holds
 * a count, then for each entry its name string, a 32-bit size and the bytes.
 */
#include "screens/KelStackSaveData.h"

#include <algorithm>

#include "foundation/CaseFold.h"
#include "foundation/ScriptMemory.h"
#include "foundation/StreamString.h"

namespace kel {

KelStackSaveData::~KelStackSaveData() { Clear(); }

void KelStackSaveData::Clear() {
  entries_.clear();
  ScriptMemory::Give(charged_);
  charged_ = 0;
}

int KelStackSaveData::IndexOf(std::string_view name) const {
  const std::string folded = CaseFold(name);
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].folded == folded) return static_cast<int>(i);
  return -1;
}

std::string KelStackSaveData::Name(int index) const {
  return index >= 0 && index < Count() ? entries_[static_cast<size_t>(index)].name : std::string();
}

const std::string* KelStackSaveData::Data(int index) const {
  return index >= 0 && index < Count() ? &entries_[static_cast<size_t>(index)].data : nullptr;
}

// An empty name is refused. The new entry's memory is taken before the old one's is given back, so
// a replacement needs room for both at once; when that fails, the entry and the charge stay as
// they were.
bool KelStackSaveData::Put(std::string_view name, std::string data) {
  if (name.empty()) return false;
  Entry fresh{std::string(name), CaseFold(name), std::move(data)};
  const int index = IndexOf(name);
  const uint64_t old = index >= 0 ? Cost(entries_[static_cast<size_t>(index)]) : 0;
  if (!ScriptMemory::TryTake(Cost(fresh))) return false;
  ScriptMemory::Give(old);
  charged_ += Cost(fresh) - old;
  if (index >= 0) entries_[static_cast<size_t>(index)] = std::move(fresh);
  else entries_.push_back(std::move(fresh));
  return true;
}

bool KelStackSaveData::DeleteAt(int index) {
  if (index < 0 || index >= Count()) return false;
  const uint64_t cost = Cost(entries_[static_cast<size_t>(index)]);
  entries_.erase(entries_.begin() + index);
  ScriptMemory::Give(cost);
  charged_ -= cost;
  return true;
}

bool KelStackSaveData::DeleteByName(std::string_view name) { return DeleteAt(IndexOf(name)); }

bool KelStackSaveData::SaveToStream(Stream& stream) {
  bool ok = stream.WriteU32(static_cast<uint32_t>(entries_.size()));
  for (const Entry& e : entries_) {
    // Names longer than kMaxStreamString are cut when written.
    WriteStreamString(&stream, std::string_view(e.name).substr(0, kMaxStreamString));
    ok = ok && stream.WriteU32(static_cast<uint32_t>(e.data.size())) && stream.WriteBytes(e.data);
  }
  return ok;
}

bool KelStackSaveData::ReadSet(Stream& stream, std::vector<Entry>* out, uint64_t& cost) {
  uint32_t count = 0;
  if (!stream.ReadU32(count)) return false;
  // An entry takes at least its name's length and its size: six bytes.
  if (count > static_cast<uint64_t>(std::max<int64_t>(stream.Remaining(), 0)) / 6) return false;
  if (out) out->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    Entry e;
    uint32_t size = 0;
    if (!ReadStreamString(stream, e.name) || !stream.ReadU32(size)) return false;
    // SkipStream passes no list: the data is skipped and no memory is charged.
    if (!out) {
      if (stream.Remaining() < size) return false;
      stream.Seek(size, SeekOrigin::Current);
      continue;
    }
    // Memory is taken entry by entry; when a later step fails, LoadFromStream gives back the cost
    // gathered so far.
    if (!ScriptMemory::TryTake(e.name.size() + size)) return false;
    cost += e.name.size() + size;
    if (!stream.ReadBytes(e.data, size)) return false;
    e.folded = CaseFold(e.name);
    out->push_back(std::move(e));
  }
  return true;
}

bool KelStackSaveData::LoadFromStream(Stream& stream) {
  std::vector<Entry> read;
  uint64_t cost = 0;
  if (!ReadSet(stream, &read, cost)) {
    ScriptMemory::Give(cost);
    return false;
  }
  // The old entries are dropped only after the whole set has been read, so a failed load keeps the
  // previous contents.
  Clear();
  entries_ = std::move(read);
  charged_ = cost;
  return true;
}

bool KelStackSaveData::SkipStream(Stream& stream) {
  uint64_t cost = 0;
  return ReadSet(stream, nullptr, cost);
}

}  // namespace kel
