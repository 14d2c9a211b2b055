/*
 * Draws the settings dialog each frame with ImGui on the dialog host: a row of tab buttons for the
 * visible pages, the current page's controls, and OK and Cancel, which close with 1 and 0. Every
 * control reads its value from the dialog's SettingsModel and writes back only when ImGui reports
 * a change. The form itself keeps only drawing state: the auto-play preview's clock, the cached
 * font preview picture and the environment report. Actions that open another box, the reset
 * question and the colour choice, are deferred with frame.After so they run after the current
 * frame is drawn. HostedSettingsView runs the form modally, and ColourForm converts between
 * 0xRRGGBB and the three floats of ImGui's picker.
 */
#include "screens/dialogs/SettingsForm.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "foundation/ArgbColor.h"
#include "graphics/ARGB8888Font.h"
#include "platform/Clock.h"
#include "screens/SettingsTexts.h"

namespace kel {

namespace {

namespace tx = settings_texts;

// Client-area pixels. Row n of a page sits at kFirstRow + n * kRowStep; for example, the fifth row
// (n = 4) is at 40 + 136 = 176.
constexpr float kLabelX = 16, kControlX = 190, kControlWidth = 160, kValueX = 360;
constexpr float kFirstRow = 40, kRowStep = 34;
constexpr float kButtonWidth = 90, kButtonHeight = 25, kButtonY = 340;
// The vertical distance between the voice page's panels in its scrolled area.
constexpr float kPanelStep = 74;

// Any page number other than the five named ones, including kSettingsInfo, gets the info page's
// title.
std::string_view PageTitle(int page) {
  switch (page) {
    case kSettingsSystem: return tx::kPageSystem;
    case kSettingsVolume: return tx::kPageVolume;
    case kSettingsVoice: return tx::kPageVoice;
    case kSettingsMessage: return tx::kPageMessage;
    case kSettingsFont: return tx::kPageFont;
    default: return tx::kPageInfo;
  }
}

// An ImGui label that shows nothing and tells items apart.
std::string Id(std::string_view name, size_t n = 0) { return "##" + std::string(name) + std::to_string(n); }

// Pixels of a picture as the host takes them; nothing without a buffer.
void ShowPicture(DialogFrame& frame, const TARGB8888& image, float x, float y) {
  // Copies the picture pixel by pixel into a row-major buffer of w * h values, at index row * w +
  // col. For example, in a picture 3 wide, pixel (1, 2) lands at 7. The sizes are cast to size_t
  // before they are multiplied.
  const TALSGBitmap* bitmap = image.Bitmap();
  if (!bitmap || image.GetWidth() <= 0 || image.GetHeight() <= 0) return;
  const int w = image.GetWidth(), h = image.GetHeight();
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      pixels[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)] = *bitmap->Pixel(col, row);
  frame.Picture(pixels.data(), w, h, x, y);
}

// 0x00BBGGRR (the panels' caption colours) as an ImGui colour.
ImU32 FromBgr(uint32_t bgr) {
  // The low byte is red. For example, 0x00336699 gives R 0x99, G 0x66 and B 0x33, always fully
  // opaque.
  return IM_COL32(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF, 0xFF);
}

}  // namespace

// Only references are kept, so the dialog and the clock must outlive the form.
SettingsForm::SettingsForm(SettingsDialog& dialog, platform::Clock& clock) : dialog_(dialog), clock_(clock) {}

std::string SettingsForm::Caption() const { return std::string(tx::kCaption); }

void SettingsForm::ClientSize(int& width, int& height) const {
  width = kClientWidth;
  height = kClientHeight;
}

