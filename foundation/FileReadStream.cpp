/*
 * Presents a RandomAccessFile as a read-only Stream with its own position; each Read is one
 * positioned read, and this class keeps no buffer.
 */
#include "foundation/FileReadStream.h"

#include <algorithm>

namespace kel {

size_t FileReadStream::Read(void* dst, size_t n) {
  if (pos_ >= Size()) return 0;
  // Clamps n to the bytes left: size 10, position 8, n 5 reads 2.
  n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), Size() - pos_));
  if (!file_->ReadAt(static_cast<uint64_t>(pos_), dst, n)) return 0;
  pos_ += static_cast<int64_t>(n);
  return n;
}

int64_t FileReadStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? pos_ : Size();
  int64_t target = base + offset;
  if (target < 0 || target > Size()) return -1;
  pos_ = target;
  return target;
}

}  // namespace kel
