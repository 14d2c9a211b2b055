/*
 * Holds the settings pages over the live SystemConfig record: lists, sliders, voice panels, font
 * style, reset and the message preview. Create runs once, on the first call that needs it. It
 * reads whether the defaults file resolves, the font-list file and the voice data file. Open keeps
 * a copy of the record made through its settings text, and Close(false) writes that copy back.
 * Setters change the live record at once and call the applyVolumes or applyFonts service, so the
 * player hears and sees changes while the dialog is open.
 */
#include "screens/SettingsModel.h"

#include <algorithm>

#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/KeyValueLines.h"
#include "foundation/TextRoutines.h"
#include "graphics/ARGB8888.h"
#include "graphics/ImageDrawing.h"
#include "graphics/ImageText.h"
#include "screens/SettingsTexts.h"

namespace kel {

namespace {

namespace tx = settings_texts;

// CacheSize is stored in bytes; the list shows megabytes.
constexpr int32_t kMiB = 1048576;
// Megabytes per cache list position; position 0 is the "none" item.
constexpr int32_t kCacheSteps[] = {0, 40, 80, 120, 160, 200};
constexpr int kFpsItems = 4;
constexpr int kQualityItems = 3;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr std::string_view kVoiceFolder = "system\\voice\\";

int32_t SliderMax(SettingsSlider slider) {
  switch (slider) {
    case SettingsSlider::MessageSpeed: return 100;
    case SettingsSlider::AutoPlayWait: return 200;
    case SettingsSlider::AutoPlayClick: return 5000;
    // Volumes and message alpha run from 0 to 255.
    default: return 255;
  }
}

// Returns a reference to the field, so one switch serves reads and writes on a const or a mutable
// record.
template <typename Record>
auto& SliderSetting(Record& c, SettingsSlider slider) {
  switch (slider) {
    case SettingsSlider::Bgm: return c.BGMVolume;
    case SettingsSlider::Se: return c.SEVolume;
    case SettingsSlider::Voice: return c.VOICEVolume;
    case SettingsSlider::MessageAlpha: return c.MessageAlpha;
    case SettingsSlider::MessageSpeed: return c.MessageSpeed;
    case SettingsSlider::AutoPlayWait: return c.AutoPlayWaitTime;
    case SettingsSlider::AutoPlayClick: return c.AutoPlayClickTime;
  }
  // Reached only for a value outside the enum.
  return c.BGMVolume;
}

bool IsVolume(SettingsSlider slider) {
  return slider == SettingsSlider::Bgm || slider == SettingsSlider::Se || slider == SettingsSlider::Voice;
}

int32_t ValueAt(int position, int32_t max) {
  // The position is clamped first and the result truncates; position 0 gives 0 and the last
  // position gives max.
  return static_cast<int32_t>(int64_t{std::clamp(position, 0, kSliderPositions)} * max / kSliderPositions);
}

// value x 100 / 255, rounded half away from zero.
int32_t Percent(int32_t value) {
  const int64_t scaled = int64_t{value} * 200;
  // For example, 128 gives 25600, and (25600+255)/510 = 50; 191 gives (38200+255)/510 = 75, where
  // 191 x 100 / 255 = 74.9.
  return static_cast<int32_t>(scaled >= 0 ? (scaled + 255) / 510 : -((-scaled + 255) / 510));
}

std::string PercentLabel(int32_t percent) { return std::to_string(percent) + std::string(tx::kPercent); }

// A stored value outside the list shows as the nearest end item.
int ClampedIndex(int64_t index, int items) { return static_cast<int>(std::clamp<int64_t>(index, 0, items - 1)); }

// A picture of the voice page: the file as named, or with one of the picture extensions.
std::shared_ptr<TARGB8888> VoicePicture(const DataFileReader& read, std::string_view file) {
  auto canvas = std::make_shared<TARGB8888>();
  canvas->SetSize(kVoicePictureWidth, kVoicePictureHeight);
  // The canvas has a fixed size and starts white, so a missing or empty file gives a white
  // picture.
  FillRect(*canvas, 0, 0, kVoicePictureWidth, kVoicePictureHeight, kWhite);
  if (file.empty()) return canvas;
  std::vector<std::string> names{std::string(kVoiceFolder) + std::string(file)};
  // Extensions are tried only for a name without one, in the order bmp, jpg, png; the first file
  // that reads wins.
  if (ImageExtension(file).empty())
    for (std::string_view extension : {".bmp", ".jpg", ".png"}) names.push_back(names[0] + std::string(extension));
  for (const std::string& name : names) {
    std::unique_ptr<MemoryStream> stream = ReadDataStream(read, name);
    if (!stream) continue;
    TARGB8888 picture;
    try {
      picture.LoadFromStream(stream.get(), name);
    } catch (const std::exception& e) {
      LogWarning(name + ":" + e.what());
      // A file that reads but will not decode ends the search, and the canvas stays white.
      break;
    }
    DrawRectTo(picture, *canvas, 0, 0, 0, 0, picture.GetWidth(), picture.GetHeight(), DrawStyle{});
    break;
  }
  return canvas;
}

}  // namespace

int SliderPositionOf(int32_t value, int32_t max) {
  if (value <= 0 || max <= 0) return 0;
  // This is value x P / max rounded to the nearest position, capped at P, where P is
  // kSliderPositions. Zero, negative values and a zero max all give 0.
  return static_cast<int>(std::min<int64_t>((int64_t{value} * 2 * kSliderPositions + max) / (2 * int64_t{max}),
                                            kSliderPositions));
}

SettingsModel::SettingsModel(Services services) : services_(std::move(services)) {}
SettingsModel::~SettingsModel() = default;

void SettingsModel::Create() {
  if (created_) return;
  created_ = true;
  // The reset buttons appear only when the defaults file resolves to a name.
  resetButtons_ = services_.resolve && !services_.resolve(kDefaultsFile).empty();
  if (std::unique_ptr<MemoryStream> fonts = ReadDataStream(services_.read, kFontListFile)) {
    KeyValueLines lines;
    lines.LoadFromStream(*fonts);
    // The font page shows only when "show" is "enable" in any case; without the file it keeps its
    // default.
    fontPage_ = CaseFold(lines.Value("show")) == "enable";
  }
  LoadVoicePanels();
}

void SettingsModel::LoadVoicePanels() {
  std::unique_ptr<MemoryStream> data = ReadDataStream(services_.read, kVoiceDataFile);
  if (!data) return;
  KeyValueLines lines;
  lines.LoadFromStream(*data);
  voicePage_ = CaseFold(lines.Value("show")) == "enable";
  for (int i = 0; i < kVoicePanelCount; ++i) {
    // Each gui[i] line gives up to six fields: colour, name, alternate name, picture, alternate
    // picture and variable.
    const std::vector<std::string> f = SplitText(",", lines.Value("gui[" + std::to_string(i) + "]"), false, 6, false);
    auto field = [&f](size_t k) { return k < f.size() ? f[k] : std::string(); };
    // A slot with no name is skipped, but the others keep their slot number as actor, so
    // ActorVolume is indexed by slot and not by list position.
    if (field(1).empty()) continue;
    VoicePanel panel;
    panel.actor = i;
    // A colour that does not parse reads 0.
    panel.colour = static_cast<uint32_t>(ParseSettingInt(field(0)).value_or(0));
    panel.name = field(1);
    panel.alternateName = field(2);
    panel.picture = VoicePicture(services_.read, field(3));
    panel.alternatePicture = VoicePicture(services_.read, field(4));
    panel.variable = field(5);
    panels_.push_back(std::move(panel));
  }
}

void SettingsModel::Open() {
  Create();
  // The record as it is now, through its own settings text, for Cancel.
  MemoryStream copy;
  SaveUserConfig(SystemConfig(), &copy);
  copy.Seek(0, SeekOrigin::Begin);
  // saved_ is reset before loading, so any field the settings text does not carry holds its
  // default value.
  saved_ = TSystemData();
  LoadUserConfig(saved_, &copy);
  for (VoicePanel& panel : panels_)
    panel.alternate = !panel.variable.empty() && services_.useAlternate && services_.useAlternate(panel.variable);
  // A start page that is hidden falls back to the system page.
  if (!PageVisible(page_)) page_ = kSettingsSystem;
  open_ = true;
}

void SettingsModel::Close(bool confirmed) {
  // Close without Open, or a second Close, does nothing.
  if (!open_) return;
  open_ = false;
  if (confirmed) return;
  MemoryStream copy;
  SaveUserConfig(saved_, &copy);
  copy.Seek(0, SeekOrigin::Begin);
  // Cancel copies the saved record back into the live one through the same text round trip.
  LoadUserConfig(SystemConfig(), &copy);
}

bool SettingsModel::PageVisible(int page) {
  Create();
  if (page == kSettingsVoice) return voicePage_;
  if (page == kSettingsFont) return fontPage_;
  // A page number outside the range is never visible.
  return page >= 0 && page < kSettingsPageCount;
}

void SettingsModel::SetPage(int page) {
  if (PageVisible(page)) page_ = page;
}

bool SettingsModel::ResetButtonsVisible() {
  Create();
  return resetButtons_;
}

bool SettingsModel::VoiceVolumeVisible() {
  Create();
  // Without a voice data file the volume page keeps its voice slider.
  return voicePage_ || !services_.read || !ReadDataStream(services_.read, kVoiceDataFile);
}

std::vector<std::string> SettingsModel::ListItems(SettingsList list) const {
  switch (list) {
    case SettingsList::ScreenMode: return {std::string(tx::kWindowMode), std::string(tx::kFullScreen)};
    case SettingsList::ColorMode: return {std::string(tx::kHighColor), std::string(tx::kFullColor)};
    case SettingsList::Interlace: return {std::string(tx::kNotUsed), std::string(tx::kUsed)};
    case SettingsList::FpsLimit: return {"20 FPS", "40 FPS", "60 FPS", "80 FPS"};
    case SettingsList::CacheSize: {
      std::vector<std::string> items{std::string(tx::kNone)};
      // Items after "none" read "40M", "80M" and so on, one per step.
      for (size_t i = 1; i < std::size(kCacheSteps); ++i) items.push_back(std::to_string(kCacheSteps[i]) + "M");
      return items;
    }
    case SettingsList::FontName: return SystemConfig().FontList[0];
    case SettingsList::FontQuality:
      return {std::string(tx::kSpeedFirst), std::string(tx::kStandard), std::string(tx::kQualityFirst)};
  }
  return {};
}

int SettingsModel::ListIndex(SettingsList list) const {
  const TSystemData& c = SystemConfig();
  switch (list) {
    case SettingsList::ScreenMode: return ClampedIndex(c.FullScreen, 2);
    case SettingsList::ColorMode: return ClampedIndex(c.ColorMode, 2);
    case SettingsList::Interlace: return ClampedIndex(c.Interlace, 2);
    // For example, 60 gives (60-20)/20 = 2 ("60 FPS"), 50 gives 1 ("40 FPS"), and 0 gives -1,
    // clamped to 0.
    case SettingsList::FpsLimit: return ClampedIndex((int64_t{c.FPSLimit} - 20) / 20, kFpsItems);
    case SettingsList::CacheSize: {
      const int32_t megabytes = c.CacheSize / kMiB;
      // This picks the smallest step at or above the stored size. For example, 100 MiB shows as
      // 120M, 0 shows as "none", and anything over 200 shows as the last item.
      for (size_t i = 0; i < std::size(kCacheSteps); ++i)
        if (kCacheSteps[i] >= megabytes) return static_cast<int>(i);
      return static_cast<int>(std::size(kCacheSteps)) - 1;
    }
    case SettingsList::FontName: {
      const std::vector<std::string>& names = c.FontList[0];
      for (size_t i = 0; i < names.size(); ++i)
        if (SameTextAnsi(names[i], c.FontName[0])) return static_cast<int>(i);
      // -1 when the current font is not in the list.
      return -1;
    }
    case SettingsList::FontQuality: return ClampedIndex(c.FontAA[0], kQualityItems);
  }
  return 0;
}

void SettingsModel::SetListIndex(SettingsList list, int index) {
  TSystemData& c = SystemConfig();
  const int items = static_cast<int>(ListItems(list).size());
  // Indexes outside the list are ignored. For the font name, this checks the index against
  // FontList[0]'s size.
  if (index < 0 || index >= items) return;
  switch (list) {
    case SettingsList::ScreenMode: c.FullScreen = index; break;
    case SettingsList::ColorMode: c.ColorMode = index; break;
    case SettingsList::Interlace: c.Interlace = index; break;
    // The inverse of the index shown; for example, index 2 stores 60.
    case SettingsList::FpsLimit: c.FPSLimit = index * 20 + 20; break;
    case SettingsList::CacheSize: c.CacheSize = kCacheSteps[index] * kMiB; break;
    case SettingsList::FontName:
      c.FontName[0] = c.FontList[0][static_cast<size_t>(index)];
      ApplyFonts();
      break;
    case SettingsList::FontQuality:
      c.FontAA[0] = index;
      ApplyFonts();
      break;
  }
}

int SettingsModel::SliderPosition(SettingsSlider slider) const {
  return SliderPositionOf(SliderSetting(SystemConfig(), slider), SliderMax(slider));
}

void SettingsModel::SetSliderPosition(SettingsSlider slider, int position) {
  SetSlider(slider, ValueAt(position, SliderMax(slider)));
}

void SettingsModel::SetSlider(SettingsSlider slider, int32_t value) {
  SliderSetting(SystemConfig(), slider) = value;
  // Only the volume sliders are applied at once.
  if (IsVolume(slider)) ApplyVolumes();
}

std::string SettingsModel::SliderLabel(SettingsSlider slider) const {
  const int32_t value = SliderSetting(SystemConfig(), slider);
  switch (slider) {
    // Message speed runs to 100, so its value is shown as the percentage as it is.
    case SettingsSlider::MessageSpeed: return PercentLabel(value);
    case SettingsSlider::AutoPlayWait:
    case SettingsSlider::AutoPlayClick: return std::to_string(value) + std::string(tx::kMilliseconds);
    // The 0..255 sliders are shown as percentages of 255.
    default: return PercentLabel(Percent(value));
  }
}

const std::vector<VoicePanel>& SettingsModel::VoicePanels() {
  Create();
  return panels_;
}

int SettingsModel::VoicePosition(size_t panel) const {
  if (panel >= panels_.size()) return 0;
  return SliderPositionOf(SystemConfig().ActorVolume[static_cast<size_t>(panels_[panel].actor)], 255);
}

void SettingsModel::SetVoicePosition(size_t panel, int position) {
  if (panel >= panels_.size()) return;
  SystemConfig().ActorVolume[static_cast<size_t>(panels_[panel].actor)] = ValueAt(position, 255);
  ApplyVolumes();
}

std::string SettingsModel::VoiceLabel(size_t panel) const {
  if (panel >= panels_.size()) return {};
  return PercentLabel(Percent(SystemConfig().ActorVolume[static_cast<size_t>(panels_[panel].actor)]));
}

bool SettingsModel::VoiceMuted(size_t panel) const {
  // Only a stored 1 counts as muted.
  return panel < panels_.size() && SystemConfig().ActorMute[static_cast<size_t>(panels_[panel].actor)] == 1;
}

void SettingsModel::SetVoiceMuted(size_t panel, bool muted) {
  if (panel >= panels_.size()) return;
  SystemConfig().ActorMute[static_cast<size_t>(panels_[panel].actor)] = muted ? 1 : 0;
  ApplyVolumes();
}

bool SettingsModel::FontStyleChecked(FontStyleBox box) const {
  return (SystemConfig().FontStyle[0] & static_cast<int32_t>(box)) != 0;
}

void SettingsModel::SetFontStyleChecked(FontStyleBox box, bool checked) {
  int32_t& style = SystemConfig().FontStyle[0];
  const int32_t bit = static_cast<int32_t>(box);
  style = checked ? (style | bit) : (style & ~bit);
  ApplyFonts();
}

uint32_t SettingsModel::FontStyleColor() const {
  // The top byte is dropped on read and on write, so only the RGB part is kept.
  return static_cast<uint32_t>(SystemConfig().FontStyleColor[0]) & 0xFFFFFF;
}

void SettingsModel::SetFontStyleColor(uint32_t rgb) {
  SystemConfig().FontStyleColor[0] = static_cast<int32_t>(rgb & 0xFFFFFF);
  ApplyFonts();
}

void SettingsModel::ResetPage(int page) {
  // Nothing is reset unless the buttons are shown, a confirm service exists and the player says
  // yes.
  if (!ResetButtonsVisible() || !services_.confirmReset || !services_.confirmReset()) return;
  TSystemData& c = SystemConfig();
  const TSystemData& d = DefaultConfig();
  auto slider = [&](SettingsSlider s) {
    // The default is snapped to the nearest slider step, and it goes through SetSlider so that
    // volumes take effect.
    SetSlider(s, ValueAt(SliderPositionOf(SliderSetting(d, s), SliderMax(s)), SliderMax(s)));
  };
  switch (page) {
    case kSettingsSystem:
      // The system page's values are copied as they are, with no apply call.
      c.FullScreen = d.FullScreen;
      c.ColorMode = d.ColorMode;
      c.Interlace = d.Interlace;
      c.FPSLimit = d.FPSLimit;
      c.CacheSize = d.CacheSize;
      break;
    case kSettingsVolume:
      for (SettingsSlider s : {SettingsSlider::Bgm, SettingsSlider::Se, SettingsSlider::Voice}) slider(s);
      break;
    case kSettingsVoice:
      for (const VoicePanel& panel : panels_) {
        const auto a = static_cast<size_t>(panel.actor);
        c.ActorVolume[a] = ValueAt(SliderPositionOf(d.ActorVolume[a], 255), 255);
        // A default mute other than 1 is stored as 0.
        c.ActorMute[a] = d.ActorMute[a] == 1 ? 1 : 0;
      }
      ApplyVolumes();
      break;
    case kSettingsMessage:
      for (SettingsSlider s : {SettingsSlider::MessageAlpha, SettingsSlider::MessageSpeed,
                               SettingsSlider::AutoPlayWait, SettingsSlider::AutoPlayClick})
        slider(s);
      break;
    case kSettingsFont:
      c.FontName[0] = d.FontName[0];
      c.FontAA[0] = d.FontAA[0];
      c.FontStyle[0] = d.FontStyle[0];
      c.FontStyleColor[0] = d.FontStyleColor[0];
      ApplyFonts();
      break;
    // Other page numbers change nothing, even after the player confirms.
    default: break;
  }
}

void SettingsModel::AdvancePreview() {
  const TSystemData& c = SystemConfig();
  int64_t speed = std::max(c.MessageSpeed, c.AutoPlayWaitTime);
  // speed is the larger of message speed and auto-play wait, and at least 1.
  if (speed < 2) speed = 1;
  // A click time that leaves no cycle (a script may store any value) holds the preview still.
  const int64_t cycle = std::max<int64_t>(speed * 15 + c.AutoPlayClickTime, 1);
  previewCounter_ = static_cast<int32_t>((int64_t{previewCounter_} + kPreviewTickMs) % cycle);
}

std::string SettingsModel::PreviewText() const {
  const TSystemData& c = SystemConfig();
  int64_t speed = std::max(c.MessageSpeed, c.AutoPlayWaitTime);
  if (speed < 2) speed = 1;
  const int64_t counter = previewCounter_;
  // One '>' appears per MessageSpeed ms, up to 15; for example, speed 50 at counter 400 shows 8.
  const int64_t n = std::clamp<int64_t>(counter / std::max(c.MessageSpeed, 1), 0, 15);
  // rest counts the time past 15 steps of speed, that is, the click time within the cycle.
  const int64_t rest = std::max<int64_t>(counter - 15 * speed, 0);
  std::string text(static_cast<size_t>(n), '>');
  // With a wait of 100 and a speed of 20, at counter 300 all 15 marks show while rest is 0, so '.'
  // blinks on and off every 250 ms. Past 1500, '_' blinks instead.
  if (rest == 0 && n == 15 && counter % 500 < 250) text += '.';
  if (rest > 1 && rest % 500 < 250) text += '_';
  return text;
}

void DrawFontPreview(TARGB8888& image) {
  constexpr int kCell = 32;
  image.SetSize(kFontPreviewWidth, kFontPreviewHeight);
  FillRect(image, 0, 0, kFontPreviewWidth, kFontPreviewHeight, 0xFF000000);
  // The grey fill inside the black one leaves a black edge.
  FillRect(image, 1, 1, kFontPreviewWidth - 1, kFontPreviewHeight - 1, 0xFF888888);
  const std::string_view text = tx::kPreviewText;
  // The preview text is taken as two-byte characters, one per cell.
  const size_t count = text.size() / 2;
  const int y = (kFontPreviewHeight - kCell) / 2;
  for (size_t k = 0; k < count; ++k) {
    // The grey steps evenly from black for the first character to white for the last.
    const auto grey = static_cast<uint32_t>(k * 255 / (count - 1));
    // There is a 10-pixel margin on the left, then one 32-pixel cell per character.
    const int x = 10 + static_cast<int>(k) * kCell;
    DrawText(image, x, y, text.substr(2 * k, 2), 0xFF000000 | grey * 0x010101, kCell, kCell, 0, false);
  }
  image.UpdateStamp();
}

void SettingsModel::ApplyVolumes() {
  // Each service is optional; a missing one makes the apply step do nothing.
  if (services_.applyVolumes) services_.applyVolumes();
}

void SettingsModel::ApplyFonts() {
  if (services_.applyFonts) services_.applyFonts();
}

}  // namespace kel
