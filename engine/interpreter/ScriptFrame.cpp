// One frame of a script context: time bookkeeping, key actions, automatic play, frame
// events and the line loop; the scene update and draw; clicks and mouse routing.

#include <algorithm>
#include <cmath>

#include "animation/MoviePlayers.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptMessages.h"
#include "engine/interpreter/ScriptSettings.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "graphics/KelGraphic.h"
#include "scene/ButtonLib.h"
#include "scene/Camera.h"
#include "scene/ImageLib.h"
#include "scene/Input.h"
#include "scene/KelObjectManager.h"
#include "sound/Sound.h"

namespace kel {

namespace {

// Builds a 16-bit category set with one bit per listed number: Categories({1, 3}) gives 0x000A and
// Categories({8}) gives 0x0100. A number of 16 or more shifts past the bits kept by the cast and
// adds nothing.
constexpr uint16_t Categories(std::initializer_list<int> list) {
  uint16_t set = 0;
  for (int c : list) set = static_cast<uint16_t>(set | (1u << c));
  return set;
}

// Upper bound for FrameCounter and the play clock: both stop at this value instead of wrapping.
constexpr uint32_t kClockLimit = 0x0FFFFFFF;

// Key actions that post a request: (action id, request code, lock bit).
struct ActionRequest {
  // Action id as returned by PollSystemKeyAction, matched in the default branch of the key-action
  // switch in RunFrame.
  int action;
  uint8_t request;
  // While this bit is set in the state block's lock flags, the key action posts nothing.
  uint32_t lock;
};
// Each action id appears once here, so a key action posts at most one request; ids handled by
// explicit cases in RunFrame never reach this table.
constexpr ActionRequest kActionRequests[] = {
    {5, 4, kLockMenu},    {6, 5, kLockLog},    {7, 6, kLockScreen},     {8, 7, kLockReset},
    {9, 3, kLockReset},   {10, 10, kLockLoad}, {11, 9, kLockSave},      {12, 12, kLockView},
    {13, 11, kLockConfig}, {14, 24, kLockMinimize}, {15, 13, kLockAuto}, {16, 14, kLockSkip},
    {17, 15, kLockSkip},  {20, 16, kLockSave}, {21, 17, kLockLoad},     {22, 18, kLockLoad},
    {23, 19, kLockConfig}, {24, 19, kLockConfig}, {25, 21, kLockJump},
};

}  // namespace

// Runs one frame in a fixed order: the request state is cleared, the window colour and cursor
// settings are synced, then a key action is read and turned into clicks or requests. Auto and skip
// clicks follow, then time is applied to waits and the scene, the frame-event labels run, and last
// the line loop runs until a wait, an error, the end of the script or the per-frame line limit.
void TKelScript::RunFrame(int elapsed, bool inputEnabled, bool running) {
  if (FrameCounter < kClockLimit) ++FrameCounter;
  // Requests are per frame: anything left in these fields is cleared before key actions and
  // buttons post this frame's request.
  SystemRequest = 0;
  SystemRequestArg.clear();
  SystemRequestTarget.clear();

  {
    // The window shows the graphic's background colour where no frame covers it.
    const uint32_t rgb = graphic_->BackgroundColor();
    // Swaps the low and high bytes of the colour and adds 0x02000000; for example 0x112233 becomes
    // 0x02332211. The callback fires only when the value changes.
    const uint32_t colour = ((rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF)) + 0x02000000;
    if (colour != WindowColor) {
      WindowColor = colour;
      if (SetWindowColor) SetWindowColor(colour);
    }
  }

  input_->SetCursorVisible(stateBlock_.CursorVisible());
  input_->SetCursorHideTime(MouseHideTime());
  objectManager_->SetKeyWeights(static_cast<int>(stateBlock_.U32(StateBlock::kKeyWeightAlong)),
                                static_cast<int>(stateBlock_.U32(StateBlock::kKeyWeightAcross)));

  const uint8_t mode = stateBlock_.PlayMode();
  bool skipMode = mode == kPlaySkip || mode == kPlayReadSkip;
  bool sceneSkipRunning = false;
  // The scene-skip flags are cleared and then set again from SceneSkipActive each frame, so they
  // never outlive the skip.
  SetSceneSkipLoadFlag(0);
  if (SceneSkipActive) {
    sceneSkipImage_->Update(graphic_->CellDraw(), 0xFFFF, elapsed);
    skipMode = true;
    SetSceneSkipLoadFlag(SceneSkipLoads);
    sceneSkipRunning = true;
    // While a scene skip runs, the frame countdown is zeroed so it cannot stop the line loop.
    frameCountdown_ = 0;
  }
  SetSkipModeFlag(skipMode);
  SetSceneSkipRunningFlag(sceneSkipRunning);

  if (!running) {
    // A pending time drop discards this frame's elapsed time once, and the counter is cleared.
    if (dropTimeCounter_ > 0) {
      dropTimeCounter_ = 0;
      elapsed = 0;
    }
    // While the script is paused, time builds up in PendingTime and the scene is updated right
    // away. The next running frame adds PendingTime to the waits and the clock but subtracts it
    // again from the scene time, so the scene does not get that time twice.
    PendingTime = WrapAdd(PendingTime, elapsed);
    if (elapsed > 0) UpdateScene(elapsed);
    return;
  }

  int32_t parameter = 0;
  if (ClickCountdown > 0) --ClickCountdown;
  if (SkipEnded > 0) --SkipEnded;
  int action = PollSystemKeyAction(parameter);
  // In view mode the key action is still read and may cancel the mode, but it is never routed as
  // input.
  if (stateBlock_.PlayMode() == kPlayView) inputEnabled = false;

  if (action != 0) {
    const uint8_t current = stateBlock_.PlayMode();
    // Without the auto-cancel option, only view mode is cancelled by a key, and that key is
    // consumed. With it, a key cancels view or skip and is consumed; in auto mode, any action
    // other than the click actions 1, 2 and 4 cancels the mode but still goes through.
    if (!OldPlayModeAutoCancel()) {
      if (current == kPlayView) {
        CancelPlayMode(true);
        action = 0;
      }
    } else if (current == kPlayView || current == kPlaySkip || current == kPlayReadSkip) {
      CancelPlayMode(true);
      action = 0;
    } else if (current == kPlayAuto && action != 1 && action != 2 && action != 4) {
      CancelPlayMode(true);
    }
  }

  if (inputEnabled) {
    const int mx = input_->MouseX(), my = input_->MouseY();
    RouteMouse(mx, my);
    const uint32_t locks = stateBlock_.LockFlags();
    switch (action) {
      case 1:
        Click(mx, my, 0, false);
        break;
      case 2:
        Click(0, 0, 1, false);
        break;
      case 3:
        Click(mx, my, 2, false);
        break;
      case 4:
        Click(0, 0, 1, false);
        // The skip click also marks skipMode, so the auto countdown is zeroed at the end of the
        // frame.
        skipMode = true;
        SetSkipModeFlag(true);
        break;
      case 26:
      case 27:
      case 28:
      case 29:
      case 30:
      case 31:
      case 32:
      case 33:
        objectManager_->MoveKeyboardCursor(action);
        break;
      case 34:
        // The parameter is the binding's number read as an integer. For example, parameter 4 with
        // a custom lock mask of 0x5 shares a bit, so no request is posted.
        if ((stateBlock_.CustomLockMask() & static_cast<uint32_t>(parameter)) == 0) PostSystemRequest(22);
        break;
      case 35:
        PostSystemRequest(1);
        break;
      default:
        for (const ActionRequest& r : kActionRequests)
          if (r.action == action && !(locks & r.lock)) PostSystemRequest(r.request);
        break;
    }
  }

  // Locks are read again after the action may have changed the mode, and a locked play mode is
  // dropped before the auto and skip clicks below.
  const uint32_t locks = stateBlock_.LockFlags();
  const uint8_t now = stateBlock_.PlayMode();
  if ((now == kPlayView && (locks & kLockView)) || (now == kPlayAuto && (locks & kLockAuto)) ||
      ((now == kPlaySkip || now == kPlayReadSkip) && (locks & kLockSkip)))
    CancelPlayMode(true);

  {
    const uint8_t playMode = stateBlock_.PlayMode();
    const TScriptRoutine& routine = CurrentRoutine();
    // Auto mode clicks for itself only when the countdown has run out, the routine waits on a
    // click or a message page with no positive wait time, and no voice channel is playing.
    if (playMode == kPlayAuto && AutoPlayCountdown() == 0 &&
        (routine.WaitKind == kWaitClick || routine.WaitKind == kWaitMessagePage) && routine.WaitTime < 1 &&
        !IsVoicePlaying())
      Click(0, 0, 1, true);
    const uint8_t kind = CurrentRoutine().WaitKind;
    // Skip modes click through every wait except none, play and stop.
    if ((playMode == kPlaySkip || playMode == kPlayReadSkip) && kind != kWaitNone && kind != kWaitPlay &&
        kind != kWaitStop)
      Click(0, 0, 1, true);
    if (SceneSkipActive) {
      Click(0, 0, 1, true);
      skipMode = true;
      SetSkipModeFlag(true);
    }
  }

  // Time.
  int32_t t = WrapAdd(elapsed, PendingTime);
  // The sum is taken in 64 bits and capped, so the clock saturates at kClockLimit; negative time
  // never moves it back.
  const int64_t clock = static_cast<int64_t>(stateBlock_.PlayClock()) + std::max(t, 0);
  stateBlock_.SetPlayClock(static_cast<uint32_t>(std::min<int64_t>(clock, kClockLimit)));
  if (frameCountdown_ > 0) --frameCountdown_;
  if (dropTimeCounter_ > 0) {
    dropTimeCounter_ = 0;
    t = 0;
  }
  // LastElapsed holds the frame's time before ExtraTime, which comes from click waits and ended
  // stop waits and is spent once.
  LastElapsed = t;
  t = WrapAdd(t, ExtraTime);
  ExtraTime = 0;
  {
    TScriptRoutine& routine = CurrentRoutine();
    // "\time" and "\sndt" wait for an absolute clock or sound position: only the
    // relative waits count down.
    if (routine.WaitTime > 0 && routine.WaitKind != kWaitClock && routine.WaitKind != kWaitSoundPosition) {
      // Both timers count down together and clamp at zero; for example WaitTime 30 and t 50 gives
      // 0, which the line loop treats as the wait's end.
      routine.WaitTime = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(routine.WaitTime) - t, 0));
      routine.WaitTime2 = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(routine.WaitTime2) - t, 0));
    }
  }
  // Removes the paused time the scene already received; if the result is not positive, or a
  // request was posted this frame, the scene is not updated.
  const int32_t sceneTime = WrapAdd(t, -PendingTime);
  if (SystemRequest == 0 && sceneTime > 0) UpdateScene(sceneTime);
  PendingTime = 0;
  AutoPlayCountdown() = static_cast<int32_t>(std::max<int64_t>(static_cast<int64_t>(AutoPlayCountdown()) - t, 0));
  LastWaitKind = CurrentRoutine().WaitKind;

  // The "@@!" label runs when it exists, otherwise "@@OnFrameEvent"; the optional script-set label
  // runs after it.
  CallLabel("@@!OnFrameEvent", "@@OnFrameEvent", "");
  if (!FrameEventLabel.empty()) CallLabel(FrameEventLabel, "", "");

  const uint32_t lineLimit = std::max<uint32_t>(stateBlock_.LinesPerFrame(), 1);
  for (uint32_t n = 0;;) {
    // The scene skip ends once the reader leaves the skip file, or reaches the target label at or
    // past the target line.
    if (SceneSkipActive &&
        (CompareNames(reader_->GetFileName(), SceneSkipFile) != 0 ||
         (CompareNames(reader_->GetCurrentLabel(), SceneSkipLabel) == 0 &&
          reader_->GetLineInLabel() >= SceneSkipLine)))
      EndSkipMode();
    // A scene skip ignores the per-frame limit and runs up to 65537 passes; otherwise at least one
    // line runs, since lineLimit is raised to 1.
    if (sceneSkipRunning ? n > 65536 : n >= lineLimit) break;
    if (frameCountdown_ > 0 || SystemRequest != 0) break;

    TScriptRoutine& routine = CurrentRoutine();
    // Each wait kind tests its own end and clears WaitKind when it is over. A play wait ends at
    // once, and message waits take the kind recomputed from the message objects.
    switch (routine.WaitKind) {
      case kWaitNone:
        ExecNextCommand();
        break;
      case kWaitPlay:
        EndStopWait();
        break;
      case kWaitStop:
        if (IsStopWaitDone()) routine.WaitKind = kWaitNone;
        break;
      case kWaitTimed:
      case kWaitClick:
        if (IsWaitTimeClear()) routine.WaitKind = kWaitNone;
        break;
      case kWaitClock:
        if (IsTimedWaitOver()) routine.WaitKind = kWaitNone;
        break;
      case kWaitSoundPosition:
        if (IsSoundWaitDone()) routine.WaitKind = kWaitNone;
        break;
      case kWaitMessageTyping:
      case kWaitMessagePage: {
        uint8_t kind = 0;
        GetMessageWaitState(kind);
        routine.WaitKind = kind;
        break;
      }
      case kWaitButton:
        if (ClearButtonResults()) routine.WaitKind = kWaitNone;
        break;
      case kWaitSound:
        if (IsSoundStopped()) routine.WaitKind = kWaitNone;
        break;
      default:
        break;
    }
    const uint8_t kind = CurrentRoutine().WaitKind;
    // The loop goes on only while there is no wait or a play wait, so one pass both clears a
    // finished wait and, on the next pass, runs the following command.
    if ((kind != kWaitNone && kind != kWaitPlay) || ErrorFlag() || reader_->IsAtEnd()) break;
    ++n;
  }
  if (skipMode) AutoPlayCountdown() = 0;
}

