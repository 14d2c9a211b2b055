#pragma once
// A fixed family list for headless runs and tests: the same answers on every machine.

#include <vector>

#include "platform/FontEnumerator.h"

namespace kel::platform {

class FixedFontEnumerator : public FontEnumerator {
 public:
  // The common Windows Japanese faces.
  FixedFontEnumerator();
  explicit FixedFontEnumerator(std::vector<FontFamily> families) : families_(std::move(families)) {}

  std::vector<FontFamily> Families() const override { return families_; }
  // Headless text is drawn with one pinned font file: no host family is named.
  std::string HostFamily(std::string_view) const override { return {}; }

 private:
  std::vector<FontFamily> families_;
};

}  // namespace kel::platform
