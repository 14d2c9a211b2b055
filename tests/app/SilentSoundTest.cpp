// A machine without a working sound card: the player's start-up falls back to the silent
// real-time device and the game plays on, with nothing in its error log.

#include <gtest/gtest.h>

#include "app/DisplayPair.h"
#include "app/HeadlessDisplay.h"
#include "app/HeadlessServices.h"
#include "app/SoundRig.h"
#include "commands/ObjectCommandSets.h"
#include "engine/core/KelEngine.h"
#include "engine/core/KelSystem.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/ErrorLog.h"
#include "foundation/SystemData.h"
#include "platform/AudioDevice.h"
#include "platform/headless/FixedFontEnumerator.h"
#include "platform/headless/FixedSystemInfo.h"
#include "platform/headless/NullAudioSink.h"
#include "platform/headless/ScriptedMessageBoxes.h"
#include "platform/posix/SystemClock.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

// A sound card that is there but refuses to open.
class RefusingCard : public platform::AudioDevice {
 public:
  bool Open() override { return false; }
  void Close() override {}
  bool IsOpen() const override { return false; }
};

TEST(SilentSound, TheDemoPlaysOnWithoutASoundCard) {
  test::TempDir game;
  std::filesystem::copy(DEMO_GAME_DIR, game.path(), std::filesystem::copy_options::recursive);
  InitSystemConfig();
  SetErrorLogFolder(game.path());
  ClearErrorLog();
  SetErrorFlag(false);

  // The sound keeps real time on its own threads; the game runs on the virtual clock.
  platform::SystemClock soundClock;
  int told = 0;
  std::unique_ptr<platform::AudioDevice> device =
      platform::OpenAudioOrSilence(std::make_unique<RefusingCard>(), soundClock, [&told] { ++told; });
  ASSERT_NE(dynamic_cast<platform::NullAudioSink*>(device.get()), nullptr);
  EXPECT_TRUE(device->IsOpen());
  EXPECT_EQ(told, 1);
  SoundRig sound(std::move(device), soundClock);

  platform::GameFileSystem files(game.path());
  HeadlessServices headless(files);
  HeadlessDisplay display(headless.clock);
  display.Window().Open(640, 480);
  DisplayPair pair(display.DDraw());
  platform::ScriptedMessageBoxes boxes;
  platform::FixedSystemInfo info;
  platform::FixedFontEnumerator fonts;
  EngineDevices d;
  d.window = &display.Window();
  d.display = &pair;
  d.clock = &headless.clock;
  d.files = &files;
  d.boxes = &boxes;
  d.systemInfo = &info;
  d.fonts = &fonts;
  d.openSound = [&sound] { return sound.Open(); };
  d.makeSound = [&sound] { return sound.Make(); };
  d.input = &headless.input;
  d.parts = &headless.graphicParts;
  d.logData = &headless.logData;
  d.stackSave = &headless.stackSave;
  d.prepareScript = [](TKelScript& script) { InstallObjectCommands(script.ObjectCommands()); };
  d.randomSeed = 1;
  KelEngine engine(std::move(d));
  ASSERT_TRUE(engine.StartUp());
  ASSERT_NE(sound.Sound(), nullptr);
  for (int tick = 0; tick < 300; ++tick) {
    engine.Step();
    ASSERT_EQ(engine.System()->HaltMode, kHaltNone) << "halted at tick " << tick;
  }
  EXPECT_FALSE(ErrorFlag());
  EXPECT_TRUE(ErrorLogLines().empty()) << ErrorLogLines().front();
  EXPECT_EQ(told, 1);
  engine.Shutdown();
}

}  // namespace
}  // namespace kel