void TKelScript::UpdateScene(int elapsed) {
  const bool view = stateBlock_.PlayMode() == kPlayView;
  const uint32_t mouseMask = stateBlock_.MouseLayerMask();
  TARGB8888CellDraw* target = graphic_->CellDraw();
  // In view mode, category 8 objects get a mouse event at (4096, 4096) with no button flag before
  // anything else updates.
  if (view) objectManager_->MouseEvent(mouseMask, 0, 4096, 4096, Categories({8}));
  UpdateSystemButtons();
  camera_->Update(elapsed);
  UpdateWaitIndicator();
  cursorImage_->Update(target, mouseMask, elapsed);
  // A cursor file set by the script is loaded here, before the system cursor's update, so the new
  // images are used in the same frame.
  if (!PendingSystemCursorFile.empty()) {
    systemCursorImage_->LoadImages(PendingSystemCursorFile);
    PendingSystemCursorFile.clear();
  }
  ApplyPendingIndicatorState();
  systemCursorImage_->Update(target, mouseMask, elapsed);
  // Camera zoom and angle are stored in thousandths: a zoom of 1000 becomes a factor of 1.0.
  objectManager_->SetCamera(static_cast<float>(camera_->X()), static_cast<float>(camera_->Y()),
                            static_cast<float>(camera_->ZoomX()) / 1000.0f,
                            static_cast<float>(camera_->ZoomY()) / 1000.0f,
                            static_cast<float>(camera_->Angle()) / 1000.0f);
  objectManager_->UpdateAll(target, mouseMask, elapsed, view ? 0xEFE : TKelObjectManager::kSceneCategories);
  graphic_->Update(elapsed);
}

