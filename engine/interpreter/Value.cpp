/*
 * Keeps the script variable table, in which each variable is a TValueData that owns a typed
 * element array. Variables are listed in declaration order and found through an open-addressing
 * hash index keyed on the case-folded name and a signed 16-bit key. Per-key counts tell
 * DeleteAboveKey how many deeper-level variables to remove. A removal leaves a null hole, which
 * compaction later squeezes out while renumbering positions, and small removed int and string
 * variables wait in a bounded spare pool for reuse. Tables save as one record per variable and
 * load in two passes, so a table with object variables can roll back.
 */
#include "engine/interpreter/Value.h"

#include <algorithm>

#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/StreamString.h"
#include "foundation/TextRoutines.h"

namespace kel {

namespace {

// Each message below is logged with the variable's name appended after it.
const char kReadLocked[] =
    "\x95\xCF\x90\x94\x82\xC9\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x83\x8D\x83" "b\x83N\x82\xAA\x82\xA9\x82\xA9\x82\xC1"
    "\x82\xC4\x82\xA2\x82\xDC\x82\xB7:";  // 変数に読み込みロックがかかっています:
const char kReadOutOfRange[] =
    "\x94\xCD\x88\xCD\x8AO\x82\xCC\x94z\x97\xF1\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xE0\x82\xA4\x82\xC6\x82\xB5"
    "\x82\xDC\x82\xB5\x82\xBD:";  // 範囲外の配列を読み込もうとしました:
const char kUndeclared[] =
    "\x95\xCF\x90\x94\x82\xAA\x90\xE9\x8C\xBE\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1:";  // 変数が宣言されていません:
const char kWriteLocked[] =
    "\x95\xCF\x90\x94\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x83\x8D\x83" "b\x83N\x82\xAA\x82\xA9\x82\xA9\x82\xC1"
    "\x82\xC4\x82\xA2\x82\xDC\x82\xB7:";  // 変数に書き込みロックがかかっています:
const char kWriteOutOfRange[] =
    "\x94\xCD\x88\xCD\x8AO\x82\xCC\x94z\x97\xF1\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xE0\x82\xA4\x82\xC6\x82\xB5"
    "\x82\xDC\x82\xB5\x82\xBD:";  // 範囲外の配列に書き込もうとしました:
const char kArrayTooLarge[] =
    "\x94z\x97\xF1\x82\xCC\x83T\x83" "C\x83Y\x82\xAA\x91\xE5\x82\xAB\x82\xB7\x82\xAC\x82\xDC\x82\xB7\x81" "F";  // 配列のサイズが大きすぎます：
const char kTextTooLong[] =
    "\x95\xB6\x8E\x9A\x97\xF1\x82\xAA\x92\xB7\x82\xB7\x82\xAC\x82\xE9\x82\xBD\x82\xDF\x95\xCF\x90\x94\x82\xF0"
    "\x95\xDB\x91\xB6\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1\x81" "F";  // 文字列が長すぎるため変数を保存できません：

// Kind byte of a record without an array.
constexpr uint8_t kNoArray = 3;

// Keys are stored as u16 but compared as signed values, so 0xFFFF reads back as -1, and the range
// -32768..32767 round-trips.
int32_t SignedKey(uint16_t key) { return static_cast<int16_t>(key); }

}  // namespace

// Linear probing from hash & mask; the slot count is a power of two, so & mask is the modulo. An
// empty slot ends the search, which is why Erase shifts entries back instead of leaving gaps. The
// loop ends because InsertNew keeps at least half the slots empty.
TValueData* TValue::Index::Find(std::string_view folded, int32_t key, size_t hash) const {
  // After Clear, slots_ is empty and size()-1 would wrap, so an empty index returns at once.
  if (count_ == 0) return nullptr;
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (!slot.data) return nullptr;
    // The stored hash is compared first, as a cheap filter before the key and the name.
    if (slot.hash == hash && SignedKey(slot.data->Key) == key && slot.data->FoldedName == folded) return slot.data;
  }
}

// A duplicate of name and key is refused: the result is false and nothing is inserted.
bool TValue::Index::Insert(TValueData* data) {
  if (Find(data->FoldedName, SignedKey(data->Key), data->IndexHash)) return false;
  InsertNew(data);
  return true;
}

// The caller guarantees there is no duplicate. The table grows when it would become more than half
// full: the first insert makes 16 slots, and with 16 slots the 9th insert ((8+1)*2 = 18 > 16)
// doubles them to 32.
void TValue::Index::InsertNew(TValueData* data) {
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t i = data->IndexHash & mask;
  while (slots_[i].data) i = (i + 1) & mask;
  slots_[i] = Slot{data->IndexHash, data};
  ++count_;
}

