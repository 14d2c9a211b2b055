/*
 * Runs the font chooser for one font slot. Setup picks the slot and the preview's sample, cells
 * and colours, and copies that slot's settings from SystemConfig. Build draws the controls each
 * frame and writes every change straight into SystemConfig, then calls Changed, which applies the
 * fonts through the callback and marks the preview for redrawing. DrawFontSample renders the
 * preview into a TARGB8888, which is copied into a pixel buffer for the frame. The colour button
 * opens a nested ColourForm after the frame, and Restore writes the copied settings back.
 */
#include "screens/dialogs/KelFontDialog.h"

#include <imgui.h>

#include <algorithm>
#include <vector>

#include "foundation/CaseFold.h"
#include "foundation/SystemData.h"
#include "foundation/TextRoutines.h"
#include "graphics/ALSGBitmap.h"
#include "graphics/ARGB8888Font.h"
#include "graphics/ImageDrawing.h"
#include "graphics/ImageText.h"
#include "screens/SettingsTexts.h"
#include "screens/dialogs/SettingsForm.h"

namespace kel {

namespace tx = settings_texts;

namespace {

// "フォント設定"
constexpr std::string_view kCaption =
    "\x83\x74\x83\x48\x83\x93\x83\x67\x90\xDD\x92\xE8";
// "速度優先（AAなし）"
constexpr std::string_view kQualitySpeed =
    "\x91\xAC\x93\x78\x97\x44\x90\xE6\x81\x69\x41\x41\x82\xC8\x82\xB5\x81\x6A";
// "強い"
constexpr std::string_view kStrong =
    "\x8B\xAD\x82\xA2";

constexpr int kWidth = 400, kHeight = 300;
constexpr float kButtonHeight = 25;
// The colour that asks for the grey ramp.
constexpr uint32_t kRamp = 0x1000000;

// The characters of a CP932 text, each one or two bytes.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < text.size();) {
    // A lead byte in the last position counts as a one-byte character, so a cut-off pair never
    // reads past the end.
    const size_t n = IsSJISLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// A combo of CP932 items; true when the choice changed.
bool Combo(DialogFrame& frame, const char* id, float x, float y, float width, const std::vector<std::string>& items,
           int& index) {
  frame.At(x, y);
  ImGui::SetNextItemWidth(width);
  // An index outside the list, such as -1 when the stored face is not listed, shows an empty
  // field.
  const std::string shown = index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)]
                                                                                   : std::string();
  bool changed = false;
  if (frame.BeginList(id, frame.U(shown))) {
    for (size_t i = 0; i < items.size(); ++i) {
      // The pushed ID keeps items with the same text apart.
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(frame.U(items[i]), static_cast<int>(i) == index)) {
        // Picking the item already chosen sets the index again but reports no change.
        changed = static_cast<int>(i) != index;
        index = static_cast<int>(i);
      }
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  return changed;
}

}  // namespace

void DrawFontSample(TARGB8888& image, int width, int height, int slot, std::string_view sample, int cellWidth,
                    int cellHeight, uint32_t colour1, uint32_t colour2) {
  image.SetSize(width, height);
  FillRect(image, 0, 0, width, height, 0xFF000000u);
  // The first fill stays visible around the edge of this one as the frame.
  FillRect(image, 1, 1, width - 1, height - 1, 0xFF000000u | (colour2 & 0xFFFFFF));
  const std::vector<std::string_view> characters = Characters(sample);
  const int y = (height - cellHeight) / 2;
  for (size_t k = 0; k < characters.size(); ++k) {
    uint32_t colour = 0xFF000000u | (colour1 & 0xFFFFFF);
    if (colour1 == kRamp) {
      // Greys run evenly from black to white. For 5 characters k = 0..4 gives k * 255 / 4 = 0, 63,
      // 127, 191 and 255. A single character gets 0, and multiplying by 0x010101 copies the grey
      // into R, G and B.
      const auto grey = characters.size() > 1 ? static_cast<uint32_t>(k * 255 / (characters.size() - 1)) : 0u;
      colour = 0xFF000000u | grey * 0x010101u;
    }
    // The sum is 64-bit so that many characters in wide cells cannot overflow. For cells 32 wide
    // on a 372-wide preview, x = 10 + 32k, so k = 11 (x = 362) is drawn and k = 12 (x = 394) stops
    // the loop.
    const int64_t x = 10 + static_cast<int64_t>(k) * cellWidth;
    if (x >= width) break;
    DrawText(image, static_cast<int32_t>(x), y, characters[k], colour, cellWidth, cellHeight, slot, false);
  }
  image.UpdateStamp();
}

