// The reader of a font's vertical forms on arbitrary GSUB bytes.
#include <cstdint>

#include "platform/freetype/VerticalForms.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto forms = kel::platform::ReadVerticalForms(data, size);
  return forms.size() > 65536 ? 1 : 0;
}
