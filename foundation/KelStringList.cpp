/*
 * Keeps a list of names without duplicates and stores it as a count followed by stream strings.
 * Add and Remove both go through IndexOf, a linear scan with CompareNames. Loading reads into a
 * separate vector through ReadStrings, so a failed load leaves the list unchanged.
 */
#include "foundation/KelStringList.h"

#include "foundation/CaseFold.h"
#include "foundation/StreamString.h"

namespace kel {

void TKelStringList::Clear() { Strings.clear(); }

int TKelStringList::IndexOf(std::string_view s) const {
  for (size_t i = 0; i < Strings.size(); ++i) {
    if (CompareNames(Strings[i], s) == 0) return static_cast<int>(i);
  }
  return -1;
}

void TKelStringList::Add(std::string_view s) {
  if (IndexOf(s) < 0) Strings.emplace_back(s);
}

void TKelStringList::Remove(std::string_view s) {
  int i = IndexOf(s);
  if (i >= 0) Strings.erase(Strings.begin() + i);
}

bool TKelStringList::SaveToStream(Stream& stream) const {
  try {
    if (!stream.WriteU32(static_cast<uint32_t>(Strings.size()))) return false;
    // A string that is too long shows up as StreamStringTooLong, caught below. By then the count
    // and any earlier strings are already written.
    for (const std::string& s : Strings) WriteStreamString(&stream, s);
    return true;
  } catch (const StreamStringTooLong&) {
    return false;
  }
}

bool TKelStringList::ReadStrings(Stream& stream, std::vector<std::string>& out) {
  uint32_t count = 0;
  if (!stream.ReadU32(count)) return false;
  // Every stream string takes at least its two length bytes.
  if (stream.Remaining() < 0 || count > static_cast<uint64_t>(stream.Remaining()) / 2) return false;
  out.clear();
  out.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::string s;
    // On failure out may hold some of the strings, and the caller throws it away.
    if (!ReadStreamString(stream, s)) return false;
    out.push_back(std::move(s));
  }
  return true;
}

bool TKelStringList::LoadFromStream(Stream& stream) {
  std::vector<std::string> loaded;
  if (!ReadStrings(stream, loaded)) return false;
  Clear();
  Strings = std::move(loaded);
  return true;
}

}  // namespace kel
