// The player as a person sees it: kelplayer in a real X server (Xvfb), its window captured
// with xwd and compared pixel for pixel with the frame kelrun --frames writes for the same
// game. Skipped when Xvfb is not installed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/FrameRecorder.h"
#include "graphics/ARGB8888.h"
#include "tests/app/PngRead.h"
#include "tests/app/XClose.h"
#include "tests/support/TempDir.h"
#include "tools/ArchiveWriter.h"

namespace kel {
namespace {

bool OnPath(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// A child process ended (by signal, then reaped) when the object goes.
struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 300 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

// An XWD screen dump as 0x00RRGGBB pixels.
struct Screen {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

bool ReadXwd(const std::string& bytes, Screen& screen) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  auto be32 = [&](size_t at) -> uint32_t {
    return uint32_t{data[at]} << 24 | uint32_t{data[at + 1]} << 16 | uint32_t{data[at + 2]} << 8 | data[at + 3];
  };
  if (bytes.size() < 100) return false;
  const uint32_t headerSize = be32(0), format = be32(8), width = be32(16), height = be32(20);
  const uint32_t byteOrder = be32(28), bitsPerPixel = be32(44), bytesPerLine = be32(48), visualClass = be32(52);
  const uint32_t redMask = be32(56), greenMask = be32(60), blueMask = be32(64), colours = be32(76);
  if (format != 2 || width == 0 || width > 8192 || height == 0 || height > 8192) return false;
  if (redMask != 0xFF0000 || greenMask != 0xFF00 || blueMask != 0xFF) return false;
  const uint32_t step = bitsPerPixel / 8;
  if ((bitsPerPixel != 24 && bitsPerPixel != 32) || bytesPerLine < width * step) return false;
  const uint64_t start = uint64_t{headerSize} + uint64_t{colours} * 12;
  if (start + uint64_t{bytesPerLine} * height > bytes.size()) return false;
  // A DirectColor screen looks each channel up in its colour map.
  uint8_t ramp[3][256];
  for (int i = 0; i < 256; ++i) ramp[0][i] = ramp[1][i] = ramp[2][i] = static_cast<uint8_t>(i);
  if (visualClass == 5) {
    for (uint32_t i = 0; i < colours; ++i) {
      const size_t at = headerSize + size_t{i} * 12;
      const uint32_t pixel = be32(at);
      ramp[0][(pixel >> 16) & 0xFF] = data[at + 4];
      ramp[1][(pixel >> 8) & 0xFF] = data[at + 6];
      ramp[2][pixel & 0xFF] = data[at + 8];
    }
  }
  screen.width = static_cast<int>(width);
  screen.height = static_cast<int>(height);
  screen.pixels.resize(size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* b = data + start + size_t{y} * bytesPerLine + x * step;
      uint32_t v = 0;
      for (uint32_t k = 0; k < step; ++k) v |= uint32_t{b[byteOrder == 0 ? k : step - 1 - k]} << (8 * k);
      screen.pixels[size_t{y} * width + x] = uint32_t{ramp[0][(v >> 16) & 0xFF]} << 16 |
                                             uint32_t{ramp[1][(v >> 8) & 0xFF]} << 8 | ramp[2][v & 0xFF];
    }
  }
  return true;
}

constexpr int kWidth = 640, kHeight = 480;

// A game that shows a picture of two colours: the window must show it where the frame has it.
void MakeTwoColourGame(const std::filesystem::path& game) {
  std::filesystem::create_directories(game / "GameData");
  TARGB8888 picture;
  picture.SetSize(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) *picture.Bitmap()->Pixel(x, y) = y < 15 ? 0xFF3060C0u : 0xFFE02010u;
  MemoryStream bmp;
  ASSERT_TRUE(picture.SaveToStream(&bmp));
  tools::WriteArchiveFiles(game / "GameData" / "data0.pack",
                           {{"StartUp.s", "@@reset\r\n@@top\r\n\\gvar,img,pic\r\n\\scp,pic\r\n\\l,\"pic.bmp\"\r\n"
                                          "\\p,100,80,0,0\r\n\\e\r\n\\wait,99999\r\n"},
                            {"pic.bmp", bmp.TakeBytes()},
                            {"System\\etc\\Game.dat", "GameTitle=Screenshot\r\nScreenWidth=640\r\nScreenHeight=480\r\n"}},
                           {});
}

// Starts an X server on a free display number; its name (":N"), or empty when none started.
// Its root is white, so that a window that shows nothing cannot pass for a black frame.
// Servers started at the same moment by other test programs can race for one display
// number, and the loser exits: start again a few times before giving up. -noreset: by
// default the server resets whenever its last client leaves, and a client connecting
// during that reset is refused: the player, starting while xwininfo looks for its window,
// then ends with "no display".
std::string StartXvfb(Child& xvfb) {
  std::string number;
  for (int attempt = 0; attempt < 5 && number.empty(); ++attempt) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    if (xvfb.pid > 0) {
      kill(xvfb.pid, SIGKILL);
      waitpid(xvfb.pid, nullptr, 0);
    }
    xvfb.pid = fork();
    if (xvfb.pid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-wr", "-noreset", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(200 * (attempt + 1)));
  }
  return number.empty() ? std::string() : ":" + number;
}

void StartPlayer(Child& player, const std::string& display, const std::filesystem::path& game,
                 const std::filesystem::path& runtime) {
  player.pid = fork();
  if (player.pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("XDG_DATA_HOME", (std::filesystem::path(runtime) / "data").c_str(), 1);
    execl(KELPLAYER_PATH, KELPLAYER_PATH, game.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
}

// Waits for the player's kWidth x kHeight window: its id and its place on the screen;
// false when none appeared.
bool FindWindow(const std::string& display, unsigned long& id, int& left, int& top) {
  const std::regex geometry(R"((0x[0-9a-f]+) .*\s)" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                            R"(\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))");
  // A busy machine (a sanitizer build beside other test programs) can take many seconds
  // to bring the window up: give it a minute.
  const auto windowDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < windowDeadline) {
    std::smatch m;
    const std::string tree = Capture("DISPLAY=" + display + " xwininfo -root -tree 2>/dev/null");
    if (std::regex_search(tree, m, geometry)) {
      id = std::stoul(m[1], nullptr, 16);
      left = std::stoi(m[2]);
      top = std::stoi(m[3]);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool HaveX() { return OnPath("Xvfb") && OnPath("xwd") && OnPath("xwininfo"); }

TEST(Screenshot, ThePlayersWindowShowsTheFrameKelrunWrites) {
  if (!HaveX()) {
    GTEST_SKIP() << "Xvfb, xwd or xwininfo is missing (packages xvfb, x11-apps, x11-utils): "
                    "the on-screen comparison is skipped";
  }
  test::TempDir game, out, runtime;
  MakeTwoColourGame(game.path());
  Child xvfb;
  const std::string display = StartXvfb(xvfb);
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  Child player;
  StartPlayer(player, display, game.path(), runtime.path());
  unsigned long id = 0;
  int left = -1, top = -1;
  ASSERT_TRUE(FindWindow(display, id, left, top)) << "no " << kWidth << "x" << kHeight << " window appeared";

  // The same game headless; its last frame is what the window must show.
  const auto frames = out / "frames";
  const std::string run = std::string(KELRUN_PATH) + " " + game.path().string() + " --ticks 30 --frames " +
                          frames.string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0);
  std::vector<std::filesystem::path> written;
  for (const auto& entry : std::filesystem::directory_iterator(frames)) written.push_back(entry.path());
  ASSERT_FALSE(written.empty());
  std::sort(written.begin(), written.end());
  test::RgbaImage frame;
  ASSERT_TRUE(test::ReadPng(written.back(), frame));
  ASSERT_EQ(frame.width, kWidth);
  ASSERT_EQ(frame.height, kHeight);
  auto framePixel = [&](int x, int y) {
    const uint8_t* f = &frame.rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
    return uint32_t{f[0]} << 16 | uint32_t{f[1]} << 8 | f[2];
  };
  EXPECT_EQ(framePixel(100, 80), 0x3060C0u);
  EXPECT_EQ(framePixel(139, 109), 0xE02010u);
  EXPECT_EQ(framePixel(140, 80), 0u);

  // The window may take a while to show its picture on a busy machine: look again until it
  // matches or the time is up, then compare the last look pixel for pixel.
  Screen screen;
  auto countDiffering = [&]() {
    int count = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t s = screen.pixels[static_cast<size_t>(top + y) * screen.width + left + x];
        const uint8_t* f = &frame.rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
        if (s != (uint32_t{f[0]} << 16 | uint32_t{f[1]} << 8 | f[2])) ++count;
      }
    }
    return count;
  };
  for (int attempt = 0; attempt < 60; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(waitpid(player.pid, nullptr, WNOHANG), 0) << "the player ended";
    const std::string dump = Capture("xwd -root -silent -display " + display);
    ASSERT_TRUE(ReadXwd(dump, screen)) << "xwd gave " << dump.size() << " bytes";
    ASSERT_LE(left + kWidth, screen.width);
    ASSERT_LE(top + kHeight, screen.height);
    if (countDiffering() == 0) break;
  }

  // Keep what the window showed beside the test's output, for a person to look at.
  std::vector<uint32_t> shown(size_t{kWidth} * kHeight);
  int differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t s = screen.pixels[static_cast<size_t>(top + y) * screen.width + left + x];
      shown[static_cast<size_t>(y) * kWidth + x] = s;
      const uint8_t* f = &frame.rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
      const uint32_t expected = uint32_t{f[0]} << 16 | uint32_t{f[1]} << 8 | f[2];
      if (s != expected && differing++ < 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): screen " << std::hex << s << ", frame " << expected;
      }
    }
  }
  EXPECT_EQ(differing, 0);
  const std::vector<uint8_t> rgba = FrameRecorder::ToRgba(shown.data(), kWidth, kHeight);
  FrameRecorder::WritePng(out / "window.png", rgba.data(), kWidth, kHeight);
  if (const char* keep = std::getenv("KEL_SCREENSHOT_DIR")) {
    std::filesystem::copy_file(out / "window.png", std::filesystem::path(keep) / "window.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(written.back(), std::filesystem::path(keep) / "frame.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

// The window's close box in the player asks the exit question over the game's picture, drawn
// as kelrun draws it: the game's pixels around the question exactly, and the question's own
// (its frame, face and buttons; the letters may come from another face of the font) nearly all.
TEST(Screenshot, TheExitQuestionInThePlayersWindow) {
  if (!HaveX()) {
    GTEST_SKIP() << "Xvfb, xwd or xwininfo is missing (packages xvfb, x11-apps, x11-utils): "
                    "the on-screen comparison is skipped";
  }
  test::TempDir game, out, runtime;
  MakeTwoColourGame(game.path());

  // Headless first: the game's picture, then the question after a close at tick 20.
  const auto frames = out / "frames";
  const std::string run = std::string(KELRUN_PATH) + " " + game.path().string() +
                          " --ticks 24 --input close@20 --frames " + frames.string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0);
  std::filesystem::remove_all(game.path() / "SaveData");
  std::vector<std::filesystem::path> written;
  for (const auto& entry : std::filesystem::directory_iterator(frames)) written.push_back(entry.path());
  std::sort(written.begin(), written.end());
  ASSERT_FALSE(written.empty());
  auto pixels = [](const std::filesystem::path& file) {
    test::RgbaImage image;
    std::vector<uint32_t> read;
    if (!test::ReadPng(file, image) || image.width != kWidth || image.height != kHeight) return read;
    for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i)
      read.push_back(uint32_t{image.rgba[i * 4]} << 16 | uint32_t{image.rgba[i * 4 + 1]} << 8 | image.rgba[i * 4 + 2]);
    return read;
  };
  // The game's picture is the last frame (the question closed by its default, Cancel); the
  // question's is the first frame showing the game that differs from it.
  const std::vector<uint32_t> plain = pixels(written.back());
  ASSERT_EQ(plain.size(), static_cast<size_t>(kWidth) * kHeight);
  ASSERT_EQ(plain[80 * kWidth + 100], 0x3060C0u);
  std::vector<uint32_t> asked;
  for (const auto& file : written) {
    std::vector<uint32_t> p = pixels(file);
    if (p.size() == plain.size() && p[80 * kWidth + 100] == 0x3060C0u && p != plain) {
      asked = std::move(p);
      break;
    }
  }
  ASSERT_FALSE(asked.empty()) << "no frame of kelrun's shows the question";
  int boxLeft = kWidth, boxTop = kHeight, boxRight = 0, boxBottom = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (asked[static_cast<size_t>(y) * kWidth + x] != plain[static_cast<size_t>(y) * kWidth + x]) {
        boxLeft = std::min(boxLeft, x), boxTop = std::min(boxTop, y);
        boxRight = std::max(boxRight, x + 1), boxBottom = std::max(boxBottom, y + 1);
      }
  ASSERT_GT(boxRight - boxLeft, 300) << "the question is 425 pixels wide";

  Child xvfb;
  const std::string display = StartXvfb(xvfb);
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  Child player;
  StartPlayer(player, display, game.path(), runtime.path());
  unsigned long id = 0;
  int left = -1, top = -1;
  ASSERT_TRUE(FindWindow(display, id, left, top)) << "no " << kWidth << "x" << kHeight << " window appeared";

  Screen screen;
  auto look = [&]() {
    const std::string dump = Capture("xwd -root -silent -display " + display);
    return ReadXwd(dump, screen) && left + kWidth <= screen.width && top + kHeight <= screen.height;
  };
  auto at = [&](int x, int y) { return screen.pixels[static_cast<size_t>(top + y) * screen.width + left + x]; };
  // The game runs (its picture is up) before the close box is pressed.
  bool running = false;
  for (int attempt = 0; attempt < 120 && !running; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_EQ(waitpid(player.pid, nullptr, WNOHANG), 0) << "the player ended";
    running = look() && at(100, 80) == 0x3060C0u && at(139, 109) == 0xE02010u;
  }
  ASSERT_TRUE(running) << "the game's picture never showed";
  // The window found first may be one the player replaced while it started: look it up again
  // now that the game shows, and once more should it go away while the request is sent.
  bool sent = false;
  for (int attempt = 0; attempt < 5 && !sent; ++attempt) {
    ASSERT_TRUE(FindWindow(display, id, left, top));
    sent = test::SendCloseRequest(display, id);
  }
  ASSERT_TRUE(sent) << "the close request never reached the player's window";

  int outsideDiffering = 0, insideSame = 0, inside = 0;
  for (int attempt = 0; attempt < 60; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_EQ(waitpid(player.pid, nullptr, WNOHANG), 0) << "the close ended the player without asking";
    ASSERT_TRUE(look());
    outsideDiffering = insideSame = inside = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t expected = asked[static_cast<size_t>(y) * kWidth + x];
        if (x >= boxLeft && x < boxRight && y >= boxTop && y < boxBottom) {
          ++inside;
          insideSame += at(x, y) == expected;
        } else {
          outsideDiffering += at(x, y) != expected;
        }
      }
    if (outsideDiffering == 0 && insideSame * 100 >= inside * 90) break;
  }
  std::vector<uint32_t> shown(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) shown[static_cast<size_t>(y) * kWidth + x] = at(x, y);
  const std::vector<uint8_t> rgba = FrameRecorder::ToRgba(shown.data(), kWidth, kHeight);
  FrameRecorder::WritePng(out / "exit-question.png", rgba.data(), kWidth, kHeight);
  if (const char* keep = std::getenv("KEL_SCREENSHOT_DIR")) {
    std::filesystem::copy_file(out / "exit-question.png", std::filesystem::path(keep) / "exit-question.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
  EXPECT_EQ(outsideDiffering, 0);
  EXPECT_GE(insideSame * 100, inside * 90) << insideSame << " of " << inside << " pixels of the question as kelrun drew it";
}

}  // namespace
}  // namespace kel
