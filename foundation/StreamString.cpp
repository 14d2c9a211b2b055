/*
 * Writes and reads the u16-length-prefixed stream string through Stream's integer and byte
 * helpers.
 */
#include "foundation/StreamString.h"

#include <algorithm>

namespace kel {

void WriteStreamString(Stream* stream, std::string_view text) {
  if (!stream) return;
  // The length is checked before anything is written, so an overlong text leaves the stream
  // untouched.
  if (text.size() > kMaxStreamString) throw StreamStringTooLong();
  stream->WriteU16(static_cast<uint16_t>(text.size()));
  stream->WriteBytes(text);
}

std::string ReadStreamString(Stream* stream) {
  if (!stream) return {};
  uint16_t n = 0;
  if (!stream->ReadU16(n)) return {};
  std::string out(n, '\0');
  out.resize(stream->Read(out.data(), n));
  return out;
}

bool ReadStreamString(Stream& stream, std::string& out) {
  uint16_t n = 0;
  // ReadBytes refuses a length beyond Remaining() before allocating.
  return stream.ReadU16(n) && stream.ReadBytes(out, n);
}

}  // namespace kel
