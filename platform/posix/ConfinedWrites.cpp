#include "platform/ConfinedWrites.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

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
                         bool make, Descriptor& out) {
  for (size_t i = 0; i < parts.size(); ++i)
    if (!PlainPart(parts[i])) return WriteOutcome::kRefused;
  out.Reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!out.Valid()) return WriteOutcome::kFailed;
  constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  for (size_t i = 0; i < count; ++i) {
    const char* name = parts[i].c_str();
    int next = ::openat(out.Get(), name, kFolderFlags);
    if (next < 0 && errno == ENOENT && make) {
      if (::mkdirat(out.Get(), name, 0755) != 0 && errno != EEXIST) return WriteOutcome::kFailed;
      next = ::openat(out.Get(), name, kFolderFlags);
    }
    if (next < 0) return IsLinkAt(out.Get(), name) ? WriteOutcome::kRefused : WriteOutcome::kFailed;
    out.Reset(next);
  }
  return WriteOutcome::kDone;
}

bool WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Replaces `name` in the open folder: a temporary beside it (made anew, never through a link
// of its name), flushed, renamed over it. With `refuseLink`, a link in the file's place stays.
WriteOutcome ReplaceAt(int folder, const std::string& name, std::string_view bytes, bool refuseLink) {
  if (refuseLink && IsLinkAt(folder, name.c_str())) return WriteOutcome::kRefused;
  const std::string tmp = name + ".tmp" + std::to_string(::getpid());
  ::unlinkat(folder, tmp.c_str(), 0);  // a stale temporary, or a link planted under its name
  Descriptor fd(::openat(folder, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.Valid()) return WriteOutcome::kFailed;
  bool ok = WriteAll(fd.Get(), bytes);
  if (ok) Probe("flush");
  ok = ok && ::fsync(fd.Get()) == 0;
  ok = ::close(fd.Release()) == 0 && ok;
  if (ok) Probe("rename");
  if (ok && ::renameat(folder, tmp.c_str(), folder, name.c_str()) == 0) return WriteOutcome::kDone;
  ::unlinkat(folder, tmp.c_str(), 0);
  return WriteOutcome::kFailed;
}

}  // namespace

void SetAtomicWriteProbe(AtomicWriteProbe probe) { atomicWriteProbe.store(probe); }

WriteOutcome WriteFileBelow(const std::filesystem::path& folder, const std::vector<std::string>& parts,
                            std::string_view bytes) {
  if (parts.empty()) return WriteOutcome::kRefused;
  Descriptor at;
  if (WriteOutcome opened = OpenFolders(folder, parts, parts.size() - 1, true, at); opened != WriteOutcome::kDone)
    return opened;
  return ReplaceAt(at.Get(), parts.back(), bytes, true);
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
  return fd.Valid() && WriteAll(fd.Get(), bytes);
}

bool WriteHostFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path parent = path.parent_path();
  Descriptor at(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return at.Valid() && path.has_filename() &&
         ReplaceAt(at.Get(), path.filename().string(), bytes, false) == WriteOutcome::kDone;
}

}  // namespace kel::platform
