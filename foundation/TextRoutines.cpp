#include "foundation/TextRoutines.h"

#include <algorithm>
#include <array>

#include "foundation/StringWriter.h"

namespace kel {

namespace {

// Length in bytes of the character starting at text[i] (1 or 2; 1 for a lead byte at the end).
size_t CharLen(std::string_view text, size_t i) {
  return IsSJISLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
}

// The conversion tables of the width routines, matched by position. Half-width
// characters are single bytes; full-width characters are double-byte codes.
constexpr std::array<uint8_t, 150> kHalf = {
    0x20, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x41, 0x42, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55,
    0x56, 0x57, 0x58, 0x59, 0x5A, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB,
    0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB,
    0xCC, 0xCD, 0xCE, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB,
    0xDC, 0xA6, 0xDD, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAF, 0xAC, 0xAD, 0xAE, 0x31, 0x32, 0x33, 0x34,
    0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x2D, 0x5E, 0x5C, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x28,
    0x29, 0x3D, 0x7E, 0x7C, 0x40, 0x5B, 0x60, 0x7B, 0x3B, 0x3A, 0x5D, 0x2B, 0x2A, 0x7D, 0x2C, 0x2E,
    0x2F, 0x3C, 0x3E, 0x3F, 0x5F, 0x27};

constexpr std::array<uint16_t, 150> kFull = {
    0x8140, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287, 0x8288, 0x8289, 0x828A, 0x828B,
    0x828C, 0x828D, 0x828E, 0x828F, 0x8290, 0x8291, 0x8292, 0x8293, 0x8294, 0x8295, 0x8296, 0x8297,
    0x8298, 0x8299, 0x829A, 0x8260, 0x8261, 0x8262, 0x8263, 0x8264, 0x8265, 0x8266, 0x8267, 0x8268,
    0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E, 0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274,
    0x8275, 0x8276, 0x8277, 0x8278, 0x8279, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C,
    0x834E, 0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, 0x8360, 0x8363, 0x8365,
    0x8367, 0x8369, 0x836A, 0x836B, 0x836C, 0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D,
    0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A, 0x838B, 0x838C, 0x838D,
    0x838F, 0x8392, 0x8393, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387,
    0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256, 0x8257, 0x8258, 0x824F, 0x817C, 0x814F,
    0x818F, 0x8149, 0x8168, 0x8194, 0x8190, 0x8193, 0x8195, 0x8169, 0x816A, 0x8181, 0x8160, 0x8162,
    0x8197, 0x816D, 0x8165, 0x816F, 0x8147, 0x8146, 0x816E, 0x817B, 0x8196, 0x8170, 0x8141, 0x8144,
    0x815E, 0x8183, 0x8184, 0x8148, 0x8151, 0x8166};

// "ｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾊﾋﾌﾍﾎ" + voiced mark, then "ﾊﾋﾌﾍﾎ" + semi-voiced mark, and the
// full-width katakana they stand for.
constexpr std::array<uint8_t, 25> kMarkedBase = {0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE,
                                                 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xCA, 0xCB, 0xCC,
                                                 0xCD, 0xCE, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE};
constexpr std::array<uint16_t, 25> kMarkedFull = {
    0x834B, 0x834D, 0x834F, 0x8351, 0x8353, 0x8355, 0x8357, 0x8359, 0x835B, 0x835D, 0x835F, 0x8361, 0x8364,
    0x8366, 0x8368, 0x836F, 0x8372, 0x8375, 0x8378, 0x837B, 0x8370, 0x8373, 0x8376, 0x8379, 0x837C};
constexpr uint8_t kVoicedMark = 0xDE;
constexpr uint8_t kSemiVoicedMark = 0xDF;
constexpr size_t kFirstSemiVoiced = 20;

void AppendDouble(std::string& out, uint16_t code) {
  out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
}

}  // namespace

int SJISLength(std::string_view text) {
  int n = 0;
  for (size_t i = 0; i < text.size(); i += IsSJISLeadByte(text[i]) ? 2 : 1) ++n;
  return n;
}

std::string SJISCopy(std::string_view text, int start, int count) {
  std::string out;
  // In 64 bits: start + count overflows 32 for a count meaning "to the end".
  const int64_t end = int64_t{start} + count;
  int64_t index = 1;
  for (size_t i = 0; i < text.size() && index < end; ++index) {
    size_t len = CharLen(text, i);
    if (index >= start) out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

std::string_view SJISCutBytes(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t n = 0;
  while (n < text.size()) {
    const size_t len = CharLen(text, n);
    if (n + len > maxBytes) break;
    n += len;
  }
  return text.substr(0, n);
}

int SJISPos(std::string_view sub, std::string_view text) {
  size_t at = text.find(sub);
  if (at == std::string_view::npos) return 0;
  return SJISLength(text.substr(0, at)) + 1;
}

std::string TrimSpaces(std::string_view text, int start, int count) {
  int64_t from = std::max<int64_t>(start, 1) - 1;
  int64_t to = std::min<int64_t>(static_cast<int64_t>(start) + count - 1, static_cast<int64_t>(text.size()));
  if (from >= to) return {};
  std::string_view range = text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
  size_t b = range.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  size_t e = range.find_last_not_of(' ');
  return std::string(range.substr(b, e - b + 1));
}

std::vector<std::string> SplitText(std::string_view separator, std::string_view text, bool skipBlanks,
                                   int minCount, bool stopAtComment) {
  std::string sep(separator.substr(0, std::min<size_t>(2, separator.size())));
  std::vector<std::string> list;
  list.reserve(static_cast<size_t>(std::max(minCount, 8)));
  TStringWriter piece;
  int depth = 0;
  bool inQuotes = false;
  std::string_view last;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      list.push_back(piece.GetText());
      piece.Clear();
      last = text.substr(i, 2);
      i += 2;
      continue;
    }
    std::string_view ch = text.substr(i, CharLen(text, i));
    i += ch.size();
    last = ch;
    if (skipBlanks && (ch == " " || ch == "\t")) continue;
    if (stopAtComment && ch == "/" && i < text.size() && text[i] == '/') break;
    if (ch == "\"") {
      inQuotes = !inQuotes;
    } else if (ch == "{" || ch == "(" || ch == "[") {
      ++depth;
    } else if (ch == "}" || ch == ")" || ch == "]") {
      --depth;
    } else if (depth == 0 && !inQuotes && ch == sep) {
      list.push_back(piece.GetText());
      piece.Clear();
      continue;
    }
    piece.Write(ch);
  }
  if (piece.Length() > 0) list.push_back(piece.GetText());
  if (!sep.empty() && last == sep) list.emplace_back();
  while (list.size() < static_cast<size_t>(std::max(minCount, 0))) list.emplace_back();
  return list;
}

std::string HalfToFullWidth(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size();) {
    size_t len = CharLen(text, i);
    if (len == 2) {
      out.append(text.substr(i, 2));
      i += 2;
      continue;
    }
    uint8_t c = static_cast<uint8_t>(text[i]);
    uint8_t next = i + 1 < text.size() ? static_cast<uint8_t>(text[i + 1]) : 0;
    ++i;
    bool done = false;
    if (next == kSemiVoicedMark || next == kVoicedMark) {
      size_t from = next == kSemiVoicedMark ? kFirstSemiVoiced : 0;
      size_t to = next == kSemiVoicedMark ? kMarkedBase.size() : kFirstSemiVoiced;
      for (size_t k = from; k < to && !done; ++k) {
        if (kMarkedBase[k] == c) {
          AppendDouble(out, kMarkedFull[k]);
          ++i;  // the mark is consumed
          done = true;
        }
      }
    }
    if (done) continue;
    auto it = std::find(kHalf.begin(), kHalf.end(), c);
    AppendDouble(out, it != kHalf.end() ? kFull[static_cast<size_t>(it - kHalf.begin())] : 0x8140);
  }
  return out;
}

