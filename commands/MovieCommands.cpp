/*
 * Three dispatchers turn scoped script commands into calls on movie players. "theora" works on the
 * movie owned by its object, while "show" and "flash" ignore the object and drive the one player
 * the script holds. Each reads parameters through CommandFields and acts only when parsing did not
 * fail. Getters begin with "?" and answer by clearing the results and filling ResultInt or
 * ResultStr from index 0. Returning false means the code is not in the set; true means it was
 * consumed, even when a load failed and only an error was logged.
 */
#include "commands/MovieCommands.h"

#include <string>

#include "animation/KelDirectShowPlayer.h"
#include "animation/KelFlashLib.h"
#include "animation/KelTheoraMovie.h"
#include "commands/CommandFields.h"
#include "engine/interpreter/CommandCode.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ErrorLog.h"
#include "foundation/KelPath.h"
#include "foundation/TextToInteger.h"
#include "graphics/KelGraphic.h"
#include "scene/ScriptObjectClasses.h"
#include "sound/Sound.h"

namespace kel {

namespace {

namespace mm = movie_messages;
using M = TKelTheoraMovie;
using D = TKelDirectShowPlayer;

// Stores one integer parameter into a field.
template <typename Setter>
void StoreInt(CommandFields& f, Setter set) {
  // Only parameter 1 is read; on a parse failure the setter is never called, so the setting keeps
  // its old value.
  const int32_t v = f.Int(1);
  if (!f.Failed()) set(v);
}

}  // namespace

bool TheoraObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object) {
  // Any other object kind is not a Theora object; returning false leaves the code unhandled rather
  // than acting on the wrong object.
  auto* theora = dynamic_cast<TKelObjectDataTheora*>(&object);
  if (!theora) return false;
  TKelTheoraMovie& m = theora->Movie();
  CommandFields f(script, params);
  // Clears all results, then writes the values to ResultInt[0], [1] and so on in order; for
  // example {10, 20} sets ResultInt[0]=10 and ResultInt[1]=20.
  auto result = [&](std::initializer_list<int32_t> values) {
    script.ClearResults();
    int i = 0;
    for (int32_t v : values) script.SetVarInt("ResultInt", i++, v);
  };
  // Answers one stored setting, read by its field index, in ResultInt[0].
  auto field = [&](size_t at) { result({m.Get(at)}); };
  switch (code) {
    case Cmd("l"): {
      const std::string name = f.Text(1);
      // Parameter 2 turns sound off for any nonzero value, but parameter 3 counts only when it is
      // exactly 1; both are false when absent.
      const bool noSound = !f.Empty(2) && f.Int(2) != 0;
      const bool ownerOnly = !f.Empty(3) && f.Int(3) == 1;
      if (f.Failed()) return true;
      // The base folders on disk first, then the search paths.
      bool ok = m.Open(name, noSound);
      // The name as given did not open, so the search paths are tried; an empty search result
      // skips the second Open.
      if (!ok) {
        const std::string found = script.SearchPath().FindFile(name, true, false);
        ok = !found.empty() && m.Open(found, noSound);
      }
      // The name is appended to the error text, and the command still returns true.
      if (!ok) LogError(mm::kTheoraLoadFailed + name);
      // Applied whether or not a movie opened.
      m.SetOwnerAudioOnly(ownerOnly);
      return true;
    }
    case Cmd("i"): m.Close(); return true;
    // Play gets true only for parameter 1; 0, 2 or any other value pass false.
    case Cmd("p"): StoreInt(f, [&](int32_t v) { m.Play(v == 1); }); return true;
    case Cmd("s"): m.Stop(); return true;
    case Cmd("e"): m.Show(); return true;
    case Cmd("d"): m.Hide(); return true;
    case Cmd("pp"): {
      const int32_t x = f.Int(1), y = f.Int(2), z = f.Int(3);
      if (!f.Failed()) m.SetPos(x, y, z);
      return true;
    }
    case Cmd("ss"): {
      const int32_t w = f.Int(1), h = f.Int(2);
      if (!f.Failed()) m.SetSize(w, h);
      return true;
    }
    case Cmd("sk"): StoreInt(f, [&](int32_t v) { m.Seek(v); }); return true;
    case Cmd("v"): StoreInt(f, [&](int32_t v) { m.Set(M::kVolume, v); }); return true;
    case Cmd("vtn"): StoreInt(f, [&](int32_t v) { m.Set(M::kVolumeKind, v); }); return true;
    case Cmd("sc"): {
      const int32_t channel = f.Int(1);
      if (f.Failed()) return true;
      // Without a sound system the count is 0, so every channel is rejected; with 4 streams,
      // channels 0 to 3 are stored and 4 logs the range error.
      const int count = script.Sound() ? script.Sound()->Streams().GetCount() : 0;
      if (channel < 0 || channel >= count) LogError(mm::kChannelOutOfRange);
      else m.Set(M::kChannel, channel);
      return true;
    }
    case Cmd("ost"): {
      const int32_t on = f.Int(1), start = f.Int(2), length = f.Int(3);
      if (f.Failed()) return true;
      // Any value but 1 stores 0, so 2 turns following off just as 0 does; start and length are
      // stored as given.
      m.Set(M::kFollow, on == 1 ? 1 : 0);
      m.Set(M::kLoopStart, start);
      m.Set(M::kLoopLength, length);
      return true;
    }
    case Cmd("in"): StoreInt(f, [&](int32_t v) { m.Set(M::kInput, v); }); return true;
    case Cmd("out"): StoreInt(f, [&](int32_t v) { m.Set(M::kOutputMask, v); }); return true;
    case Cmd("bm"): StoreInt(f, [&](int32_t v) { m.Set(M::kBlendMode, v); }); return true;
    case Cmd("tf"): StoreInt(f, [&](int32_t v) { m.Set(M::kTextureFilter, v); }); return true;
    case Cmd("?l"):
      script.ClearResults();
      script.SetVarStr("ResultStr", 0, m.Name());
      return true;
    case Cmd("?p"):
      script.ClearResults();
      // ClearResults leaves the entries unset, so a stopped or non-looping movie answers by
      // absence rather than by a stored 0.
      if (m.Get(M::kPlaying)) script.SetVarInt("ResultInt", 0, 1);
      if (m.Get(M::kLoop)) script.SetVarInt("ResultInt", 1, 1);
      return true;
    case Cmd("?e"):
      script.ClearResults();
      if (m.Get(M::kShown)) script.SetVarInt("ResultInt", 0, 1);
      return true;
    case Cmd("?pp"): result({m.Get(M::kX), m.Get(M::kY), m.Get(M::kZ)}); return true;
    case Cmd("?ss"): result({m.Get(M::kWidth), m.Get(M::kHeight)}); return true;
    case Cmd("?sk"): result({m.GetPosition()}); return true;
    // With or without the question mark, the code answers the length.
    case Cmd("tt"):
    case Cmd("?tt"): result({m.GetLength()}); return true;
    case Cmd("?v"): field(M::kVolume); return true;
    case Cmd("?vtn"): field(M::kVolumeKind); return true;
    case Cmd("?sc"): field(M::kChannel); return true;
    case Cmd("?in"): field(M::kInput); return true;
    case Cmd("?out"): field(M::kOutputMask); return true;
    case Cmd("?bm"): field(M::kBlendMode); return true;
    case Cmd("?tf"): field(M::kTextureFilter); return true;
    case Cmd("?ost"): result({m.Get(M::kFollow), m.Get(M::kLoopStart), m.Get(M::kLoopLength)}); return true;
    default: return false;
  }
}

