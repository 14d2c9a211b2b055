#pragma once
// The engine's graphic object, one per script context: it owns the compositor, the captured
// picture and the animated-transition player. Each frame it logs the transition layer over
// the scene's commands and renders; it presents the frame, runs the screen transitions the
// scripts start (fades to the scene or to the captured picture, rule wipes, colour fades,
// animation transitions), and saves and restores all of it, pictures included.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888CellDraw.h"
#include "graphics/KelGraphic.h"
#include "graphics/TransitionAnimation.h"

namespace kel {

struct KelGraphicSettings {
  int width = 640, height = 480;  // the configured screen size
  int effectChannels = 0, streamChannels = 0;
  // True while transitions are off (the engine fast-forwards).
  std::function<bool()> transitionsOff;
  // The smoothing setting: 0, 1 or 2.
  std::function<int()> filterMode;
  // The whole data file, false when absent; the installed data-file lookup when unset.
  std::function<bool(std::string_view name, std::string& bytes)> openDataFile;
};

// The graphic state as it is kept in the game state: a block of 2209 bytes.
struct GraphicState {
  static constexpr size_t kBlockSize = 2209;
  using Block = std::array<uint8_t, kBlockSize>;

  uint32_t BackColor = 0;
  uint8_t MotionBlur = 0;
  std::string Name;  // rule or animation, at most 127 bytes
  uint8_t Kind = 0;
  int32_t Elapsed = 0, Duration = 0;
  uint32_t Color = 0, StartColor = 0;
  uint8_t Selector = 0, EffectChannel = 0, StreamChannel = 0;
  int32_t LayerOrder = 0;
  uint8_t CaptureSaved = 0, FrameSaved = 0;
  int32_t Sharpness = 0, Alpha = 0, Mode = 0, ImagesSaved = 0;

  Block Encode() const;
  // False for a block whose fields cannot have been written by the engine.
  static bool Decode(const Block& block, GraphicState& out);
};

class KelGraphicObject : public TKelGraphic {
 public:
  enum Kind : uint8_t {
    kLive = 0, kHeld = 1, kFadeFromCapture = 2, kFadeToCapture = 3, kRuleToScene = 4, kRuleToCapture = 5,
    kColorFade = 8, kAnimation = 9,
  };

  explicit KelGraphicObject(KelGraphicSettings settings,
                            std::unique_ptr<TransitionAnimation> animation = nullptr);

  void SetSceneDrawCallback(SceneDrawCallback callback) override { sceneDraw_ = std::move(callback); }
  TARGB8888* GetBuffer() override { return &cellDraw_.FrameImage(); }
  uint32_t BackgroundColor() const override { return state_.BackColor & 0xFFFFFF; }
  void Update(int elapsed) override;
  // The engine's argument order: scales before offsets.
  int Draw(int flag, int limit, double scaleX, double scaleY, int offsetX, int offsetY) override;
  void Invalidate() override { redraw_ = true; }
  void InvalidateFrame() override { cellDraw_.InvalidateAll(); }
  void CancelTransition() override { ResetTransition(); }
  void Reset() override;
  bool SaveToStream(Stream& stream) override;
  bool LoadFromStream(Stream& stream) override;
  bool SaveScreenToStream(Stream& stream) override { return cellDraw_.SaveFrameToStream(stream); }
  bool NeedsFullRedraw() const override { return redraw_; }
  TARGB8888CellDraw* CellDraw() override { return &cellDraw_; }
  bool DrawToDDraw(TDDDD7& ddraw, int x, int y, bool forced, bool interlaced, int width, int height) override;

  void Capture(int limit) override;
  void FadeToScene(int duration, int layerOrder, std::string_view ruleName, int sharpness) override;
  void FadeToCapture(int duration, int layerOrder, std::string_view ruleName, int sharpness) override;
  void FadeColor(int duration, int layerOrder, uint32_t color, int selector) override;
  void SetBackColor(uint32_t color) override { state_.BackColor = color | 0xFF000000u; }
  void SetFullRedraw(bool on) override { state_.MotionBlur = on ? 1 : 0; }
  void SetDSoundChannel(int channel) override { state_.EffectChannel = uint8_t(channel); }
  void SetSSoundChannel(int channel) override { state_.StreamChannel = uint8_t(channel); }
  // Held to what a saved state may carry.
  void SetVolume(int volume) override { state_.Alpha = std::clamp(volume, 0, 255); }
  void SetVolumeGroup(int group) override { state_.Mode = std::clamp(group, 0, 255); }
  EffectSettings Effect() const override;

  void SetSize(int width, int height);
  void ResetTransition();
  // 0..255 through the running transition.
  int Progress() const;
  const GraphicState& State() const { return state_; }
  TARGB8888& CaptureImage() { return capture_; }

 private:
  void LoadRule(std::string_view name);
  void StoreName(std::string_view name);
  void LogTransitionLayer();
  bool TransitionsOff() const { return settings_.transitionsOff && settings_.transitionsOff(); }

  KelGraphicSettings settings_;
  std::unique_ptr<TransitionAnimation> animation_;
  bool redraw_ = true;
  TARGB8888 capture_;
  SceneDrawCallback sceneDraw_;
  TARGB8888CellDraw cellDraw_;
  GraphicState state_;
  int width_ = 0, height_ = 0;
};

}  // namespace kel
