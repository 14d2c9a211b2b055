/*
 * Fills save-slot text templates by running ReplaceIgnoringCase once per placeholder. The date and
 * time placeholders take zero-padded fields of the header's decoded save time, and the name and
 * text placeholders take the header's info texts 0..4.
 */
#include "screens/SlotText.h"

#include <cstdio>

#include "engine/core/MessageDialogs.h"
#include "engine/interpreter/KelSaveData.h"

namespace kel {

namespace {

// Zero-pads to at least `digits`, the width coming through the `*` argument; wider values keep all
// their digits, so 7 with 2 gives "07" and 2024 with 2 stays "2024".
std::string Padded(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", digits, value);
  return text;
}

}  // namespace

std::string FillSaveFields(std::string_view text, const TKelSaveData& header) {
  const SaveDateTime t = DecodeSaveTime(header.SaveTime());
  std::string out = ReplaceIgnoringCase(text, "%%%yy", Padded(t.year % 100, 2));
  out = ReplaceIgnoringCase(out, "%%%4y", Padded(t.year, 4));
  out = ReplaceIgnoringCase(out, "%%%mm", Padded(t.month, 2));
  out = ReplaceIgnoringCase(out, "%%%dd", Padded(t.day, 2));
  out = ReplaceIgnoringCase(out, "%%%hh", Padded(t.hour, 2));
  out = ReplaceIgnoringCase(out, "%%%nn", Padded(t.minute, 2));
  out = ReplaceIgnoringCase(out, "%%%ss", Padded(t.second, 2));
  for (int i = 0; i < 4; ++i) out = ReplaceIgnoringCase(out, "%%%name" + std::to_string(i), header.InfoText(i));
  return ReplaceIgnoringCase(out, "%%%text", header.InfoText(4));
}

std::string FillSlotNumber(std::string_view text, int number) {
  return ReplaceIgnoringCase(text, "%%%no", std::to_string(number));
}

}  // namespace kel