// Draws either the scene-skip image alone or the cursors, objects and movies through a chosen
// camera. The after-draw hook gets the buffer before the graphic presents it, and the graphic's
// draw result is returned.
int TKelScript::DrawScene(int drawFlag, bool withInterface, int limit, int x, int y, float scaleX, float scaleY,
                          float angle) {
  if (stateBlock_.PlayMode() == kPlayView) withInterface = false;
  TARGB8888CellDraw* target = graphic_->CellDraw();
  const uint32_t drawMask = stateBlock_.DrawLayerMask();
  if (SceneSkipActive) {
    sceneSkipImage_->Draw(target, 0xFFFF);
  } else {
    if (withInterface) {
      cursorImage_->Draw(target, drawMask);
      systemCursorImage_->Draw(target, drawMask);
    }
    // All-zero position and scale select the script camera; angle is not part of this test.
    if (x == 0 && y == 0 && scaleX == 0 && scaleY == 0)
      objectManager_->SetCamera(static_cast<float>(camera_->X()), static_cast<float>(camera_->Y()),
                                static_cast<float>(camera_->ZoomX()) / 1000.0f,
                                static_cast<float>(camera_->ZoomY()) / 1000.0f,
                                static_cast<float>(camera_->Angle()) / 1000.0f);
    else
      objectManager_->SetCamera(static_cast<float>(x), static_cast<float>(y), scaleX, scaleY, angle);
    objectManager_->Draw(target, drawMask, withInterface, TKelObjectManager::kSceneCategories);
    directShow_->Draw(graphic_->CellDraw(), drawMask);
  }
  if (AfterDrawHook) AfterDrawHook(graphic_->GetBuffer());
  return graphic_->Draw(drawFlag, limit, 1.0, 1.0, 0, 0);
}

