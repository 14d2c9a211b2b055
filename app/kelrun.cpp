// kelrun GAME_DIR --ticks N [--step MS] [--dump-state FILE] [--answers LIST] [--seed N]
//        [--frames DIR [--frame-every K]] [--input LIST] [--script-memory MIB] [--audio FILE]
//
// Runs a game headless: the same engine as kelplayer, on the virtual clock, with the null
// window and input; the sound is mixed as on a card, in step with the virtual clock, and
// --audio records it (raw 44100 Hz 16-bit stereo). Each tick first spends --step
// milliseconds (the work a tick takes), then the engine paces itself as it would on a real
// clock. The run ends after N ticks, when the game ends, halts on an error or a stop
// request, or closes. Then the system data is written, the state document, and the engine
// shuts down in its order.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/DisplayPair.h"
#include "app/HeadlessDisplay.h"
#include "app/HeadlessServices.h"
#include "app/ScriptedInput.h"
#include "app/SoundRig.h"
#include "commands/ObjectCommandSets.h"
#include "engine/core/Form1.h"
#include "engine/core/KelEngine.h"
#include "engine/core/KelSystem.h"
#include "engine/core/StateDump.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ScriptMemory.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/ErrorLog.h"
#include "foundation/SystemData.h"
#include "platform/Cp932.h"
#include "platform/GameFileSystem.h"
#include "platform/headless/FixedDesktop.h"
#include "platform/headless/FixedFontEnumerator.h"
#include "platform/posix/FileRegistryStore.h"
#include "platform/headless/FixedSystemInfo.h"
#include "platform/headless/NullWindow.h"
#include "platform/headless/ScriptedMessageBoxes.h"
#include "platform/headless/VirtualClock.h"
#include "platform/GlyphRasterizer.h"
#include "platform/headless/MemoryClipboard.h"
#include "screens/dialogs/DialogHost.h"
#include "screens/dialogs/EngineScreenSet.h"
#include "screens/dialogs/HostedScriptDialogs.h"
#include "screens/dialogs/SettingsForm.h"
#include "engine/bindings/DllSystemInfo.h"
#include "screens/EnvironmentReport.h"
#include "screens/dialogs/MessageBoxForm.h"

