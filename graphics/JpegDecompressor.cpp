/*
 * Runs libjpeg decompression from memory behind per-step jump points. ReadHeader creates the
 * library object on first use and reads the header; callers then set Info and call Start,
 * ReadLines and Finish in that order. OnErrorExit copies the library's message and jumps back to
 * the jump point of whichever step is running, which then returns false.
 */
#include "graphics/JpegDecompressor.h"

namespace kel {

namespace {

// Working memory of one decode, past which libjpeg fails cleanly instead of growing.
constexpr long kJpegMemoryLimit = 1L << 30;

}  // namespace

JpegDecompressor::~JpegDecompressor() {
  if (created_) jpeg_destroy_decompress(&cinfo_);
}

void JpegDecompressor::OnErrorExit(j_common_ptr cinfo) {
  auto* self = static_cast<JpegDecompressor*>(cinfo->client_data);
  (*cinfo->err->format_message)(cinfo, self->message_);
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

bool JpegDecompressor::ReadHeader(const uint8_t* data, size_t size) {
  if (!created_) {
    cinfo_.err = jpeg_std_error(&err_.pub);
    err_.pub.error_exit = OnErrorExit;
    err_.pub.output_message = OnOutputMessage;
    cinfo_.client_data = this;
    if (setjmp(err_.jump)) return false;
    created_ = true;  // destroying the zeroed object of a failed create is harmless
    jpeg_create_decompress(&cinfo_);
    cinfo_.client_data = this;
    cinfo_.mem->max_memory_to_use = kJpegMemoryLimit;
  }
  // A fresh jump point for the header read, since the one above only covers creation on the first
  // call.
  if (setjmp(err_.jump)) return false;
  jpeg_mem_src(&cinfo_, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo_, TRUE);
  return true;
}

bool JpegDecompressor::Start() {
  if (setjmp(err_.jump)) return false;
  jpeg_start_decompress(&cinfo_);
  return true;
}

bool JpegDecompressor::ReadLines(uint8_t* const* rows, int count) {
  if (setjmp(err_.jump)) return false;
  int done = 0;
  while (done < count) {
    JDIMENSION n = jpeg_read_scanlines(&cinfo_, const_cast<JSAMPARRAY>(rows + done),
                                       static_cast<JDIMENSION>(count - done));
    // Zero lines from a source that never suspends cannot progress, so returning false avoids
    // looping forever.
    if (n == 0) return false;  // a memory source never suspends
    done += static_cast<int>(n);
  }
  return true;
}

bool JpegDecompressor::Finish() {
  if (setjmp(err_.jump)) return false;
  jpeg_finish_decompress(&cinfo_);
  return true;
}

}  // namespace kel