// Every show object shares the script's one player, so the object parameter is unused and loading
// through any object replaces the movie for all of them.
bool ShowObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  TKelDirectShowPlayer& p = script.DirectShowPlayer();
  CommandFields f(script, params);
  auto result = [&](std::initializer_list<int32_t> values) {
    script.ClearResults();
    int i = 0;
    for (int32_t v : values) script.SetVarInt("ResultInt", i++, v);
  };
  switch (code) {
    case Cmd("l"): {
      const std::string name = f.Text(1);
      // Loading is skipped when the name failed to parse; only a failed load logs an error.
      if (!f.Failed() && !p.LoadMovie(name)) LogError(mm::kMovieLoadFailed + name);
      return true;
    }
    case Cmd("i"): p.Clear(); return true;
    case Cmd("p"): p.Play(); return true;
    // Unlike the theora set, "s" pauses this player rather than stopping it.
    case Cmd("s"): p.Pause(); return true;
    case Cmd("v"): StoreInt(f, [&](int32_t v) { p.SetVolume(v); }); return true;
    case Cmd("vtn"): StoreInt(f, [&](int32_t v) { p.Set(D::kVolumeKind, v); }); return true;
    case Cmd("pp"): {
      const int32_t x = f.Int(1), y = f.Int(2), z = f.Int(3);
      if (!f.Failed()) p.SetPos(x, y, z);
      return true;
    }
    case Cmd("ss"): {
      const int32_t w = f.Int(1), h = f.Int(2);
      if (!f.Failed()) p.SetSize(w, h);
      return true;
    }
    case Cmd("sk"): StoreInt(f, [&](int32_t v) { p.Seek(v); }); return true;
    case Cmd("tf"): StoreInt(f, [&](int32_t v) { p.Set(D::kFilter, v); }); return true;
    case Cmd("tt"):
    case Cmd("?tt"): result({p.GetLength()}); return true;
    case Cmd("?sk"): result({p.GetPosition()}); return true;
    case Cmd("?p"):
      script.ClearResults();
      // Only player state 2 counts as playing; any other state leaves ResultInt[0] unset.
      if (p.GetState() == 2) script.SetVarInt("ResultInt", 0, 1);
      return true;
    case Cmd("?pp"): result({p.Get(D::kX), p.Get(D::kY), p.Get(D::kZ)}); return true;
    case Cmd("?ss"): result({p.Get(D::kWidth), p.Get(D::kHeight)}); return true;
    case Cmd("?v"):
      script.ClearResults();
      // The volume is answered as decimal text in ResultStr, unlike the other getters here, which
      // use ResultInt.
      script.SetVarStr("ResultStr", 0, std::to_string(p.Get(D::kVolume)));
      return true;
    case Cmd("?l"):
      script.ClearResults();
      script.SetVarStr("ResultStr", 0, p.Name());
      return true;
    case Cmd("?vtn"): result({p.Get(D::kVolumeKind)}); return true;
    case Cmd("?tf"): result({p.Get(D::kFilter)}); return true;
    default: return false;
  }
}