// Kind 0 is a positioned click, kind 1 a click with no position, and kind 2 a positioned click
// that only tries system buttons. Automatic clicks from auto and skip modes leave the scene skip
// running.
void TKelScript::Click(int x, int y, int kind, bool automatic) {
  // Kind 1 puts both coordinates at -65536 before any hit test.
  if (kind == 1) x = y = -65536;
  if (kind == 0 || kind == 2) {
    // A system button that takes the click consumes it completely: the wait is left alone and both
    // countdowns are zeroed.
    if (OnSystemButtonClick(1, x, y)) {
      ClickCountdown = 0;
      SkipEnded = 0;
      return;
    }
    if (kind == 2) return;
  }
  AutoPlayCountdown() = 0;
  // The countdown stays at 4 only when no wait consumed the click; each branch that handles the
  // click sets it back to 0.
  ClickCountdown = 4;
  if (!automatic) {
    SkipEnded = 1;
    EndSkipMode();
  }
  const uint32_t mouseMask = stateBlock_.MouseLayerMask();
  TScriptRoutine& routine = CurrentRoutine();
  switch (routine.WaitKind) {
    case kWaitStop:
      if (SceneSkipActive) {
        routine.WaitTime = 0;
        routine.WaitTime2 = 0;
        routine.WaitKind = kWaitNone;
      } else if (objectManager_->ClickAt(mouseMask, x, y, Categories({1, 3}), 3)) {
        ClickCountdown = 0;
        SkipEnded = 0;
      }
      break;
    case kWaitTimed:
      ClickCountdown = 0;
      ClearClickWait();
      break;
    case kWaitClick:
      // The remaining click time goes to ResultClkInt, and WaitTime2 is carried into ExtraTime, so
      // the next frame subtracts it from the other timers and the scene. For example, WaitTime2
      // 200 adds 200.
      if (routine.WaitTime2 > 0) ExtraTime = WrapAdd(ExtraTime, routine.WaitTime2);
      SetVarInt("ResultClkInt", 0, routine.WaitTime);
      routine.WaitTime = 0;
      routine.WaitTime2 = 0;
      routine.WaitKind = kWaitNone;
      ClickCountdown = 0;
      break;
    case kWaitClock:
    case kWaitSoundPosition: {
      if (routine.WaitKind == kWaitClock)
        SetVarInt("ResultClkInt", 0, static_cast<int32_t>(stateBlock_.PlayClock()));
      else
        SetVarInt("ResultClkInt", 0,
                  sound_ ? static_cast<int32_t>(std::lround(sound_->Streams().GetPosition(
                               static_cast<int>(routine.WaitChannel))))
                         : 0);
      if (!routine.WaitLabel.empty()) {
        routine.WaitKind = kWaitNone;
        // The label is copied before the jump, so its text does not depend on the routine the jump
        // changes.
        const std::string label = routine.WaitLabel;
        if (!JumpTo(label, "self", false)) LogError(std::string(script_messages::kJmpNotFound) + label + ":");
        UpdateSelfFile();
        if (ErrorFlag()) ReportScriptError();
      }
      ClickCountdown = 0;
      ClearClickWait();
      break;
    }
    case kWaitMessageTyping:
    case kWaitMessagePage:
      // Message clicks test every layer, not just the mouse layer mask, and only objects in
      // category 2.
      objectManager_->ClickAt(0xFFFFFFFF, x, y, Categories({2}), 2);
      ClickCountdown = 0;
      break;
    case kWaitButton: {
      EndSkipMode();
      // An unforced cancel ends the play mode only when the auto-cancel option is on.
      if (stateBlock_.PlayMode() != kPlayNormal) CancelPlayMode(false);
      TKelObjectDataCustom* hit = objectManager_->ClickAt(mouseMask, x, y, Categories({3}), 3);
      if (hit) {
        SetVarObj("ResultBtn", 0, hit->Name());
        if (TButtonLib* button = hit->Button()) {
          for (int i = 0; i < 4; ++i) {
            SetVarInt("ResultBtnInt", i, button->ResultInt(i));
            SetVarStr("ResultBtnStr", i, button->ResultStr(i));
          }
        }
        // The routine is looked up again here rather than through the earlier reference.
        CurrentRoutine().WaitKind = kWaitNone;
        ClickCountdown = 0;
        SkipEnded = 0;
      }
      break;
    }
    case kWaitSound:
      routine.WaitKind = kWaitNone;
      ClickCountdown = 0;
      ClearClickWait();
      break;
    default:
      break;
  }
}

