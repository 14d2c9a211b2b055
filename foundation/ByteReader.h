#pragma once
// The one bounded reader for byte buffers: every length and count is checked against
// the bytes left before it is used. A failed read leaves ok() false and returns zeros,
// so a parser can read a whole record and test once.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/LittleEndian.h"

namespace kel {

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const void* data, size_t size) : p_(static_cast<const uint8_t*>(data)), size_(size) {}
  explicit ByteReader(std::string_view bytes) : ByteReader(bytes.data(), bytes.size()) {}

  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }
  size_t size() const { return size_; }
  size_t left() const { return size_ - pos_; }
  bool AtEnd() const { return pos_ == size_; }
  const uint8_t* data() const { return p_; }

  // True when n more bytes are there; a failure otherwise.
  bool Has(size_t n) {
    if (ok_ && n <= left()) return true;
    ok_ = false;
    return false;
  }
  // True when count items of itemSize bytes each can still be there (guards counts before allocation).
  bool HasItems(uint64_t count, size_t itemSize) {
    if (ok_ && (itemSize == 0 || count <= left() / itemSize)) return true;
    ok_ = false;
    return false;
  }

  uint8_t U8() { return Has(1) ? p_[pos_++] : 0; }
  uint16_t U16() { return Has(2) ? Advance(GetU16(p_ + pos_), 2) : 0; }
  uint32_t U32() { return Has(4) ? Advance(GetU32(p_ + pos_), 4) : 0; }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  uint64_t U64() { return Has(8) ? Advance(GetU64(p_ + pos_), 8) : 0; }

  std::string_view Bytes(size_t n) {
    if (!Has(n)) return {};
    std::string_view v(reinterpret_cast<const char*>(p_ + pos_), n);
    pos_ += n;
    return v;
  }
  bool Skip(size_t n) {
    if (!Has(n)) return false;
    pos_ += n;
    return true;
  }
  bool Seek(size_t pos) {
    if (!ok_ || pos > size_) return ok_ = false;
    pos_ = pos;
    return true;
  }
  // The stream-string encoding: u16 length, then the bytes.
  std::string StreamString() { return std::string(Bytes(U16())); }

  void Fail() { ok_ = false; }

 private:
  template <typename T>
  T Advance(T v, size_t n) {
    pos_ += n;
    return v;
  }

  const uint8_t* p_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace kel
