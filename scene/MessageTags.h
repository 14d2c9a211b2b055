#pragma once
// The inline tags of message text: "[name,field,...]" with nested brackets, read by the
// message window as it types. A tag's name is case-folded and packed as four characters,
// so names of up to four letters are told apart; each known tag has a bit that a window's
// tag mask may set to consume it without effect.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

// The first four characters of a lower-case name, each byte AND 127, the first lowest.
constexpr uint32_t TagCode(std::string_view name) {
  uint32_t code = 0;
  for (size_t k = 0; k < name.size() && k < 4; ++k) code |= (static_cast<uint32_t>(name[k]) & 127u) << (8 * k);
  return code;
}

// The mask bits of the tags.
enum TagBit : uint32_t {
  kTagNewLine = 0x1,          // n, np
  kTagNewLineNoIndent = 0x2,  // nn, nnp
  kTagPitch = 0x4,            // pi, pip
  kTagColor = 0x8,            // c
  kTagSize = 0x10,            // s, sp
  kTagPosition = 0x20,        // p, pp
  kTagFont = 0x40,            // f
  kTagWait = 0x80,            // w
  kTagSpeed = 0x100,          // spd
  kTagRubyPitch = 0x200,      // rpi
  kTagRubySize = 0x400,       // rs
  kTagRuby = 0x800,           // rb
  kTagRubyPosition = 0x1000,  // rp
  kTagRubyFont = 0x2000,      // rf
  kTagRubyColor = 0x4000,     // rc
  kTagIndent = 0x10000,       // i, ip
  kTagCentre = 0x20000,       // pc
  kTagRight = 0x40000,        // pr
  kTagLimit = 0x100000,       // lim
};

// The mask bit of a tag code; 0 for a name no tag has.
uint32_t TagMaskBit(uint32_t code);

// The bytes of the token at pos: one character (two bytes for a lead byte that has a
// follower), or a whole tag from "[" to the "]" that closes it, brackets nested, double-byte
// characters taken whole; an unclosed tag runs to the end. 0 at the end of the text.
size_t TokenLength(std::string_view text, size_t pos);

// One tag token taken apart: trimmed of blanks, its first and last byte dropped when it is
// longer than two bytes, split at commas outside quotes and brackets as the script texts
// are split (fields not trimmed). The fields are views of the token, which must outlive
// the tag: the window types a field of a tag as a part of its own text.
struct TextTag {
  std::vector<std::string_view> fields;  // field 0 is the name as written
  uint32_t code = 0;                // of the folded name

  size_t Count() const { return fields.size(); }
  // Field i as a decimal integer; the default when absent or not a number.
  int32_t Int(size_t i, int32_t fallback) const;
  // Field i as a colour: "$" hexadecimal or decimal, blanks after the "$" allowed (older
  // texts pad the digits with blanks); the low 32 bits; 0xFFFFFFFF when absent or invalid.
  uint32_t Color(size_t i) const;
  std::string_view Text(size_t i) const { return i < fields.size() ? fields[i] : std::string_view(); }
};
TextTag ParseTag(std::string_view token);

// The tags the window's setters append: "[name,a,b]" and "[name,$aarrggbb]".
std::string MakeTag(std::string_view name, int32_t a);
std::string MakeTag(std::string_view name, int32_t a, int32_t b);
std::string MakeColorTag(std::string_view name, uint32_t argb);

// v × percent / 100 in 64 bits, truncated toward zero.
int32_t PercentOf(int32_t v, int32_t percent);

}  // namespace kel