// Finds the slot holding this exact pointer by probing from its hash, and returns quietly when it
// is not present.
void TValue::Index::Erase(const TValueData* data) {
  if (count_ == 0) return;
  const size_t mask = slots_.size() - 1;
  size_t hole = data->IndexHash & mask;
  while (slots_[hole].data != data) {
    if (!slots_[hole].data) return;
    hole = (hole + 1) & mask;
  }
  // Each following entry of the run moves into the hole unless its home slot lies after
  // the hole (cyclically), where a lookup would no longer pass the hole to reach it.
  for (size_t j = (hole + 1) & mask; slots_[j].data; j = (j + 1) & mask) {
    const size_t home = slots_[j].hash & mask;
    // Example with 16 slots and a hole at 14: an entry at j=1 with home 15 stays, since 14 < 15;
    // one with home 14 fails both tests and moves into slot 14.
    const bool reachable = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (reachable) continue;
    slots_[hole] = slots_[j];
    hole = j;
  }
  // The last vacated slot becomes empty, which ends the run.
  slots_[hole] = Slot{};
  --count_;
}

// The slot storage is freed as well, so the next insert grows from zero to 16 slots.
void TValue::Index::Clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  count_ = 0;
}

// Every entry is rehashed by its stored hash, so no name is hashed again; count_ is unchanged.
void TValue::Index::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.data) continue;
    size_t i = slot.hash & mask;
    while (slots_[i].data) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

// counts_ stays sorted by key, with one pair per key and a count above zero; inserting at the
// lower_bound keeps that order.
void TValue::KeyCounts::Add(int32_t key) {
  auto it = std::lower_bound(counts_.begin(), counts_.end(), key,
                             [](const std::pair<int32_t, size_t>& c, int32_t k) { return c.first < k; });
  if (it != counts_.end() && it->first == key)
    ++it->second;
  else
    counts_.insert(it, {key, 1});
}

// Removing a key that is not present does nothing; a pair goes when its count reaches zero.
void TValue::KeyCounts::Remove(int32_t key) {
  auto it = std::lower_bound(counts_.begin(), counts_.end(), key,
                             [](const std::pair<int32_t, size_t>& c, int32_t k) { return c.first < k; });
  if (it == counts_.end() || it->first != key) return;
  if (--it->second == 0) counts_.erase(it);
}

bool TValue::KeyCounts::Has(int32_t key) const {
  auto it = std::lower_bound(counts_.begin(), counts_.end(), key,
                             [](const std::pair<int32_t, size_t>& c, int32_t k) { return c.first < k; });
  return it != counts_.end() && it->first == key;
}

// Walks down from the highest key and stops at the first key not above the argument. Example:
// counts {0:5, 1:2, 3:1} with key 0 give 2+1 = 3.
size_t TValue::KeyCounts::Above(int32_t key) const {
  size_t n = 0;
  for (auto it = counts_.rbegin(); it != counts_.rend() && it->first > key; ++it) n += it->second;
  return n;
}

// known=true skips the duplicate check for callers that already looked the name up. The index hash
// combines the folded-name hash with the signed key in the same way FindFolded builds its lookup
// hash.
bool TValue::VariableList::Append(std::unique_ptr<TValueData> data, bool known) {
  data->IndexHash = Index::Hash(data->FoldedHash, SignedKey(data->Key));
  if (known)
    index.InsertNew(data.get());
  else if (!index.Insert(data.get()))
    return false;
  // Position is the entry's index in items, which is what the lookups return.
  data->Position = items.size();
  ++generation;
  keyCounts.Add(SignedKey(data->Key));
  items.push_back(std::move(data));
  return true;
}

// Index, key counts and list are emptied together, so no index slot is left pointing at a freed
// entry.
void TValue::VariableList::FreeAll() {
  ++generation;
  index.Clear();
  keyCounts.clear();
  // Free in declaration order, so owned objects go in a fixed order.
  for (auto& item : items) item.reset();
  items.clear();
  holes = 0;
}

// Moves the surviving entries down over the null holes, in order, and renumbers Position, so an
// index returned earlier may name another variable afterwards.
void TValue::VariableList::Compact() {
  if (holes == 0) return;
  ++generation;
  size_t kept = 0;
  for (auto& item : items) {
    if (!item) continue;
    item->Position = kept;
    items[kept++] = std::move(item);
  }
  items.resize(kept);
  holes = 0;
}

