#pragma once
// Byte streams: the one currency of every loader and every save routine.
// A stream is a seekable sequence of bytes; MemoryStream owns its bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

enum class SeekOrigin { Begin, Current, End };

class Stream {
 public:
  virtual ~Stream() = default;

  // Reads up to n bytes; returns how many were read (short at the end).
  virtual size_t Read(void* dst, size_t n) = 0;
  // Writes n bytes; returns how many were written.
  virtual size_t Write(const void* src, size_t n) = 0;
  // Returns the new position, or -1 when the target is outside 0..Size().
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual int64_t Size() const = 0;
  virtual int64_t Position() const = 0;

  int64_t Remaining() const { return Size() - Position(); }

  // All-or-nothing reads: false (position unspecified) when the stream ends first.
  bool ReadExact(void* dst, size_t n) { return Read(dst, n) == n; }
  bool ReadU8(uint8_t& v);
  bool ReadU16(uint16_t& v);
  bool ReadU32(uint32_t& v);
  bool ReadI32(int32_t& v);
  bool ReadU64(uint64_t& v);
  bool ReadF64(double& v);
  bool ReadBytes(std::string& out, size_t n);

  bool WriteAll(const void* src, size_t n) { return Write(src, n) == n; }
  bool WriteU8(uint8_t v);
  bool WriteU16(uint16_t v);
  bool WriteU32(uint32_t v);
  bool WriteI32(int32_t v) { return WriteU32(static_cast<uint32_t>(v)); }
  bool WriteU64(uint64_t v);
  bool WriteF64(double v);
  bool WriteBytes(std::string_view bytes) { return WriteAll(bytes.data(), bytes.size()); }

  // Copies count bytes from source at its position; false when source runs short.
  bool CopyFrom(Stream& source, int64_t count);
};

// A growable in-memory stream, the equivalent of the class library's memory stream.
class MemoryStream : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::string bytes) : data_(std::move(bytes)) {}

  size_t Read(void* dst, size_t n) override;
  size_t Write(const void* src, size_t n) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  int64_t Position() const override { return static_cast<int64_t>(pos_); }

  // Truncates or zero-extends; the position is clamped to the new size.
  void SetSize(size_t n);
  void Clear() { data_.clear(); pos_ = 0; }

  const std::string& Bytes() const { return data_; }
  std::string& Bytes() { return data_; }
  std::string TakeBytes() { pos_ = 0; return std::move(data_); }
  const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(data_.data()); }

 private:
  std::string data_;
  size_t pos_ = 0;
};

}  // namespace kel
