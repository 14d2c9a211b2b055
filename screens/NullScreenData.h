#pragma once
// Screen data that holds nothing, for headless runs until the screens exist.

#include "screens/ScreenData.h"

namespace kel {

class NullTextDialog : public TKelTextDialog {
 public:
  bool SaveToStream(Stream&) override { return true; }
  bool LoadFromStream(Stream&) override { return true; }
};

}  // namespace kel
