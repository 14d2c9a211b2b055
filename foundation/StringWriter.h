#pragma once
// A growable byte-string builder whose capacity follows the last needed length in
// steps of 128 bytes, shrinking as well as growing.

#include <cstdint>
#include <string>
#include <string_view>

namespace kel {

class TStringWriter {
 public:
  TStringWriter() { Clear(); }

  void Clear();
  void Write(std::string_view text);
  void WritePChar(const char* p);
  std::string GetText() const { return Buffer.substr(0, static_cast<size_t>(Length_)); }

  int32_t Capacity() const { return Capacity_; }
  int32_t Length() const { return Length_; }

 private:
  void Reserve(int64_t needed);

  std::string Buffer;
  int32_t Capacity_ = 0;
  int32_t Length_ = 0;
};

}  // namespace kel
