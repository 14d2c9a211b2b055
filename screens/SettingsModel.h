#pragma once
// The settings dialog without its window: six pages of controls over the user settings of
// the live configuration record. The controls edit the record in place, so a change is
// heard or seen at once (volumes and fonts are applied as they move); the record as it was
// at opening is kept and put back on Cancel. The voice page shows one panel per character
// of "System\Voice\VoiceData.dat", the font page shows when "System\Font\fontdata.dat"
// says so, and the reset buttons, which take the defaults of "System\etc\config.txt",
// show only when that file exists.
//
// Slider positions run 0..10 and are derived from the settings (rounded to the nearest
// position); list items likewise, a setting between or beyond the items showing the
// nearest one the list has.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/DataFileReader.h"
#include "foundation/SystemData.h"

namespace kel {

class TARGB8888;

enum SettingsPage : int {
  kSettingsSystem = 0,
  kSettingsVolume = 1,
  kSettingsVoice = 2,
  kSettingsMessage = 3,
  kSettingsFont = 4,
  kSettingsInfo = 5,
};
constexpr int kSettingsPageCount = 6;

enum class SettingsList { ScreenMode, ColorMode, Interlace, FpsLimit, CacheSize, FontName, FontQuality };
enum class SettingsSlider { Bgm, Se, Voice, MessageAlpha, MessageSpeed, AutoPlayWait, AutoPlayClick };
// The decoration boxes of the font page, by their bit of "Font[0].Style".
enum class FontStyleBox : int32_t { Bold = 1, Shadow = 2, Outline = 4 };

constexpr int kSliderPositions = 10;
constexpr int kVoicePanelCount = 32;
constexpr int kVoicePictureWidth = 60;
constexpr int kVoicePictureHeight = 40;
// The auto-play preview's tick.
constexpr int kPreviewTickMs = 50;

inline constexpr std::string_view kVoiceDataFile = "System\\Voice\\VoiceData.dat";
inline constexpr std::string_view kFontListFile = "System\\Font\\fontdata.dat";
inline constexpr std::string_view kDefaultsFile = "System\\etc\\config.txt";

// One character of the voice page.
struct VoicePanel {
  int actor = 0;        // its "gui[%d]" number: the "ActorVolume[%d]" and "ActorMute[%d]" it edits
  uint32_t colour = 0;  // the caption's colour, 0x00BBGGRR
  std::string name;
  std::string alternateName;  // while the variable is set and not 1
  std::string variable;
  std::shared_ptr<TARGB8888> picture;  // 60 x 40 over white
  std::shared_ptr<TARGB8888> alternatePicture;
  bool alternate = false;  // decided at each opening

  const std::string& Caption() const { return alternate ? alternateName : name; }
  const TARGB8888& Picture() const { return alternate ? *alternatePicture : *picture; }
};

class SettingsModel {
 public:
  struct Services {
    DataFileReader read;
    // Whether a data file exists.
    DataNameResolver resolve;
    // The reset question ("CONFIGRESET_Text"); true for Yes.
    std::function<bool()> confirmReset;
    // Volumes are heard at once while a slider moves.
    std::function<void()> applyVolumes;
    // Fonts are set at once when the font page changes.
    std::function<void()> applyFonts;
    // Whether the panel's variable is set and is not the integer 1.
    std::function<bool(std::string_view variable)> useAlternate;
  };

  explicit SettingsModel(Services services);
  ~SettingsModel();
  SettingsModel(const SettingsModel&) = delete;
  SettingsModel& operator=(const SettingsModel&) = delete;

  // Reads the data files that decide the pages and panels; once, before the first opening
  // (the other operations do it when it has not been done).
  void Create();
  // Keeps a copy of the settings as they are.
  void Open();
  // Confirmed or not: without confirmation the copy taken at opening comes back.
  void Close(bool confirmed);
  bool IsOpen() const { return open_; }

  bool PageVisible(int page);
  // The page shown; SetPage and SetStartPage take only a visible page.
  int Page() const { return page_; }
  void SetPage(int page);
  void SetStartPage(int page) { SetPage(page); }
  bool ResetButtonsVisible();
  // The total voice volume on the volume page goes with the voice page.
  bool VoiceVolumeVisible();

  std::vector<std::string> ListItems(SettingsList list) const;
  // -1 when the font list lacks the setting's name.
  int ListIndex(SettingsList list) const;
  void SetListIndex(SettingsList list, int index);

  int SliderPosition(SettingsSlider slider) const;
  void SetSliderPosition(SettingsSlider slider, int position);
  // "%d ％" or "%d ミリ秒" of the setting.
  std::string SliderLabel(SettingsSlider slider) const;

  const std::vector<VoicePanel>& VoicePanels();
  int VoicePosition(size_t panel) const;
  void SetVoicePosition(size_t panel, int position);
  std::string VoiceLabel(size_t panel) const;
  bool VoiceMuted(size_t panel) const;
  void SetVoiceMuted(size_t panel, bool muted);

  bool FontStyleChecked(FontStyleBox box) const;
  void SetFontStyleChecked(FontStyleBox box, bool checked);
  // 0xRRGGBB.
  uint32_t FontStyleColor() const;
  void SetFontStyleColor(uint32_t rgb);

  // The page's reset button: asks, then takes the page's defaults.
  void ResetPage(int page);

  // The auto-play preview: one tick of 50 ms, and what the preview shows.
  void AdvancePreview();
  std::string PreviewText() const;
  int32_t PreviewCounter() const { return previewCounter_; }

 private:
  void SetSlider(SettingsSlider slider, int32_t value);
  void ApplyVolumes();
  void ApplyFonts();
  void LoadVoicePanels();

  Services services_;
  bool created_ = false;
  bool open_ = false;
  bool resetButtons_ = false;
  bool fontPage_ = false;
  bool voicePage_ = false;
  std::vector<VoicePanel> panels_;
  int page_ = kSettingsSystem;
  int32_t previewCounter_ = 0;
  TSystemData saved_;
};

// The position 0..10 nearest to value on a slider of 0..max.
int SliderPositionOf(int32_t value, int32_t max);

// The font page's preview: "０１あい亜永翳麒―「」" in font slot 0, one character per 32 x 32
// cell from x = 10, centred in the height, black to white along the text, over grey inside
// a one-pixel black frame. The image takes the preview's size.
constexpr int kFontPreviewWidth = 372;
constexpr int kFontPreviewHeight = 48;
void DrawFontPreview(TARGB8888& image);

}  // namespace kel
