/*
 * Runs two script objects. The effect object starts and cancels screen transitions, captures the
 * screen, and sets the background colour, redraw mode, sound channels and volume on TKelGraphic,
 * reading them back from its EffectSettings. The camera object moves TCamera to a position, zoom
 * and angle over a time, and reports its state. Setters evaluate their fields first and change
 * nothing when the line has failed.
 */
#include "commands/EffectCommands.h"

#include <string>

#include "commands/CommandFields.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ErrorLog.h"
#include "foundation/KelPath.h"
#include "foundation/SystemData.h"
#include "graphics/KelGraphic.h"
#include "scene/Camera.h"
#include "sound/Sound.h"

namespace kel {

namespace {

// The layer order of a transition or capture given none: above every scene object.
constexpr int32_t kDefaultLayerOrder = 60000;
constexpr int kColorKind = 2;

// An empty field takes the fallback; the field is evaluated only when it has text.
int32_t IntOr(CommandFields& f, size_t i, int32_t fallback) { return f.Empty(i) ? fallback : f.Int(i); }

// "fdi" and "fdo": kind, duration, then a colour, selector and layer order (kind 2) or a
// rule name, layer order and sharpness (kinds 0, 1 and 3). Other kinds do nothing.
void StartTransition(TKelScript& script, CommandFields& f, bool in) {
  const int32_t kind = f.Int(1), duration = f.Int(2);
  if (f.Failed()) return;
  TKelGraphic& graphic = script.Graphic();
  if (kind == kColorKind) {
    const auto color = static_cast<uint32_t>(f.Int(3));
    const int32_t selector = f.Int(4), order = IntOr(f, 5, kDefaultLayerOrder);
    if (f.Failed()) return;
    // Keeps the low three bytes and clears the top byte, so $FF102030 becomes $00102030.
    const uint32_t clear = color & 0x00FFFFFFu;
    // Into the scene: the colour at once, then faded out; out of it: faded in and held.
    if (in) {
      graphic.FadeColor(0, order, color, selector);
      graphic.FadeColor(duration, order, clear, selector);
    } else {
      graphic.FadeColor(duration, order, clear, selector);
      graphic.FadeColor(duration, order, color, selector);
    }
  } else if (kind <= 3) {
    const std::string given = f.Text(3);
    const int32_t order = IntOr(f, 4, kDefaultLayerOrder), sharpness = IntOr(f, 5, -1);
    if (f.Failed()) return;
    // An empty rule name stays empty and skips the path search.
    const std::string rule = given.empty() ? std::string() : script.SearchPath().FindFile(given, true, true);
    if (in) graphic.FadeToScene(duration, order, rule, sharpness);
    else graphic.FadeToCapture(duration, order, rule, sharpness);
  } else {
    return;
  }
  // Only a transition that was started gets here; failed lines and kinds above 3 have already
  // returned.
  if (SystemConfig().OldLoadTimeInvalidity) script.IgnoreNextFrameTime();
}

// A channel within 0 .. count - 1; else the error and no change.
template <typename Set>
void SetChannel(CommandFields& f, int count, const char* failure, Set set) {
  // With four channels, 0..3 are accepted and 4 logs the error. A count of 0, as with no sound
  // system, rejects every channel.
  const int32_t channel = f.Int(1);
  if (f.Failed()) return;
  if (channel < 0 || channel >= count) {
    LogError(failure);
    return;
  }
  set(channel);
}

// Percent and degrees from the camera's thousandths.
int32_t Percent(int32_t thousandths) { return static_cast<int32_t>(int64_t{thousandths} * 100 / 1000); }
int32_t Degrees(int32_t thousandths) { return static_cast<int32_t>(int64_t{thousandths} * 360 / 1000); }

}  // namespace

bool EffectObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  TKelGraphic& graphic = script.Graphic();
  TSound* sound = script.Sound();
  CommandFields f(script, params);
  // Clears the results and writes one integer as ResultInt[0].
  auto answer = [&](int32_t v) {
    script.ClearResults();
    script.SetVarInt("ResultInt", 0, v);
  };
  switch (code) {
    case Cmd("fdi"): StartTransition(script, f, true); return true;
    case Cmd("fdo"): StartTransition(script, f, false); return true;
    case Cmd("i"): graphic.CancelTransition(); return true;
    case Cmd("bg"): {
      const int32_t color = f.Int(1);
      if (!f.Failed()) graphic.SetBackColor(static_cast<uint32_t>(color));
      return true;
    }
    case Cmd("c"): {
      // With no limit given, the capture uses the default layer order.
      const int32_t limit = IntOr(f, 1, kDefaultLayerOrder);
      if (!f.Failed()) graphic.Capture(limit);
      return true;
    }
    case Cmd("mb"): {
      const int32_t flag = f.Int(1);
      if (!f.Failed()) graphic.SetFullRedraw(flag != 0);
      return true;
    }
    case Cmd("sc"):
      // The stream channel is checked against the stream count, and the effect channel below
      // against the effect count.
      SetChannel(f, sound ? sound->Streams().GetCount() : 0, effect_messages::kStreamChannelOutOfRange,
                 [&](int channel) { graphic.SetSSoundChannel(channel); });
      return true;
    case Cmd("dc"):
      SetChannel(f, sound ? sound->Effects().GetCount() : 0, effect_messages::kEffectChannelOutOfRange,
                 [&](int channel) { graphic.SetDSoundChannel(channel); });
      return true;
    case Cmd("v"): {
      const int32_t volume = f.Int(1);
      if (!f.Failed()) graphic.SetVolume(volume);
      return true;
    }
    case Cmd("vtn"): {
      const int32_t group = f.Int(1);
      if (!f.Failed()) graphic.SetVolumeGroup(group);
      return true;
    }
    case Cmd("?bg"): answer(static_cast<int32_t>(graphic.Effect().backColor)); return true;
    case Cmd("?c"): {
      // Whether a captured picture is held, and the layer order it shows at.
      const TKelGraphic::EffectSettings e = graphic.Effect();
      script.ClearResults();
      script.SetVarInt("ResultInt", 0, e.captureHeld ? 1 : 0);
      script.SetVarInt("ResultInt", 1, e.layerOrder);
      return true;
    }
    case Cmd("?mb"):
      script.ClearResults();
      // When full redraw is off ResultInt is left unset, unlike the other queries here, which
      // always write a value.
      if (graphic.Effect().fullRedraw) script.SetVarInt("ResultInt", 0, 1);
      return true;
    case Cmd("?sc"): answer(graphic.Effect().streamChannel); return true;
    case Cmd("?dc"): answer(graphic.Effect().effectChannel); return true;
    case Cmd("?v"): answer(graphic.Effect().volume); return true;
    case Cmd("?vtn"): answer(graphic.Effect().volumeGroup); return true;
    default: return false;
  }
}

