#pragma once
// A read-only stream over a file opened for reading at explicit offsets.

#include <memory>

#include "foundation/Stream.h"
#include "platform/RandomAccessFile.h"

namespace kel {

class FileReadStream : public Stream {
 public:
  explicit FileReadStream(std::unique_ptr<platform::RandomAccessFile> file) : file_(std::move(file)) {}

  size_t Read(void* dst, size_t n) override;
  size_t Write(const void*, size_t) override { return 0; }
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() const override { return static_cast<int64_t>(file_->Size()); }
  int64_t Position() const override { return pos_; }

 private:
  std::unique_ptr<platform::RandomAccessFile> file_;
  int64_t pos_ = 0;
};

}  // namespace kel
