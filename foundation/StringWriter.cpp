/*
 * Builds text in a std::string whose size is the capacity, with Length_ counting the bytes in use.
 */
#include "foundation/StringWriter.h"

#include <cstring>
#include <stdexcept>

namespace kel {

void TStringWriter::Reserve(int64_t needed) {
  if (needed > INT32_MAX - 128) throw std::length_error("TStringWriter: text too long");
  // Rounds up to the next multiple of 128 strictly above needed: 0 gives 128, 128 gives 256, 200
  // gives 256; the guard keeps that within int32.
  Capacity_ = static_cast<int32_t>((needed / 128 + 1) * 128);
  Buffer.resize(static_cast<size_t>(Capacity_));
}

void TStringWriter::Clear() {
  // Clear also shrinks the buffer back to 128 bytes.
  Reserve(0);
  Length_ = 0;
}

void TStringWriter::Write(std::string_view text) {
  Reserve(static_cast<int64_t>(Length_) + static_cast<int64_t>(text.size()));
  if (!text.empty()) std::memcpy(Buffer.data() + Length_, text.data(), text.size());
  Length_ += static_cast<int32_t>(text.size());
}

void TStringWriter::WritePChar(const char* p) {
  if (p) Write(std::string_view(p));
}

}  // namespace kel
