// PNG and JPEG loading through the image object against the bare library call on the same file,
// both producing B, G, R, A rows in a new picture buffer (the bare call's from malloc): the
// ratio bare / ours is the figure (target 0.9 or more).

#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "foundation/Stream.h"
#include "graphics/ARGB8888.h"
#include "graphics/JpegCodec.h"
#include "tools/ImageWriters.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;

// A picture with smooth areas and fine noise, like a painted backdrop.
std::unique_ptr<kel::TALSGBitmap> Picture() {
  auto b = std::make_unique<kel::TALSGBitmap>();
  b->SetSize(kWidth, kHeight);
  std::mt19937 rng(7);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint32_t n = rng() & 7;
      uint32_t a = 255 - ((x / 64 + y / 64) % 4) * 40;
      b->Rows[y][x] = (a << 24) | ((x / 4 + n) & 0xFF) << 16 | ((y / 3 + n) & 0xFF) << 8 | (((x + y) / 8) & 0xFF);
    }
  return b;
}

const std::string& Png(kel::tools::PngKind kind) {
  static const std::string rgb = kel::tools::EncodePng(*Picture(), kel::tools::PngKind::Rgb);
  static const std::string rgba = kel::tools::EncodePng(*Picture(), kel::tools::PngKind::Rgba);
  return kind == kel::tools::PngKind::Rgb ? rgb : rgba;
}

const std::string& Jpeg() {
  static const std::string jpeg = [] {
    std::string out, error;
    kel::EncodeJpeg(*Picture(), 90, out, error);
    return out;
  }();
  return jpeg;
}

// --- The bare libpng call: rows of B, G, R, A straight from the library's transforms.
struct PngMemory {
  const std::string* bytes;
  size_t pos;
};

void PngRead(png_structp png, png_bytep out, size_t n) {
  auto* m = static_cast<PngMemory*>(png_get_io_ptr(png));
  if (n > m->bytes->size() - m->pos) png_error(png, "eof");
  std::memcpy(out, m->bytes->data() + m->pos, n);
  m->pos += n;
}

bool BarePng(const std::string& bytes, std::vector<uint8_t*>& rows) {
  PngMemory m{&bytes, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &m, PngRead);
  png_read_info(png, info);
  png_set_bgr(png);
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// A new output buffer per decode, as a loader must give each picture its own.
struct Output {
  Output() : pixels(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(kWidth) * kHeight * 4))), rows(kHeight) {
    for (int y = 0; y < kHeight; ++y) rows[y] = pixels + static_cast<size_t>(y) * kWidth * 4;
  }
  ~Output() { std::free(pixels); }
  uint8_t* pixels;
  std::vector<uint8_t*> rows;
};

void BM_PngBare(benchmark::State& state) {
  const std::string& bytes = Png(static_cast<kel::tools::PngKind>(state.range(0)));
  for (auto _ : state) {
    Output out;
    if (!BarePng(bytes, out.rows)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.pixels);
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

// Through the image object's loader, as the engine loads a picture file.
void LoadThroughImage(benchmark::State& state, const std::string& bytes, const char* name) {
  kel::MemoryStream stream(bytes);
  for (auto _ : state) {
    stream.Seek(0, kel::SeekOrigin::Begin);
    kel::TARGB8888 image;
    if (!image.LoadFromStream(&stream, name) || image.Bitmap() == nullptr) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(image.Bitmap());
  }
}

void BM_PngOurs(benchmark::State& state) {
  LoadThroughImage(state, Png(static_cast<kel::tools::PngKind>(state.range(0))), ".png");
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

// --- The bare libjpeg call: the accurate integer transform into B, G, R, A rows.
struct JpegErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void JpegFail(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1); }

bool BareJpeg(const std::string& bytes, jpeg_decompress_struct* c, JpegErrors* err, std::vector<uint8_t*>& rows) {
  c->err = jpeg_std_error(&err->pub);
  err->pub.error_exit = JpegFail;
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(c);
  jpeg_mem_src(c, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(c, TRUE);
  c->out_color_space = JCS_EXT_BGRA;
  c->dct_method = JDCT_ISLOW;
  jpeg_start_decompress(c);
  while (c->output_scanline < c->output_height)
    jpeg_read_scanlines(c, rows.data() + c->output_scanline, c->output_height - c->output_scanline);
  jpeg_finish_decompress(c);
  return true;
}

void BM_JpegBare(benchmark::State& state) {
  const std::string& bytes = Jpeg();
  for (auto _ : state) {
    Output out;
    jpeg_decompress_struct c{};
    JpegErrors err{};
    bool ok = BareJpeg(bytes, &c, &err, out.rows);
    jpeg_destroy_decompress(&c);
    if (!ok) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.pixels);
  }
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

void BM_JpegOurs(benchmark::State& state) {
  LoadThroughImage(state, Jpeg(), ".jpg");
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

constexpr int kRgb = static_cast<int>(kel::tools::PngKind::Rgb);
constexpr int kRgba = static_cast<int>(kel::tools::PngKind::Rgba);

BENCHMARK(BM_PngBare)->Arg(kRgb)->Arg(kRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngOurs)->Arg(kRgb)->Arg(kRgba)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegOurs)->Unit(benchmark::kMillisecond);

}  // namespace