void SettingsForm::Build(DialogFrame& frame) {
  SettingsModel& model = dialog_.Model();
  // The page tabs: the page shown is raised and joins the page below it.
  const ImVec2 window = ImGui::GetWindowPos();
  // x advances by each drawn tab's width plus 2, so hidden pages leave no gap in the row.
  float x = 8;
  for (int page = 0; page < kSettingsPageCount; ++page) {
    if (!model.PageVisible(page)) continue;
    const char* title = frame.U(PageTitle(page));
    // The tab is the text width, rounded up, plus 12 pixels of padding.
    const float width = std::ceil(ImGui::CalcTextSize(title).x) + 12;
    const bool current = page == model.Page();
    // The tab colours are pushed onto the button colours so that plain buttons look like tabs. The
    // three pushes are undone by PopStyleColor(3) below.
    ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetColorU32(current ? ImGuiCol_TabActive : ImGuiCol_Tab));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImGui::GetColorU32(ImGuiCol_TabHovered));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImGui::GetColorU32(ImGuiCol_TabActive));
    // The current tab starts 2 pixels higher and is 2 taller (4 and 22 against 6 and 20). Both end
    // at y = 26, where the line under the tabs is drawn.
    frame.At(x, current ? 4 : 6);
    // The hidden Id suffix keeps tabs apart as ImGui items even when two titles are equal.
    const std::string label = std::string(title) + Id("page", static_cast<size_t>(page));
    // BuildPage reads model.Page() after this loop, so a clicked tab's page is shown in the same
    // frame.
    if (ImGui::Button(label.c_str(), ImVec2(width, current ? 22 : 20))) model.SetPage(page);
    ImGui::PopStyleColor(3);
    x += width + 2;
  }
  // The draw list takes screen coordinates, so the window's position is added to the client-area
  // offsets.
  ImGui::GetWindowDrawList()->AddLine(ImVec2(window.x + 4, window.y + 26), ImVec2(window.x + kClientWidth - 4, window.y + 26),
                                      ImGui::GetColorU32(ImGuiCol_Border));
  BuildPage(frame, model.Page());
  // The preview advances only while the message page is shown; on any other page TickPreview stops
  // it.
  TickPreview(model.Page() == kSettingsMessage);

  // OK closes with 1 and Cancel with 0. OK sits 100 pixels left of Cancel, at 260 against 360.
  if (frame.Button(tx::kOk, "ok", kValueX - 100, kButtonY, kButtonWidth, kButtonHeight)) frame.Close(1, "ok");
  if (frame.Button(tx::kCancel, "cancel", kValueX, kButtonY, kButtonWidth, kButtonHeight)) frame.Close(0, "cancel");
}

void SettingsForm::BuildPage(DialogFrame& frame, int page) {
  switch (page) {
    case kSettingsSystem: SystemPage(frame); break;
    case kSettingsVolume: VolumePage(frame); break;
    case kSettingsVoice: VoicePage(frame); break;
    case kSettingsMessage: MessagePage(frame); break;
    case kSettingsFont: FontPage(frame); break;
    default: InfoPage(frame); break;
  }
  // Every page except the info page gets a reset button.
  if (page != kSettingsInfo) ResetButton(frame, page);
}

void SettingsForm::ResetButton(DialogFrame& frame, int page) {
  // Whether reset buttons appear at all is decided by the model.
  if (!dialog_.Model().ResetButtonsVisible()) return;
  // The question is a message box of its own: asked once this frame is drawn.
  if (frame.Button(tx::kReset, "reset", kLabelX, 300, 130, kButtonHeight))
    frame.After([this, page] { dialog_.Model().ResetPage(page); });
}

void SettingsForm::ListRow(DialogFrame& frame, float y, std::string_view label, SettingsList list) {
  SettingsModel& model = dialog_.Model();
  // The label is 3 pixels lower than its control so that it lines up with the control's text.
  frame.At(kLabelX, y + 3);
  ImGui::TextUnformatted(frame.U(label));
  // The items are copied each frame. A ListIndex below 0 gives an empty preview.
  const std::vector<std::string> items = model.ListItems(list);
  const int index = model.ListIndex(list);
  frame.At(kControlX, y);
  ImGui::SetNextItemWidth(kControlWidth);
  const char* preview = index >= 0 ? frame.U(items[static_cast<size_t>(index)]) : "";
  // Each list's combo gets its own id from the list's enumerator value. It is closed only when it
  // opened.
  if (frame.BeginList(Id("list", static_cast<size_t>(list)).c_str(), preview)) {
    for (size_t i = 0; i < items.size(); ++i) {
      const std::string item = std::string(frame.U(items[i])) + Id("item", i);
      if (ImGui::Selectable(item.c_str(), static_cast<int>(i) == index))
        model.SetListIndex(list, static_cast<int>(i));
    }
    ImGui::EndCombo();
  }
}

