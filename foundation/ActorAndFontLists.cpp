/*
 * Reads the voice and font data files into the configuration record. Each actor's voice-name list
 * is replaced from its key, while font names are only ever appended per slot, so loading the font
 * file twice doubles its entries. The three system keywords are expanded into the installed
 * Shift-JIS families that pass the filter. LoadVoiceDataFile and LoadFontDataFile fetch the stream
 * through the data-file reader and hand it to the stream loaders; FindActor then searches the
 * lists LoadVoiceData filled.
 */
#include "foundation/ActorAndFontLists.h"

#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "foundation/CaseFold.h"
#include "foundation/KeyValueLines.h"
#include "foundation/TextRoutines.h"

namespace kel {

namespace {

// A gap does not end the scan of a slot: each missing or empty value among the 32 keys is simply
// skipped.
constexpr int kFontListEntries = 32;

// The text after the last "\" or ":", double-byte characters taken whole.
std::string_view FileNamePart(std::string_view path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    // A lead byte and its trail byte are stepped over together, so a Shift-JIS trail byte equal to
    // a backslash is never taken as a separator.
    if (IsSJISLeadByte(path[i])) {
      ++i;
    } else if (path[i] == '\\' || path[i] == ':') {
      start = i + 1;
    }
  }
  // For "fonts\\mincho.fnt" start ends at 6 and "mincho.fnt" is returned; a path ending in a
  // separator yields an empty view, which LoadFontData skips.
  return path.substr(std::min(start, path.size()));
}

// The families a font list may name: Shift-JIS ones, no vertical "@" faces, none of the
// raster system faces.
bool PassesBaseFilter(const platform::FontFamily& family) {
  static constexpr std::array<std::string_view, 4> kExcluded = {"terminal", "system", "fixedsys", "small fonts"};
  if (family.charSet != platform::kShiftJisCharSet) return false;
  if (!family.name.empty() && family.name[0] == '@') return false;
  for (std::string_view name : kExcluded) {
    if (SameTextAnsi(family.name, name)) return false;
  }
  return true;
}

// A face's full name as the platform reports it: at most 64 bytes, double-byte characters whole.
std::string_view FullName(std::string_view name) {
  constexpr size_t kFullNameLimit = 64;
  size_t end = 0;
  while (end < name.size()) {
    size_t next = end + (IsSJISLeadByte(name[end]) ? 2 : 1);
    // A double-byte character that would cross byte 64 is left out whole: after 63 single bytes,
    // next becomes 65 and the result stays 63 bytes long.
    if (next > kFullNameLimit) break;
    // The min keeps end inside the name when its last byte is a lead byte with no trail byte after
    // it.
    end = std::min(next, name.size());
  }
  return name.substr(0, end);
}

}  // namespace

void AddFontListEntry(TSystemData& record, int slot, std::string_view name, std::string_view kind) {
  // FontList and FontListKind are always appended together, so the two lists stay index-aligned.
  if (slot < 0 || slot >= kFontSlotCount) return;
  record.FontList[static_cast<size_t>(slot)].emplace_back(name);
  record.FontListKind[static_cast<size_t>(slot)].emplace_back(kind);
}

void LoadVoiceData(TSystemData& record, Stream* stream) {
  if (!stream) return;
  KeyValueLines f;
  f.LoadFromStream(*stream);
  for (int i = 0; i < kActorCount; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "act[%d]", i);
    // Assignment rather than append, so a second load replaces every actor's list.
    record.ActorNames[static_cast<size_t>(i)] = SplitText(",", f.Value(key), true, 0, true);
  }
}

void LoadFontData(TSystemData& record, Stream* stream, const platform::FontEnumerator& fonts) {
  if (!stream) return;
  KeyValueLines f;
  f.LoadFromStream(*stream);
  std::optional<std::vector<platform::FontFamily>> families;  // asked for once, when needed
  for (int s = 0; s < kFontSlotCount; ++s) {
    for (int j = 0; j < kFontListEntries; ++j) {
      char key[32];
      std::snprintf(key, sizeof key, "font[%d].list[%d]", s, j);
      std::string value = f.Value(key);
      std::string_view name = FileNamePart(value);
      if (name.empty()) continue;
      uint8_t pitchBit = 0;
      // Keyword matches ignore case; pitchBit stays 0 for plain "system", which lets every family
      // through the pitch test below.
      if (SameTextAnsi(name, "system_fix")) {
        pitchBit = platform::kFixedPitch;
      } else if (SameTextAnsi(name, "system_pro")) {
        pitchBit = platform::kVariablePitch;
      } else if (!SameTextAnsi(name, "system")) {
        AddFontListEntry(record, s, name, kBitmapFontKind);
        continue;
      }
      // Families are enumerated only when a system keyword occurs, and at most once per call, so a
      // file naming only bitmap fonts never queries the platform.
      if (!families) families = fonts.Families();
      for (const platform::FontFamily& family : *families) {
        platform::FontFamily shown = family;
        // The name is cut to the 64-byte full-name form before filtering, so the exclusion list,
        // the '@' test and the stored entry all see that shortened form.
        shown.name = FullName(family.name);
        if (!PassesBaseFilter(shown)) continue;
        // A slot naming both "system" and "system_fix" gets each fixed-pitch family twice.
        if (pitchBit != 0 && (shown.pitchAndFamily & pitchBit) == 0) continue;
        AddFontListEntry(record, s, shown.name, kSystemFontKind);
      }
    }
  }
}

int FindActor(const TSystemData& record, std::string_view voiceName) {
  for (int i = 0; i < kActorCount; ++i) {
    for (const std::string& entry : record.ActorNames[static_cast<size_t>(i)]) {
      // "*" matches any voice and actors are tried in index order, so a wildcard in a
      // lower-numbered actor shadows exact names in later ones.
      if (entry == "*" || SameTextAnsi(entry, voiceName)) return i;
    }
  }
  return -1;
}

bool LoadVoiceDataFile(TSystemData& record, const DataFileReader& read) {
  auto stream = ReadDataStream(read, kVoiceDataFile);
  // A missing file returns before any change, leaving the record's lists as they were.
  if (!stream) return false;
  LoadVoiceData(record, stream.get());
  return true;
}

bool LoadFontDataFile(TSystemData& record, const DataFileReader& read, const platform::FontEnumerator& fonts) {
  auto stream = ReadDataStream(read, kFontDataFile);
  if (!stream) return false;
  LoadFontData(record, stream.get(), fonts);
  return true;
}

}  // namespace kel