namespace {

struct Options {
  std::filesystem::path game;
  int ticks = -1;
  int step = 0;
  std::string dumpState;
  std::string answers;
  std::optional<uint32_t> seed;
  std::string frames;
  std::string audio;
  kel::ScriptedInput input;
  int frameEvery = 1;
  uint64_t scriptMemory = kel::ScriptMemory::kDefaultLimit;
};

// A fresh folder under the temporary one, removed with everything in it at the end.
struct RunFolder {
  RunFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelrun-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~RunFolder() {
    std::error_code error;
    if (!path.empty()) std::filesystem::remove_all(path, error);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  std::filesystem::path path;
};

int Usage(const char* error, std::FILE* to = stderr) {
  if (error) std::fprintf(stderr, "kelrun: %s\n", error);
  std::fprintf(to,
               "usage: kelrun GAME_DIR --ticks N [--step MS] [--dump-state FILE] [--answers LIST] [--seed N]\n"
               "             [--frames DIR [--frame-every K]] [--input LIST] [--script-memory MIB]\n"
               "             [--audio FILE]\n"
               "  --answers LIST  the boxes' and dialogs' answers in order, comma-separated: ok, yes, no,\n"
               "                  cancel, close, key:X, text:T, input, wait:MS (held open MS milliseconds\n"
               "                  of its frames, 0..3600000, before the next answer)\n");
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
      if (!v || !ParseInt(v, 0, 10000, n)) return Usage("--step needs milliseconds (0..10000)"), std::nullopt;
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
    } else if (arg == "--audio") {
      const char* v = value();
      if (!v || !*v) return Usage("--audio needs a file"), std::nullopt;
      o.audio = v;
    } else if (arg == "--script-memory") {
      const char* v = value();
      if (!v || !ParseInt(v, 1, 1 << 20, n)) return Usage("--script-memory needs MiB (1..1048576)"), std::nullopt;
      o.scriptMemory = static_cast<uint64_t>(n) << 20;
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

// The frames of an open dialog are ticks of the run: each advances the virtual clock by
// the dialog's frame period, and the scripted input due by then goes to the dialog.
class RunnerFrames : public kel::DialogFrameSource {
 public:
  RunnerFrames(int& tick, int ticks, kel::platform::VirtualClock& clock, kel::HeadlessDisplay& display,
               kel::ScriptedInput& input, kel::SoundRig& sound)
      : tick_(tick), ticks_(ticks), clock_(clock), display_(display), input_(input), sound_(sound) {}

  bool NextFrame() override {
    if (tick_ >= ticks_) return false;
    ++tick_;
    clock_.Advance(kel::DialogHost::kFrameMs);
    display_.SetTick(tick_);
    input_.Feed(tick_, [this](const kel::platform::Event& event) { display_.Window().Push(event); });
    sound_.Pump(clock_.NowMs());
    return true;
  }
  bool InputPending() const override { return input_.Pending() && tick_ < ticks_; }

 private:
  int& tick_;
  int ticks_;
  kel::platform::VirtualClock& clock_;
  kel::HeadlessDisplay& display_;
  kel::ScriptedInput& input_;
  kel::SoundRig& sound_;
};

// The game thread has nothing left to run.
bool GameEnded(kel::TKelSystem& system) {
  using namespace kel;
  if (system.State != kStateGame) return false;
  TKelScript& game = system.GameThread();
  return game.Reader().IsAtEnd() && game.CurrentRoutine().WaitKind == kWaitNone && game.Thread().GetCount() == 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kel;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return Usage(nullptr, stdout), 0;
  }
  const std::optional<Options> parsed = ParseOptions(argc, argv);
  if (!parsed) return 2;
  platform::LetOversizeWritesFail();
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
  ScriptMemory::SetLimit(options.scriptMemory);

  std::string answerError;
  const auto answers = platform::ScriptedMessageBoxes::ParseAnswers(options.answers, &answerError);
  if (!answers) return Usage(("bad answer " + answerError).c_str());

  HeadlessServices headless(files);
  platform::VirtualClock& clock = headless.clock;
  HeadlessDisplay display(clock);
  if (!options.frames.empty() && !display.RecordFrames(options.frames, options.frameEvery)) {
    std::fprintf(stderr, "kelrun: %s\n", display.Error().c_str());
    return 1;
  }
  platform::NullWindow& window = display.Window();
  // Nothing reads the shown pictures unless they are written out.
  window.SetKeepsPictures(!options.frames.empty());
  window.Open(640, 480);
  DisplayPair pair(display.DDraw());
  platform::FixedSystemInfo systemInfo;
  platform::FixedFontEnumerator fonts;
  // Every box and dialog is drawn into the display's picture and answered from the list.
  DialogHost dialogs(window, clock, platform::kPinnedFontFile);
  dialogs.SetBackdrop([&display](std::vector<uint32_t>& pixels, int& width, int& height) {
    return CopyBackBuffer(display.DDraw(), pixels, width, height);
  });
  dialogs.SetInputDevice(&headless.inputDevice);
  dialogs.SetAnswered(true);
  dialogs.QueueAnswers(*answers);
  // A recording holds a picture for every frame, a form's frames included.
  dialogs.SetShowEveryFrame(!options.frames.empty());
  HostedMessageBoxes boxes(dialogs);
  platform::MemoryClipboard clipboard;
  dialogs.SetClipboard(&clipboard);
  HostedScriptDialogs scriptDialogs(dialogs, &clipboard);

  EngineDevices devices;
  devices.window = &window;
  devices.display = &pair;
  devices.clock = &clock;
  devices.files = &files;
  devices.boxes = &boxes;
  devices.scriptDialogs = &scriptDialogs;
  devices.clipboard = &clipboard;
  devices.systemInfo = &systemInfo;
  // A headless run keeps its registry in a folder of its own, gone when it ends.
  const RunFolder registryFolder;
  const std::unique_ptr<platform::FileRegistryStore> registry =
      registryFolder.path.empty() ? nullptr : platform::OpenGameRegistry(files, registryFolder.path);
  devices.registry = registry.get();
  // Fixed answers, so runs repeat; nothing is ever opened on the desktop.
  platform::FixedDesktop desktop({{}, options.game, registryFolder.path, {2000, 1, 1, 0, 0, 0}, "ja_JP.UTF-8", {}});
  devices.desktop = &desktop;
  devices.fonts = &fonts;
  SoundRig sound(clock.NowMs());
  if (!options.audio.empty() && !sound.RecordTo(options.audio)) {
    std::fprintf(stderr, "kelrun: cannot write %s\n", options.audio.c_str());
    return 1;
  }
  devices.openSound = [&sound](bool stickyFocus) { return sound.Open(stickyFocus); };
  devices.soundFocus = [&sound](bool focused) { sound.SetFocused(focused); };
  devices.makeSound = [&sound] { return sound.Make(); };
  devices.input = &headless.input;
  devices.inputEvent = [&headless](const platform::Event& event) { headless.input.HandleEvent(event); };
  devices.parts = &headless.graphicParts;
  devices.logData = &headless.logData;
  devices.stackSave = &headless.stackSave;
  devices.makeSaveData = headless.services.makeSaveData;
  devices.prepareScript = [](TKelScript& script) { InstallObjectCommands(script.ObjectCommands()); };
  devices.randomSeed = options.seed;
  // The settings dialog on the host; the engine asks its reset question in its boxes.
  KelEngine* running = nullptr;
  const std::unique_ptr<TDllSystemInfo> info = LoadSystemInfoDLL(systemInfo);
  InstallEngineScreens(devices, dialogs);
  devices.makeConfigDialog = [&] {
    return std::make_unique<SettingsDialog>(
        std::make_unique<HostedSettingsView>(dialogs, clock), running ? &running->Dialogs() : nullptr,
        [&running] { return ReportFacts{TodayShortDate(), SystemConfig().GameTitle, "kelrun", running ? running->VersionText() : std::string()}; },
        [&info](std::string_view key) { return info->Query(key); });
  };
  auto owned = std::make_unique<KelEngine>(std::move(devices));
  KelEngine& engine = *owned;
  running = &engine;
  TForm1 form(window, clock, std::move(owned));
  scriptDialogs.SetMessageDialogs(&engine.Dialogs());
  scriptDialogs.SetFiles(&files);
  scriptDialogs.SetApplyFonts([&engine] {
    if (TKelSystem* system = engine.System()) system->ConfigDialog().ApplyFonts();
  });
  dialogs.SetEventSink([&form](const platform::Event& event) { form.Dispatch(event); });

  RunSummary run;
  run.halt = "ticks";
  platform::Event event;
  ScriptedInput scripted = options.input;
  scripted.SetWindowSink([&window](const platform::Event& closeRequest) { window.Push(closeRequest); });
  int tick = 0;
  RunnerFrames dialogFrames(tick, options.ticks, clock, display, scripted, sound);
  dialogs.SetFrameSource(&dialogFrames);
  while (tick < options.ticks) {
    ++tick;
    clock.Advance(static_cast<uint32_t>(options.step));
    display.SetTick(tick);
    scripted.Feed(tick, headless.input);
    while (window.IsShowing() && window.PollEvent(event)) form.Dispatch(event);
    form.EngineTick();
    sound.Pump(clock.NowMs());
    // The input's client area is the display's, known once the start-up has run.
    if (form.Started()) headless.inputDevice.SetClientSize(engine.DisplayWidth(), engine.DisplayHeight());
    run.ticks = tick;
    TKelSystem* system = engine.System();
    if (!form.Started()) {
      run.halt = "setup";
      break;
    }
    if (engine.Fatal()) {
      run.halt = "fatal";
      break;
    }
    if (!window.IsShowing()) {
      run.halt = "closed";
      break;
    }
    if (system->HaltMode == kHaltScriptError) {
      run.halt = "error";
      break;
    }
    if (system->HaltMode == kHaltStopped) {
      run.halt = "stopped";
      break;
    }
    // An error of this tick halts the engine at the next one.
    if (!ErrorFlag() && GameEnded(*system)) {
      run.halt = "ended";
      break;
    }
  }
  run.clockMs = clock.NowMs();
  run.frames = display.Frames();

  // The system data first, so that a failed write is in the document.
  const bool systemDataWritten = !engine.System() || engine.WriteSystemData();
  std::vector<TKelScript*> threads;
  if (TKelSystem* system = engine.System()) {
    run.state = system->State;
    run.haltMode = system->HaltMode;
    for (const HaltTextLine& line : system->HaltText()) run.haltText.push_back(line.text);
    threads = {&system->GameThread(), &system->SystemThread()};
  }
  dialogs.Shutdown();
  const std::string document = DumpState(run, threads, dialogs.Transcript());
  if (!engine.StartUpFailure().empty())
    std::fprintf(stderr, "kelrun: %s\n", platform::Cp932ToUtf8(engine.StartUpFailure()).c_str());
  if (!engine.StartUpDetail().empty()) std::fprintf(stderr, "kelrun: %s\n", engine.StartUpDetail().c_str());
  if (run.halt == "fatal") {
    const std::string& reason = engine.FatalFailure();
    std::fprintf(stderr, "kelrun: %s\n",
                 reason.empty() ? "the display was lost" : platform::Cp932ToUtf8(reason).c_str());
  }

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
  if (sound.RecordFailed()) {
    std::fprintf(stderr, "kelrun: cannot write %s\n", options.audio.c_str());
    return 1;
  }
  if (!systemDataWritten) return 1;
  if (run.halt == "error") return 3;
  if (run.halt == "setup" || run.halt == "fatal") return 4;
  return 0;
}