void TKelScript::RouteMouse(int x, int y) {
  // Flag 8 marks the left button as held.
  const uint32_t flags = input_->GetKeyState(TInput::kLeftButtonQuery) ? 8 : 0;
  const uint32_t mouseMask = stateBlock_.MouseLayerMask();
  objectManager_->MouseEvent(mouseMask, flags, x, y, Categories({7, 8}));
  const uint8_t kind = CurrentRoutine().WaitKind;
  // Objects in categories 1 to 3 get mouse events only during stop and button waits.
  if (kind == kWaitStop || kind == kWaitButton) objectManager_->MouseEvent(mouseMask, flags, x, y, Categories({1, 2, 3}));
}

void TKelScript::PostSystemRequest(uint8_t code) {
  // The target is case folded, and an empty target means "system".
  std::string target = CaseFold(SystemRequestTarget);
  if (target.empty()) target = "system";
  if (target == "self") {
    // A binding aimed at the script itself calls its label, as a button does, and posts
    // nothing to the engine.
    const std::string label = SystemRequestArg;
    // Both fields are cleared before the call, so a request posted inside the label starts from
    // empty fields.
    SystemRequestArg.clear();
    SystemRequestTarget.clear();
    if (!label.empty()) CallLabel(label, "", "");
    return;
  }
  SystemRequest = code;
}

void TKelScript::ClearClickWait() {
  // A click clears these waits only during a scene skip; otherwise the wait runs out by its own
  // test.
  if (SceneSkipActive) CurrentRoutine().WaitKind = kWaitNone;
}

void TKelScript::CancelPlayMode(bool forced) {
  // An unforced cancel is ignored unless the auto-cancel option is on.
  if (forced || OldPlayModeAutoCancel()) {
    stateBlock_.SetPlayMode(kPlayNormal);
    SetSkipModeFlag(false);
  }
}

}  // namespace kel
