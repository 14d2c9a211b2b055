/*
 * Keeps one instance per name running by holding an exclusive flock on a lock file. The file lives
 * in XDG_RUNTIME_DIR, or in the temporary folder when that is unset or empty. The lock lasts while
 * the descriptor is open. The second class grants every Acquire.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/InstanceLock.h"

namespace kel::platform {

namespace {

class FileInstanceLock : public InstanceLock {
 public:
  ~FileInstanceLock() override { Release(); }

  bool Acquire(std::string_view name) override {
    // Releasing first means a repeated Acquire drops the lock it held before trying the new name.
    Release();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path folder = runtime && *runtime ? runtime : std::filesystem::temp_directory_path().string();
    std::string file(name);
    // A '/' becomes '_', so "a/b" locks "a_b.lock" directly in the folder.
    for (char& c : file) {
      if (c == '/') c = '_';
    }
    std::filesystem::path path = folder / (file + ".lock");
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return true;  // no lock file possible: run rather than refuse
    // With LOCK_NB, a lock held by another process fails at once instead of waiting.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd_);
      fd_ = -1;
      return false;
    }
    return true;
  }

  void Release() override {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_ = -1;
};

class NoInstanceLock : public InstanceLock {
 public:
  bool Acquire(std::string_view) override { return true; }
  void Release() override {}
};

}  // namespace

std::unique_ptr<InstanceLock> MakeFileInstanceLock() { return std::make_unique<FileInstanceLock>(); }
std::unique_ptr<InstanceLock> MakeNoInstanceLock() { return std::make_unique<NoInstanceLock>(); }

}  // namespace kel::platform