void SettingsForm::SliderRow(DialogFrame& frame, float y, std::string_view label, SettingsSlider slider) {
  SettingsModel& model = dialog_.Model();
  frame.At(kLabelX, y + 3);
  ImGui::TextUnformatted(frame.U(label));
  frame.At(kControlX, y);
  ImGui::SetNextItemWidth(kControlWidth);
  int position = model.SliderPosition(slider);
  // The format is empty, so nothing is drawn on the slider; the model's label is shown at kValueX
  // instead. SliderInt returns true only on a change, so the model is written only while the
  // player drags.
  if (ImGui::SliderInt(Id("slider", static_cast<size_t>(slider)).c_str(), &position, 0, kSliderPositions, ""))
    model.SetSliderPosition(slider, position);
  frame.At(kValueX, y + 3);
  ImGui::TextUnformatted(frame.U(model.SliderLabel(slider)));
}

void SettingsForm::SystemPage(DialogFrame& frame) {
  ListRow(frame, kFirstRow, tx::kScreenMode, SettingsList::ScreenMode);
  ListRow(frame, kFirstRow + kRowStep, tx::kColorMode, SettingsList::ColorMode);
  ListRow(frame, kFirstRow + 2 * kRowStep, tx::kInterlace, SettingsList::Interlace);
  ListRow(frame, kFirstRow + 3 * kRowStep, tx::kFpsLimit, SettingsList::FpsLimit);
  ListRow(frame, kFirstRow + 4 * kRowStep, tx::kCacheSize, SettingsList::CacheSize);
}

void SettingsForm::VolumePage(DialogFrame& frame) {
  SliderRow(frame, kFirstRow, tx::kBgmVolume, SettingsSlider::Bgm);
  SliderRow(frame, kFirstRow + kRowStep, tx::kSeVolume, SettingsSlider::Se);
  // The voice volume row is drawn only when the model says it is visible.
  if (dialog_.Model().VoiceVolumeVisible()) SliderRow(frame, kFirstRow + 2 * kRowStep, tx::kVoiceVolume, SettingsSlider::Voice);
}

void SettingsForm::VoicePage(DialogFrame& frame) {
  SettingsModel& model = dialog_.Model();
  const std::vector<VoicePanel>& panels = model.VoicePanels();
  frame.At(8, 34);
  // Each panel's top inside this bordered child is i * 74 + 4; for example, the third panel (i =
  // 2) starts at 152.
  ImGui::BeginChild("##panels", ImVec2(kClientWidth - 16, 258), true);
  for (size_t i = 0; i < panels.size(); ++i) {
    const VoicePanel& panel = panels[i];
    const float top = static_cast<float>(i) * kPanelStep + 4;
    // The panel's frame with its caption in its colour.
    const ImVec2 window = ImGui::GetWindowPos();
    // The border goes through the draw list in screen coordinates, so the child's scroll is
    // subtracted to keep it with the scrolled items. It runs from 6 below the panel's top to 10
    // short of the next panel.
    const float scroll = ImGui::GetScrollY();
    const ImVec2 a(window.x + 4, window.y + top - scroll + 6), b(window.x + kClientWidth - 36, a.y + kPanelStep - 10);
    ImGui::GetWindowDrawList()->AddRect(a, b, ImGui::GetColorU32(ImGuiCol_Border));
    frame.At(12, top);
    // Only the caption takes the panel's colour, because the colour is popped straight after it.
    ImGui::PushStyleColor(ImGuiCol_Text, FromBgr(panel.colour));
    ImGui::TextUnformatted(frame.U(panel.Caption()));
    ImGui::PopStyleColor();
    ShowPicture(frame, panel.Picture(), 12, top + 20);
    frame.At(84, top + 30);
    ImGui::SetNextItemWidth(180);
    int position = model.VoicePosition(i);
    // The panel index i goes both into the item id and into the model, so each panel's slider and
    // mute box stay separate.
    if (ImGui::SliderInt(Id("voice", i).c_str(), &position, 0, kSliderPositions, "")) model.SetVoicePosition(i, position);
    frame.At(272, top + 33);
    ImGui::TextUnformatted(frame.U(model.VoiceLabel(i)));
    frame.At(334, top + 30);
    bool muted = model.VoiceMuted(i);
    const std::string mute = std::string(frame.U(tx::kMute)) + Id("mute", i);
    if (ImGui::Checkbox(mute.c_str(), &muted)) model.SetVoiceMuted(i, muted);
  }
  // The area scrolls over every panel.
  frame.At(0, static_cast<float>(panels.size()) * kPanelStep + 4);
  // Placing a 1 x 1 item below the last panel gives the child its full content height, so it can
  // scroll that far. For example, 5 panels end at 374, past the area's 258.
  ImGui::Dummy(ImVec2(1, 1));
  ImGui::EndChild();
}

