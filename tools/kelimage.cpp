// kelimage: draws the demo game's pictures (gradients and simple shapes) and writes them in
// every picture format the player reads, so the demo ships no picture made elsewhere.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "foundation/TextRoutines.h"
#include "graphics/ALSGBitmap.h"
#include "graphics/ARGB8888Font.h"
#include "graphics/BmpCodec.h"
#include "graphics/ImageText.h"
#include "graphics/JpegCodec.h"
#include "graphics/SystemFontCache.h"
#include "platform/Cp932.h"
#include "platform/GlyphRasterizer.h"
#include "tools/ImageWriters.h"
#include "tools/ToolOutput.h"

namespace {

using kel::TALSGBitmap;
namespace fs = std::filesystem;

const char kUsage[] =
    "usage: kelimage demo OUT_DIR\n"
    "  writes the demo game's pictures into OUT_DIR: bg.png, bg.jpg, panel.bmp, button.png,\n"
    "  chara.argb (JPEG colour, JPEG mask), badge.argb (PNG colour, JPEG mask), the engine\n"
    "  screens' faces and headings: menu_save.png, menu_load.png, menu_log.png, menu_back.png,\n"
    "  slot.png, nodata.png, heading_menu.png, heading_save.png, heading_load.png, and the\n"
    "  quick save's notice saved.png. Their letters are drawn with the player's own text code\n"
    "  from the font file the headless runs use (package fonts-ipafont-gothic).\n";

uint32_t Pack(int a, int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

std::unique_ptr<TALSGBitmap> Draw(int w, int h, const std::function<uint32_t(int, int)>& pixel) {
  auto b = std::make_unique<TALSGBitmap>();
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->Rows[y][x] = pixel(x, y);
  b->ReplicateEdges();
  return b;
}

// Coverage 0..255 of a disc, softened over one pixel at its rim.
int Disc(int x, int y, double cx, double cy, double radius) {
  double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
  return static_cast<int>(std::lround(std::clamp(radius - d + 0.5, 0.0, 1.0) * 255));
}

// Letters for the pictures, drawn as the player draws a message's text: font slot 0 set to
// the headless runs' font file, smoothed at the best quality. Texts are UTF-8 here.
class Lettering {
 public:
  static bool Ready() { return fs::exists(kel::platform::kPinnedFontFile); }
  Lettering() {
    kel::GlyphCache().SetRasterizer(kel::platform::MakePinnedFontRasterizer(kel::platform::kPinnedFontFile));
    kel::FontSlot(0).SetSystemFont(kel::platform::Utf8ToCp932("ＭＳ ゴシック"), 0, false, 4);
  }
  static int Width(std::string_view utf8, int size) {
    const std::string text = kel::platform::Utf8ToCp932(utf8);
    int width = 0;
    for (size_t i = 0; i < text.size();) {
      const size_t n = kel::IsSJISLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
      width += kel::MeasureChar(std::string_view(text).substr(i, n), size, 0, false, size).cx;
      i += n;
    }
    return width;
  }
  // The text's cells with their top at y, centred on x.
  static void Centred(TALSGBitmap& b, int x, int y, std::string_view utf8, int size, uint32_t colour) {
    kel::DrawTextGlyphs(kel::GlyphTargetOf(b), x - Width(utf8, size) / 2, y, kel::platform::Utf8ToCp932(utf8), colour,
                        size, size, 0, false);
  }
};

bool Write(const fs::path& path, const std::string& bytes) {
  if (bytes.empty()) {
    std::fprintf(stderr, "kelimage: cannot encode %s\n", path.string().c_str());
    return false;
  }
  const std::string error = kel::tools::WriteToolOutput(path, bytes);
  if (!error.empty()) std::fprintf(stderr, "kelimage: %s\n", error.c_str());
  return error.empty();
}

std::string Jpeg(const TALSGBitmap& b, int quality) {
  std::string out, error;
  return kel::EncodeJpeg(b, quality, out, error) ? out : std::string();
}

int WriteDemo(const fs::path& dir) {
  if (!Lettering::Ready()) {
    std::fprintf(stderr, "kelimage: the font file %s is missing (package fonts-ipafont-gothic)\n",
                 kel::platform::kPinnedFontFile);
    return 1;
  }
  const Lettering letters;
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The backdrop: a vertical dusk gradient with a horizon band.
  auto bg = Draw(640, 480, [](int x, int y) {
    int band = y > 330 && y < 336 ? 60 : 0;
    return Pack(255, 40 + y * 150 / 480 + band, 60 + y * 80 / 480 + band, 160 - y * 100 / 480 + x * 20 / 640);
  });
  // A message panel: opaque, framed.
  auto panel = Draw(600, 120, [](int x, int y) {
    bool frame = x < 3 || y < 3 || x >= 597 || y >= 117;
    return frame ? Pack(255, 230, 230, 240) : Pack(255, 20, 24, 48 + y / 4);
  });
  // A button with rounded, translucent edges.
  auto button = Draw(160, 40, [](int x, int y) {
    double dx = std::max({0.0, 12.0 - x, x - 147.0}), dy = std::max({0.0, 12.0 - y, y - 27.0});
    int a = static_cast<int>(std::lround(std::clamp(12.5 - std::hypot(dx, dy), 0.0, 1.0) * 220));
    return Pack(a, 70 + y * 3, 110 + y * 2, 200);
  });
  // A character stand-in: a shaded disc whose shape lives in the mask.
  const int cw = 200, ch = 300;
  auto chara = Draw(cw, ch, [](int x, int y) { return Pack(255, 200 - y / 3, 120 + x / 4, 90 + y / 4); });
  auto charaMask = Draw(cw, ch, [](int x, int y) {
    int a = std::max(Disc(x, y, 100, 90, 70), Disc(x, y, 100, 240, 95));
    return Pack(255, a, a, a);
  });
  // A badge: a ring drawn in PNG colour with a soft JPEG mask.
  auto badge = Draw(64, 64, [](int x, int y) { return Pack(255, 250, 200 - x * 2, 60 + y * 2); });
  auto badgeMask = Draw(64, 64, [](int x, int y) {
    int a = Disc(x, y, 32, 32, 30) - Disc(x, y, 32, 32, 16) / 2;
    return Pack(255, a, a, a);
  });

  // The engine screens' faces: a rounded bar of one hue with a pictogram at its left (save:
  // an arrow down into a tray, load: an arrow up out of it, backlog: lines of text, back: a
  // cross) and its name beside it.
  auto face = [](int hue, const char* label, const std::function<bool(int, int)>& mark) {
    auto b = Draw(160, 40, [hue, mark](int x, int y) {
      double dx = std::max({0.0, 12.0 - x, x - 147.0}), dy = std::max({0.0, 12.0 - y, y - 27.0});
      int a = static_cast<int>(std::lround(std::clamp(12.5 - std::hypot(dx, dy), 0.0, 1.0) * 230));
      if (mark(x - 30, y - 20)) return Pack(a, 245, 245, 245);
      return Pack(a, hue == 0 ? 60 + y * 2 : 40, hue == 1 ? 90 + y * 2 : 60, hue == 2 ? 130 + y * 2 : 70);
    });
    Lettering::Centred(*b, 98, 11, label, 18, Pack(255, 245, 245, 245));
    return b;
  };
  auto arrow = [](int x, int y, bool down) {
    if (down) y = -y;
    bool head = y <= -2 && y >= -12 && std::abs(x) <= 12 + y;  // pointing up
    bool shaft = y > -4 && y <= 8 && std::abs(x) <= 3;
    return head || shaft || (y >= 10 && y <= 12 && std::abs(x) <= 14);
  };
  auto menuSave = face(1, "セーブ", [&](int x, int y) { return arrow(x, y, true); });
  auto menuLoad = face(2, "ロード", [&](int x, int y) { return arrow(x, y, false); });
  auto menuLog = face(2, "バックログ", [](int x, int y) {
    return std::abs(x) <= 14 && (std::abs(y + 8) <= 1 || std::abs(y) <= 1 || std::abs(y - 8) <= 1);
  });
  auto menuBack = face(0, "もどる", [](int x, int y) {
    return std::abs(x) <= 10 && std::abs(y) <= 10 && std::abs(std::abs(x) - std::abs(y)) <= 2;
  });
  // The screens' headings: the name over a thin gold rule, and what to do beneath it.
  auto heading = [](const char* name, const char* hint) {
    auto b = Draw(400, 64, [](int x, int y) { return y >= 38 && y < 40 && x >= 60 && x < 340 ? Pack(200, 255, 208, 112) : 0u; });
    Lettering::Centred(*b, 200, 2, name, 30, Pack(255, 255, 224, 160));
    if (*hint) Lettering::Centred(*b, 200, 46, hint, 16, Pack(255, 235, 235, 240));
    return b;
  };
  auto headingMenu = heading("メニュー", "");
  auto headingSave = heading("セーブ", "スロットを選んで「セーブ」を押してください");
  auto headingLoad = heading("ロード", "スロットを選んで「ロード」を押してください");
  // The quick save's notice: a small dark plate with its words.
  auto saved = Draw(176, 36, [](int x, int y) {
    double dx = std::max({0.0, 8.0 - x, x - 167.0}), dy = std::max({0.0, 8.0 - y, y - 27.0});
    int a = static_cast<int>(std::lround(std::clamp(8.5 - std::hypot(dx, dy), 0.0, 1.0) * 200));
    return Pack(a, 16, 24, 48);
  });
  Lettering::Centred(*saved, 88, 9, "セーブしました", 18, Pack(255, 255, 224, 160));
  // A save slot's face (its text is the slot's), and the picture of a slot without a save.
  auto slot = Draw(300, 60, [](int x, int y) {
    bool frame = x < 2 || y < 2 || x >= 298 || y >= 58;
    return frame ? Pack(255, 200, 210, 230) : Pack(200, 30, 40, 70 + y);
  });
  auto noData = Draw(80, 60, [](int x, int y) {
    bool cross = std::abs(x * 60 - y * 80) < 120 || std::abs((79 - x) * 60 - y * 80) < 120;
    return cross ? Pack(255, 120, 120, 130) : Pack(255, 50, 50, 60);
  });

  bool ok = Write(dir / "bg.png", kel::tools::EncodePng(*bg, kel::tools::PngKind::Rgb)) &&
            Write(dir / "bg.jpg", Jpeg(*bg, 90)) && Write(dir / "panel.bmp", kel::EncodeBmp32(*panel)) &&
            Write(dir / "button.png", kel::tools::EncodePng(*button, kel::tools::PngKind::Rgba)) &&
            Write(dir / "chara.argb", kel::tools::EncodeArgbSaveData(2, Jpeg(*chara, 90), Jpeg(*charaMask, 95))) &&
            Write(dir / "badge.argb",
                  kel::tools::EncodeArgbSaveData(4, kel::tools::EncodePng(*badge, kel::tools::PngKind::Rgb),
                                                 Jpeg(*badgeMask, 95))) &&
            Write(dir / "menu_save.png", kel::tools::EncodePng(*menuSave, kel::tools::PngKind::Rgba)) &&
            Write(dir / "menu_load.png", kel::tools::EncodePng(*menuLoad, kel::tools::PngKind::Rgba)) &&
            Write(dir / "menu_log.png", kel::tools::EncodePng(*menuLog, kel::tools::PngKind::Rgba)) &&
            Write(dir / "menu_back.png", kel::tools::EncodePng(*menuBack, kel::tools::PngKind::Rgba)) &&
            Write(dir / "slot.png", kel::tools::EncodePng(*slot, kel::tools::PngKind::Rgba)) &&
            Write(dir / "nodata.png", kel::tools::EncodePng(*noData, kel::tools::PngKind::Rgb)) &&
            Write(dir / "heading_menu.png", kel::tools::EncodePng(*headingMenu, kel::tools::PngKind::Rgba)) &&
            Write(dir / "heading_save.png", kel::tools::EncodePng(*headingSave, kel::tools::PngKind::Rgba)) &&
            Write(dir / "heading_load.png", kel::tools::EncodePng(*headingLoad, kel::tools::PngKind::Rgba)) &&
            Write(dir / "saved.png", kel::tools::EncodePng(*saved, kel::tools::PngKind::Rgba));
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3 || std::strcmp(argv[1], "demo") != 0) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return WriteDemo(argv[2]);
}
