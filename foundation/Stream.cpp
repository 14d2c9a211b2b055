/*
 * Implements the Stream helpers on top of the virtual Read, Write, Seek, Size and Position. Every
 * fixed-width read goes through ReadExact and every write through WriteAll, so a short transfer
 * yields false rather than a partial value. Integers use the little-endian Get/Put helpers, and
 * doubles travel as their 64-bit pattern. MemoryStream backs all of this with a std::string and a
 * position kept within 0..size.
 */
#include "foundation/Stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/LittleEndian.h"

namespace kel {

bool Stream::ReadU8(uint8_t& v) { return ReadExact(&v, 1); }

bool Stream::ReadU16(uint16_t& v) {
  uint8_t b[2];
  if (!ReadExact(b, 2)) return false;
  v = GetU16(b);
  return true;
}

bool Stream::ReadU32(uint32_t& v) {
  uint8_t b[4];
  if (!ReadExact(b, 4)) return false;
  v = GetU32(b);
  return true;
}

bool Stream::ReadI32(int32_t& v) {
  uint32_t u;
  if (!ReadU32(u)) return false;
  // The unsigned-to-signed conversion is modular, so 0xFFFFFFFF becomes -1.
  v = static_cast<int32_t>(u);
  return true;
}

bool Stream::ReadU64(uint64_t& v) {
  uint8_t b[8];
  if (!ReadExact(b, 8)) return false;
  v = GetU64(b);
  return true;
}

bool Stream::ReadF64(double& v) {
  uint64_t u;
  if (!ReadU64(u)) return false;
  v = std::bit_cast<double>(u);
  return true;
}

bool Stream::ReadBytes(std::string& out, size_t n) {
  // Never allocate more than the stream can deliver.
  if (Remaining() < 0 || static_cast<uint64_t>(Remaining()) < n) return false;
  // When the size check refuses, out is left as it was; only a read of the checked length resizes
  // it.
  out.resize(n);
  return ReadExact(out.data(), n);
}

bool Stream::WriteU8(uint8_t v) { return WriteAll(&v, 1); }

bool Stream::WriteU16(uint16_t v) {
  uint8_t b[2];
  PutU16(b, v);
  return WriteAll(b, 2);
}

bool Stream::WriteU32(uint32_t v) {
  uint8_t b[4];
  PutU32(b, v);
  return WriteAll(b, 4);
}

bool Stream::WriteU64(uint64_t v) {
  uint8_t b[8];
  PutU64(b, v);
  return WriteAll(b, 8);
}

bool Stream::WriteF64(double v) { return WriteU64(std::bit_cast<uint64_t>(v)); }

// Zero or negative counts copy nothing and return true; a failure can come after earlier chunks
// were already written.
bool Stream::CopyFrom(Stream& source, int64_t count) {
  char buf[65536];
  while (count > 0) {
    // Chunks never exceed the 64 KiB buffer: a count of 150000 moves 65536, 65536, then 18928
    // bytes.
    size_t chunk = static_cast<size_t>(std::min<int64_t>(count, sizeof buf));
    if (!source.ReadExact(buf, chunk)) return false;
    if (!WriteAll(buf, chunk)) return false;
    count -= static_cast<int64_t>(chunk);
  }
  return true;
}

size_t MemoryStream::Read(void* dst, size_t n) {
  // A position at the end reads nothing; otherwise n is cut to the bytes left.
  if (pos_ >= data_.size()) return 0;
  n = std::min(n, data_.size() - pos_);
  if (n) std::memcpy(dst, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

size_t MemoryStream::Write(const void* src, size_t n) {
  if (n == 0) return 0;
  // The string grows only to the end of this write; overwriting in the middle never shrinks it.
  if (pos_ + n > data_.size()) data_.resize(pos_ + n);
  std::memcpy(data_.data() + pos_, src, n);
  pos_ += n;
  return n;
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  // For example, End with offset -4 on 10 bytes gives 6; exactly Size() is allowed, and a refused
  // target leaves the position unchanged.
  int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? Position() : Size();
  int64_t target = base + offset;
  if (target < 0 || target > Size()) return -1;
  pos_ = static_cast<size_t>(target);
  return target;
}

void MemoryStream::SetSize(size_t n) {
  data_.resize(n);
  pos_ = std::min(pos_, n);
}

}  // namespace kel
