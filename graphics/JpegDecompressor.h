#pragma once
// libjpeg's decompression object behind a small interface that never lets a library error
// jump through C++ frames: each step runs under its own jump point, owns no C++ object, and
// reports an error by returning false with the library's message kept.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE
#include <string>

#include <jpeglib.h>

namespace kel {

class JpegDecompressor {
 public:
  JpegDecompressor() = default;
  ~JpegDecompressor();
  JpegDecompressor(const JpegDecompressor&) = delete;
  JpegDecompressor& operator=(const JpegDecompressor&) = delete;

  // Reads the header of data, which must stay alive until the decoder is gone.
  bool ReadHeader(const uint8_t* data, size_t size);
  // The decompression parameters, to be set between ReadHeader and Start.
  jpeg_decompress_struct& Info() { return cinfo_; }
  bool Start();
  // Reads count output lines into rows[0..count).
  bool ReadLines(uint8_t* const* rows, int count);
  bool Finish();
  // The library's message of the last error.
  std::string Error() const { return message_; }

 private:
  struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
  };
  static void OnErrorExit(j_common_ptr cinfo);
  static void OnOutputMessage(j_common_ptr) {}

  jpeg_decompress_struct cinfo_{};
  ErrorManager err_{};
  char message_[JMSG_LENGTH_MAX] = {};
  bool created_ = false;
};

}  // namespace kel