TValue::TValue(ObjectVarCallbacksPtr callbacks) : callbacks_(std::move(callbacks)) {}

TValue::~TValue() { list_.FreeAll(); }

void TValue::ReportError(std::string_view message) const {
  if (ErrorReport) LogError(message);
}

void TValue::Clear() { list_.FreeAll(); }

// Compacts first, so the returned index stays valid until the next removal; FindSlot skips that
// step and returns the current Position.
int TValue::Find(std::string_view name, int key) const {
  list_.Compact();
  return FindSlot(name, key);
}

int TValue::FindSlot(std::string_view name, int key) const {
  std::string folded = CaseFold(name);
  return FindFolded(folded, NameIndexHash(folded), key);
}

int TValue::FindFolded(std::string_view folded, size_t hash, int key) const {
  // A key outside the signed 16-bit range can never have been stored, so the lookup fails at once.
  if (key < INT16_MIN || key > INT16_MAX) return -1;
  const TValueData* data = list_.index.Find(folded, key, Index::Hash(hash, key));
  return data ? static_cast<int>(data->Position) : -1;
}

bool TValue::AddVariable(std::string_view name, std::string_view typeName, uint32_t dim0, uint32_t dim1,
                         uint32_t dim2, uint32_t dim3, int key, uint8_t kind, uint16_t flags, uint8_t noCreate) {
  // kValueObject is the highest kind accepted.
  if (name.empty() || kind > kValueObject) return false;
  std::string folded = CaseFold(name);
  return AddVariableFolded(name, folded, NameIndexHash(folded), typeName, dim0, dim1, dim2, dim3, key, kind, flags,
                           noCreate) >= 0;
}

int TValue::AddVariableFolded(std::string_view name, std::string_view folded, size_t foldedHash,
                              std::string_view typeName, uint32_t dim0, uint32_t dim1, uint32_t dim2, uint32_t dim3,
                              int key, uint8_t kind, uint16_t flags, uint8_t noCreate) {
  if (name.empty() || kind > kValueObject) return -1;
  // The key is stored in 16 bits; look it up as it will be stored.
  const uint16_t storedKey = static_cast<uint16_t>(key);
  // Example: key 65535 is stored as 0xFFFF and looked up as -1, so it collides with a variable
  // declared with key -1.
  if (FindFolded(folded, foldedHash, SignedKey(storedKey)) >= 0) return -1;
  // Checked before any spare is taken or any storage allocated, so a refusal changes nothing.
  if (DimensionProduct(dim0, dim1, dim2, dim3) > kMaxArrayElements) {
    LogError(std::string(kArrayTooLarge) + std::string(name));
    return -1;
  }
  // A reused spare keeps its element array; a new entry gets a fresh array of the requested kind.
  std::unique_ptr<TValueData> data = TakeSpare(kind, folded, foldedHash);
  const bool spare = data != nullptr;
  if (!data) {
    data = std::make_unique<TValueData>();
    data->Array = MakeValueArray(kind, callbacks_);
  }
  // A spare of the same name already has its folded name and NameHash, so they are recomputed only
  // for another name.
  if (data->FoldedName != folded) {
    data->FoldedName.assign(folded);
    data->NameHash = StringHash(data->FoldedName);
  }
  data->FoldedHash = foldedHash;
  TValueArrayCustom& array = *data->Array;
  array.Name.assign(name);
  // Only object variables keep the type name, the creation flag and the full 32-bit key in their
  // array.
  if (kind == kValueObject) {
    array.TypeName = typeName;
    array.NoCreate = noCreate;
    array.Key = static_cast<uint32_t>(key);
  }
  data->Key = storedKey;
  data->Flags = flags;
  // Append first, so objects created while sizing belong to a listed variable.
  TValueData* added = data.get();
  list_.Append(std::move(data), true);  // not there: looked up above
  // A spare is revived only after it is listed, and before its dimensions are set.
  if (spare) added->Array->Revive();
  added->Array->SetDims(dim0, dim1, dim2, dim3);
  return static_cast<int>(added->Position);
}

