#pragma once
// The Theora movie library: a picture decoder and a sound decoder over one Ogg file, read
// through the caller's call-backs. The library is linked in (libogg, libtheora, libvorbis);
// the binding keeps its 24 entry names in one table and binds each by name, so the callers
// see the same calls as ever.
//
// Both decoders index the file once when it is loaded (page offsets, packets completed
// before each page, key frames, sample positions), so any frame or sample is reached by a
// seek to the nearest earlier key frame or page and a decode forward.

#include <cstdint>
#include <memory>
#include <string>

namespace kel {

namespace theoralib {
// Reads count bytes at position (the stream is positioned there first); the bytes read.
using ReadCallback = int32_t (*)(void* stream, void* buffer, int64_t position, int32_t count);
using SizeCallback = int64_t (*)(void* stream);
// The address of row y (0 = top) of the target's 32-bit pixels.
using RowCallback = uint32_t* (*)(void* target, int32_t y);
// The target becomes at least 2 x 2 of that size (cleared to the empty grey when it changes).
using ResizeCallback = void (*)(void* target, int32_t width, int32_t height);

// theoralib_m_info's record: frame width and height, picture width, height, x and y offset
// (from the top left of the frame), frame rate numerator and denominator, pixel format
// (0 4:2:0, 2 4:2:2, 3 4:4:4).
inline constexpr int kInfoWords = 9;
// theoralib_w_info's record: channels, bits per sample (16), sampling rate.
inline constexpr int kSoundInfoWords = 3;
}  // namespace theoralib

class TTheoraLibDLL {
 public:
  // Binds every entry; raises std::runtime_error naming a missing one.
  void Load();

  void* (*theoralib_m_create)() = nullptr;
  void (*theoralib_m_free)(void* handle) = nullptr;
  void (*theoralib_m_init)(void* handle) = nullptr;
  int32_t (*theoralib_m_load)(void* handle, void* stream, theoralib::ReadCallback read, theoralib::SizeCallback size,
                              void* target, theoralib::RowCallback row, theoralib::ResizeCallback resize,
                              int32_t flags) = nullptr;
  int32_t (*theoralib_m_exists)(void* handle) = nullptr;
  int32_t (*theoralib_m_decodeframe)(void* handle, int32_t frame) = nullptr;
  void (*theoralib_m_setvrevers)(void* handle, int32_t on) = nullptr;
  void (*theoralib_m_setdecodemode)(void* handle, int32_t mode) = nullptr;
  int32_t (*theoralib_m_nowframe)(void* handle) = nullptr;
  int32_t (*theoralib_m_totalframe)(void* handle) = nullptr;
  int32_t (*theoralib_m_totaltime)(void* handle) = nullptr;
  const int32_t* (*theoralib_m_info)(void* handle) = nullptr;
  const char* (*theoralib_m_comment)(void* handle) = nullptr;

  void* (*theoralib_w_create)() = nullptr;
  void (*theoralib_w_free)(void* handle) = nullptr;
  void (*theoralib_w_init)(void* handle) = nullptr;
  int32_t (*theoralib_w_load)(void* handle, void* stream, theoralib::ReadCallback read,
                              theoralib::SizeCallback size) = nullptr;
  int32_t (*theoralib_w_exists)(void* handle) = nullptr;
  // Writes up to count 16-bit stereo frames from sample position on; the frames written.
  int32_t (*theoralib_w_decodesample)(void* handle, int16_t* buffer, int32_t position, int32_t count) = nullptr;
  int32_t (*theoralib_w_nowsample)(void* handle) = nullptr;
  int32_t (*theoralib_w_totalsample)(void* handle) = nullptr;
  int32_t (*theoralib_w_totaltime)(void* handle) = nullptr;
  const int32_t* (*theoralib_w_info)(void* handle) = nullptr;
  const char* (*theoralib_w_comment)(void* handle) = nullptr;
};

// Binds the library (the path names it for the messages; the code is linked in). False when
// an entry is missing.
bool BindTheoraDLL(const std::string& path);
void FreeTheoraDLL();
// The bound library, bound on first use; nullptr after FreeTheoraDLL.
const TTheoraLibDLL* TheoraLib();

// The conversion of one decoded row: Y'CbCr (video range, BT.601) to opaque ARGB8888, chroma
// taken at x >> xShift. Eight pixels a step in SSE2; the reference does one at a time, and
// both give the same pixels. Exposed for the tests and the benchmark.
void ConvertYCbCrRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int xShift, uint32_t* out,
                     int32_t width);
void ConvertYCbCrRowReference(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int xShift, uint32_t* out,
                              int32_t width);

}  // namespace kel
