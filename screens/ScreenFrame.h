#pragma once
// What the engine's own screens (menu, save and load, backlog) share: the layout file with
// its fallback, the frozen game picture tinted by the layout's colour that they draw over,
// the countdown during which input is ignored (after opening, after a choice, after
// leaving), the keys that cancel, and the pictures and buttons placed from "btn[%d]" and
// "img[%d]" keys.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "graphics/ARGB8888.h"
#include "scene/ImageLib.h"
#include "screens/ScreenLayout.h"

namespace kel {

class TKelScript;

class ScreenFrame {
 public:
  // System-key actions that may leave a screen.
  static constexpr int kMenuAction = 5, kLoadAction = 10, kSaveAction = 11;

  explicit ScreenFrame(TKelScript& game) : game_(game) {}

  TKelScript& Game() { return game_; }
  ScreenLayout& Layout() { return layout_; }
  const ScreenLayout& Layout() const { return layout_; }

  // Loads the layout of that resolved name unless it is the one loaded. True when a new
  // layout was read (the caller builds its objects anew); false when it stayed, or when it
  // cannot be read (the layout is then empty).
  bool LoadLayout(const std::string& resolved);
  void ClearLayout() { layout_.Clear(); }

  // The game's compositor the screen draws into; none before the graphics are set up.
  TARGB8888CellDraw* Drawer();
  // The drawer's logs start over, so the screen's pictures replace the scene's.
  void ResetDrawer();
  // Draws the game scene, keeps it opaque as the background and lays `blendColor` over it
  // (its alpha is the opacity; 0 lays nothing).
  void CaptureBackground(uint32_t blendColor);
  void ClearBackground() { background_.reset(); }
  const TARGB8888* Background() const { return background_.get(); }
  // The background at the bottom of the frame.
  void DrawBackground();
  // Composes the logged pictures into the frame.
  void RenderFrame();

  // Input is ignored while the countdown runs.
  void SetCountdown(int ms) { countdown_ = ms > 0 ? ms : 0; }
  int Countdown() const { return countdown_; }
  // Counts down by the elapsed time; true when it has run out.
  bool Tick(int elapsedMs);

  int MouseX() const;
  int MouseY() const;
  // The modifier and button mask the mouse events carry.
  uint32_t MouseButtons() const;
  // The left button let go within the click distance.
  bool LeftClicked() const;
  // A right click, or Esc, Backspace or Enter pressed, or one of the system-key actions
  // given (0: none) bound to a key that is pressed.
  bool CancelPressed(int action1, int action2 = 0);

  // A picture or button of the layout: its files (under `folder`), position and hit
  // rectangle from "<prefix>[i].Filename", ".Position" and ".HitSize"; its sounds as the
  // screen's (UseScreenSound); shown. False when its pictures cannot be loaded.
  bool Place(TImageLib& object, std::string_view prefix, int index, std::string_view folder);
  // The object's sounds play on the last effect channel at full volume, where the screens'
  // own sounds play.
  void UseScreenSound(TImageLib& object) const;
  // What a screen's display objects are made of: the game's sound, a fresh animation (none
  // when the game's parts make none) and the data files.
  TSound* Sound() const;
  std::unique_ptr<TImageAnimation> MakeAnimation() const;
  ImageFiles Files() const;
  // A picture of the screen, made of those.
  std::unique_ptr<TImageLib> MakeImage() const;

 private:
  TKelScript& game_;
  ScreenLayout layout_;
  std::unique_ptr<TARGB8888> background_;
  int countdown_ = 0;
};

}  // namespace kel