// Searches from the newest spare. A same-kind spare with the same name wins; otherwise the newest
// spare of the kind is used, and the result is null when no spare has the kind.
std::unique_ptr<TValueData> TValue::TakeSpare(uint8_t kind, std::string_view folded, size_t foldedHash) {
  // One of the same name first: its folded name and hashes stay as they are.
  size_t pick = spares_.size();
  for (size_t i = spares_.size(); i-- > 0;) {
    const TValueData& spare = *spares_[i];
    if (spare.Kind() != kind) continue;
    if (spare.FoldedHash == foldedHash && spare.FoldedName == folded) {
      pick = i;
      break;
    }
    if (pick == spares_.size()) pick = i;
  }
  if (pick == spares_.size()) return nullptr;
  std::unique_ptr<TValueData> data = std::move(spares_[pick]);
  spares_.erase(spares_.begin() + static_cast<std::ptrdiff_t>(pick));
  return data;
}

// Only int and string variables with at most kMaxSpareElements elements are kept; any other entry
// is destroyed when data goes out of scope. The pool holds at most kMaxSpares and drops the oldest
// first.
void TValue::Retire(std::unique_ptr<TValueData> data) {
  const uint8_t kind = data->Kind();
  if ((kind != kValueInt && kind != kValueString) || data->Array->Count > kMaxSpareElements) return;
  // Emptied: the texts and the budget go back now, the element storage stays for reuse.
  data->Array->Retire();
  if (spares_.size() >= kMaxSpares) spares_.erase(spares_.begin());
  spares_.push_back(std::move(data));
}

// The variable leaves the index and key counts before it is retired. Removing the last entry also
// pops the holes behind it, so items never ends in null; any other removal leaves a counted hole.
void TValue::RemoveAt(size_t position) {
  std::unique_ptr<TValueData> data = std::move(list_.items[position]);
  ++list_.generation;
  const int32_t key = SignedKey(data->Key);
  list_.index.Erase(data.get());
  list_.keyCounts.Remove(key);
  // Example: with items [A, null, B] and holes 1, removing B pops both B and the null, leaving [A]
  // with holes 0.
  if (position + 1 == list_.items.size()) {
    list_.items.pop_back();
    while (!list_.items.empty() && !list_.items.back()) {
      list_.items.pop_back();
      --list_.holes;
    }
  } else {
    ++list_.holes;
  }
  // Owned objects are freed once the variable is out of the table.
  Retire(std::move(data));
}

void TValue::CompactWhenSparse() {
  // Example: 40 holes in 70 items compacts (40 > 32 and 80 > 70); 40 holes in 90 items does not.
  if (list_.holes > 32 && list_.holes * 2 > list_.items.size()) list_.Compact();
}

bool TValue::Delete(std::string_view name, int key, bool force) {
  int index = FindSlot(name, key);
  if (index < 0) return false;
  // Without force, only variables flagged deletable are removed.
  if (!force && !(list_.items[static_cast<size_t>(index)]->Flags & kVarDeletable)) return false;
  RemoveAt(static_cast<size_t>(index));
  CompactWhenSparse();
  return true;
}

bool TValue::GetValue(int index, int32_t i0, int32_t i1, int32_t i2, int32_t i3, TReturnValue& value,
                      bool force) const {
  const TValueData* found = At(index);
  if (!found) {
    value = TReturnValue::None();
    return false;
  }
  const TValueData& data = *found;
  if (!force && !(data.Flags & kVarReadable)) {
    ReportError(std::string(kReadLocked) + data.Name());
    value = TReturnValue::None();
    return false;
  }
  // A failed GetElement at the computed position is reported as an out-of-range read.
  if (!data.Array->GetElement(data.Array->Position(i0, i1, i2, i3), value)) {
    ReportError(std::string(kReadOutOfRange) + data.Name());
    return false;
  }
  // Both forms are filled in: an int also gets its text, and any other kind gets the number parsed
  // from its text, so callers can read either.
  if (value.Kind == kValueInt) {
    value.Text = IntToText(value.Int);
  } else {
    value.Int = TextToInt(value.Text);
  }
  return true;
}

bool TValue::SetValue(int index, int32_t i0, int32_t i1, int32_t i2, int32_t i3, const TReturnValue& value,
                      bool force, std::string_view nameAsked) {
  TValueData* found = At(index);
  if (!found) {
    // No variable was found to name, so the message uses the name the caller asked for.
    ReportError(std::string(kUndeclared) + std::string(nameAsked));
    return false;
  }
  TValueData& data = *found;
  if (!force && !(data.Flags & kVarWritable)) {
    ReportError(std::string(kWriteLocked) + data.Name());
    return false;
  }
  // The element takes the variable's kind; a value of that kind is stored without a copy
  // of its text.
  const int64_t position = data.Array->Position(i0, i1, i2, i3);
  bool stored;
  if (value.Kind == data.Kind()) {
    stored = data.Array->SetElement(position, value);
  } else {
    // Only the kind tag changes on the copy; the text and the number go in as they came.
    TReturnValue converted = value;
    converted.Kind = data.Kind();
    stored = data.Array->SetElement(position, converted);
  }
  if (!stored) {
    ReportError(std::string(kWriteOutOfRange) + data.Name());
    return false;
  }
  return true;
}