// Like show, flash acts on the script's single player and ignores the object.
bool FlashObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom&) {
  TKelFlashLib& fl = script.FlashPlayer();
  CommandFields f(script, params);
  auto result = [&](std::initializer_list<int32_t> values) {
    script.ClearResults();
    int i = 0;
    for (int32_t v : values) script.SetVarInt("ResultInt", i++, v);
  };
  // Clears the results and puts one text in ResultStr[0].
  auto text = [&](const std::string& v) {
    script.ClearResults();
    script.SetVarStr("ResultStr", 0, v);
  };
  switch (code) {
    case Cmd("l"): {
      const std::string name = f.Text(1);
      if (f.Failed()) return true;
      if (!fl.LoadMovie(name)) LogError(mm::kFlashLoadFailed + name);
      // The graphic is invalidated even when loading failed; play and reset do the same, while
      // stop, position, size and frame changes do not.
      script.Graphic().Invalidate();
      return true;
    }
    case Cmd("p"):
      fl.Play();
      script.Graphic().Invalidate();
      return true;
    case Cmd("s"): fl.Stop(); return true;
    case Cmd("i"):
      fl.Reset();
      script.Graphic().Invalidate();
      return true;
    case Cmd("pp"): {
      const int32_t x = f.Int(1), y = f.Int(2);
      // Flash positions take no z parameter, unlike theora and show.
      if (!f.Failed()) fl.SetPos(x, y);
      return true;
    }
    case Cmd("ss"): {
      const int32_t w = f.Int(1), h = f.Int(2);
      if (!f.Failed()) fl.SetSize(w, h);
      return true;
    }
    case Cmd("sk"): StoreInt(f, [&](int32_t v) { fl.SetFrame(v); }); return true;
    case Cmd("vv"): {
      const std::string name = f.Text(1), value = f.Text(2);
      // An empty variable name is ignored rather than passed to the player.
      if (!f.Failed() && !name.empty()) fl.SetVariable(name, value);
      return true;
    }
    case Cmd("?vv"): {
      const std::string name = f.Text(1);
      if (f.Failed()) return true;
      // An empty name answers an empty text without asking the player.
      const std::string value = name.empty() ? std::string() : fl.GetVariable(name);
      script.ClearResults();
      // The same text also goes to ResultInt, parsed with 0 as the fallback, so a value that is
      // not a number gives 0.
      script.SetVarInt("ResultInt", 0, TextToInt(value, 0));
      script.SetVarStr("ResultStr", 0, value);
      return true;
    }
    case Cmd("?p"): result({fl.GetState()}); return true;
    case Cmd("?sk"): result({fl.GetFrame()}); return true;
    case Cmd("tt"):
    case Cmd("?tt"): result({fl.GetTotalFrames()}); return true;
    case Cmd("?pp"): result({fl.Get(TKelFlashLib::kX), fl.Get(TKelFlashLib::kY)}); return true;
    case Cmd("?ss"): result({fl.Get(TKelFlashLib::kWidth), fl.Get(TKelFlashLib::kHeight)}); return true;
    case Cmd("?l"): text(fl.Name()); return true;
    // Here "?v" answers the quality text, not a volume.
    case Cmd("?v"): text(fl.Quality()); return true;
    // Flash has no volume setter: "v" is accepted and does nothing, so it is not reported as
    // undefined.
    case Cmd("v"): return true;
    default: return false;
  }
}

}  // namespace kel