std::string FullToHalfWidth(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t len = CharLen(text, i);
    if (len == 1) {
      out += text[i++];
      continue;
    }
    uint16_t code = static_cast<uint16_t>((static_cast<uint8_t>(text[i]) << 8) | static_cast<uint8_t>(text[i + 1]));
    i += 2;
    auto m = std::find(kMarkedFull.begin(), kMarkedFull.end(), code);
    if (m != kMarkedFull.end()) {
      size_t k = static_cast<size_t>(m - kMarkedFull.begin());
      out += static_cast<char>(kMarkedBase[k]);
      out += static_cast<char>(k >= kFirstSemiVoiced ? kSemiVoicedMark : kVoicedMark);
      continue;
    }
    auto it = std::find(kFull.begin(), kFull.end(), code);
    out += it != kFull.end() ? static_cast<char>(kHalf[static_cast<size_t>(it - kFull.begin())]) : ' ';
  }
  return out;
}

uint32_t StringHash(std::string_view text) {
  uint32_t h = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    h += static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << ((i + 1) & 15);
  }
  return h;
}

bool TextToBool(std::string_view text, bool defaultValue) {
  std::string lower(text);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  if (lower == "true") return true;
  if (lower == "false") return false;
  return defaultValue;
}

uint32_t FourCharCode(std::string_view text) {
  uint32_t code = 0;
  for (size_t k = 0; k < 4 && k < text.size(); ++k) {
    code |= static_cast<uint32_t>(static_cast<uint8_t>(text[k]) & 127) << (8 * k);
  }
  return code;
}

std::string HexTextConvert(std::string_view text, bool decode) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  if (!decode) {
    out.reserve(text.size() * 2);
    for (char ch : text) {
      uint8_t b = static_cast<uint8_t>(ch);
      out += kDigits[b & 15];
      out += kDigits[b >> 4];
    }
    return out;
  }
  auto nibble = [](char c) -> uint8_t {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return 0;
  };
  out.reserve(text.size() / 2);
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    out += static_cast<char>(nibble(text[i]) | (nibble(text[i + 1]) << 4));
  }
  return out;
}

namespace {

// Where the name part of a file name begins: after its last "\\" or ":".
size_t NameStart(std::string_view name) {
  size_t start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsSJISLeadByte(name[i])) ++i;
    else if (name[i] == '\\' || name[i] == ':') start = i + 1;
  }
  return std::min(start, name.size());
}

}  // namespace

std::string ExtractFilePath(std::string_view name) { return std::string(name.substr(0, NameStart(name))); }

std::string ExtractFileName(std::string_view name) { return std::string(name.substr(NameStart(name))); }

std::string ExtractFileExt(std::string_view name) {
  const size_t start = NameStart(name);
  size_t dot = std::string_view::npos;
  for (size_t i = start; i < name.size(); ++i) {
    if (IsSJISLeadByte(name[i])) ++i;
    else if (name[i] == '.') dot = i;
  }
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string ChangeFileExt(std::string_view name, std::string_view ext) {
  size_t dot = std::string_view::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (IsSJISLeadByte(c)) {
      ++i;
    } else if (c == '.') {
      dot = i;
    } else if (c == '\\' || c == '/' || c == ':') {
      dot = std::string_view::npos;
    }
  }
  std::string out(name.substr(0, dot));
  out.append(ext);
  return out;
}

}  // namespace kel