void SettingsForm::MessagePage(DialogFrame& frame) {
  SliderRow(frame, kFirstRow, tx::kMessageAlpha, SettingsSlider::MessageAlpha);
  SliderRow(frame, kFirstRow + kRowStep, tx::kMessageSpeed, SettingsSlider::MessageSpeed);
  SliderRow(frame, kFirstRow + 2 * kRowStep, tx::kAutoWait, SettingsSlider::AutoPlayWait);
  SliderRow(frame, kFirstRow + 3 * kRowStep, tx::kAutoClick, SettingsSlider::AutoPlayClick);
  // The auto-play preview: the page being typed, then the click wait.
  const ImVec2 window = ImGui::GetWindowPos();
  // The preview box starts below the four slider rows, at 40 + 4 * 34 + 8 = 184, and is 22 high in
  // the control column.
  const float top = kFirstRow + 4 * kRowStep + 8;
  ImGui::GetWindowDrawList()->AddRect(ImVec2(window.x + kControlX, window.y + top),
                                      ImVec2(window.x + kControlX + kControlWidth, window.y + top + 22),
                                      ImGui::GetColorU32(ImGuiCol_Border));
  frame.At(kControlX + 6, top + 4);
  // PreviewText is advanced by TickPreview's calls to AdvancePreview.
  ImGui::TextUnformatted(frame.U(dialog_.Model().PreviewText()));
}

void SettingsForm::FontPage(DialogFrame& frame) {
  SettingsModel& model = dialog_.Model();
  // The font list.
  const std::vector<std::string> names = model.ListItems(SettingsList::FontName);
  const int chosen = model.ListIndex(SettingsList::FontName);
  frame.At(kLabelX, kFirstRow);
  // A click on a name in this 200 x 150 list sets the FontName index.
  if (ImGui::BeginListBox("##fonts", ImVec2(200, 150))) {
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string item = std::string(frame.U(names[i])) + Id("font", i);
      if (ImGui::Selectable(item.c_str(), static_cast<int>(i) == chosen))
        model.SetListIndex(SettingsList::FontName, static_cast<int>(i));
    }
    ImGui::EndListBox();
  }
  // Decorations, their colour and the quality.
  const struct {
    std::string_view caption;
    FontStyleBox box;
  } boxes[] = {{tx::kBold, FontStyleBox::Bold}, {tx::kShadow, FontStyleBox::Shadow}, {tx::kOutline, FontStyleBox::Outline}};
  // The three checkboxes stack 26 pixels apart from y = 40, at 40, 66 and 92, which leaves y at
  // 118 for the colour row.
  float y = kFirstRow;
  for (const auto& box : boxes) {
    frame.At(240, y);
    bool checked = model.FontStyleChecked(box.box);
    const std::string label = std::string(frame.U(box.caption)) + Id("style", static_cast<size_t>(box.box));
    if (ImGui::Checkbox(label.c_str(), &checked)) model.SetFontStyleChecked(box.box, checked);
    y += 26;
  }
  const uint32_t rgb = model.FontStyleColor();
  frame.At(240, y + 2);
  // 0xRRGGBB is split into float channels for the swatch; for example, 0xFF8000 gives 1, about 0.5
  // and 0.
  ImGui::ColorButton("##swatch", ImVec4(static_cast<float>(rgb >> 16) / 255, static_cast<float>((rgb >> 8) & 0xFF) / 255,
                                        static_cast<float>(rgb & 0xFF) / 255, 1),
                     ImGuiColorEditFlags_NoTooltip, ImVec2(40, 21));
  if (frame.Button(tx::kChangeColor, "colour", 290, y, 90, kButtonHeight)) {
    DialogHost& host = frame.Host();
    // The colour form runs modally after this frame, starting from the rgb captured by value. The
    // host is captured by reference. The model takes the new colour only when the form closes with
    // 1.
    frame.After([this, &host, rgb] {
      ColourForm colour(rgb);
      if (host.RunModal(colour) == 1) dialog_.Model().SetFontStyleColor(colour.Colour());
    });
  }
  // The quality combo goes 36 pixels below the colour row, at 154 when there are three checkboxes.
  y += 36;
  frame.At(240, y);
  ImGui::SetNextItemWidth(140);
  const std::vector<std::string> qualities = model.ListItems(SettingsList::FontQuality);
  const int quality = model.ListIndex(SettingsList::FontQuality);
  if (frame.BeginList("##quality", frame.U(qualities[static_cast<size_t>(quality)]))) {
    for (size_t i = 0; i < qualities.size(); ++i) {
      const std::string item = std::string(frame.U(qualities[i])) + Id("quality", i);
      if (ImGui::Selectable(item.c_str(), static_cast<int>(i) == quality))
        model.SetListIndex(SettingsList::FontQuality, static_cast<int>(i));
    }
    ImGui::EndCombo();
  }
  // The preview, drawn again whenever the fonts changed.
  if (fontPreviewChanges_ != FontTableChanges()) {
    DrawFontPreview(fontPreview_);
    fontPreviewChanges_ = FontTableChanges();
  }
  // The preview is centred horizontally in the client area.
  ShowPicture(frame, fontPreview_, (kClientWidth - kFontPreviewWidth) / 2.0f, 236);
}

