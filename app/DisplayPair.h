#pragma once
// The engine's display over the display component and its screen-mode control.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/EngineDisplay.h"

namespace kel {

class TDDDD7;
class TDirectXPack;

// The picture the display shows now (its back buffer), for the dialogs drawn over it;
// false while the display has none.
bool CopyBackBuffer(TDDDD7& ddraw, std::vector<uint32_t>& pixels, int& width, int& height);

class DisplayPair : public EngineDisplay {
 public:
  explicit DisplayPair(TDDDD7& ddraw);
  ~DisplayPair() override;

  void SetMessageHandler(MessageKeyHandler handler) override { showMessage_ = std::move(handler); }
  bool Open(int width, int height) override;
  bool Ready() const override { return ready_; }
  int Width() const override;
  int Height() const override;
  bool IsFullScreen() const override;
  void ToggleFullScreen() override;
  void ApplyScreenMode() override;
  AppliedScreenMode AppliedMode() const override;
  void SetVsync(bool on) override;
  PresentResult Present(TKelGraphic& graphic, int x, int y, int width, int height, bool forceFull, bool interlaced,
                        bool engineScreen, bool activeForm, uint32_t windowColour) override;
  void DrawHaltText(const std::vector<HaltTextLine>& lines, std::string_view fontName) override;

 private:
  TDDDD7& ddraw_;
  std::unique_ptr<TDirectXPack> pack_;
  MessageKeyHandler showMessage_;
  bool ready_ = false;
};

}  // namespace kel
