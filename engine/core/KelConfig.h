#pragma once
// The settings dialog as the engine core drives it: the operations that apply the live
// settings to the display, the sound system, the fonts, the message windows and the
// caches, and the dialog's modal show. This class applies; it shows nothing. The dialog's
// view derives from it and edits the settings in between.

#include <array>
#include <cstdint>
#include <string>

#include "foundation/SystemData.h"

namespace kel {

class DataFileLookup;
class EngineDisplay;
class TKelScript;

class TKelConfig {
 public:
  virtual ~TKelConfig() = default;

  // What the apply operations act on: the script's sound system and message windows, the
  // display's screen mode, the data files (fonts, the whole-file cache). Any may be absent.
  void Bind(TKelScript* script, EngineDisplay* display, DataFileLookup* lookup);
  TKelScript* Script() const { return script_; }

  // Screen mode, volumes, fonts, message alpha, cache sizes, checksum check, in that order.
  void ApplySettings();
  // Each applies only what differs from what is in use.
  virtual void ApplyScreenMode();
  virtual void ApplyVolumes();
  virtual void ApplyFonts();
  virtual void ApplyMessageAlpha();
  virtual void ApplyCacheSize();
  virtual void ApplyCRCCheck();
  // Empties the image, sound and data-file caches.
  void FlushCaches();

  // The page shown next; -1 keeps the default.
  virtual void SetStartPage(int page) { startPage_ = page; }
  int StartPage() const { return startPage_; }
  // Without a view there is nothing to show or change.
  virtual void ShowModal() { ++shows_; }
  int Shows() const { return shows_; }

 protected:
  DataFileLookup* Lookup() const { return lookup_; }

 private:
  // The font settings as they were last applied, and the font table's change count then:
  // while neither moved, applying them again would set the same fonts. The candidate lists
  // are only ever appended to (at set-up), so their lengths tell whether they moved.
  struct AppliedFonts {
    std::array<std::string, kFontSlotCount> names;
    std::array<int32_t, kFontSlotCount> styles{}, colours{}, antiAlias{};
    std::array<size_t, kFontSlotCount> listLengths{};
    std::string defaultFont;
    uint64_t tableChanges = 0;
    bool valid = false;
  };
  bool FontsAsApplied() const;

  AppliedFonts fonts_;
  TKelScript* script_ = nullptr;
  EngineDisplay* display_ = nullptr;
  DataFileLookup* lookup_ = nullptr;
  int startPage_ = -1;
  int shows_ = 0;
};

}  // namespace kel
