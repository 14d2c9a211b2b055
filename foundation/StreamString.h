#pragma once
// The stream string: u16 little-endian length, then that many bytes of CP932 text.

#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/Stream.h"

namespace kel {

constexpr size_t kMaxStreamString = 65535;

// Raised when a text cannot be stored as a stream string (over 65535 bytes).
class StreamStringTooLong : public std::length_error {
 public:
  StreamStringTooLong() : std::length_error("stream string over 65535 bytes") {}
};

// Writes the length and the bytes; nothing when stream is null. Throws
// StreamStringTooLong rather than write a length that disagrees with the bytes.
void WriteStreamString(Stream* stream, std::string_view text);
// Reads the length and up to that many bytes: a short stream yields only the bytes it
// holds. Empty when stream is null.
std::string ReadStreamString(Stream* stream);
// Strict form for loaders: false when the stream ends before the whole string.
bool ReadStreamString(Stream& stream, std::string& out);

}  // namespace kel
