#include "foundation/CaseFold.h"

#include <atomic>
#include <cstring>

#include "foundation/TextRoutines.h"

namespace kel {

namespace {

std::atomic<bool> g_multiByteNames{false};

// Lower case of a double-byte code in code page 932, or the code itself.
uint16_t LowerDoubleByte(uint16_t code) {
  if (code >= 0x8260 && code <= 0x8279) return static_cast<uint16_t>(code + 0x21);  // Ａ..Ｚ
  if (code >= 0x839F && code <= 0x83B6) return static_cast<uint16_t>(code + 0x20);  // Α..Ω
  if (code >= 0x8440 && code <= 0x844E) return static_cast<uint16_t>(code + 0x30);  // А..Н
  if (code >= 0x844F && code <= 0x8460) return static_cast<uint16_t>(code + 0x31);  // О..Я (0x847F is no letter)
  return code;
}

// "A".."Z" lower-cased in eight bytes at once; every byte must be below 0x80.
uint64_t LowerAscii8(uint64_t w) {
  const uint64_t atLeastA = w + 0x3F3F3F3F3F3F3F3Full;   // bit 7 set from 'A' on
  const uint64_t aboveZ = w + 0x2525252525252525ull;     // bit 7 set above 'Z'
  return w | ((atLeastA & ~aboveZ & 0x8080808080808080ull) >> 2);
}

// Double-byte characters are taken whole, so a trail byte is never folded. Runs of plain
// ASCII, the common case of file names, go eight bytes at a time.
void Fold(std::string_view name, bool asciiOnly, std::string& out) {
  const size_t n = name.size();
  out.resize(n);
  const char* src = name.data();
  char* dst = out.data();
  size_t i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, src + i, 8);
      if ((w & 0x8080808080808080ull) == 0) {
        w = LowerAscii8(w);
        std::memcpy(dst + i, &w, 8);
        i += 8;
        continue;
      }
    }
    uint8_t c = static_cast<uint8_t>(src[i]);
    if (IsSJISLeadByte(c)) {
      if (i + 1 >= n) {
        dst[i] = src[i];
        break;
      }
      uint16_t code = static_cast<uint16_t>((c << 8) | static_cast<uint8_t>(src[i + 1]));
      if (!asciiOnly) code = LowerDoubleByte(code);
      dst[i] = static_cast<char>(code >> 8);
      dst[i + 1] = static_cast<char>(code & 0xFF);
      i += 2;
    } else {
      dst[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      ++i;
    }
  }
}

}  // namespace

void SetMultiByteNames(bool on) { g_multiByteNames = on; }
bool MultiByteNames() { return g_multiByteNames; }

std::string CaseFold(std::string_view name) {
  std::string out;
  Fold(name, g_multiByteNames, out);
  return out;
}

void CaseFold(std::string_view name, std::string& out) { Fold(name, g_multiByteNames, out); }

std::string AnsiLowerCase(std::string_view text) {
  std::string out;
  Fold(text, false, out);
  return out;
}

bool SameTextAnsi(std::string_view a, std::string_view b) {
  return a.size() == b.size() && AnsiLowerCase(a) == AnsiLowerCase(b);
}

int CompareNames(std::string_view a, std::string_view b) { return CaseFold(a).compare(CaseFold(b)); }

}  // namespace kel
