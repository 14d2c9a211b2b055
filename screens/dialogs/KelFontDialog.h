#pragma once
// The font chooser of "dlgs f": one font slot's face, quality, bold, shadow and outline
// (with its strength) and style colour, with a preview of a sample text. Every change is
// written to the slot's settings and the fonts are applied at once; Cancel (and any close
// but OK) puts the slot back as it was when the dialog was set up.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "graphics/ARGB8888.h"
#include "screens/dialogs/DialogHost.h"

namespace kel {

// The preview picture: width x height filled with colour2 made opaque inside a one-pixel
// black frame; the sample in the slot's font, a character a cell from x = 10, centred in
// the height, each in colour1 made opaque, or, when colour1 is 0x1000000, in greys from
// black (the first) to white (the last). Colours are 0xRRGGBB.
void DrawFontSample(TARGB8888& image, int width, int height, int slot, std::string_view sample, int cellWidth,
                    int cellHeight, uint32_t colour1, uint32_t colour2);

class TKelFontDialog : public DialogForm {
 public:
  // `applyFonts` sets the fonts from the settings; `host` opens the colour choice.
  TKelFontDialog(DialogHost& host, std::function<void()> applyFonts);

  // Slot outside 0..7: the current one (0 at first); cell sizes only when above 0. Keeps
  // the slot's settings as they are, for Cancel.
  void Setup(int slot, std::string_view sample, int cellWidth, int cellHeight, uint32_t colour1, uint32_t colour2);
  void SetCaption(std::string_view caption) { caption_ = caption; }
  void SetLabel(std::string_view label) { label_ = label; }
  void SetText(std::string_view text) { text_ = DialogHost::ToUtf8(text); }

  std::string_view Kind() const override { return "font"; }
  std::string Caption() const override { return caption_; }
  void ClientSize(int& width, int& height) const override;
  void Build(DialogFrame& frame) override;
  int CloseResult() const override { return 0; }

  // Puts the slot back as it was at the set-up and applies the fonts.
  void Restore();
  int Slot() const { return slot_; }

  static constexpr int kPreviewWidth = 372, kPreviewHeight = 48;

 private:
  // Writes a setting, applies the fonts and redraws the preview.
  void Changed();

  DialogHost& host_;
  std::function<void()> applyFonts_;
  std::string caption_, label_, text_;
  int slot_ = 0;
  std::string sample_;
  int cellWidth_ = 32, cellHeight_ = 32;
  uint32_t colour1_ = 0x1000000, colour2_ = 0x888888;
  // The slot as it was at the set-up.
  std::string name_;
  int32_t style_ = 0, styleColour_ = 0, quality_ = 0;
  TARGB8888 preview_;
  bool previewDirty_ = true;
  uint64_t previewChanges_ = ~uint64_t{0};
};

}  // namespace kel
