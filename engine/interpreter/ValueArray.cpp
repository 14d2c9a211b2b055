/*
 * Implements the value arrays with script-memory accounting: each change in element storage goes
 * through Charge, which takes or gives back budget bytes and keeps the array's share in Charged so
 * that the destructor can return it. Integer arrays count 4 bytes an element, while string and
 * object arrays count one slot each plus their text bytes. The stream form is four dimensions and
 * a count, then the elements. Loading checks that shape against the cap and the bytes left before
 * TryCharge takes the budget. Object arrays that own their objects call the create, free, save and
 * load call-backs as elements appear, go, or pass through a stream.
 */
#include "engine/interpreter/ValueArray.h"

#include <algorithm>

#include "foundation/ErrorLog.h"
#include "foundation/ScriptMemory.h"
#include "foundation/StreamString.h"

namespace kel {

namespace {

// Logged with the element's name when an owning array's create call-back is missing or returns
// false.
const char kCreateFailed[] =
    "Object\x82\xCC\x90\xB6\x90\xAC\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "F";  // Objectの生成に失敗しました：
// Logged with the element's name when an owning array's free call-back is missing or returns
// false.
const char kFreeFailed[] =
    "Object\x82\xCC\x89\xF0\x95\xFA\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD\x81" "F";  // Objectの解放に失敗しました：

// Logged by each LoadFromStream when TryCharge refuses the bytes of the loaded elements.
const char kLoadOverBudget[] = "saved script data does not fit the script memory budget";

// The sign check comes first, so the unsigned comparison never lets a negative position wrap into
// range.
bool InRange(int64_t position, size_t count) {
  return position >= 0 && static_cast<uint64_t>(position) < count;
}

// Sizes the vector to count empty texts, then fills them in order. On a failed read the earlier
// texts are kept and the later ones stay empty, and the caller decides what to do with them.
bool ReadTexts(Stream& stream, std::vector<std::string>& out, int32_t count) {
  out.assign(static_cast<size_t>(count), std::string());
  for (std::string& s : out) {
    if (!ReadStreamString(stream, s)) return false;
  }
  return true;
}

// Budget bytes of elements from..to-1 of a text array: a slot each and their bytes.
uint64_t TextBytes(const std::vector<std::string>& texts, size_t from, size_t to) {
  // Example: texts "ab" and "" over 0..2 give 2 * kSlotBytes + 2.
  uint64_t bytes = (to - from) * ScriptMemory::kSlotBytes;
  for (size_t i = from; i < to; ++i) bytes += texts[i].size();
  return bytes;
}

// Resizes a text array within the budget.
template <class ChargeFn>
void ResizeTexts(std::vector<std::string>& texts, size_t target, ChargeFn charge) {
  // Growing charges only the new empty slots, and shrinking gives back the slots and text bytes of
  // the dropped tail. The charge happens before the resize, so a throwing charge leaves the vector
  // as it was.
  const size_t old = texts.size();
  if (target > old) {
    charge(static_cast<int64_t>((target - old) * ScriptMemory::kSlotBytes));
  } else if (target < old) {
    charge(-static_cast<int64_t>(TextBytes(texts, target, old)));
  }
  texts.resize(target);
}

// Stores a text into an element within the budget and the cap of one string.
template <class ChargeFn>
void StoreText(std::string& element, const std::string& text, ChargeFn charge) {
  // The length check and the charge both come before the assignment, so a refused text leaves the
  // element unchanged. Only the difference is charged: replacing 10 bytes with 4 gives 6 back.
  ScriptMemory::CheckTextLength(text.size());
  charge(static_cast<int64_t>(text.size()) - static_cast<int64_t>(element.size()));
  element = text;
}

// Empties every text and gives their bytes back; the slots stay counted. One pass, which
// passes over empty texts (a result array is mostly empty when it is cleared).
template <class ChargeFn>
void ClearTexts(std::vector<std::string>& texts, ChargeFn charge) {
  uint64_t bytes = 0;
  for (std::string& s : texts) {
    if (s.empty()) continue;
    bytes += s.size();
    s.clear();
  }
  // Only text bytes go back, since the slots are still there.
  charge(-static_cast<int64_t>(bytes));
}

// Used before a save, because a text longer than kMaxStreamString cannot be written as a stream
// string.
bool AllFit(const std::vector<std::string>& texts) {
  for (const std::string& s : texts) {
    if (s.size() > kMaxStreamString) return false;
  }
  return true;
}

}  // namespace

TValueArrayCustom::~TValueArrayCustom() { ScriptMemory::Give(Charged); }

// A give-back is clamped to Charged, so an array never returns more than it took; for example,
// Charged 8 and delta -12 gives back 8. Charged grows only after Take returns, so a throwing Take
// leaves it unchanged.
void TValueArrayCustom::Charge(int64_t delta) {
  if (delta > 0) {
    ScriptMemory::Take(static_cast<uint64_t>(delta));
    Charged += static_cast<uint64_t>(delta);
  } else if (delta < 0) {
    const uint64_t back = std::min(Charged, static_cast<uint64_t>(-delta));
    ScriptMemory::Give(back);
    Charged -= back;
  }
}

// Same bookkeeping as Charge, but a refusal returns false instead of throwing.
bool TValueArrayCustom::TryCharge(uint64_t bytes) {
  if (!ScriptMemory::TryTake(bytes)) return false;
  Charged += bytes;
  return true;
}

// Any zero dimension means an empty array, even one that comes after an overflow. Example: 2048,
// 4096, 1, 0 passes the cap at 2^23, then the rescan finds the 0 and returns 0.
uint64_t DimensionProduct(uint64_t d0, uint64_t d1, uint64_t d2, uint64_t d3) {
  uint64_t product = 1;
  for (uint64_t d : {d0, d1, d2, d3}) {
    if (d == 0) return 0;
    // Every factor is below 2^32 and the running product stays at most the cap, so no wrap.
    product *= d;
    if (product > kMaxArrayElements) {
      // A later zero would still give an empty array.
      for (uint64_t e : {d0, d1, d2, d3}) {
        if (e == 0) return 0;
      }
      return UINT64_MAX;
    }
  }
  return product;
}

bool TValueArrayCustom::SetDims(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3) {
  // The cap check comes before any field is written, so a refused shape leaves the dimensions and
  // elements untouched.
  uint64_t n = DimensionProduct(d0, d1, d2, d3);
  if (n > kMaxArrayElements) return false;
  Dim0 = d0;
  Dim1 = d1;
  Dim2 = d2;
  Dim3 = d3;
  SetLength(static_cast<int32_t>(n));
  return true;
}

// Elements are laid out with the first index varying fastest. Example: Dim0 3 and Dim1 4 put (2,
// 1, 0, 0) at 2 + 1*3 = 5. Positions outside 0..Count-1 are refused later, by GetElement and
// SetElement.
int64_t TValueArrayCustom::Position(int32_t i0, int32_t i1, int32_t i2, int32_t i3) const {
  // With elements present every dimension is at least 1 and they multiply to at most the
  // cap, so these products fit easily; an empty array has no valid position at all.
  if (Count <= 0) return -1;
  const int64_t d0 = Dim0, d01 = d0 * Dim1, d012 = d01 * Dim2;
  return i0 + i1 * d0 + i2 * d01 + i3 * d012;
}

// Count must equal the product exactly, so any zero dimension requires a count of 0. Dividing the
// bytes left by minElementBytes bounds the count, so a damaged count cannot drive a huge
// allocation. Nothing is stored until every check passes.
bool TValueArrayCustom::LoadShape(Stream& stream, size_t minElementBytes) {
  uint32_t d[4], count;
  for (uint32_t& v : d) {
    if (!stream.ReadU32(v)) return false;
  }
  if (!stream.ReadU32(count)) return false;
  if (DimensionProduct(d[0], d[1], d[2], d[3]) != count) return false;
  if (static_cast<uint64_t>(stream.Remaining()) / minElementBytes < count) return false;
  Dim0 = d[0];
  Dim1 = d[1];
  Dim2 = d[2];
  Dim3 = d[3];
  Count = static_cast<int32_t>(count);
  return true;
}

void TValueArrayCustom::SaveShape(Stream& stream) const {
  stream.WriteU32(Dim0);
  stream.WriteU32(Dim1);
  stream.WriteU32(Dim2);
  stream.WriteU32(Dim3);
  stream.WriteU32(static_cast<uint32_t>(Count));
}

// --- integers ---

void TValueArrayInteger::SetLength(int32_t n) {
  // Negative lengths become 0. The charge of 4 bytes per element comes before the resize, so a
  // refused charge leaves the elements unchanged.
  const size_t target = static_cast<size_t>(n < 0 ? 0 : n);
  Charge((static_cast<int64_t>(target) - static_cast<int64_t>(Elements.size())) * 4);
  Elements.resize(target, 0);
  Count = static_cast<int32_t>(Elements.size());
}

bool TValueArrayInteger::GetElement(int64_t position, TReturnValue& value) const {
  if (!InRange(position, Elements.size())) return false;
  value.Kind = kValueInt;
  value.Int = Elements[static_cast<size_t>(position)];
  value.Text.clear();
  return true;
}

bool TValueArrayInteger::SetElement(int64_t position, const TReturnValue& value) {
  if (!InRange(position, Elements.size()) || value.Kind != Kind) return false;
  Elements[static_cast<size_t>(position)] = value.Int;
  return true;
}

bool TValueArrayInteger::SaveToStream(Stream& stream) {
  SaveShape(stream);
  // The shape goes first, then each element in position order, which is what LoadFromStream reads
  // back.
  for (int32_t v : Elements) stream.WriteI32(v);
  return true;
}

bool TValueArrayInteger::LoadFromStream(Stream& stream) {
  // Resetting first returns the old elements' budget. TryCharge then takes the loaded count
  // without throwing.
  SetLength(0);
  if (!LoadShape(stream, 4)) {
    SetLength(0);
    return false;
  }
  if (!TryCharge(uint64_t{static_cast<uint32_t>(Count)} * 4)) {
    LogError(kLoadOverBudget);
    Count = 0;
    return false;
  }
  Elements.resize(static_cast<size_t>(Count));
  for (int32_t& v : Elements) {
    if (!stream.ReadI32(v)) return false;
  }
  return true;
}

void TValueArrayInteger::ClearElements() { std::fill(Elements.begin(), Elements.end(), 0); }

// The whole share goes back, but the element storage stays allocated for Revive.
void TValueArrayInteger::Retire() { Charge(-static_cast<int64_t>(Charged)); }

// Charges 4 bytes per kept element, then zeroes them so that old values are not visible.
void TValueArrayInteger::Revive() {
  // Past the budget it is left empty, as a new array that could not be sized.
  try {
    Charge(static_cast<int64_t>(Elements.size()) * 4);
  } catch (...) {
    Elements.clear();
    Count = 0;
    throw;
  }
  ClearElements();
}

// --- strings ---

void TValueArrayString::SetLength(int32_t n) {
  // Negative lengths become 0; ResizeTexts does the charging in the right order.
  ResizeTexts(Elements, static_cast<size_t>(n < 0 ? 0 : n), [this](int64_t d) { Charge(d); });
  Count = static_cast<int32_t>(Elements.size());
}

bool TValueArrayString::GetElement(int64_t position, TReturnValue& value) const {
  if (!InRange(position, Elements.size())) return false;
  value.Kind = kValueString;
  value.Int = 0;
  value.Text = Elements[static_cast<size_t>(position)];
  return true;
}

bool TValueArrayString::SetElement(int64_t position, const TReturnValue& value) {
  if (!InRange(position, Elements.size()) || value.Kind != Kind) return false;
  StoreText(Elements[static_cast<size_t>(position)], value.Text, [this](int64_t d) { Charge(d); });
  return true;
}

// at(0) throws on an empty array. The combined length is checked and charged before the append, so
// a refusal changes nothing.
void TValueArrayString::AppendToFirst(std::string_view text) {
  std::string& first = Elements.at(0);
  ScriptMemory::CheckTextLength(uint64_t{first.size()} + text.size());
  Charge(static_cast<int64_t>(text.size()));
  first.append(text);
}

bool TValueArrayString::SaveToStream(Stream& stream) {
  SaveShape(stream);
  for (const std::string& s : Elements) WriteStreamString(&stream, s);
  return true;
}

// Each stored text takes at least 2 bytes. The texts are read before the charge, so TryCharge sees
// their real size.
bool TValueArrayString::LoadFromStream(Stream& stream) {
  SetLength(0);
  if (!LoadShape(stream, 2)) {
    SetLength(0);
    return false;
  }
  if (!ReadTexts(stream, Elements, Count)) return false;
  if (!TryCharge(TextBytes(Elements, 0, Elements.size()))) {
    LogError(kLoadOverBudget);
    Elements.clear();
    Count = 0;
    return false;
  }
  return true;
}

bool TValueArrayString::TextsFitStream() const { return AllFit(Elements); }

void TValueArrayString::ClearElements() { ClearTexts(Elements, [this](int64_t d) { Charge(d); }); }

// Short texts keep their storage inside the string object. Longer ones are swapped with an empty
// string to release their heap buffer before the whole share goes back.
void TValueArrayString::Retire() {
  // Long texts' storage goes too: only what a short text keeps inside itself stays.
  for (std::string& s : Elements) {
    if (s.capacity() > kKeptTextCapacity)
      std::string().swap(s);
    else
      s.clear();
  }
  Charge(-static_cast<int64_t>(Charged));
}

// Only the slots are charged back, because Retire left every text empty.
void TValueArrayString::Revive() {
  // The texts are empty already (Retire). Past the budget it is left empty, as a new array
  // that could not be sized.
  try {
    Charge(static_cast<int64_t>(Elements.size() * ScriptMemory::kSlotBytes));
  } catch (...) {
    Elements.clear();
    Count = 0;
    throw;
  }
}

// --- object names ---

TValueArrayObject::~TValueArrayObject() { SetLength(0); }

// When shrinking, each dropped object is freed before ResizeTexts gives its budget back. When
// growing, slots are charged first, then each new element is named Key_Name,i and created.
// Example: Key 2, Name "pos", growing from 0 to 2 gives "2_pos,0" and "2_pos,1". Non-owning arrays
// keep empty names.
void TValueArrayObject::SetLength(int32_t n) {
  const size_t target = static_cast<size_t>(n < 0 ? 0 : n);
  const size_t old = Elements.size();
  if (target < old) {
    if (Owning()) {
      for (size_t i = target; i < old; ++i) {
        bool freed = Callbacks && Callbacks->ObjectFreeCallback &&
                     Callbacks->ObjectFreeCallback(TypeName, Name, Elements[i]);
        if (!freed) LogError(std::string(kFreeFailed) + Elements[i]);
      }
    }
    ResizeTexts(Elements, target, [this](int64_t d) { Charge(d); });
  } else if (target > old) {
    ResizeTexts(Elements, target, [this](int64_t d) { Charge(d); });
    if (Owning()) {
      for (size_t i = old; i < target; ++i) {
        StoreText(Elements[i], std::to_string(Key) + "_" + Name + "," + std::to_string(i),
                  [this](int64_t d) { Charge(d); });
        bool created = Callbacks && Callbacks->ObjectCreateCallback &&
                       Callbacks->ObjectCreateCallback(TypeName, Name, Elements[i]);
        if (!created) LogError(std::string(kCreateFailed) + Elements[i]);
      }
    }
  }
  Count = static_cast<int32_t>(Elements.size());
}

bool TValueArrayObject::GetElement(int64_t position, TReturnValue& value) const {
  if (!InRange(position, Elements.size())) return false;
  value.Kind = kValueObject;
  value.Int = 0;
  value.Text = Elements[static_cast<size_t>(position)];
  return true;
}

bool TValueArrayObject::SetElement(int64_t position, const TReturnValue& value) {
  if (!InRange(position, Elements.size()) || value.Kind != Kind) return false;
  StoreText(Elements[static_cast<size_t>(position)], value.Text, [this](int64_t d) { Charge(d); });
  return true;
}

// For owning arrays each object's state follows its name in the stream, so a load reads them
// interleaved. A missing save call-back fails the save.
bool TValueArrayObject::SaveToStream(Stream& stream) {
  SaveShape(stream);
  for (const std::string& s : Elements) {
    WriteStreamString(&stream, s);
    if (Owning()) {
      if (!Callbacks || !Callbacks->ObjectSaveCallback) return false;
      if (!Callbacks->ObjectSaveCallback(stream, TypeName, Name, s)) return false;
    }
  }
  return true;
}

// SetLength(0) first frees the old owned objects. Names are then read directly, without the create
// call-back.
bool TValueArrayObject::LoadFromStream(Stream& stream) {
  SetLength(0);
  if (!LoadShape(stream, 2)) {
    Count = 0;
    return false;
  }
  const size_t count = static_cast<size_t>(Count);
  Elements.clear();
  Elements.reserve(count);
  bool ok = true;
  for (size_t i = 0; ok && i < count; ++i) {
    std::string name;
    if (!ReadStreamString(stream, name)) {
      ok = false;
      break;
    }
    // Each element is charged, for its slot and its name bytes, as soon as it is read.
    if (!TryCharge(ScriptMemory::kSlotBytes + name.size())) {
      LogError(kLoadOverBudget);
      ok = false;
      break;
    }
    Elements.push_back(std::move(name));
    // From here the element counts as holding an object, whatever the call-back says.
    if (Owning()) {
      ok = Callbacks && Callbacks->ObjectLoadCallback &&
           Callbacks->ObjectLoadCallback(stream, TypeName, Name, Elements.back());
    }
  }
  // Count matches the elements actually pushed, so after a failure the partial elements are the
  // ones later freed or given back.
  Count = static_cast<int32_t>(Elements.size());
  return ok;
}

bool TValueArrayObject::TextsFitStream() const { return AllFit(Elements); }

void TValueArrayObject::ClearElements() { ClearTexts(Elements, [this](int64_t d) { Charge(d); }); }

// Only object arrays receive the call-backs; an unknown kind yields null.
std::unique_ptr<TValueArrayCustom> MakeValueArray(uint8_t kind, ObjectVarCallbacksPtr callbacks) {
  switch (kind) {
    case kValueInt: return std::make_unique<TValueArrayInteger>();
    case kValueString: return std::make_unique<TValueArrayString>();
    case kValueObject: return std::make_unique<TValueArrayObject>(std::move(callbacks));
    default: return nullptr;
  }
}

}  // namespace kel
