/*
 * Gives the engine's screens shared access to the game. It loads the layout, copies the drawn
 * scene into a private tinted background, and runs the countdown that gates input. It also answers
 * mouse and cancel queries from the game's input, and builds and places TImageLib objects from
 * indexed layout keys. DrawBackground draws nothing until CaptureBackground has stored a picture,
 * and CaptureBackground drops the old picture before it tries to take a new one.
 */
#include "screens/ScreenFrame.h"

#include "engine/core/KelSystem.h"
#include "engine/interpreter/KelScript.h"
#include "graphics/ARGB8888CellDraw.h"
#include "graphics/ImageDrawing.h"
#include "graphics/KelGraphic.h"
#include "platform/VirtualKeys.h"
#include "scene/Input.h"
#include "scene/ScriptObjectClasses.h"
#include "sound/Sound.h"

namespace kel {

bool ScreenFrame::LoadLayout(const std::string& resolved) {
  // Returning false for the layout already loaded lets the caller keep the objects it built from
  // it.
  if (layout_.IsLoaded(resolved)) return false;
  return layout_.Load(game_, resolved);
}

TARGB8888CellDraw* ScreenFrame::Drawer() { return game_.Graphic().CellDraw(); }

void ScreenFrame::ResetDrawer() {
  if (TARGB8888CellDraw* drawer = game_.Graphic().CellDraw()) drawer->Reset();
}

void ScreenFrame::CaptureBackground(uint32_t blendColor) {
  background_.reset();
  // The scene is drawn into the game's frame buffer first, so the copy below holds the current
  // picture.
  game_.DrawScene(0, true, kSceneDrawLimit, 0, 0, 0, 0, 0);
  const TARGB8888* frame = game_.Graphic().GetBuffer();
  // With no frame or an empty one, the background stays cleared, because the reset above already
  // dropped the old one.
  if (!frame || !HasPixels(*frame)) return;
  background_ = std::make_unique<TARGB8888>();
  background_->Assign(frame);
  const int w = background_->GetWidth(), h = background_->GetHeight();
  if (blendColor != 0) FillRectF(*background_, blendColor, 0, 0, 0, static_cast<float>(w), static_cast<float>(h), 0, h);
  // The tint blends the colour in; the picture stays opaque.
  SetAlphaRect(*background_, 0, 0, w, h, 255);
  // Every pixel was just set to full alpha, so the copy is marked as having no alpha.
  background_->SetAlphaFlag(false);
  background_->UpdateStamp();
}

void ScreenFrame::DrawBackground() {
  TARGB8888CellDraw* drawer = game_.Graphic().CellDraw();
  if (!drawer || !background_) return;
  const auto w = static_cast<float>(background_->GetWidth()), h = static_cast<float>(background_->GetHeight());
  // The depth of -1000 puts the background under the screen's own pictures.
  drawer->DrawImageRect(background_.get(), 0, 0, 0, 0, 0, w, h, -1000, 255, 0, 0x00FFFFFF, 0, 0);
}

void ScreenFrame::RenderFrame() { game_.Graphic().Draw(0, kSceneDrawLimit, 1.0, 1.0, 0, 0); }

bool ScreenFrame::Tick(int elapsedMs) {
  // The countdown stops at 0 and never goes below it. For example, 300 ms less 120 leaves 180
  // (false), and less 200 more reaches 0 (true); once it is 0, every tick returns true.
  countdown_ = elapsedMs >= countdown_ ? 0 : countdown_ - elapsedMs;
  return countdown_ == 0;
}

int ScreenFrame::MouseX() const { return game_.Input() ? game_.Input()->MouseX() : 0; }
int ScreenFrame::MouseY() const { return game_.Input() ? game_.Input()->MouseY() : 0; }

uint32_t ScreenFrame::MouseButtons() const {
  const TInput* input = game_.Input();
  // Only the left button is reported; no modifier bits are set.
  return input && input->GetKeyState(TInput::kLeftButtonQuery) ? TImageLib::kLeftButtonHeld : 0;
}

bool ScreenFrame::LeftClicked() const {
  const TInput* input = game_.Input();
  // Button 1 released; the right click below is button 2 released.
  return input && input->GetKeyState(TInput::kReleased | 1);
}

bool ScreenFrame::CancelPressed(int action1, int action2) {
  const TInput* input = game_.Input();
  if (!input) return false;
  if (input->GetKeyState(TInput::kReleased | 2) || input->GetKeyState(TInput::kPressed | vk::Escape) ||
      input->GetKeyState(TInput::kPressed | vk::Back) || input->GetKeyState(TInput::kPressed | vk::Return))
    return true;
  int32_t argument = 0;
  const int action = game_.PollSystemKeyAction(argument);
  // Action 0 means no key is bound, so an action1 or action2 of 0 never matches.
  return action != 0 && (action == action1 || action == action2);
}

TSound* ScreenFrame::Sound() const { return game_.Sound(); }

std::unique_ptr<TImageAnimation> ScreenFrame::MakeAnimation() const {
  const ScriptObjectParts parts = game_.ObjectParts();
  return parts.makeAnimation ? parts.makeAnimation() : nullptr;
}

ImageFiles ScreenFrame::Files() const {
  const ScriptObjectParts parts = game_.ObjectParts();
  return ImageFiles{parts.resolveDataName, parts.readDataFile};
}

std::unique_ptr<TImageLib> ScreenFrame::MakeImage() const {
  return std::make_unique<TImageLib>(Sound(), MakeAnimation(), Files());
}

bool ScreenFrame::Place(TImageLib& object, std::string_view prefix, int index, std::string_view folder) {
  // Fields pads the list to at least 8 entries, so files[0] and files[1] always exist.
  const std::vector<std::string> files = layout_.Fields(ScreenLayout::IndexedKey(prefix, index, "Filename"));
  TImageLib::LayerNames names;
  for (size_t i = 0; i < 2; ++i)
    if (!files[i].empty()) names[i] = std::string(folder) + files[i];
  const bool loaded = object.LoadImages(names, false, false);
  const std::vector<std::string> at = layout_.Fields(ScreenLayout::IndexedKey(prefix, index, "Position"));
  // Missing position or hit-size fields read as 0.
  object.MoveTo(FieldInt(at, 0), FieldInt(at, 1), FieldInt(at, 2), 100, 100, 0, 0);
  const std::vector<std::string> hit = layout_.Fields(ScreenLayout::IndexedKey(prefix, index, "HitSize"));
  object.SetHitSize(FieldInt(hit, 0), FieldInt(hit, 1), FieldInt(hit, 2), FieldInt(hit, 3));
  UseScreenSound(object);
  object.Show();
  // The object is positioned and shown even when its pictures failed to load.
  return loaded;
}

void ScreenFrame::UseScreenSound(TImageLib& object) const {
  if (TSound* sound = Sound()) object.SetEffectChannel(sound->Effects().GetCount() - 1);
  object.SetVolume(255);
}

}  // namespace kel
