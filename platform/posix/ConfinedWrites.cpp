#include "platform/ConfinedWrites.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>

namespace kel::platform {

namespace {

std::atomic<AtomicWriteProbe> atomicWriteProbe{nullptr};

void Probe(const char* step) {
  if (AtomicWriteProbe probe = atomicWriteProbe.load()) probe(step);
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Reset(-1); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// kFailed, with what failed and the system's reason (read before anything else can change
// errno) when the caller asks for it.
WriteOutcome Failed(std::string* why, const char* step, int error) {
  if (why) *why = std::string(step) + ": " + std::error_code(error, std::generic_category()).message();
  return WriteOutcome::kFailed;
}

bool IsLinkAt(int folder, const char* name) {
  struct stat st {};
  return ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

bool PlainPart(const std::string& part) {
  return !part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos &&
         part.find('\0') == std::string::npos;
}

// Opens `folder`, then each of the first `count` parts below it as a folder, never through a
// link; with `make`, missing folders are made on the way.
WriteOutcome OpenFolders(const std::filesystem::path& folder, const std::vector<std::string>& parts, size_t count,
                         bool make, Descriptor& out, std::string* why = nullptr) {
  for (size_t i = 0; i < parts.size(); ++i)
    if (!PlainPart(parts[i])) return WriteOutcome::kRefused;
  out.Reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!out.Valid()) return Failed(why, "cannot open the folder", errno);
  constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  for (size_t i = 0; i < count; ++i) {
    const char* name = parts[i].c_str();
    int next = ::openat(out.Get(), name, kFolderFlags);
    if (next < 0 && errno == ENOENT && make) {
      if (::mkdirat(out.Get(), name, 0755) != 0 && errno != EEXIST) return Failed(why, "cannot make the folder", errno);
      next = ::openat(out.Get(), name, kFolderFlags);
    }
    if (next < 0) {
      const int error = errno;
      return IsLinkAt(out.Get(), name) ? WriteOutcome::kRefused : Failed(why, "cannot open the folder", error);
    }
    out.Reset(next);
  }
  return WriteOutcome::kDone;
}

// 0, or the errno of the failure (a write of nothing counts as a full disk).
int WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;  // a full disk (ENOSPC), the file size limit (EFBIG), ...
    if (n == 0) return ENOSPC;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

// Replaces `name` in the open folder: a temporary beside it (made anew, never through a link
// of its name), flushed, renamed over it, and the folder flushed so that the new name lasts.
// With `refuseLink`, a link in the file's place stays.
WriteOutcome ReplaceAt(int folder, const std::string& name, std::string_view bytes, bool refuseLink,
                       std::string* why) {
  if (refuseLink && IsLinkAt(folder, name.c_str())) return WriteOutcome::kRefused;
  const std::string tmp = name + ".tmp" + std::to_string(::getpid());
  ::unlinkat(folder, tmp.c_str(), 0);  // a stale temporary, or a link planted under its name
  Descriptor fd(::openat(folder, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.Valid()) return Failed(why, "cannot create the file", errno);
  const char* step = nullptr;
  int error = WriteAll(fd.Get(), bytes);
  if (error != 0) step = "cannot write the file";
  if (!step) Probe("flush");
  if (!step && ::fsync(fd.Get()) != 0) {
    error = errno;
    step = "cannot flush the file";
  }
  if (::close(fd.Release()) != 0 && !step) {
    error = errno;
    step = "cannot close the file";
  }
  if (!step) {
    Probe("rename");
    if (::renameat(folder, tmp.c_str(), folder, name.c_str()) == 0) {
      ::fsync(folder);
      return WriteOutcome::kDone;
    }
    error = errno;
    step = "cannot replace the file";
  }
  ::unlinkat(folder, tmp.c_str(), 0);
  return Failed(why, step, error);
}

// renameat that never replaces a file: 0, or the errno of the failure.
int RenameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
  if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: the name is looked at first.
  struct stat st {};
  if (::fstatat(toFolder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(fromFolder, from, toFolder, to) == 0 ? 0 : errno;
}

}  // namespace

void SetAtomicWriteProbe(AtomicWriteProbe probe) { atomicWriteProbe.store(probe); }

WriteOutcome WriteFileBelow(const std::filesystem::path& folder, const std::vector<std::string>& parts,
                            std::string_view bytes, std::string* why) {
  if (parts.empty()) return WriteOutcome::kRefused;
  Descriptor at;
  if (WriteOutcome opened = OpenFolders(folder, parts, parts.size() - 1, true, at, why); opened != WriteOutcome::kDone)
    return opened;
  return ReplaceAt(at.Get(), parts.back(), bytes, true, why);
}

WriteOutcome RenameBelow(const std::filesystem::path& folder, const std::vector<std::string>& from,
                         const std::vector<std::string>& to, std::string* why) {
  if (from.empty() || to.empty()) return WriteOutcome::kRefused;
  Descriptor source, target;
  if (WriteOutcome opened = OpenFolders(folder, from, from.size() - 1, false, source, why); opened != WriteOutcome::kDone)
    return opened;
  if (WriteOutcome opened = OpenFolders(folder, to, to.size() - 1, false, target, why); opened != WriteOutcome::kDone)
    return opened;
  if (const int error = RenameNoReplace(source.Get(), from.back().c_str(), target.Get(), to.back().c_str());
      error != 0) {
    if (error == EEXIST) {
      if (why) *why = "the name is taken";
      return WriteOutcome::kFailed;
    }
    return Failed(why, "cannot move the file", error);
  }
  ::fsync(target.Get());
  if (source.Get() != target.Get()) ::fsync(source.Get());
  return WriteOutcome::kDone;
}

WriteOutcome MakeFoldersBelow(const std::filesystem::path& folder, const std::vector<std::string>& parts) {
  Descriptor at;
  return OpenFolders(folder, parts, parts.size(), true, at);
}

WriteOutcome RemoveBelow(const std::filesystem::path& folder, const std::vector<std::string>& parts) {
  if (parts.empty()) return WriteOutcome::kRefused;
  Descriptor at;
  if (WriteOutcome opened = OpenFolders(folder, parts, parts.size() - 1, false, at); opened != WriteOutcome::kDone)
    return opened;
  const char* name = parts.back().c_str();
  if (::unlinkat(at.Get(), name, 0) == 0) return WriteOutcome::kDone;
  if (errno == EISDIR && ::unlinkat(at.Get(), name, AT_REMOVEDIR) == 0) return WriteOutcome::kDone;
  return WriteOutcome::kFailed;
}

bool AppendFileIn(const std::filesystem::path& folder, std::string_view name, std::string_view bytes, bool restart) {
  Descriptor at(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!at.Valid()) return false;
  const std::string file(name);
  // Non-blocking, so that a pipe planted under the name cannot hold the program.
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (restart ? O_TRUNC : 0);
  Descriptor fd(::openat(at.Get(), file.c_str(), flags, 0644));
  return fd.Valid() && WriteAll(fd.Get(), bytes) == 0;
}

bool WriteHostFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* why) {
  const std::filesystem::path parent = path.parent_path();
  Descriptor at(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!at.Valid()) return Failed(why, "cannot open the folder", errno) == WriteOutcome::kDone;
  if (!path.has_filename()) {
    if (why) *why = "no file name";
    return false;
  }
  return ReplaceAt(at.Get(), path.filename().string(), bytes, false, why) == WriteOutcome::kDone;
}

void LetOversizeWritesFail() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace kel::platform