TKelFontDialog::TKelFontDialog(DialogHost& host, std::function<void()> applyFonts)
    : host_(host), applyFonts_(std::move(applyFonts)), caption_(kCaption) {
  // The defaults are slot 0, 32 x 32 cells and the grey ramp on 0x888888; this already copies slot
  // 0's settings.
  Setup(0, {}, 32, 32, kRamp, 0x888888);
}

void TKelFontDialog::Setup(int slot, std::string_view sample, int cellWidth, int cellHeight, uint32_t colour1,
                           uint32_t colour2) {
  // An out-of-range slot keeps slot_ as it is, so the settings copied below are the current
  // slot's.
  if (slot >= 0 && slot < static_cast<int>(kFontSlotCount)) slot_ = slot;
  sample_ = sample;
  // A cell is at most the preview's size: larger ones would only draw outside it.
  if (cellWidth > 0) cellWidth_ = std::min(cellWidth, kPreviewWidth);
  if (cellHeight > 0) cellHeight_ = std::min(cellHeight, kPreviewHeight * 8);
  colour1_ = colour1;
  colour2_ = colour2;
  const TSystemData& c = SystemConfig();
  const size_t s = static_cast<size_t>(slot_);
  name_ = c.FontName[s];
  style_ = c.FontStyle[s];
  styleColour_ = c.FontStyleColor[s];
  quality_ = c.FontAA[s];
  // The sample or colours may have changed, so the preview is redrawn on the next Build.
  previewDirty_ = true;
}

void TKelFontDialog::ClientSize(int& width, int& height) const {
  width = kWidth;
  height = kHeight;
}

void TKelFontDialog::Changed() {
  // Without a callback only the preview is redrawn.
  if (applyFonts_) applyFonts_();
  previewDirty_ = true;
}

void TKelFontDialog::Restore() {
  TSystemData& c = SystemConfig();
  const size_t s = static_cast<size_t>(slot_);
  c.FontName[s] = name_;
  c.FontStyle[s] = style_;
  c.FontStyleColor[s] = styleColour_;
  c.FontAA[s] = quality_;
  Changed();
}