bool CameraObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  TCamera& camera = script.Camera();
  CommandFields f(script, params);
  // Fields are evaluated as integers and then converted, so positions and zoom take whole input
  // units only.
  auto fl = [&](size_t i) { return static_cast<float>(f.Int(i)); };
  switch (code) {
    case Cmd("i"): camera.Reset(); return true;
    case Cmd("p"): {
      const float x = fl(1), y = fl(2);
      const int32_t time = f.Int(3);
      // "p" moves to a position with zoom reset to 1 and angle to 0.
      if (!f.Failed()) camera.MoveTo(time, x, y, 1.0f, 1.0f, 0.0f);
      return true;
    }
    case Cmd("p2"): {
      // Zoom is given in percent, so 150 becomes 1.5.
      const float x = fl(1), y = fl(2), sx = fl(3) / 100.0f, sy = fl(4) / 100.0f;
      const int32_t time = f.Int(5);
      if (!f.Failed()) camera.MoveTo(time, x, y, sx, sy, 0.0f);
      return true;
    }
    case Cmd("p3"): {
      // The angle is given in degrees and divided by 360, so 90 becomes 0.25.
      const float x = fl(1), y = fl(2), sx = fl(3) / 100.0f, sy = fl(4) / 100.0f, angle = fl(5) / 360.0f;
      const int32_t time = f.Int(6);
      if (!f.Failed()) camera.MoveTo(time, x, y, sx, sy, angle);
      return true;
    }
    case Cmd("mm"): {
      const int32_t mode = f.Int(1);
      if (!f.Failed()) camera.SetMoveMode(static_cast<uint8_t>(mode));
      return true;
    }
    case Cmd("?mm"):
      script.ClearResults();
      script.SetVarInt("ResultInt", 0, camera.MoveMode());
      return true;
    case Cmd("?p"):
    case Cmd("?p2"):
    case Cmd("?p3"): {
      script.ClearResults();
      script.SetVarInt("ResultInt", 0, camera.X());
      script.SetVarInt("ResultInt", 1, camera.Y());
      // "?p" answers only the position; "?p2" and "?p3" add zoom in percent and angle in degrees.
      if (code == Cmd("?p")) return true;
      script.SetVarInt("ResultInt", 2, Percent(camera.ZoomX()));
      script.SetVarInt("ResultInt", 3, Percent(camera.ZoomY()));
      script.SetVarInt("ResultInt", 4, Degrees(camera.Angle()));
      return true;
    }
    default: return false;
  }
}

}  // namespace kel
