#pragma once
// The actor voice lists and the font candidate lists of the live configuration record,
// filled at engine set-up from "system\voice\voicedata.dat" ("act[%d]" lines) and
// "system\font\fontdata.dat" ("font[%d].list[%d]" lines). Both files are key=value lines.

#include <string_view>

#include "foundation/DataFileReader.h"
#include "foundation/Stream.h"
#include "foundation/SystemData.h"
#include "platform/FontEnumerator.h"

namespace kel {

inline constexpr std::string_view kVoiceDataFile = "system\\voice\\voicedata.dat";
inline constexpr std::string_view kFontDataFile = "system\\font\\fontdata.dat";
inline constexpr std::string_view kSystemFontKind = "0";
inline constexpr std::string_view kBitmapFontKind = "1";

// Each "act[%d]" value (0..31), cut at "," with blanks dropped and "//" ending it, replaces
// that actor's list; an absent key empties it. Nothing for a null stream.
void LoadVoiceData(TSystemData& record, Stream* stream);
// Appends to the font lists: per slot 0..7, the values of "font[%d].list[0..31]" (their
// file-name part); "system", "system_fix" and "system_pro" stand for the installed families
// (all, fixed pitch, variable pitch) with kind "0", any other name is a bitmap font with
// kind "1". Nothing for a null stream.
void LoadFontData(TSystemData& record, Stream* stream, const platform::FontEnumerator& fonts);
// Appends a name and its kind text to slot 0..7; other slots are ignored.
void AddFontListEntry(TSystemData& record, int slot, std::string_view name, std::string_view kind);
// The first actor 0..31 whose list holds the voice name (without regard to case) or "*";
// -1 when none.
int FindActor(const TSystemData& record, std::string_view voiceName);

// The same through the data-file reader; false when the file is absent (lists unchanged).
bool LoadVoiceDataFile(TSystemData& record, const DataFileReader& read);
bool LoadFontDataFile(TSystemData& record, const DataFileReader& read, const platform::FontEnumerator& fonts);

}  // namespace kel
