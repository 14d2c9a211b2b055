/*
 * Applies the global SystemConfig settings through whatever Bind last supplied, and each step
 * returns early when its target is absent. Bind must therefore run before the apply calls, or they
 * act on nothing. Screen mode and fonts compare against a record of what was last applied, so
 * unchanged settings cost nothing. Cache bounds are only rewritten when they differ from the
 * current ones.
 */
#include "engine/core/KelConfig.h"

#include <algorithm>

#include "animation/ARGB8888Manager.h"
#include "engine/core/EngineDisplay.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/DataFileLookup.h"
#include "foundation/FilePack.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888Font.h"
#include "graphics/FontSettings.h"
#include "sound/Sound.h"
#include "sound/WaveDataManager.h"

namespace kel {

namespace {

// The wave cache never exceeds this, whatever CacheSize is; the same amount is added to the file
// cache's share.
constexpr uint64_t kMaxWaveCache = 0x800000;
constexpr uint64_t kFileCacheBase = 0x800000;

template <typename Cache>
void SetBound(Cache& cache, uint64_t bound) {
  // A cache whose bound already matches is left untouched.
  if (cache.GetMaxSize() != bound) cache.SetMaxSize(bound);
}

}  // namespace

void TKelConfig::Bind(TKelScript* script, EngineDisplay* display, DataFileLookup* lookup) {
  script_ = script;
  display_ = display;
  lookup_ = lookup;
}

void TKelConfig::ApplySettings() {
  ApplyScreenMode();
  ApplyVolumes();
  ApplyFonts();
  ApplyMessageAlpha();
  ApplyCacheSize();
  ApplyCRCCheck();
}

void TKelConfig::ApplyScreenMode() {
  if (!display_ || !display_->Ready()) return;
  const TSystemData& c = SystemConfig();
  const AppliedScreenMode a = display_->AppliedMode();
  // Colour and aspect settings force a reapply only in full screen (FullScreen == 1); windowed,
  // their changes are ignored here.
  const bool fullScreenChanged =
      c.FullScreen == 1 && (c.ColorMode != a.colorMode || c.ManualAspectMode != a.manualAspectMode ||
                            c.AspectWidth != a.aspectWidth || c.AspectHeight != a.aspectHeight ||
                            c.NoChangeSizeFullScreenMode != a.noChangeSizeFullScreenMode);
  // A display that has applied no mode yet always gets one.
  if (!a.applied || c.FullScreen != a.fullScreen || fullScreenChanged) display_->ApplyScreenMode();
}

void TKelConfig::ApplyVolumes() {
  if (!script_ || !script_->Sound()) return;
  script_->Sound()->ApplyConfigVolumes(SystemConfig());
}

bool TKelConfig::FontsAsApplied() const {
  const TSystemData& c = SystemConfig();
  const AppliedFonts& f = fonts_;
  if (!f.valid || f.tableChanges != FontTableChanges() || f.styles != c.FontStyle || f.colours != c.FontStyleColor ||
      f.antiAlias != c.FontAA || f.names != c.FontName || f.defaultFont != c.DefaultFont)
    return false;
  // A kind list whose length differs from its font list also counts as changed.
  for (size_t s = 0; s < kFontSlotCount; ++s)
    if (f.listLengths[s] != c.FontList[s].size() || c.FontListKind[s].size() != c.FontList[s].size()) return false;
  return true;
}

void TKelConfig::ApplyFonts() {
  if (FontsAsApplied()) return;
  TSystemData& c = SystemConfig();
  // Font files are read through the lookup; without one, every read fails.
  LoadBitmapFonts(c, [this](std::string_view name, std::string& bytes) {
    return lookup_ && lookup_->ReadDataFile(name, bytes);
  });
  // listLengths starts empty here and is filled in by the loop below, so the next call can skip
  // unchanged fonts.
  fonts_ = {c.FontName, c.FontStyle, c.FontStyleColor, c.FontAA, {}, c.DefaultFont, FontTableChanges(), true};
  for (size_t s = 0; s < kFontSlotCount; ++s) fonts_.listLengths[s] = c.FontList[s].size();
}

void TKelConfig::ApplyMessageAlpha() {
  if (script_) script_->SetMessageWindowAlpha(SystemConfig().MessageAlpha);
}

void TKelConfig::ApplyCacheSize() {
  // A negative CacheSize counts as 0. For 0x3000000, the wave cache gets min(0x800000, 0x800000)
  // and the file cache gets 0xC00000 + 0x800000 = 0x1400000.
  const auto size = static_cast<uint64_t>(std::max(SystemConfig().CacheSize, 0));
  SetBound(ARGB8888Manager(), size);
  SetBound(WaveDataManager(), std::min(size / 6, kMaxWaveCache));
  if (TFileMemoryCache* files = lookup_ ? lookup_->FileCache() : nullptr) SetBound(*files, size / 4 + kFileCacheBase);
}

// Only the value 1 turns the check on.
void TKelConfig::ApplyCRCCheck() { SetChecksumCheck(SystemConfig().CRCCheck == 1); }

void TKelConfig::FlushCaches() {
  ARGB8888Manager().Flush();
  WaveDataManager().Flush();
  // The file cache is cleared only when a lookup is bound.
  if (lookup_) lookup_->ClearFileCache();
}

}  // namespace kel
