/*
 * Resolves script file names against the search folders and repairs badly formed relative paths.
 * All scans go by CP932 characters: CharLength takes a lead byte and its trail as one unit, so a
 * trail byte equal to "\" or "/" is never taken for a separator. NormalizePath does the repairs
 * and reports each one through Report. FindFile passes every candidate through NormalizePath and
 * then the exists hook. The saved state is the inherited list followed by the flag byte.
 */
#include "foundation/KelPath.h"

#include <vector>

#include "foundation/ErrorLog.h"
#include "foundation/TextRoutines.h"

namespace kel {

namespace {

// "FileIO：パスの最初に\を付けないでください："
constexpr std::string_view kLeadingSeparatorText =
    "FileIO\x81" "F\x83p\x83X\x82\xCC\x8D\xC5\x8F\x89\x82\xC9\\\x82\xF0\x95t\x82\xAF\x82\xC8\x82\xA2\x82\xC5\x82"
    "\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "F";
// "FileIO：パスに\\が含まないでください："
constexpr std::string_view kDoubleSeparatorText =
    "FileIO\x81" "F\x83p\x83X\x82\xC9\\\\\x82\xAA\x8A\xDC\x82\xDC\x82\xC8\x82\xA2\x82\xC5\x82\xAD\x82\xBE\x82\xB3"
    "\x82\xA2\x81" "F";
// "FileIO：パスに/を使わないでください："
constexpr std::string_view kSlashText =
    "FileIO\x81" "F\x83p\x83X\x82\xC9/\x82\xF0\x8Eg\x82\xED\x82\xC8\x82\xA2\x82\xC5\x82\xAD\x82\xBE\x82\xB3\x82"
    "\xA2\x81" "F";
// "FileIO：指定されたファイルが見つかりません："
constexpr std::string_view kNotFoundText =
    "FileIO\x81" "F\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xBD\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9"
    "\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "F";

constexpr size_t kMaxRepairedLength = 256;

size_t CharLength(std::string_view text, size_t i) {
  // A lead byte in the last position counts as one byte, so no read runs past the text.
  return IsSJISLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
}

// Whether the last character (not a trail byte) is "\".
bool EndsWithSeparator(std::string_view text) {
  bool last = false;
  // Steps by whole characters, so a double-byte character ending in byte 0x5C as the last
  // character gives false.
  for (size_t i = 0; i < text.size(); i += CharLength(text, i)) last = text[i] == '\\';
  return last;
}

// The parts between "\" characters, empty ones included.
std::vector<std::string> SplitAtSeparators(std::string_view text) {
  // Starts with one empty part, so "\a" gives "" and "a", and "a\" gives "a" and "".
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < text.size();) {
    size_t n = CharLength(text, i);
    if (n == 1 && text[i] == '\\') {
      parts.emplace_back();
    } else {
      parts.back().append(text.substr(i, n));
    }
    i += n;
  }
  return parts;
}

// Replaces every from (a single-byte pattern) character-wise, left to right.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to, bool* found) {
  std::string out;
  *found = false;
  for (size_t i = 0; i < text.size();) {
    // A match is tried only where a character starts, never inside a double-byte character. For
    // example, "a\\b" becomes "a\b" and found is set.
    if (text.substr(i, from.size()) == from) {
      out.append(to);
      i += from.size();
      *found = true;
      continue;
    }
    size_t n = CharLength(text, i);
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace

void TKelPath::Clear() {
  TKelStringList::Clear();
  Flag_ = 0;
}

void TKelPath::Add(std::string_view s) {
  // An empty name is added unchanged. The base Add still drops duplicates, so "data" and "DATA\"
  // end up as one entry.
  if (!s.empty() && !EndsWithSeparator(s)) {
    TKelStringList::Add(std::string(s) + "\\");
  } else {
    TKelStringList::Add(s);
  }
}

bool TKelPath::SaveToStream(Stream& stream) const { return TKelStringList::SaveToStream(stream) && stream.WriteU8(Flag_); }

bool TKelPath::LoadFromStream(Stream& stream) {
  // Reads into locals first, so a stream that fails partway leaves both the list and the flag as
  // they were.
  std::vector<std::string> loaded;
  uint8_t flag = 0;
  if (!ReadStrings(stream, loaded) || !stream.ReadU8(flag)) return false;
  Clear();
  Strings = std::move(loaded);
  Flag_ = flag;
  return true;
}

void TKelPath::Report(std::string_view text, std::string_view path, bool warn) const {
  // Quiet silences reports even when the caller passes warn.
  if (!warn || Quiet()) return;
  std::string line(text);
  line.append(path);
  LogError(line);
}

std::string TKelPath::NormalizePath(std::string_view path, bool warn) const {
  if (path.empty()) return {};
  std::string work;
  // Only paths containing ".." are split. Empty parts are dropped when rejoining, so a leading or
  // doubled separator vanishes there without a report.
  if (path.find("..") != std::string_view::npos) {
    std::vector<std::string> parts = SplitAtSeparators(path);
    for (size_t i = 0; i < parts.size();) {
      // Trace: "a\b\..\c" loses "b" and "..", giving "a\c". A leading ".." has no part before it
      // and stays, so "a\..\..\b" ends as "..\b".
      if (parts[i] == ".." && i > 0 && parts[i - 1] != "..") {
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i) - 1, parts.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        // Erasing the pair moves the following part to i - 1, which is where the scan resumes.
        --i;
      } else {
        ++i;
      }
    }
    for (const std::string& part : parts) {
      if (part.empty()) continue;
      if (!work.empty()) work += '\\';
      work += part;
    }
  } else {
    work = path;
  }
  if (!work.empty() && work[0] == '\\') {
    Report(kLeadingSeparatorText, path, warn);
    // At most 256 bytes after the separator, never half a double-byte character.
    size_t end = 1;
    while (end < work.size()) {
      size_t n = CharLength(work, end);
      if (end - 1 + n > kMaxRepairedLength) break;
      end += n;
    }
    work = work.substr(1, end - 1);
  }
  bool found = false;
  std::string folded = ReplaceAll(work, "\\\\", "\\", &found);
  if (found) {
    Report(kDoubleSeparatorText, path, warn);
    work = std::move(folded);
  }
  // Slashes are turned into separators only after folding, so they are not folded here.
  std::string slashes = ReplaceAll(work, "/", "\\", &found);
  if (found) {
    Report(kSlashText, path, warn);
    work = std::move(slashes);
  }
  return work;
}

std::string TKelPath::FindFile(std::string_view name, bool callFound, bool warn) const {
  // Without an exists hook, or for an empty name, the result is empty and nothing is reported.
  if (name.empty() || !exists_) return {};
  std::string base = basePath_ ? basePath_() : std::string();
  auto attempt = [&](const std::string& candidate) -> std::string {
    std::string p = NormalizePath(candidate, warn);
    return !p.empty() && exists_(p) ? p : std::string();
  };
  // Candidates in order: the running script's folder plus the name, then the name as given, then
  // each search folder in list order. The first one that exists wins.
  std::string found = attempt(base + std::string(name));
  if (found.empty()) found = attempt(std::string(name));
  for (size_t i = 0; found.empty() && i < Strings.size(); ++i) found = attempt(Strings[i] + std::string(name));
  if (found.empty()) {
    Report(kNotFoundText, name, warn);
    return {};
  }
  // The found hook runs only when the caller asks for it and a hook is set.
  if (callFound && found_) found_(found);
  return found;
}

}  // namespace kel
