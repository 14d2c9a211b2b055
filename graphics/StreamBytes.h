#pragma once
// The bytes from a stream's position to its end, for decoders that take a whole file.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Stream.h"

namespace kel {

// Memory streams lend their bytes without a copy; others are read into holder. The stream is
// left at its end.
inline std::string_view RestOfStream(Stream& stream, std::string& holder) {
  int64_t pos = stream.Position();
  int64_t left = stream.Remaining();
  if (left <= 0) return {};
  if (auto* memory = dynamic_cast<MemoryStream*>(&stream)) {
    stream.Seek(0, SeekOrigin::End);
    return std::string_view(memory->Bytes()).substr(static_cast<size_t>(pos));
  }
  if (!stream.ReadBytes(holder, static_cast<size_t>(left))) holder.clear();
  return holder;
}

}  // namespace kel
