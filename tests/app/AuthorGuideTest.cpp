// The guide for a game's authors: the files it shows are the skeleton's own, its commands build a
// game from them exactly as written, and that game plays in kelrun: the title, both pages, a save
// and a load, the choice, the ending and the music.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tools/JsonValue.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = KEL_SOURCE_DIR;
const fs::path kGuide = kSource / "docs" / "writing-a-game.md";
const fs::path kSkeleton = kSource / "docs" / "skeleton";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The 1-based number of the first line where two texts differ.
int FirstDifferentLine(const std::string& a, const std::string& b) {
  const auto ia = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first;
  return 1 + static_cast<int>(std::count(a.begin(), ia, '\n'));
}

struct Block {
  std::string info, body;
};

// The fenced blocks of a Markdown text with their info strings ("sh build", "text PATH").
std::vector<Block> Blocks(const std::string& text) {
  std::vector<Block> blocks;
  std::istringstream in(text);
  std::string line;
  Block* open = nullptr;
  while (std::getline(in, line)) {
    if (line.starts_with("```")) {
      if (open) {
        open = nullptr;
      } else {
        blocks.push_back({line.substr(3), {}});
        open = &blocks.back();
      }
    } else if (open) {
      open->body += line + "\n";
    }
  }
  return blocks;
}

std::vector<Block> BlocksWithInfo(const std::string& info) {
  std::vector<Block> found;
  for (Block& b : Blocks(ReadFile(kGuide)))
    if (b.info == info) found.push_back(b);
  return found;
}

// A folder laid out as the top of the repository after a build: the guide's commands run in it
// as written, and everything they write stays inside it.
class Workspace {
 public:
  Workspace() {
    fs::create_symlink(kSource / "docs", top_ / "docs");
    fs::create_symlink(kSource / "demo", top_ / "demo");
    fs::create_directory(top_ / "build");
    fs::create_symlink(KEL_TOOLS_DIR, top_ / "build" / "tools");
    fs::create_symlink(KEL_APP_DIR, top_ / "build" / "app");
  }
  fs::path operator/(const std::string& name) const { return top_ / name; }
  // Runs shell commands in the folder; the exit status.
  int Shell(const std::string& commands) const {
    top_.Write("commands.sh", commands);
    const std::string line = "cd '" + top_.path().string() + "' && bash -eu commands.sh >commands.log 2>&1";
    const int raw = std::system(line.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string Log() const { return top_.Read("commands.log"); }

 private:
  test::TempDir top_;
};

// The skeleton's script, line by line, for the positions a run stands at.
int LineAfter(const std::string& text, const std::string& command) {
  std::istringstream in(ReadFile(kSkeleton / "StartUp.s"));
  std::string line;
  bool seen = false;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.find(text) != std::string::npos) seen = true;
    else if (seen && line == command) return n;
  }
  return -1;
}

struct Played {
  JsonValue state;
  std::string audio;
};

// A kelrun of the built game; the state document and, when asked, the sound heard.
Played Play(const Workspace& w, const std::string& input, int ticks, bool audio = false) {
  const std::string command = "build/app/kelrun build/mygame --ticks " + std::to_string(ticks) + " --input \"" + input +
                              "\" --dump-state build/state.json" + (audio ? " --audio build/sound.raw" : "") + "\n";
  EXPECT_EQ(w.Shell(command), 0) << w.Log();
  Played run{JsonValue::Parse(ReadFile(w / "build/state.json")), audio ? ReadFile(w / "build/sound.raw") : std::string()};
  for (const JsonValue& e : run.state["errors"].Items()) ADD_FAILURE() << e.String();
  EXPECT_EQ(run.state["halt"].String(), "ticks");
  return run;
}

int GameLine(const Played& run) { return static_cast<int>(run.state["threads"].Items().at(0)["line"].Number()); }

int Choice(const JsonValue& state) {
  for (const JsonValue& v : state["variables"]["game"].Items())
    if (v["name"].String() == "choice") return static_cast<int>(v["values"].Items().at(0).Number());
  return -1;
}

double Loudness(const std::string& raw) {
  double sum = 0;
  const size_t n = raw.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    const auto s = static_cast<int16_t>(static_cast<uint8_t>(raw[2 * i]) | static_cast<uint8_t>(raw[2 * i + 1]) << 8);
    sum += double(s) * s;
  }
  return n ? std::sqrt(sum / double(n)) : 0;
}

TEST(AuthorGuide, ShowsTheSkeletonsFilesAsTheyAre) {
  size_t shown = 0;
  for (const Block& b : Blocks(ReadFile(kGuide))) {
    if (!b.info.starts_with("text docs/skeleton/")) continue;
    const fs::path file = kSource / b.info.substr(5);
    ASSERT_TRUE(fs::is_regular_file(file)) << b.info;
    const std::string real = ReadFile(file);
    EXPECT_TRUE(b.body == real) << b.info << " differs from the file from line " << FirstDifferentLine(b.body, real);
    ++shown;
  }
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kSkeleton)) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(shown, files) << "every file of docs/skeleton is shown in the guide once";
}

TEST(AuthorGuide, ItsCommandsBuildAGameThatPlays) {
  Workspace w;
  const std::vector<Block> build = BlocksWithInfo("sh build"), tryIt = BlocksWithInfo("sh try");
  ASSERT_EQ(build.size(), 1u);
  ASSERT_EQ(tryIt.size(), 1u);
  ASSERT_EQ(w.Shell(build[0].body), 0) << w.Log();
  ASSERT_TRUE(fs::is_regular_file(w / "build/mygame/GameData/data0.pack"));

  // The guide's own headless run: through both pages to "海へ行く" and its ending.
  ASSERT_EQ(w.Shell(tryIt[0].body), 0) << w.Log();
  const JsonValue tried = JsonValue::Parse(ReadFile(w / "build/mygame-state.json"));
  EXPECT_TRUE(tried["errors"].Items().empty());
  EXPECT_FALSE(tried["frames"].Items().empty());
  EXPECT_EQ(Choice(tried), 1);

  // One click a second, each on a page typed whole: the title, then the first page, which S
  // saves; the second page asks with its buttons; L brings the first page back, and the rest
  // is played to the ending of the sea.
  const int title = LineAfter("クリックではじめる", "\\clk"), page1 = LineAfter("やっと来たね", "\\clk");
  const int choose = LineAfter("これから、どうする", "\\btn"), ending = LineAfter("二人は海へ走った", "\\clk");
  ASSERT_TRUE(title > 0 && page1 > 0 && choose > 0 && ending > 0);
  EXPECT_EQ(GameLine(Play(w, "", 50)), title);
  const std::string toPage2 = "click:320,400@60 key:S@100 click:320,400@120 ";
  EXPECT_EQ(GameLine(Play(w, toPage2, 170)), choose);
  EXPECT_TRUE(fs::is_regular_file(w / "build/mygame/SaveData/SaveData1.svd"));
  EXPECT_EQ(GameLine(Play(w, toPage2 + "key:L@170", 200)), page1);
  const Played sea = Play(w, toPage2 + "key:L@170 click:320,400@200 click:200,220@260", 320, true);
  EXPECT_EQ(GameLine(sea), ending);
  EXPECT_EQ(Choice(sea.state), 1);
  // The looping music, heard from the first frame to the last.
  EXPECT_GT(Loudness(sea.audio.substr(0, 44100 * 4)), 1000.0);
  EXPECT_GT(Loudness(sea.audio.substr(sea.audio.size() - 44100 * 4)), 1000.0);
}

}  // namespace
}  // namespace kel