void SettingsForm::InfoPage(DialogFrame& frame) {
  // The report is fetched on the first showing and cached in UTF-8. Refresh fetches it again.
  if (report_.empty()) report_ = DialogHost::ToUtf8(dialog_.EnvironmentReport());
  frame.TextArea("report", report_, 8, 34, kClientWidth - 16, 262, true);
  if (frame.Button(tx::kRefresh, "refresh", 8, 302, 90, kButtonHeight))
    report_ = DialogHost::ToUtf8(dialog_.EnvironmentReport());
  // The clipboard receives the cached UTF-8 text.
  if (frame.Button(tx::kCopyToClipboard, "copy", 108, 302, 160, kButtonHeight)) ImGui::SetClipboardText(report_.c_str());
}

void SettingsForm::TickPreview(bool shown) {
  const uint32_t now = clock_.NowMs();
  // Stopping on a hidden page means the next showing starts from now instead of catching up on all
  // the time spent on other pages.
  if (!shown) {
    previewRunning_ = false;
    return;
  }
  if (!previewRunning_) {
    previewRunning_ = true;
    previewClock_ = now;
  }
  // Ticks missed by a slow frame are made up, a bounded number at a time.
  for (int n = 0; n < 100 && now - previewClock_ >= static_cast<uint32_t>(kPreviewTickMs); ++n) {
    previewClock_ += kPreviewTickMs;
    dialog_.Model().AdvancePreview();
  }
  // When the loop stopped at 100 ticks and the clock is still behind, it jumps to now so the
  // backlog is dropped instead of carried into later frames.
  if (now - previewClock_ >= static_cast<uint32_t>(kPreviewTickMs)) previewClock_ = now;
}

// Splits 0xRRGGBB into red, green and blue floats from 0 to 1.
ColourForm::ColourForm(uint32_t rgb)
    : rgb_{static_cast<float>(rgb >> 16 & 0xFF) / 255, static_cast<float>(rgb >> 8 & 0xFF) / 255,
           static_cast<float>(rgb & 0xFF) / 255} {}

std::string ColourForm::Caption() const { return std::string(tx::kChangeColor); }

void ColourForm::ClientSize(int& width, int& height) const {
  width = 240;
  height = 250;
}

void ColourForm::Build(DialogFrame& frame) {
  frame.At(10, 10);
  ImGui::SetNextItemWidth(220);
  // The picker edits rgb_ in place on each frame.
  ImGui::ColorPicker3("##picker", rgb_,
                      ImGuiColorEditFlags_NoSidePreview | ImGuiColorEditFlags_NoAlpha | ImGuiColorEditFlags_NoInputs);
  if (frame.Button(tx::kOk, "ok", 40, 215, 90, kButtonHeight)) frame.Close(1, "ok");
  if (frame.Button(tx::kCancel, "cancel", 140, 215, 90, kButtonHeight)) frame.Close(0, "cancel");
}

uint32_t ColourForm::Colour() const {
  // Each channel is clamped and rounded; for example, 0.5 gives lround(127.5) = 128, or 0x80.
  auto channel = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return channel(rgb_[0]) << 16 | channel(rgb_[1]) << 8 | channel(rgb_[2]);
}

bool HostedSettingsView::Run(SettingsDialog& dialog) {
  SettingsForm form(dialog, clock_);
  // True only for an OK. Closing the window gives CloseResult's 0.
  return host_.RunModal(form) == 1;
}

}  // namespace kel