// Gives direct access to a string array only when the variable is both readable and writable and
// has elements; otherwise it returns null without reporting an error.
TValueArrayString* TValue::AppendableText(int index) {
  TValueData* data = At(index);
  if (!data || data->Kind() != kValueString || (data->Flags & (kVarReadable | kVarWritable)) !=
                                                   (kVarReadable | kVarWritable)) {
    return nullptr;
  }
  auto& array = static_cast<TValueArrayString&>(*data->Array);
  return array.Elements.empty() ? nullptr : &array;
}

bool TValue::SetValueByName(std::string_view name, int key, int32_t i0, int32_t i1, int32_t i2, int32_t i3,
                            const TReturnValue& value, bool force) {
  return SetValue(FindSlot(name, key), i0, i1, i2, i3, value, force, name);
}

bool TValue::SetInteger(std::string_view name, int key, int32_t i0, int32_t i1, int32_t i2, int32_t i3,
                        int32_t value, bool force) {
  return SetValueByName(name, key, i0, i1, i2, i3, TReturnValue::Integer(value), force);
}

bool TValue::SetString(std::string_view name, int key, int32_t i0, int32_t i1, int32_t i2, int32_t i3,
                       std::string_view text, bool force) {
  return SetValueByName(name, key, i0, i1, i2, i3, TReturnValue::String(std::string(text)), force);
}

bool TValue::SetObject(std::string_view name, int key, int32_t i0, int32_t i1, int32_t i2, int32_t i3,
                       std::string_view objectName, bool force) {
  return SetValueByName(name, key, i0, i1, i2, i3, TReturnValue::Object(std::string(objectName)), force);
}

bool TValue::ClearVariable(std::string_view name, int key, bool force) {
  int index = FindSlot(name, key);
  if (index < 0) {
    ReportError(std::string(kUndeclared) + std::string(name));
    return false;
  }
  TValueData& data = *list_.items[static_cast<size_t>(index)];
  if (!force && !(data.Flags & kVarWritable)) {
    ReportError(std::string(kWriteLocked) + std::string(name));
    return false;
  }
  // Only the elements are cleared; the variable stays declared.
  data.Array->ClearElements();
  return true;
}

// Removes every variable whose key is greater than key. Above gives the count up front, so the
// loop stops as soon as all of them are gone.
void TValue::DeleteAboveKey(int key) {
  size_t remaining = list_.keyCounts.Above(key);
  // Locals of deeper levels sit at the end of the list as a rule: walking from the back
  // meets them first, and the walk ends with the last of them.
  for (size_t i = list_.items.size(); i-- > 0 && remaining > 0;) {
    // RemoveAt can pop trailing holes and shorten items, so i is checked against the current size.
    if (i >= list_.items.size() || !list_.items[i] || SignedKey(list_.items[i]->Key) <= key) continue;
    RemoveAt(i);
    --remaining;
  }
  CompactWhenSparse();
}

// --- stream form ---

bool TValue::SaveToStream(Stream& stream) {
  // Compacts, then checks every name, type name and text against the stream limits before writing,
  // so a refusal leaves the stream untouched.
  list_.Compact();
  for (const auto& data : list_.items) {
    const TValueArrayCustom& a = *data->Array;
    if (a.Name.size() > kMaxStreamString || a.TypeName.size() > kMaxStreamString || !a.TextsFitStream()) {
      LogError(std::string(kTextTooLong) + a.Name.substr(0, 256));
      return false;
    }
  }
  return SaveRecords(stream);
}

bool TValue::SaveRecords(Stream& stream) const {
  try {
    // Holes are skipped below, so the count leaves them out.
    stream.WriteU32(static_cast<uint32_t>(list_.items.size() - list_.holes));
    for (const auto& data : list_.items) {
      if (!data) continue;
      TValueArrayCustom& a = *data->Array;
      stream.WriteU16(data->Key);
      stream.WriteU16(data->Flags);
      stream.WriteU32(data->NameHash);
      stream.WriteU8(a.Kind);
      stream.WriteU8(a.NoCreate);
      stream.WriteU32(a.Key);
      WriteStreamString(&stream, a.Name);
      WriteStreamString(&stream, a.TypeName);
      if (!a.SaveToStream(stream)) return false;
    }
  } catch (const StreamStringTooLong&) {
    return false;
  }
  return true;
}

