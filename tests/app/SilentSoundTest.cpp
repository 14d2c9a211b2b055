// A machine without a working sound card: the player's start-up falls back to the silent
// real-time device and the game plays on, with nothing in its error log.

#include <gtest/gtest.h>

#include "app/SoundRig.h"
#include "platform/AudioDevice.h"
#include "platform/headless/NullAudioSink.h"
#include "platform/posix/SystemClock.h"
#include "tests/engine/EngineRig.h"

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
  // The sound keeps real time on its own threads; the game runs on the virtual clock.
  platform::SystemClock soundClock;
  int told = 0;
  std::unique_ptr<platform::AudioDevice> device =
      platform::OpenAudioOrSilence(std::make_unique<RefusingCard>(), soundClock, [&told] { ++told; });
  ASSERT_NE(dynamic_cast<platform::NullAudioSink*>(device.get()), nullptr);
  EXPECT_TRUE(device->IsOpen());
  EXPECT_EQ(told, 1);
  SoundRig sound(std::move(device), soundClock);

  test::EngineRig rig(std::filesystem::path(DEMO_GAME_DIR));
  rig.composing = true;
  rig.openSound = [&sound](bool stickyFocus) { return sound.Open(stickyFocus); };
  rig.makeSound = [&sound] { return sound.Make(); };
  ASSERT_TRUE(rig.Start());
  ASSERT_NE(sound.Sound(), nullptr);
  for (int tick = 0; tick < 300; ++tick) {
    rig.Step();
    ASSERT_EQ(rig.System().HaltMode, kHaltNone) << "halted at tick " << tick;
  }
  EXPECT_FALSE(ErrorFlag());
  EXPECT_TRUE(ErrorLogLines().empty()) << ErrorLogLines().front();
  EXPECT_EQ(told, 1);
  rig.engine->Shutdown();
}

}  // namespace
}  // namespace kel
