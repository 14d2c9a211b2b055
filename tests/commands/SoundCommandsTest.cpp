// The "snd" and "dsnd" commands driven by scripts over a sound system on a capture device,
// one line per row: the results each leaves and the error text it logs.

#include "commands/SoundCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/interpreter/KelScript.h"
#include "foundation/SystemData.h"
#include "platform/headless/CaptureAudioSink.h"
#include "scene/ScriptObject.h"
#include "platform/headless/ManualClock.h"
#include "sound/SoundSystem.h"
#include "sound/WaveDataManager.h"
#include "tests/commands/CommandRig.h"
#include "tests/sound/SoundFixtures.h"

namespace kel {
namespace {

constexpr int kDeviceChannels = 5;  // four effect channels and the stream

// The data files of the rig: "bgm\a.ogg" (1.5 s of stereo music), "se.ogg" (0.1 s) and
// "bad.ogg" (not a sound).
std::vector<std::pair<std::string, std::string>> SoundFiles() {
  return {{"bgm\\a.ogg", test::ReadFixture("plain44s.ogg")},
          {"se.ogg", test::ReadFixture("short.ogg")},
          {"bad.ogg", "not a sound"}};
}

// A sound system mixing on a capture device, over the rig's files; made before the script
// starts and ended after it.
struct SoundParts {
  SoundParts() {
    InitSystemConfig();
    CreateWaveDataManager(1 << 24);
    ddsd.ChannelCount = kDeviceChannels;
    ddsd.SetHaltHandler([](const std::string&) {});
    EXPECT_TRUE(ddsd.Initialize());
    for (auto& [name, bytes] : SoundFiles()) files[name] = bytes;
    TSoundDataAccess data;
    data.resolve = [this](std::string_view name) { return files.count(std::string(name)) ? std::string(name) : ""; };
    data.open = [this](std::string_view name) -> std::unique_ptr<MemoryStream> {
      auto it = files.find(std::string(name));
      return it == files.end() ? nullptr : std::make_unique<MemoryStream>(it->second);
    };
    sound = std::make_unique<TSoundSystem>(ddsd, 16384, data);
    clock.Settle(1);
  }
  ~SoundParts() {
    clock.Release();
    sound.reset();
    CreateWaveDataManager(0);
    InitSystemConfig();
  }
  std::map<std::string, std::string> files;
  platform::ManualClock clock{1000};
  platform::CaptureAudioSink sink{clock};
  TDDSD7 ddsd{&sink, clock};
  std::unique_ptr<TSoundSystem> sound;
};

class SoundRig : private SoundParts, public test::CommandRig {
 public:
  SoundRig() : SoundParts(), CommandRig({}, SoundFiles(), sound.get()) {}
  // A streamed channel's equaliser band gain as a game save records it.
  float Band(int channel, int band) {
    MemoryStream saved;
    EXPECT_TRUE(sound->SaveToStream(saved));
    const size_t at =
        (kDeviceChannels - 1) * kEffectRecordBytes + size_t(channel) * kStreamRecordBytes + 145 + 4 * size_t(band);
    float v = 0;
    std::memcpy(&v, saved.Data() + at, 4);
    return v;
  }
};

std::unique_ptr<test::CommandRig> MakeSoundRig() { return std::make_unique<SoundRig>(); }

using Row = test::CommandRow;

const std::string kStreamBad = std::string(sound_messages::kStreamLoadFailed) + "bad.ogg";
const std::string kEffectBad = std::string(sound_messages::kEffectLoadFailed) + "bad.ogg";
// 未定義の命令
constexpr const char* kUndefined = "\x96\xA2\x92\xE8\x8B`\x82\xCC\x96\xBD\x97\xDF";

TEST(SoundCommands, StreamedChannel) {
  const Row rows[] = {
      {"\\gp", {0}, {"NoFile"}},
      {"\\l,\"bgm\\a.ogg\"\\gp", {1}, {"Stop"}},
      {"\\l,\"bgm\\a.ogg\"\\p,1\\gp", {3}, {"LoopPlay"}},
      {"\\l,\"bgm\\a.ogg\"\\p,0\\gp", {2}, {"Play"}},
      {"\\l,\"bgm\\a.ogg\"\\p,2\\?p", {1}, {}},
      {"\\l,\"bgm\\a.ogg\"\\p,1\\?p", {2}, {}},
      {"\\l,\"bgm\\a.ogg\"\\p,1\\s,0\\?p", {0}, {}},
      {"\\l,\"bgm\\a.ogg\"\\p,1\\s,1\\?p", {0}, {}},
      {"\\?p", {0}, {}},
      {"\\gf", {0}, {""}},
      {"\\l,\"bgm\\a.ogg\"\\gf", {1}, {"bgm\\a.ogg"}},
      {"\\l,\"bgm\\a.ogg\"\\?l", {}, {"bgm\\a.ogg"}},
      {"\\l,\"bgm\\a.ogg\"\\i\\gf", {0}, {""}},
      {"\\l,\"bgm\\a.ogg\"\\tt", {1500}, {""}},
      {"\\l,\"bgm\\a.ogg\"\\?tt", {1500}, {""}},
      {"\\l,\"bgm\\a.ogg\"\\gt", {1500}, {""}},
      {"\\l,\"bgm\\a.ogg\"\\sk,500\\?sk", {500}, {}},
      {"\\l,\"bgm\\a.ogg\"\\?nt", {0}, {}},
      {"\\?nv,2", {0}, {}},
      {"\\v,100,0\\?v", {100}, {}},
      {"\\v,100,0\\gv", {100}, {""}},
      {"\\v,100,0\\i\\?v", {256}, {}},
      {"\\t,3\\?t", {3}, {}},
      {"\\vtn,4\\?vtn", {4}, {}},
      {"\\t,5\\l,\"bgm\\a.ogg\"\\?t", {5}, {}},  // a load keeps the channel's group
      {"\\pan,100,0\\?pan", {100}, {}},
      {"\\pan,-300,0\\?pan", {-256}, {}},
      {"\\agc,100\\?agc", {100, 256, 50, 7}, {}},
      {"\\agc,100,200,30,40\\?agc", {100, 200, 30, 40}, {}},
      {"\\agc,255,255,1,255\\?agc", {256, 256, 1, 256}, {}},
      {"\\agc,100,200,30,40\\agc,100,0,30,40\\?agc", {0, 0, 0, 0}, {}},
      {"\\agc,100\\?agc\\gp", {0, 256, 50, 7}, {}},  // "gp" leaves the other answers
      {"\\agc,100\\?agc\\?p", {0, 0, 0, 0}, {}},     // "?p" clears them first
      {"\\sv,5\\?v", {256}, {}},
      {"\\scp,snd[0]\\v,50,0\\scp,snd[1]\\sw,-1,99\\scp,snd[15]\\?v", {50}, {}},
      {"\\scp,snd[2],snd[3]\\v,60,0\\scp,snd[3]\\?v", {60}, {}},
      {"\\l,\"bad.ogg\"", {}, {}, kStreamBad.c_str()},
      {"\\v,100\\?v", {100}, {}},  // no fade time: at once
      {"\\v,0,1000\\?v", {0}, {}},  // the volume it fades to
      {"\\zzz", {}, {}, kUndefined},
  };
  test::CheckRows(MakeSoundRig, "snd[1]", rows);
}

TEST(SoundCommands, EffectChannel) {
  const Row rows[] = {
      {"\\gp", {0}, {"NoFile"}},
      {"\\l,\"se.ogg\"\\gp", {1}, {"Stop"}},
      {"\\l,\"se.ogg\"\\p,1\\gp", {3}, {"LoopPlay"}},
      {"\\l,\"se.ogg\"\\p,0\\gp", {2}, {"Play"}},
      {"\\l,\"se.ogg\"\\p,1\\?p", {2}, {}},
      {"\\l,\"se.ogg\"\\p,1\\s\\?p", {0}, {}},
      {"\\l,\"se.ogg\"\\gf", {1}, {"se.ogg"}},
      {"\\l,\"se.ogg\"\\?l", {}, {"se.ogg"}},
      {"\\l,\"se.ogg\"\\i\\gf", {0}, {""}},
      {"\\v,100\\?v", {100}, {}},
      {"\\mv,90\\gv", {90}, {""}},
      {"\\t,2\\?t", {2}, {}},
      {"\\vtn,6\\?vtn", {6}, {}},
      {"\\t,5\\l,\"se.ogg\"\\?t", {5}, {}},
      {"\\l,\"bad.ogg\"", {}, {}, kEffectBad.c_str()},
      {"\\pan,1,0", {}, {}, kUndefined},  // not an effect command
  };
  test::CheckRows(MakeSoundRig, "dsnd[1]", rows);
}

// A file that is no sound is reported once, with the command's text and the file's name, so
// that an author can find it.
TEST(SoundCommands, AFailedLoadNamesTheFile) {
  for (const auto& [variable, expected] : {std::pair{"snd[1]", kStreamBad}, std::pair{"dsnd[1]", kEffectBad}}) {
    SoundRig rig;
    rig.Exec(variable, "\\l,\"bad.ogg\"");
    const std::vector<std::string> errors = rig.h.Errors();
    ASSERT_FALSE(errors.empty()) << variable;
    EXPECT_EQ(errors[0], "[ERROR]:" + expected) << variable;
  }
}

TEST(SoundCommands, EqualiserTakesFourOrEightGains) {
  struct Case {
    const char* line;
    float low, high;
  } cases[] = {
      {"\\eq,128,256,256,256,0", 0.5f, 1.0f},
      {"\\eq,256,256,256,128,0", 1.0f, 0.5f},
      {"\\eq,128,256,256,256,256,256,256,255,0", 0.5f, 1.0f},
      {"\\eq,256,256,256,256,256,256,256,128,0", 1.0f, 0.5f},
  };
  for (const Case& c : cases) {
    SoundRig r;
    r.Exec("snd[1]", c.line);
    EXPECT_EQ(r.h.FirstError(), "") << c.line;
    EXPECT_NEAR(r.Band(1, 0), c.low, 0.01) << c.line;
    EXPECT_NEAR(r.Band(1, 255), c.high, 0.01) << c.line;
  }
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

TEST(SoundCommands, ObjectsDescribeTheirChannels) {
  struct Case {
    const char* variable;
    const char* lines;
    const char* info;
  } cases[] = {
      {"snd[1]", "\\i", "file() state(0) vol(256) type(0) "},
      {"snd[1]", "\\l,\"bgm\\a.ogg\"\\p,1\\v,100,0\\t,3", "file(bgm\\a.ogg) state(2) vol(100) type(3) "},
      {"snd[2]", "\\l,\"bgm\\a.ogg\"\\p,0", "file(bgm\\a.ogg) state(1) vol(256) type(0) "},
      {"dsnd[1]", "\\t,2\\l,\"se.ogg\"\\mv,90", "file(se.ogg) state(0) vol(90) type(2) "},
      {"dsnd[3]", "\\l,\"se.ogg\"\\p,1", "file(se.ogg) state(2) vol(256) type(0) "},
  };
  for (const Case& c : cases) {
    SoundRig r;
    r.Exec(c.variable, c.lines);
    std::string info;
    ASSERT_NE(r.Object(c.variable), nullptr) << c.variable;
    r.Object(c.variable)->GetInfo(info);
    EXPECT_EQ(info, c.info) << c.variable << " " << c.lines;
  }
}

}  // namespace
}  // namespace kel
