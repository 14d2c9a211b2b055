/*
 * Runs the script commands of the streamed-sound and effect-sound objects. Each entry point gets
 * the sound system (returning false when there is none), takes the channel from the object's name
 * index and switches on the code. Codes it does not handle fall through to SharedQuery. That
 * template, like LoadChannel, works with both player types through the GroupOf overloads. Setters
 * act only when CommandFields parsed without failure; "?" queries clear earlier results first,
 * while the "g" queries write over them.
 */
#include "commands/SoundCommands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "commands/CommandFields.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ErrorLog.h"
#include "foundation/KelPath.h"
#include "foundation/SystemData.h"
#include "sound/Sound.h"

namespace kel {

namespace {

namespace sm = sound_messages;

// Indexed by the player status 0 to 3; StatusName gives an empty text for any other status.
constexpr const char* kStatusNames[] = {"NoFile", "Stop", "Play", "LoopPlay"};

const char* StatusName(int status) { return status >= 0 && status <= 3 ? kStatusNames[status] : ""; }

// "?p": 0 unless playing, 1 once, 2 looped.
int32_t PlayAnswer(int status) { return status < 2 ? 0 : status - 1; }

// std::lrint rounds by the current rounding mode, which by default rounds to nearest with ties to
// even: 1234.5 gives 1234 and 1234.6 gives 1235.
int32_t Nearest(double v) { return static_cast<int32_t>(std::lrint(v)); }

// Each player type names its group getter differently; these overloads let the templates use one
// call.
int32_t GroupOf(const TSSound& player, int channel) { return player.GetVolumeGroup(channel); }
int32_t GroupOf(const TDSound& player, int channel) { return player.GetGroup(channel); }

// "l": the file the search paths find, loaded into the channel in the channel's group (so a
// group set before the load holds).
template <typename Player>
void LoadChannel(TKelScript& script, CommandFields& f, Player& player, int channel, const char* failure) {
  const std::string given = f.Text(1);
  if (f.Failed()) return;
  // An empty name skips the search, but Load still runs with an empty path.
  const std::string found = given.empty() ? std::string() : script.SearchPath().FindFile(given, true, true);
  // The message shows the found path, or the name as given when the search found nothing.
  if (!player.Load(channel, found, GroupOf(player, channel), false, 0))
    LogError(failure + (found.empty() ? given : found));
  // With OldLoadTimeInvalidity set, the next frame time is ignored after every load, whether it
  // succeeded or not.
  if (SystemConfig().OldLoadTimeInvalidity) script.IgnoreNextFrameTime();
}

// The answers both sets share; false for any other code.
template <typename Player>
bool SharedQuery(TKelScript& script, uint32_t code, Player& player, int channel) {
  auto resultInt = [&](int32_t v) { script.SetVarInt("ResultInt", 0, v); };
  auto resultStr = [&](std::string_view v) { script.SetVarStr("ResultStr", 0, v); };
  switch (code) {
    case Cmd("?v"):
      script.ClearResults();
      resultInt(player.GetVolume(channel));
      return true;
    case Cmd("?t"):
    case Cmd("?vtn"):
      script.ClearResults();
      resultInt(GroupOf(player, channel));
      return true;
    case Cmd("?p"):
      script.ClearResults();
      resultInt(PlayAnswer(player.GetStatus(channel)));
      return true;
    case Cmd("?l"):
      script.ClearResults();
      resultStr(player.GetFileName(channel));
      return true;
    // The "g" queries answer over whatever earlier queries left.
    case Cmd("gp"): {
      const int status = player.GetStatus(channel);
      resultInt(status);
      // Gives both the number and its name: status 3 gives 3 and "LoopPlay".
      resultStr(StatusName(status));
      return true;
    }
    case Cmd("gv"):
      resultInt(player.GetVolume(channel));
      resultStr("");
      return true;
    case Cmd("gf"):
      // 1 for any status other than 0, so a stopped channel with a file still answers 1.
      resultInt(player.GetStatus(channel) != 0 ? 1 : 0);
      resultStr(player.GetFileName(channel));
      return true;
    default: return false;
  }
}

}  // namespace

bool SoundObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object) {
  TSound* sound = script.Sound();
  if (!sound) return false;
  TSSound& player = sound->Streams();
  const int ch = TKelScript::GetObjectNameIndex(object);
  CommandFields f(script, params);
  switch (code) {
    case Cmd("l"): LoadChannel(script, f, player, ch, sm::kStreamLoadFailed); return true;
    case Cmd("p"): {
      // Only exactly 1 loops; any other value plays once.
      const bool looped = f.Int(1) == 1;
      if (!f.Failed()) player.Play(ch, looped);
      return true;
    }
    case Cmd("s"): {
      // Any nonzero value calls Pause and 0 calls Stop.
      const bool pause = f.Int(1) != 0;
      if (f.Failed()) return true;
      if (pause) player.Pause(ch);
      else player.Stop(ch);
      return true;
    }
    case Cmd("i"): player.ClearChannel(ch); return true;
    case Cmd("v"): {
      const int32_t volume = f.Int(1), fade = f.Int(2);
      if (!f.Failed()) player.SetVolume(ch, volume, fade);
      return true;
    }
    case Cmd("t"):
    case Cmd("vtn"): {
      const int32_t group = f.Int(1);
      if (!f.Failed()) player.SetGroup(ch, group);
      return true;
    }
    case Cmd("pan"): {
      const int32_t pan = f.Int(1), fade = f.Int(2);
      if (!f.Failed()) player.SetPan(ch, pan, fade);
      return true;
    }
    case Cmd("?pan"):
      script.ClearResults();
      script.SetVarInt("ResultInt", 0, player.GetPan(ch));
      return true;
    case Cmd("sk"): {
      const int32_t ms = f.Int(1);
      if (!f.Failed()) player.SetPosition(ch, ms);
      return true;
    }
    case Cmd("?sk"):
      script.ClearResults();
      // "?sk" reports the decode position and "?nt" the playback position, each rounded with
      // Nearest.
      script.SetVarInt("ResultInt", 0, Nearest(player.GetDecodePosition(ch)));
      return true;
    case Cmd("?nt"):
      script.ClearResults();
      script.SetVarInt("ResultInt", 0, Nearest(player.GetPosition(ch)));
      return true;
    case Cmd("tt"):
    case Cmd("?tt"):
      // "tt" and "?tt" clear earlier results, "gt" writes over them, and all three blank
      // ResultStr[0].
      script.ClearResults();
      script.SetVarInt("ResultInt", 0, Nearest(player.GetLength(ch)));
      script.SetVarStr("ResultStr", 0, "");
      return true;
    case Cmd("gt"):
      script.SetVarInt("ResultInt", 0, Nearest(player.GetLength(ch)));
      script.SetVarStr("ResultStr", 0, "");
      return true;
    case Cmd("?nv"): {
      const int32_t side = f.Int(1);
      script.ClearResults();
      // The level is scaled by 256 and clamped to 0..256: 0.5 gives 128, 1.2 gives 256. The side
      // is passed on without a failure check.
      script.SetVarInt("ResultInt", 0, std::clamp(Nearest(player.GetLevel(ch, side) * 256.0), 0, 256));
      return true;
    }
    case Cmd("sv"): {
      const int32_t threshold = f.Int(1);
      if (!f.Failed()) player.SetSkipSilence(ch, threshold);
      return true;
    }
    case Cmd("sw"): {
      // Both indexes are clamped into 0..count-1, and last stays 0 with no channels; with 8
      // channels "sw" 3,20 swaps channels 3 and 7.
      const int last = std::max(player.GetCount() - 1, 0);
      const int a = std::clamp(f.Int(1), 0, last), b = std::clamp(f.Int(2), 0, last);
      if (!f.Failed()) player.SwapChannels(a, b);
      return true;
    }
    case Cmd("agc"): {
      const int32_t limit = f.Int(1);
      // The full form needs params to hold more than four entries and field 4 to be filled;
      // otherwise only the limit level is set from field 1.
      if (params.size() > 4 && !f.Empty(4)) {
        const int32_t gain = f.Int(2), step = f.Int(3), quiet = f.Int(4);
        if (!f.Failed()) player.SetAGC(ch, gain, step, limit, quiet);
      } else if (!f.Failed()) {
        player.SetAGCLevel(ch, limit);
      }
      return true;
    }
    case Cmd("?agc"): {
      const TSSound::AGCSettings agc = player.GetAGC(ch);
      script.ClearResults();
      // In the order "agc" takes them.
      const int32_t values[] = {agc.limit, agc.gain, agc.step, agc.quiet};
      for (int i = 0; i < 4; ++i) script.SetVarInt("ResultInt", i, values[i]);
      return true;
    }
    case Cmd("eq"): {
      // Four gains and a fade time, or eight gains and a fade time; missing fields count as
      // empty.
      ScriptParams padded = params;
      // Padding to 11 entries lets fields 7 and 10 be asked for on short lists. "eq" 1,2,3,4,500
      // leaves field 7 empty and sets four gains with fade 500; eight gains and a fade leave field
      // 10 empty and take v[8] as the fade; with field 10 filled, neither call is made.
      padded.resize(std::max<size_t>(padded.size(), 11));
      CommandFields e(script, padded);
      std::array<int32_t, 10> v{};
      for (size_t i = 0; i < v.size(); ++i) v[i] = e.Int(i + 1);
      if (e.Empty(7)) player.SetEqualizer4(ch, {v[0], v[1], v[2], v[3]}, v[4]);
      else if (e.Empty(10)) player.SetEqualizer8(ch, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]}, v[8]);
      return true;
    }
    default: return SharedQuery(script, code, player, ch);
  }
}

bool DirectSoundObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object) {
  TSound* sound = script.Sound();
  if (!sound) return false;
  TDSound& player = sound->Effects();
  const int ch = TKelScript::GetObjectNameIndex(object);
  CommandFields f(script, params);
  switch (code) {
    case Cmd("l"): LoadChannel(script, f, player, ch, sm::kEffectLoadFailed); return true;
    case Cmd("p"): {
      // Only exactly 1 loops; the effect player gets a third argument of 0.
      const bool looped = f.Int(1) == 1;
      if (!f.Failed()) player.Play(ch, looped, 0);
      return true;
    }
    // The effect "s" takes no field and always stops.
    case Cmd("s"): player.Stop(ch); return true;
    case Cmd("i"): player.ClearChannel(ch); return true;
    case Cmd("v"):
    // "mv" is handled exactly as "v" here.
    case Cmd("mv"): {
      const int32_t volume = f.Int(1);
      if (!f.Failed()) player.SetVolume(ch, volume);
      return true;
    }
    case Cmd("t"):
    case Cmd("vtn"): {
      const int32_t group = f.Int(1);
      if (!f.Failed()) player.SetGroup(ch, group);
      return true;
    }
    default: return SharedQuery(script, code, player, ch);
  }
}

}  // namespace kel
