#pragma once
// A file opened read-only and read at explicit offsets. Reads never move a shared position,
// so any number of threads may read one open file at once.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace kel::platform {

class RandomAccessFile {
 public:
  ~RandomAccessFile();
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;

  // nullptr when the path is no regular file or cannot be opened for reading.
  static std::unique_ptr<RandomAccessFile> Open(const std::filesystem::path& path);

  // The size when the file was opened.
  uint64_t Size() const { return size_; }
  // Reads exactly n bytes at offset; false when the file ends first or the read fails.
  bool ReadAt(uint64_t offset, void* buffer, size_t n) const;

 private:
  RandomAccessFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  uint64_t size_;
};

}  // namespace kel::platform
