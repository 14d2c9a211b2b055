/*
 * Opens a regular file read-only and reads byte ranges at absolute offsets with pread, which
 * leaves no shared file position between reads. Open checks the file type and records its size
 * once, at open time. ReadAt loops until the whole range is in the buffer, or fails.
 */
#include "platform/RandomAccessFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

namespace kel::platform {

RandomAccessFile::~RandomAccessFile() { close(fd_); }

std::unique_ptr<RandomAccessFile> RandomAccessFile::Open(const std::filesystem::path& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  // Directories, pipes and devices are refused, so the size passed to the object is that of a
  // regular file.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<RandomAccessFile>(new RandomAccessFile(fd, static_cast<uint64_t>(st.st_size)));
}

bool RandomAccessFile::ReadAt(uint64_t offset, void* buffer, size_t n) const {
  auto* p = static_cast<char*>(buffer);
  while (n > 0) {
    // An offset that off_t cannot hold fails here instead of wrapping negative in the cast below.
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
    ssize_t got = pread(fd_, p, n, static_cast<off_t>(offset));
    if (got < 0) {
      // A read interrupted by a signal is retried at the same offset.
      if (errno == EINTR) continue;
      return false;
    }
    // End of file before n bytes counts as failure; the buffer may already hold part of the range.
    if (got == 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

}  // namespace kel::platform
