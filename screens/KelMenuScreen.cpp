/*
 * Runs the engine's menu screen. Open resolves the layout and rebuilds the buttons and images only
 * when LoadLayout returns true, captures the tinted background, then resets each button and locks
 * it by its action. Update passes mouse input to the buttons once the frame reports ready; a click
 * goes to Dispatch and a cancel key to Cancel. Both store a pending result and start a countdown,
 * and each ready Update after it returns that result. Draw paints the background, then the images,
 * then the buttons. Reset drops the built objects, the layout and the captured picture, so the
 * next Open starts afresh.
 */
#include "screens/KelMenuScreen.h"

#include <array>
#include <utility>

#include "engine/core/SaveSlots.h"
#include "engine/interpreter/KelCalculation.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/StateBlock.h"
#include "foundation/CaseFold.h"
#include "scene/ButtonLib.h"
#include "scene/ImageLib.h"

namespace kel {

namespace {

constexpr std::string_view kMenuFolder = "System\\Menu\\";
constexpr std::string_view kMenuFallback = "Layout.dat";

struct ActionRow {
  std::string_view name;
  int code;
};
// Codes run from 1 to 19 and each name appears once; ActionCode's 0 is what "script", "value" and
// unknown names get.
constexpr std::array<ActionRow, 19> kActions = {{
    {"cancel", 1},        {"load", 2},        {"save", 3},           {"log", 4},          {"text", 5},
    {"view", 6},          {"skip", 7},        {"auto", 8},           {"logskip", 9},      {"screen", 10},
    {"config", 11},       {"exit", 12},       {"reset", 13},         {"quicksave", 14},   {"quickload", 15},
    {"selectload", 16},   {"scenereturn", 17}, {"sceneskipload", 18}, {"sceneskipnoload", 19},
}};

// The action's name (before the first ":") and its argument.
std::pair<std::string, std::string> SplitAction(const std::string& action) {
  // Only the first colon splits, so "script:a:b" gives the argument "a:b"; only the name is
  // lower-cased here.
  const size_t colon = action.find(':');
  if (colon == std::string::npos) return {AnsiLowerCase(action), {}};
  return {AnsiLowerCase(action.substr(0, colon)), action.substr(colon + 1)};
}

// A variable counts as declared when LocateVariable finds it in some scope at the current routine
// depth; an empty name never does.
bool IsDeclared(TKelScript& game, const std::string& name) {
  if (name.empty()) return false;
  return game.Calculation().LocateVariable(name, game.RoutineDepth()).Scope != TKelCalculation::kScopeNone;
}

}  // namespace

// A linear search over the 19 rows; 0 when no row matches, which callers read as "no result code".
int KelMenuScreen::ActionCode(std::string_view name) {
  for (const ActionRow& row : kActions)
    if (row.name == name) return row.code;
  return 0;
}

KelMenuScreen::KelMenuScreen(TKelScript& game) : frame_(game) {}

KelMenuScreen::~KelMenuScreen() = default;

std::string KelMenuScreen::ResolvedLayout() const {
  const TKelScript& game = const_cast<ScreenFrame&>(frame_).Game();
  return ScreenLayout::Resolve(game, kMenuFolder, game.State().ShortString(StateBlock::kMenuLayoutName, 128), kMenuFallback);
}

bool KelMenuScreen::LayoutExists() { return !ResolvedLayout().empty(); }

void KelMenuScreen::Free() {
  buttons_.clear();
  actions_.clear();
  images_.clear();
}

void KelMenuScreen::Build() {
  // Free runs first so a re-read layout replaces the old objects instead of adding to them;
  // actions_ stays index-aligned with buttons_.
  Free();
  const ScreenLayout& layout = frame_.Layout();
  // A count past this many is a broken layout, not a menu.
  constexpr int kMaxObjects = 1024;
  const int buttonCount = layout.Count("ButtonCount", kMaxObjects);
  const int imageCount = layout.Count("ImageCount", kMaxObjects);
  blendColor_ = layout.Color("BlendColor");
  beginMuteTime_ = layout.Int("BeginMuteTime");
  endMuteTime_ = layout.Int("EndMuteTime");
  clickMuteTime_ = layout.Int("ClickMuteTime");
  for (int i = 0; i < buttonCount; ++i) {
    auto button = std::make_unique<TButtonLib>(frame_.Sound(), frame_.MakeAnimation(), frame_.Files());
    frame_.Place(*button, "btn", i, kMenuFolder);
    // The whole value is lower-cased, the argument of "script:" and "value:" too.
    std::string action = AnsiLowerCase(layout.Text(ScreenLayout::IndexedKey("btn", i, "Action")));
    // Longer actions are cut to kMaxActionLength (63) bytes, so a long "script:" argument loses
    // its tail.
    if (action.size() > kMaxActionLength) action.resize(kMaxActionLength);
    actions_.push_back(std::move(action));
    buttons_.push_back(std::move(button));
  }
  for (int i = 0; i < imageCount; ++i) {
    std::unique_ptr<TImageLib> image = frame_.MakeImage();
    frame_.Place(*image, "img", i, kMenuFolder);
    images_.push_back(std::move(image));
  }
  ++layoutReads_;
}

bool KelMenuScreen::IsLocked(const std::string& action) {
  TKelScript& game = frame_.Game();
  const uint32_t flags = game.State().LockFlags();
  const auto [name, argument] = SplitAction(action);
  // Exit (12) shares the reset lock with reset (13), quicksave (14) uses the save lock, and skip,
  // auto, logskip, scenereturn and the scene skips ask the game instead of the lock flags.
  switch (ActionCode(name)) {
    case 2: return (flags & kLockLoad) != 0;
    case 3: return (flags & kLockSave) != 0;
    case 4: return (flags & kLockLog) != 0;
    case 6: return (flags & kLockView) != 0;
    case 7: return !game.CanSkip();
    case 8: return !game.CanAuto();
    case 9: return !game.CanReadSkip();
    case 10: return (flags & kLockScreen) != 0;
    case 11: return (flags & kLockConfig) != 0;
    case 12:
    case 13: return (flags & kLockReset) != 0;
    case 14: return (flags & kLockSave) != 0;
    // Quick saves rotate over numbered files: there is something to load when any exists.
    case 15: return (flags & kLockLoad) != 0 || !AnyQuickSaveExists(game);
    case 16: return (flags & kLockLoad) != 0 || !game.SaveFileExists("SelectSaveData.svd");
    case 17: return !game.CanSceneReturn();
    case 18:
    case 19: return !game.CanSceneSkip();
    default: break;
  }
  // For names with no code, "script:" is locked only when its argument is empty and "value:" only
  // when its variable is not declared; unknown actions are never locked.
  if (name == "script") return argument.empty();
  if (name == "value") return !IsDeclared(game, argument);
  return false;
}

void KelMenuScreen::Open() {
  frame_.ResetDrawer();
  const std::string resolved = ResolvedLayout();
  if (frame_.LoadLayout(resolved)) Build();
  // The capture comes after Build because blendColor_ is read from the layout.
  frame_.CaptureBackground(blendColor_);
  TKelScript& game = frame_.Game();
  // Each button's lock, check mark and enable state are cleared before IsLocked is applied, so
  // nothing from the previous opening carries over; a "value:" button starts checked when its
  // variable is non-zero.
  for (size_t i = 0; i < buttons_.size(); ++i) {
    TButtonLib& button = *buttons_[i];
    button.SetLocked(false);
    button.SetChecked(false);
    button.Enable();
    button.SetState("*enable", false);
    button.SetLocked(IsLocked(actions_[i]));
    const auto [name, argument] = SplitAction(actions_[i]);
    if (name == "value" && IsDeclared(game, argument)) button.SetChecked(game.EvalParam(argument).Int != 0);
  }
  for (const std::unique_ptr<TImageLib>& image : images_) {
    image->Enable();
    image->SetState("*enable", false);
  }
  // Open clears any old result and starts the BeginMuteTime countdown, during which Update handles
  // no input.
  shown_ = true;
  pendingResult_ = 0;
  frame_.SetCountdown(beginMuteTime_);
}

int KelMenuScreen::Update(int elapsedMs) {
  const bool ready = frame_.Tick(elapsedMs);
  if (!shown_) return 0;
  // While a result is pending, it is returned on every ready Update until Reset clears it, and the
  // buttons and images are no longer updated.
  if (ready && pendingResult_ != 0) return pendingResult_;
  if (ready) {
    const int x = frame_.MouseX(), y = frame_.MouseY();
    const uint32_t held = frame_.MouseButtons();
    // Every button sees the mouse position and held buttons before any click is handled.
    for (const std::unique_ptr<TButtonLib>& button : buttons_) button->MouseEvent(0xFFFFFF, held, x, y);
    if (frame_.LeftClicked()) {
      // Every button that reports the click is dispatched, so with overlapping buttons the last
      // coded action wins pendingResult_.
      for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->Click(0xFFFFFF, x, y)) Dispatch(static_cast<int>(i));
    } else if (frame_.CancelPressed(ScreenFrame::kMenuAction)) {
      Cancel();
    }
  }
  TARGB8888CellDraw* drawer = frame_.Drawer();
  // Buttons and images keep animating on every shown tick, the mute countdowns included.
  for (const std::unique_ptr<TButtonLib>& button : buttons_) button->Update(drawer, 0xFFFF, elapsedMs);
  for (const std::unique_ptr<TImageLib>& image : images_) image->Update(drawer, 0xFFFF, elapsedMs);
  return 0;
}

