#include "platform/Cp932.h"

#include <errno.h>
#include <iconv.h>

namespace kel::platform {

namespace {

// Converts with iconv, replacing an unconvertible input character by `bad` and stepping
// over it (one byte, or the whole UTF-8 sequence when the input is UTF-8).
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view bad, bool inputIsUtf8,
                    size_t* failures = nullptr) {
  std::string out;
  if (in.empty()) return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  out.reserve(in.size() * 2);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buf[1024];
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: skip one character of input.
    size_t skip = 1;
    unsigned char first = static_cast<unsigned char>(*src);
    if (!inputIsUtf8 && ((first >= 0x81 && first <= 0x9F) || first >= 0xE0) && srcLeft >= 2) skip = 2;
    if (inputIsUtf8) {
      unsigned char c = static_cast<unsigned char>(*src);
      skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (skip > srcLeft) skip = srcLeft;
    }
    out.append(bad);
    if (failures) ++*failures;
    src += skip;
    srcLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932) { return Convert("UTF-8", "CP932", cp932, "\xEF\xBF\xBD", false); }

std::string Utf8ToCp932(std::string_view utf8) { return Convert("CP932", "UTF-8", utf8, "?", true); }

bool Utf8ToCp932Exact(std::string_view utf8, std::string& cp932) {
  size_t failures = 0;
  cp932 = Convert("CP932", "UTF-8", utf8, "?", true, &failures);
  return failures == 0;
}

}  // namespace kel::platform
