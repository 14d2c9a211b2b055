#pragma once
// Code page 932 <-> UTF-8, for the platform's edges only (file names, captions, dialogs).

#include <string>
#include <string_view>

namespace kel::platform {

// Bytes that are not valid CP932 become U+FFFD.
std::string Cp932ToUtf8(std::string_view cp932);
// Characters without a CP932 form become "?".
std::string Utf8ToCp932(std::string_view utf8);
// The same, false when some character had no CP932 form (or the UTF-8 was broken).
bool Utf8ToCp932Exact(std::string_view utf8, std::string& cp932);

}  // namespace kel::platform
