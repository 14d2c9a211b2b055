#pragma once
// The texts that describe a save slot, filled from a template: "%%%no" the slot's number,
// "%%%yy" "%%%4y" "%%%mm" "%%%dd" "%%%hh" "%%%nn" "%%%ss" the save's date and time,
// "%%%name0" .. "%%%name3" the save's texts 0..3 and "%%%text" its text 4. Placeholders
// match in any letter case, every occurrence.

#include <string>
#include <string_view>

namespace kel {

class TKelSaveData;

// The date, time and text placeholders from the save's header.
std::string FillSaveFields(std::string_view text, const TKelSaveData& header);
// "%%%no" by the number.
std::string FillSlotNumber(std::string_view text, int number);

}  // namespace kel