bool TValue::ParseRecords(Stream& stream, const ObjectVarCallbacksPtr& callbacks, VariableList& out) {
  uint32_t count;
  if (!stream.ReadU32(count)) return false;
  // The smallest record (no array) takes 16 bytes.
  if (static_cast<uint64_t>(stream.Remaining()) / 16 < count) return false;
  for (uint32_t n = 0; n < count; ++n) {
    uint16_t key, flags;
    uint32_t storedHash, arrayKey;
    uint8_t kind, noCreate;
    std::string name, typeName;
    if (!stream.ReadU16(key) || !stream.ReadU16(flags) || !stream.ReadU32(storedHash) || !stream.ReadU8(kind) ||
        !stream.ReadU8(noCreate) || !stream.ReadU32(arrayKey) || !ReadStreamString(stream, name) ||
        !ReadStreamString(stream, typeName)) {
      return false;
    }
    if (kind == kNoArray) continue;  // a variable without values: nothing to bring back
    auto array = MakeValueArray(kind, callbacks);
    if (!array || name.empty()) return false;
    array->Name = std::move(name);
    array->TypeName = std::move(typeName);
    array->NoCreate = noCreate;
    array->Key = arrayKey;
    auto data = std::make_unique<TValueData>();
    data->Key = key;
    data->Flags = flags;
    data->FoldedName = CaseFold(array->Name);
    data->NameHash = StringHash(data->FoldedName);  // whatever was stored
    data->FoldedHash = NameIndexHash(data->FoldedName);
    TValueArrayCustom* loading = array.get();
    data->Array = std::move(array);
    // Listed before its elements load, so objects loaded so far are freed with the list.
    if (!out.Append(std::move(data))) return false;
    if (!loading->LoadFromStream(stream)) return false;
  }
  return true;
}

// The generation is set above the old list's, so swapping in a parsed list never moves it back.
// Object arrays are pointed at the table's own callbacks, replacing those the parse used.
void TValue::Adopt(VariableList& fresh) {
  list_.FreeAll();
  const uint64_t generation = list_.generation;
  std::swap(list_, fresh);
  list_.generation = generation + 1;
  for (auto& data : list_.items) {
    if (auto* objects = dynamic_cast<TValueArrayObject*>(data->Array.get())) objects->Callbacks = callbacks_;
  }
}

bool TValue::LoadFromStream(Stream& stream) {
  const int64_t start = stream.Position();
  // First pass: read everything without touching objects. Most tables (all but those with
  // owning object variables) are checked and loaded completely by it.
  bool needsObjects = false;
  auto probe = std::make_shared<TObjectVarCallbacks>();
  // The probe frees nothing and fails any object load while noting that one was asked for; that
  // failure ends the first pass.
  probe->ObjectFreeCallback = [](const std::string&, const std::string&, const std::string&) { return true; };
  probe->ObjectLoadCallback = [&needsObjects](Stream&, const std::string&, const std::string&,
                                              const std::string&) {
    needsObjects = true;
    return false;
  };
  {
    VariableList fresh;
    if (ParseRecords(stream, probe, fresh)) {
      Adopt(fresh);
      return true;
    }
  }
  stream.Seek(start, SeekOrigin::Begin);
  // A failure without an object load means the stream itself is bad, and the table is left as it
  // was.
  if (!needsObjects) return false;

  // Owned objects are recreated by the script context under the names the current ones
  // hold, so the current variables go first. Keep their stream to roll back to.
  MemoryStream backup;
  // The backup is written without SaveToStream's size checks; if it fails and the second pass also
  // fails, the table is left empty.
  const bool haveBackup = SaveRecords(backup);
  list_.FreeAll();
  {
    VariableList fresh;
    if (ParseRecords(stream, callbacks_, fresh)) {
      Adopt(fresh);
      return true;
    }
  }  // what loaded so far is freed here
  stream.Seek(start, SeekOrigin::Begin);
  if (haveBackup) {
    backup.Seek(0, SeekOrigin::Begin);
    VariableList restored;
    // The rollback re-creates the objects through the real callbacks; if it fails too, the table
    // stays empty, and false is returned either way.
    if (ParseRecords(backup, callbacks_, restored)) Adopt(restored);
  }
  return false;
}

}  // namespace kel
