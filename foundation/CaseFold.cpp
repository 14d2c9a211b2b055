#include "foundation/CaseFold.h"

#include <atomic>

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

std::string Fold(std::string_view name, bool asciiOnly) {
  std::string out(name);
  for (size_t i = 0; i < out.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(out[i]);
    if (IsSJISLeadByte(c)) {
      if (i + 1 >= out.size()) break;
      if (!asciiOnly) {
        uint16_t code = static_cast<uint16_t>((c << 8) | static_cast<uint8_t>(out[i + 1]));
        uint16_t lower = LowerDoubleByte(code);
        out[i] = static_cast<char>(lower >> 8);
        out[i + 1] = static_cast<char>(lower & 0xFF);
      }
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    }
  }
  return out;
}

}  // namespace

void SetMultiByteNames(bool on) { g_multiByteNames = on; }
bool MultiByteNames() { return g_multiByteNames; }

std::string CaseFold(std::string_view name) { return Fold(name, g_multiByteNames); }
std::string AnsiLowerCase(std::string_view text) { return Fold(text, false); }

bool SameTextAnsi(std::string_view a, std::string_view b) {
  return a.size() == b.size() && Fold(a, false) == Fold(b, false);
}

int CompareNames(std::string_view a, std::string_view b) { return CaseFold(a).compare(CaseFold(b)); }

}  // namespace kel
