// kelrun GAME_DIR --ticks N [--step MS] [--dump-state FILE] [--answers LIST] [--seed N]
//        [--frames DIR [--frame-every K]] [--input LIST]
//
// Runs a game headless on the virtual clock: mounts the archives of GAME_DIR, loads the
// settings and the message table, sets up the game thread, jumps to "@@top" of
// "StartUp.s" and runs one script frame per tick for N ticks, or until the script ends
// or an error halts it. Then it shuts the context down (writing "SaveData\SystemData.dat"),
// and writes the state document and "ERRORLOG.txt".

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/HeadlessDisplay.h"
#include "app/HeadlessServices.h"
#include "app/ScriptedInput.h"
#include "commands/ObjectCommandSets.h"
#include "engine/bindings/BRegExp.h"
#include "engine/bindings/KelDLLCustomObject.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/LabelLog.h"
#include "engine/core/MessageDialogs.h"
#include "engine/interpreter/ScriptServices.h"
#include "engine/interpreter/ScriptThread.h"
#include "engine/core/StateDump.h"
#include "foundation/CaseFold.h"
#include "foundation/DataFileLookup.h"
#include "foundation/ErrorLog.h"
#include "foundation/MessageTable.h"
#include "foundation/SystemData.h"
#include "platform/GameFileSystem.h"
#include "platform/headless/ScriptedMessageBoxes.h"
#include "platform/headless/VirtualClock.h"

namespace {

struct Options {
  std::filesystem::path game;
  int ticks = -1;
  int step = 16;
  std::string dumpState;
  std::string answers;
  std::optional<uint32_t> seed;
  std::string frames;
  kel::ScriptedInput input;
  int frameEvery = 1;
};

int Usage(const char* error) {
  if (error) std::fprintf(stderr, "kelrun: %s\n", error);
  std::fprintf(stderr,
               "usage: kelrun GAME_DIR --ticks N [--step MS] [--dump-state FILE] [--answers LIST] [--seed N]\n"
               "             [--frames DIR [--frame-every K]] [--input LIST]\n");
  return 2;
}

bool ParseInt(const char* text, long min, long max, long& out) {
  char* end = nullptr;
  out = std::strtol(text, &end, 10);
  return end && *end == '\0' && end != text && out >= min && out <= max;
}

// nullopt after printing the reason.
std::optional<Options> ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    long n = 0;
    if (arg == "--ticks") {
      const char* v = value();
      if (!v || !ParseInt(v, 0, 100000000, n)) return Usage("--ticks needs a count"), std::nullopt;
      o.ticks = static_cast<int>(n);
    } else if (arg == "--step") {
      const char* v = value();
      if (!v || !ParseInt(v, 1, 10000, n)) return Usage("--step needs milliseconds (1..10000)"), std::nullopt;
      o.step = static_cast<int>(n);
    } else if (arg == "--dump-state") {
      const char* v = value();
      if (!v) return Usage("--dump-state needs a file"), std::nullopt;
      o.dumpState = v;
    } else if (arg == "--answers") {
      const char* v = value();
      if (!v) return Usage("--answers needs a list"), std::nullopt;
      o.answers = v;
    } else if (arg == "--seed") {
      const char* v = value();
      if (!v || !ParseInt(v, 0, 0xFFFFFFFFL, n)) return Usage("--seed needs a number"), std::nullopt;
      o.seed = static_cast<uint32_t>(n);
    } else if (arg == "--frames") {
      const char* v = value();
      if (!v || !*v) return Usage("--frames needs a folder"), std::nullopt;
      o.frames = v;
    } else if (arg == "--frame-every") {
      const char* v = value();
      if (!v || !ParseInt(v, 1, 100000000, n)) return Usage("--frame-every needs a count (1 or more)"), std::nullopt;
      o.frameEvery = static_cast<int>(n);
    } else if (arg == "--input") {
      const char* v = value();
      if (!v) return Usage("--input needs a list"), std::nullopt;
      std::string bad;
      auto input = kel::ScriptedInput::Parse(v, &bad);
      if (!input) return Usage(("bad input item " + bad).c_str()), std::nullopt;
      o.input = std::move(*input);
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage(("unknown option " + std::string(arg)).c_str()), std::nullopt;
    } else if (o.game.empty()) {
      o.game = arg;
    } else {
      return Usage("more than one game folder"), std::nullopt;
    }
  }
  if (o.game.empty()) return Usage("no game folder"), std::nullopt;
  if (o.ticks < 0) return Usage("--ticks is required"), std::nullopt;
  if (o.frames.empty() && o.frameEvery != 1) return Usage("--frame-every needs --frames"), std::nullopt;
  return o;
}

// "エンジン起動に必要な構成ファイルが足りません。%%%n終了します。"
constexpr const char* kGameSettingsMissing =
    "\x83G\x83\x93\x83W\x83\x93\x8BN\x93\xAE\x82\xC9\x95K\x97v\x82\xC8\x8D\\\x90\xAC\x83t\x83@\x83" "C\x83\x8B\x82\xAA"
    "\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B%%%n\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x81" "B";
// "起動に必要なパッケージデータがみつかりません。%%%n終了します。"
constexpr const char* kArchivesMissing =
    "\x8BN\x93\xAE\x82\xC9\x95K\x97v\x82\xC8\x83p\x83" "b\x83P\x81[\x83W\x83" "f\x81[\x83^\x82\xAA\x82\xDD\x82\xC2"
    "\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81" "B%%%n\x8FI\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x81" "B";

}  // namespace

