// Runs the real kelanim program: files it builds load through the player's reader, and its
// dump prints what that reader made of them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "animation/ABMPFile.h"
#include "animation/MotionDataManager.h"
#include "tests/support/TempDir.h"
#include "tests/tools/ProgramResult.h"

namespace kel {
namespace {

using Result = test::ProgramResult;

// Runs the program through the shell with the path and each argument in single quotes. Standard
// output and error go to "stdout" and "stderr" in dir and are read back. The code is -1 when the
// shell did not exit normally.
Result Kelanim(const test::TempDir& dir, const std::vector<std::string>& args) {
  std::string command = "'" KELANIM_PATH "'";
  for (const std::string& a : args) command.append(" '").append(a).append("'");
  command.append(" > '").append((dir / "stdout").string()).append("' 2> '").append((dir / "stderr").string()).append("'");
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.Read("stdout"), dir.Read("stderr")};
}

// A media sink that loads nothing. It records "name=data" for every image and sound record in the
// order the reader passes them, so the test sees which embedded bytes reached it.
class NoMedia : public TABMPMedia {
 public:
  bool LoadImages(const std::vector<TABMPImageRecord>& images) override {
    for (const auto& r : images) names.push_back(r.Name + "=" + std::string(r.Data));
    return true;
  }
  bool LoadSounds(const std::vector<TABMPSoundRecord>& sounds) override {
    for (const auto& r : sounds) names.push_back(r.Name + "=" + std::string(r.Data));
    return true;
  }
  void GetImageSize(size_t, int32_t&, int32_t&) override {}
  std::vector<std::string> names;
};

TEST(KelanimTest, BuildsEveryFormatTheReaderTakes) {
  test::TempDir dir;
  dir.Write("pic.bin", "PIXELS");
  dir.Write("snd.bin", "NOISE");
  // The first key sets kind, blend, position, colour and one controller. The second gives only a
  // time, so the build must default every other field.
  const char* layerKeys = R"("keys": [{"time": 0, "kind": 2, "blend": 1, "posX": 7, "mulColor": "0x00FF00",
                "controllers": [{"wave": 2, "target": 13, "p": [90, 20]}]}, {"time": 500}])";
  for (std::string format : {"abmp10", "abmp11", "abmp12"}) {
    dir.Write("anim.json", R"({"format": ")" + format + R"(", "dataVersion": 12, "length": 900, "comment": "\u3042",
      "motions": [{"name": "m", "layers": [{"name": "l", "version": 17, )" + layerKeys + R"(}]}],
      "images": [{"name": "i", "kind": 2, "file": "pic.bin"}], "sounds": [{"name": "s", "file": "snd.bin"}]})");
    Result r = Kelanim(dir, {"build", (dir / "anim.json").string(), (dir / "a.b").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    MemoryStream stream(dir.Read("a.b"));
    TMotionDataManager cache;
    NoMedia media;
    TABMPLoadResult result;
    ASSERT_TRUE(ReadAnimationFile(stream, "a.b", cache, media, result)) << format;
    // format[5] is the last digit: "abmp11"[5] is '1', which gives 11.
    EXPECT_EQ(result.FormatVersion, format[5] - '0' + 10);
    EXPECT_EQ(result.Data->Length, 900u);
    EXPECT_EQ(result.Data->Comment, "\x82\xa0");  // CP932 inside the file
    const TABMPKey& k = result.Data->Motion(0).Layer(0).Keys[0];
    EXPECT_EQ(k.MulColor, 0x00FF00u);
    EXPECT_EQ(k.Controllers[0].P[1], 20);
    EXPECT_EQ(result.Data->Motion(0).Layer(0).Keys[1].Time, 500);
    EXPECT_EQ(media.names, (std::vector<std::string>{"i=PIXELS", "s=NOISE"}));
    // Gives the loaded data back to the manager before the next format reuses the names.
    cache.Release(result.Data);

    Result dump = Kelanim(dir, {"dump", (dir / "a.b").string()});
    ASSERT_EQ(dump.code, 0) << dump.err;
    // The dump converts the stored comment back, so the same character appears in UTF-8 in its
    // output.
    EXPECT_NE(dump.out.find("\"comment\": \"\xe3\x81\x82\""), std::string::npos);
    // The dump prints colours in decimal: 0x00FF00 is 65280.
    EXPECT_NE(dump.out.find("\"mulColor\": 65280"), std::string::npos);
  }

  // An old-family file with one image of kind 1 and a type 5 key carrying the colour 0x80112233.
  dir.Write("old.json", R"({"format": "ABMP7", "imageKind": 1, "image": "pic.bin",
    "motions": [{"name": "m", "layers": [{"name": "l", "keys": [{"time": 0, "type": 5, "color": "0x80112233"}]}]}],
    "sounds": [{"name": "s", "file": "snd.bin"}]})");
  ASSERT_EQ(Kelanim(dir, {"build", (dir / "old.json").string(), (dir / "old.b").string()}).code, 0);
  Result dump = Kelanim(dir, {"dump", (dir / "old.b").string()});
  ASSERT_EQ(dump.code, 0) << dump.err;
  EXPECT_NE(dump.out.find("\"format\": 7"), std::string::npos);
  // addColor is the colour's low 24 bits, 0x112233 = 1122867, without the top byte 0x80.
  EXPECT_NE(dump.out.find("\"addColor\": 1122867"), std::string::npos);
  // The load name ends in ".jpg", the extension of image kind 1.
  EXPECT_NE(dump.out.find("\"loadName\": \"old.jpg\""), std::string::npos);
}

