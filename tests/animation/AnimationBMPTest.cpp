/*
 * Tests of the timing side of TAnimationBMP. Make fills one or more motions with per-layer key
 * lists, pins DayFraction and Random so the expected times are fixed, and selects motion 0.
 * Advance then drives Update with no target, so only the clocks move. The tests read LayerTime,
 * TimeCarry, the motion index and the calls FakeSound records, and check jumps, guards, waits,
 * motion switches, sound events and daily layers.
 */
#include "animation/AnimationBMP.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "animation/MotionDataManager.h"
#include "foundation/ErrorLog.h"
#include "graphics/ALSGBitmap.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888CellDraw.h"
#include "tests/support/TempDir.h"
#include "tools/AnimationWriter.h"

namespace kel {
namespace {

// Appends every sound call, in order, to calls so a test can check the kind, channel and value of
// each one. GetLevel returns whatever the test puts in level.
class FakeSound : public TAnimationSoundSystem {
 public:
  // value holds the byte count for a load, the volume for SetVolume, and 0 or 1 for Play's looped
  // flag.
  struct Call {
    std::string what;
    int32_t channel, value;
    std::string name;
  };
  int32_t EffectChannelCount() const override { return 8; }
  // Records the size of the sound data rather than its bytes, and always reports a successful
  // load.
  bool LoadFromMemory(int32_t channel, const std::string& bytes, int32_t mode, std::string_view name) override {
    calls.push_back({"load", channel, static_cast<int32_t>(bytes.size()), std::string(name)});
    return true;
  }
  void SetVolume(int32_t channel, int32_t volume) override { calls.push_back({"volume", channel, volume, {}}); }
  void Play(int32_t channel, bool looped) override { calls.push_back({"play", channel, looped, {}}); }
  void Stop(int32_t channel) override { calls.push_back({"stop", channel, 0, {}}); }
  float GetLevel(int32_t) override { return level; }
  std::vector<Call> calls;
  float level = 0;
};

// Builds a Kind 1 key at the given time with an optional event and up to four event arguments.
// Every other field keeps TABMPKey's defaults.
TABMPKey Key(int32_t time, uint8_t event = 0, std::array<int16_t, 4> args = {}) {
  TABMPKey k;
  k.Time = time;
  k.Kind = 1;
  k.Event = event;
  k.EventArgs = args;
  return k;
}

// One motion (or more) with the given layers' keys.
std::unique_ptr<TAnimationBMP> Make(const std::vector<std::vector<std::vector<TABMPKey>>>& motions,
                                    TAnimationSoundSystem* sound = nullptr, uint32_t timeStep = 1) {
  auto anim = std::make_unique<TAnimationBMP>(sound);
  // A fixed day fraction and a Random that returns half its bound make every result repeatable.
  anim->DayFraction = [] { return 0.5; };
  anim->Random = [](int32_t n) { return n / 2; };
  TABMPData10& data = anim->Data();
  data.SetCount(motions.size());
  data.TimeStep = timeStep;
  for (size_t m = 0; m < motions.size(); ++m) {
    // Motions are named "M" plus their index, for example "M1". FindMotion("m1") later returns 1,
    // so the lookup ignores case.
    data.Motion(m).MotionName = std::string(1, 'M').append(std::to_string(m));
    data.Motion(m).SetCount(motions[m].size());
    for (size_t l = 0; l < motions[m].size(); ++l) data.Motion(m).Layer(l).Keys = motions[m][l];
  }
  // Runs after all keys are in place, so the layer times start from motion 0's filled data.
  anim->SetMotion(0, false);
  return anim;
}

// A null target, the identity matrix and zeros for the other arguments, so only the clock advances
// by elapsed.
void Advance(TAnimationBMP& anim, int32_t elapsed) { anim.Update(nullptr, elapsed, IdentityMatrix(), 0, false, 0); }

TEST(AnimationBMPTest, LongUpdatesRunInStepsOf50) {
  // Key 1 jumps back to key 0 with its overshoot: one step of 130 would end at 90.
  auto anim = Make({{{Key(0), Key(40, 1, {0}), Key(1000)}}});
  Advance(*anim, 130);
  EXPECT_FLOAT_EQ(anim->LayerTime[0], 10);  // 50 -> 10, 60 -> 20, 50 -> 10
}

// Each case pushes one input to an extreme: a huge carry, a huge speed, or a huge elapsed time. In
// every case the layer time must stay inside the 100-unit loop and the carry must be used up.
TEST(AnimationBMPTest, AnUpdateRunsAtMostItsStepsWhateverTheTime) {
  // A loop of 100 units: every step of 50 passes its jump.
  struct Case {
    float speed, carry;
    int32_t elapsed;
  } cases[] = {{1, 2.0e9f, 0}, {2.0e7f, 0, 16}, {1, 0, 2000000000}};
  for (const Case& c : cases) {
    auto anim = Make({{{Key(0), Key(100, 1, {0}), Key(1000)}}});
    anim->Speed = c.speed;
    anim->TimeCarry = c.carry;
    Advance(*anim, c.elapsed);
    EXPECT_GE(anim->LayerTime[0], 0) << c.elapsed;
    EXPECT_LE(anim->LayerTime[0], 100) << c.elapsed;
    EXPECT_EQ(anim->TimeCarry, 0) << c.elapsed;
  }
}

// With TimeStep 40, elapsed time plus the carry advances in whole steps of 40 and the rest stays
// in TimeCarry. For example, 100 gives 80 with 20 kept; 30+20=50 gives 40 more with 10 kept;
// 20+10=30 gives no step; 10+30=40 gives one step with 0 kept.
TEST(AnimationBMPTest, TimeStepQuantisesAndCarries) {
  auto anim = Make({{{Key(0), Key(10000)}}}, nullptr, 40);
  struct Case {
    int32_t elapsed;
    float time, carry;
  } cases[] = {{100, 80, 20}, {30, 120, 10}, {20, 120, 30}, {10, 160, 0}};
  for (const auto& c : cases) {
    Advance(*anim, c.elapsed);
    EXPECT_FLOAT_EQ(anim->LayerTime[0], c.time) << c.elapsed;
    EXPECT_FLOAT_EQ(anim->TimeCarry, c.carry) << c.elapsed;
  }
  // Speed scales the elapsed time: 20 units at speed 2 make one step of 40, taking the layer from
  // 160 to 200.
  anim->Speed = 2;
  Advance(*anim, 20);
  EXPECT_FLOAT_EQ(anim->LayerTime[0], 200);
  // With the flag argument set, the expected 80 is below the earlier 200, so this call does not
  // continue from the previous layer time.
  anim->Update(nullptr, 95, IdentityMatrix(), 0, true, 0);
  EXPECT_FLOAT_EQ(anim->LayerTime[0], 80);
}

// Event 1 jumps to key args[0]. A nonzero args[1] names a JumpGuards slot whose set value stops
// the jump. A nonzero args[2] names a JumpTargets slot whose value replaces the target key. A
// target past the last key falls back to args[0], and an args[0] past the keys falls back to key
// 0.
TEST(AnimationBMPTest, JumpsGuardsAndTargets) {
  struct Case {
    const char* what;
    std::array<int16_t, 4> args;
    uint8_t guard, target;
    float time;  // after 250 units in steps of 50
  } cases[] = {
      {"to key 0 with overshoot", {0, 0, 0, 0}, 0, 0, 50},  // 200 -> 0 + 0, 50
      {"to itself, no overshoot", {1, 0, 0, 0}, 0, 0, 200},
      {"guarded: runs on", {0, 3, 0, 0}, 1, 0, 250},
      {"guard slot unset: jumps", {0, 4, 0, 0}, 1, 0, 50},
      {"target slot names key 2", {0, 0, 5, 0}, 0, 2, 300},
      {"target slot beyond the keys: v", {1, 0, 5, 0}, 0, 200, 200},
      {"v beyond the keys: key 0", {9, 0, 0, 0}, 0, 0, 50},
  };
  for (const auto& c : cases) {
    auto anim = Make({{{Key(0), Key(200, 1, c.args), Key(300)}}});
    // Slot 3 and slot 5 are set in every case, but only the rows whose arguments name them use
    // them.
    anim->JumpGuards[3] = c.guard;
    anim->JumpTargets[5] = c.target;
    Advance(*anim, 250);
    EXPECT_FLOAT_EQ(anim->LayerTime[0], c.time) << c.what;
  }
}

// Layer 1 has no events, so it shows whether layer 0's event reaches other layers. Only the end
// event (7) does, sending both layers to their last keys at 1000 and 2000.
TEST(AnimationBMPTest, WaitsSetTimesAndEnd) {
  struct Case {
    const char* what;
    uint8_t event;
    std::array<int16_t, 4> args;
    std::array<float, 2> after;  // layer times after 150 + 100 units
  } cases[] = {
      {"wait 1 s", 6, {1}, {100, 250}},
      {"random wait", 3, {2}, {100, 250}},  // the fake random halves: 1000
      {"short wait", 10, {5}, {200, 250}},  // 50 units
      {"short random wait", 9, {20}, {150, 250}},  // 100 units
      {"set time, at 100 and again at 100 + 100", 12, {0}, {50, 50}},
      {"end", 7, {}, {1000, 2000}},
  };
  for (const auto& c : cases) {
    // Each run advances 150 units and then 100 more.
    auto anim = Make({{{Key(0), Key(100, c.event, c.args), Key(1000)}, {Key(0), Key(2000)}}});
    Advance(*anim, 150);
    Advance(*anim, 100);
    EXPECT_FLOAT_EQ(anim->LayerTime[0], c.after[0]) << c.what;
    EXPECT_FLOAT_EQ(anim->LayerTime[1], c.after[1]) << c.what;
  }
}

// Event 5 with argument 1 switches to motion 1 and carries the 20-unit overshoot into both of its
// layers. IsMotionEnd turns true only once every layer has reached its last key. Layer 0 stops at
// 500 while layer 1 is still short of 800.
TEST(AnimationBMPTest, MotionEventAndEnd) {
  auto anim = Make({{{Key(0), Key(100, 5, {1}), Key(1000)}}, {{Key(0), Key(500)}, {Key(0), Key(800)}}});
  Advance(*anim, 120);
  EXPECT_EQ(anim->GetMotionIndex(), 1);
  EXPECT_FLOAT_EQ(anim->LayerTime[0], 20);
  EXPECT_FLOAT_EQ(anim->LayerTime[1], 20);
  EXPECT_FALSE(anim->IsMotionEnd());
  Advance(*anim, 600);
  EXPECT_FLOAT_EQ(anim->LayerTime[0], 500);
  EXPECT_FALSE(anim->IsMotionEnd());
  Advance(*anim, 600);
  EXPECT_TRUE(anim->IsMotionEnd());
  Advance(*anim, 50);
  EXPECT_FLOAT_EQ(anim->LayerTime[1], 800);
  EXPECT_EQ(anim->FindMotion("m1"), 1);
  EXPECT_EQ(anim->FindMotion("x"), -1);
  std::string name = "keep";
  // An index with no motion leaves the output string unchanged, and SetMotion(7) leaves motion 1
  // selected.
  anim->GetMotionName(5, name);
  EXPECT_EQ(name, "keep");
  anim->SetMotion(7, false);
  EXPECT_EQ(anim->GetMotionIndex(), 1);
  // A layer index below 0 or above the valid range sets every layer, so both entry 0 and entry 255
  // take the time.
  for (int32_t layer : {-1, 300}) {
    anim->SetLayerTime(layer, 42);
    EXPECT_FLOAT_EQ(anim->LayerTime[0], 42);
    EXPECT_FLOAT_EQ(anim->LayerTime[255], 42);
  }
}

TEST(AnimationBMPTest, SoundEventsAndRefresh) {
  FakeSound sound;
  // Event 8 at key 0 loads, sets the volume and plays the sound. Event 11 at 100 stops it. The
  // expected channel 3 matches FirstSoundChannel 1 plus the 2 that both events carry.
  auto anim = Make({{{Key(0, 8, {0, 128, 1, 2}), Key(100, 11, {2}), Key(1000)}}}, &sound);
  anim->Name = "anim";
  anim->Sounds().SetCount(1);
  TABMPSoundRecord record;
  record.Name = "snd";
  record.Data = "OggS....";
  record.LoadName = "snd.ogg";
  anim->Sounds().LoadRecords({record});
  anim->FirstSoundChannel = 1;
  anim->VolumeScale = 128;
  Advance(*anim, 10);
  Advance(*anim, 10);  // the entry event fires once
  ASSERT_EQ(sound.calls.size(), 3u);
  EXPECT_EQ(sound.calls[0].what, "load");
  EXPECT_EQ(sound.calls[0].channel, 3);
  // The load name is the animation's Name followed by the record's Name.
  EXPECT_EQ(sound.calls[0].name, "animsnd");
  EXPECT_EQ(sound.calls[1].value, 64);
  EXPECT_EQ(sound.calls[2].value, 1);  // looped
  Advance(*anim, 100);
  ASSERT_EQ(sound.calls.size(), 4u);
  EXPECT_EQ(sound.calls[3].what, "stop");
  EXPECT_EQ(sound.calls[3].channel, 3);
  // A restored state does not fire the key in force again.
  anim->SetMotion(0, true);
  anim->SetLayerTime(0, 120);
  anim->RefreshLayers();
  Advance(*anim, 1);
  EXPECT_EQ(sound.calls.size(), 4u);
}

// Event 2 on a layer's first key starts it at the day fraction: the pinned 0.5 shows up as the
// layer time. Layer 1 has no such event and stays at 0.
TEST(AnimationBMPTest, DailyLayersStartAtTheTimeOfDay) {
  auto anim = Make({{{Key(0, 2), Key(1000)}, {Key(0), Key(1000)}}});
  EXPECT_FLOAT_EQ(anim->LayerTime[0], 0.5f);
  EXPECT_FLOAT_EQ(anim->LayerTime[1], 0);
}

}  // namespace
}  // namespace kel