void TKelFontDialog::Build(DialogFrame& frame) {
  TSystemData& c = SystemConfig();
  const size_t s = static_cast<size_t>(slot_);
  frame.Label(label_, 8, 8, 384, 18);
  frame.TextField("text", text_, 8, 26, 384, 22);

  // The face from the slot's list, and the quality.
  const std::vector<std::string>& names = c.FontList[s];
  int face = -1;
  for (size_t i = 0; i < names.size(); ++i)
    if (SameTextAnsi(names[i], c.FontName[s])) face = static_cast<int>(i);
  if (Combo(frame, "##face", 8, 60, 240, names, face)) {
    // face is a valid index here because Combo only sets it to one of the list's positions.
    c.FontName[s] = names[static_cast<size_t>(face)];
    Changed();
  }
  const std::vector<std::string> qualities{std::string(kQualitySpeed), std::string(tx::kStandard),
                                           std::string(tx::kQualityFirst)};
  // A stored quality outside 0..2 is shown clamped but only written back once the user picks one.
  int quality = std::clamp(c.FontAA[s], 0, 2);
  if (Combo(frame, "##quality", 256, 60, 136, qualities, quality)) {
    c.FontAA[s] = quality;
    Changed();
  }

  // Bold, shadow, outline and its strength: only for a system font.
  const bool bitmap = FontSlot(slot_).HasBitmapFont();
  // A slot with a bitmap font gets the style controls and the colour button disabled; the matching
  // EndDisabled comes after the colour button.
  ImGui::BeginDisabled(bitmap);
  bool bold = c.FontStyle[s] & 1, shadow = c.FontStyle[s] & 2, outline = c.FontStyle[s] & 4;
  // Bit 8 counts as "strong" only while the outline bit is set.
  int strength = outline && (c.FontStyle[s] & 8) ? 1 : 0;
  bool styleChanged = false;
  frame.At(8, 94);
  styleChanged |= ImGui::Checkbox(frame.U(tx::kBold), &bold);
  frame.At(90, 94);
  styleChanged |= ImGui::Checkbox(frame.U(tx::kShadow), &shadow);
  frame.At(196, 94);
  styleChanged |= ImGui::Checkbox(frame.U(tx::kOutline), &outline);
  styleChanged |= Combo(frame, "##strength", 300, 92, 92,
                        {std::string(tx::kStandard), std::string(kStrong)}, strength);
  if (styleChanged) {
    // Bold is 1, shadow 2, outline 4 and strong 8. For example, bold with a strong outline gives 1
    // | 4 | 8 = 13, and unticking the outline drops the 8 as well.
    c.FontStyle[s] = (bold ? 1 : 0) | (shadow ? 2 : 0) | (outline ? 4 : 0) | (outline && strength == 1 ? 8 : 0);
    Changed();
  }
  // The style colour: a swatch and the colour choice.
  const ImVec2 origin = ImGui::GetWindowPos();
  const uint32_t rgb = static_cast<uint32_t>(c.FontStyleColor[s]) & 0xFFFFFF;
  ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(origin.x + 8, origin.y + 128), ImVec2(origin.x + 40, origin.y + 150),
                                            IM_COL32(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF, 255));
  ImGui::GetWindowDrawList()->AddRect(ImVec2(origin.x + 8, origin.y + 128), ImVec2(origin.x + 40, origin.y + 150),
                                      ImGui::GetColorU32(ImGuiCol_Border));
  if (frame.Button(tx::kChangeColor, "colour", 48, 126, 90, kButtonHeight)) {
    // The nested modal runs after this frame's Build, not inside it. It captures the slot index
    // and reads the colour again when it opens.
    frame.After([this, s] {
      ColourForm colour(static_cast<uint32_t>(SystemConfig().FontStyleColor[s]) & 0xFFFFFF);
      if (host_.RunModal(colour) == 1) {
        SystemConfig().FontStyleColor[s] = static_cast<int32_t>(colour.Colour());
        Changed();
      }
    });
  }
  ImGui::EndDisabled();

  // The preview, drawn again whenever the fonts or the settings changed.
  if (previewDirty_ || previewChanges_ != FontTableChanges()) {
    DrawFontSample(preview_, kPreviewWidth, kPreviewHeight, slot_, sample_, cellWidth_, cellHeight_, colour1_,
                   colour2_);
    previewDirty_ = false;
    previewChanges_ = FontTableChanges();
  }
  if (const TALSGBitmap* b = preview_.Bitmap()) {
    // Each row is fetched through Pixel and copied into one contiguous width x height buffer for
    // Picture.
    std::vector<uint32_t> pixels(static_cast<size_t>(b->Width) * static_cast<size_t>(b->Height));
    for (int32_t y = 0; y < b->Height; ++y)
      std::copy(b->Pixel(0, y), b->Pixel(0, y) + b->Width, pixels.begin() + static_cast<ptrdiff_t>(y) * b->Width);
    // Centred across the form: (400 - 372) / 2 = 14.
    frame.Picture(pixels.data(), b->Width, b->Height, (kWidth - kPreviewWidth) / 2.0f, 170);
  }

  if (frame.Button(tx::kOk, "ok", 212, 262, 88, kButtonHeight)) frame.Close(1, "ok");
  // Cancel closes with 0, which the caller treats as not confirmed and answers with Restore.
  if (frame.Button(tx::kCancel, "cancel", 304, 262, 88, kButtonHeight)) frame.Close(0, "cancel");
}

}  // namespace kel