// A kind of 300 fails the build with status 1 and names the field. A file holding only the tag is
// not a readable animation, so dump fails with 1. A missing argument is a usage error, status 2.
TEST(KelanimTest, RefusesBadInput) {
  test::TempDir dir;
  dir.Write("bad.json", R"({"format": "abmp12", "motions": [{"layers": [{"keys": [{"kind": 300}]}]}]})");
  Result r = Kelanim(dir, {"build", (dir / "bad.json").string(), (dir / "x.b").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("kind"), std::string::npos);
  dir.Write("junk.b", "abmp12");
  EXPECT_EQ(Kelanim(dir, {"dump", (dir / "junk.b").string()}).code, 1);
  EXPECT_EQ(Kelanim(dir, {"dump"}).code, 2);
}

// A misspelt or misplaced key is an error that names it, and nothing is written: a typo
// must not build an animation that silently takes the default.
TEST(KelanimTest, UnknownKeysAreErrors) {
  test::TempDir dir;
  const struct {
    const char* json;
    const char* named;
  } cases[] = {
      {R"({"motions": [{"name": "m", "layers": [{"name": "l", "keys": [{"time": 0, "colour": 5}]}]}]})",
       "\"motions[0].layers[0].keys[0].colour\""},
      {R"({"format": "abmp12", "widht": 640})", "\"widht\""},
      {R"({"images": [{"name": "i", "kind": 2, "orgin": [1, 2]}]})", "\"images[0].orgin\""},
      // A key of the newer formats means nothing in the oldest.
      {R"({"format": "ABMP7", "motions": [{"name": "m", "layers": [{"name": "l", "keys": [{"mulColor": 1}]}]}]})",
       "\"motions[0].layers[0].keys[0].mulColor\""},
  };
  // Each case must fail with status 1 and name the key by its path from the root, array indexes
  // included. It must also leave no output file.
  for (const auto& c : cases) {
    dir.Write("typo.json", c.json);
    Result r = Kelanim(dir, {"build", (dir / "typo.json").string(), (dir / "typo.b").string()});
    EXPECT_EQ(r.code, 1) << c.json;
    EXPECT_NE(r.err.find(std::string("unknown key ") + c.named), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "typo.b")) << c.json;
  }
  // The output's folder missing: said in so many words.
  dir.Write("ok.json", R"({"width": 8})");
  // The JSON is valid, so only the missing "anim" folder can make this build fail.
  Result r = Kelanim(dir, {"build", (dir / "ok.json").string(), (dir / "anim" / "button.b").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot write " + (dir / "anim" / "button.b").string() + ": the folder " +
                       (dir / "anim").string() + " does not exist"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace kel