void KelMenuScreen::Cancel() {
  // Result 1 is the "cancel" code; it reaches the engine only after EndMuteTime.
  pendingResult_ = 1;
  frame_.SetCountdown(endMuteTime_);
  for (const std::unique_ptr<TButtonLib>& button : buttons_) button->Disable();
  for (const std::unique_ptr<TImageLib>& image : images_) image->Disable();
}

void KelMenuScreen::Dispatch(int index) {
  TKelScript& game = frame_.Game();
  TButtonLib& button = *buttons_[static_cast<size_t>(index)];
  const auto [name, argument] = SplitAction(actions_[static_cast<size_t>(index)]);
  // A coded action only records its result. "script:" runs its argument as a command line led by a
  // backslash. "value:" flips the integer between 0 and 1: any non-zero value, 5 for example,
  // becomes 0, and 0 becomes 1.
  if (const int code = ActionCode(name)) {
    pendingResult_ = code;
  } else if (name == "script") {
    game.ExecCommandText("\\" + argument);
  } else if (name == "value" && IsDeclared(game, argument)) {
    const int32_t value = game.EvalParam(argument).Int == 0 ? 1 : 0;
    game.Calculation().AssignInteger(argument, game.RoutineDepth(), value);
    // The mark follows the value both ways.
    button.SetChecked(value == 1);
  }
  // Every click, coded or not, restarts the countdown, so input is ignored for ClickMuteTime ms.
  frame_.SetCountdown(clickMuteTime_);
}

void KelMenuScreen::Draw() {
  // Nothing is drawn until a background has been captured; images are drawn under the buttons.
  if (!shown_ || !frame_.Background()) return;
  TARGB8888CellDraw* drawer = frame_.Drawer();
  frame_.DrawBackground();
  for (const std::unique_ptr<TImageLib>& image : images_) image->Draw(drawer, 0xFFFF, 0, 0, 1, 1, 0);
  for (const std::unique_ptr<TButtonLib>& button : buttons_) button->Draw(drawer, 0xFFFF, 0, 0, 1, 1, 0);
  frame_.RenderFrame();
}

void KelMenuScreen::Reset() {
  Free();
  frame_.ClearLayout();
  frame_.ClearBackground();
  shown_ = false;
  pendingResult_ = 0;
}

}  // namespace kel