int main(int argc, char** argv) {
  using namespace kel;
  const std::optional<Options> parsed = ParseOptions(argc, argv);
  if (!parsed) return 2;
  const Options& options = *parsed;
  std::error_code ec;
  if (!std::filesystem::is_directory(options.game, ec)) {
    std::fprintf(stderr, "kelrun: %s is not a folder\n", options.game.c_str());
    return 2;
  }

  platform::GameFileSystem files(options.game);
  SetErrorLogFolder(options.game);
  ClearErrorLog();
  SetErrorFlag(false);
  InitSystemConfig();

  platform::ScriptedMessageBoxes boxes;
  std::string answerError;
  const auto answers = platform::ScriptedMessageBoxes::ParseAnswers(options.answers, &answerError);
  if (!answers) return Usage(("bad answer " + answerError).c_str());
  boxes.Queue(*answers);
  MessageDialogs dialogs(boxes);
  dialogs.SetMessageTable([](std::string_view key) { return MessageText(key); });

  RunSummary run;
  HeadlessServices headless(files);
  platform::VirtualClock& clock = headless.clock;
  HeadlessDisplay display(clock);
  if (!options.frames.empty() && !display.RecordFrames(options.frames, options.frameEvery)) {
    std::fprintf(stderr, "kelrun: %s\n", display.Error().c_str());
    return 1;
  }
  std::unique_ptr<TKelDLLCustomObject> plugins;
  auto script = std::make_unique<TKelScript>("GameThread");

  DataFileLookup lookup(files);
  InstallDataFiles(&lookup);
  const DataFileReader read = [&](std::string_view name, std::string& bytes) {
    return lookup.ReadDataFile(name, bytes);
  };
  ScriptServices& services = headless.services;

  auto startUp = [&]() -> bool {
    if (!lookup.MountPacks(nullptr, "GameData\\")) {
      dialogs.ShowMessageDialog(dialogs.ApplicationTitle(), kArchivesMissing, "OK");
      return false;
    }
    LoadMessageTableFile(read);
    if (!LoadGameSettingsFile(SystemConfig(), read)) {
      dialogs.ShowMessageDialog(dialogs.ApplicationTitle(), kGameSettingsMissing, "OK");
      return false;
    }
    SetMultiByteNames(!SystemConfig().OldFilePackMBCSMode);
    LoadDefaultConfigFile(DefaultConfig(), read);
    dialogs.SetApplicationTitle(SystemConfig().GameTitle);
    LoadUserConfigFile(SystemConfig(), files, kUserConfigFile);
    LoadBregExpDLL("DLL\\BREGEXP.dll");
    std::string pluginError;
    plugins = TKelDLLCustomObject::Create(files, SystemConfig().DLLObjectPath, SystemConfig().DLLObjectName,
                                          pluginError);
    if (!plugins) {
      dialogs.ShowMessageDialog(dialogs.ApplicationTitle(), pluginError, dialogs.TableText("OK"));
      return false;
    }
    services.clock = &clock;
    services.randomSeed = options.seed;
    services.plugins = plugins.get();
    services.resolveDataName = [&](std::string_view name) { return lookup.ResolveDataName(name, -1); };
    services.openDataFile = read;
    services.showMessage = [&](const char* key) {
      dialogs.ShowKeyedMessage(dialogs.ApplicationTitle(), key, "OK");
    };
    headless.inputDevice.SetClientSize(SystemConfig().ScreenWidth, SystemConfig().ScreenHeight);
    if (!display.Start(SystemConfig().ScreenWidth, SystemConfig().ScreenHeight)) {
      dialogs.ShowKeyedMessage(dialogs.ApplicationTitle(), "DirectDrawERROR", "OK");
      return false;
    }
    InstallObjectCommands(script->ObjectCommands());
    if (!script->Setup(services, nullptr)) {
      dialogs.ShowKeyedMessage(dialogs.ApplicationTitle(), "EngineSetupERROR", "OK");
      return false;
    }
    script->StartAt("StartUp.s", "@@top");
    return !ErrorFlag();
  };

  if (!startUp()) {
    run.halt = ErrorFlag() ? "error" : "setup";
  } else {
    run.halt = "ticks";
    ScriptedInput scripted = options.input;
    for (int tick = 0; tick < options.ticks; ++tick) {
      clock.Advance(static_cast<uint32_t>(options.step));
      scripted.Feed(tick + 1, headless.input);
      headless.input.SetRepeatThreshold(std::max(SystemConfig().KeyCallbackTime, 50));
      headless.input.Poll();
      script->RunFrame(options.step, true, true);
      run.ticks = tick + 1;
      display.SetTick(run.ticks);
      display.Present();
      if (ErrorFlag()) {
        run.halt = "error";
        break;
      }
      if (script->Reader().IsAtEnd() && script->CurrentRoutine().WaitKind == kWaitNone &&
          script->Thread().GetCount() == 1) {
        run.halt = "ended";
        break;
      }
    }
  }
  run.clockMs = clock.NowMs();
  run.frames = display.Frames();

  std::string document;
  {
    std::vector<TKelScript*> threads = {script.get()};
    document = DumpState(run, threads, boxes.Transcript());
  }
  script.reset();  // writes the system-data file
  plugins.reset();
  InstallDataFiles(nullptr);

  if (!options.dumpState.empty()) {
    std::ofstream out(options.dumpState, std::ios::binary | std::ios::trunc);
    out << document;
    if (!out) {
      std::fprintf(stderr, "kelrun: cannot write %s\n", options.dumpState.c_str());
      return 1;
    }
  }
  if (!display.Error().empty()) {
    std::fprintf(stderr, "kelrun: %s\n", display.Error().c_str());
    return 1;
  }
  return run.halt == "error" ? 3 : run.halt == "setup" ? 4 : 0;
}
