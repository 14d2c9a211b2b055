#include "platform/GameFileSystem.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/AsciiLower.h"
#include "platform/Cp932.h"

namespace kel::platform {

namespace fs = std::filesystem;

GameFileSystem::GameFileSystem(fs::path root) : root_(std::move(root)) {}

std::optional<fs::path> GameFileSystem::FindEntry(const fs::path& folder, const std::string& utf8) const {
  std::lock_guard lock(indexLock_);
  auto it = index_.find(folder);
  if (it == index_.end()) {
    std::map<std::string, std::vector<std::string>> entries;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return std::nullopt;
    for (fs::directory_iterator d(folder, ec), end; !ec && d != end; d.increment(ec)) {
      std::string name = d->path().filename().string();
      entries[FoldName(name)].push_back(std::move(name));
    }
    it = index_.emplace(folder, std::move(entries)).first;
  }
  auto entry = it->second.find(FoldName(utf8));
  if (entry == it->second.end()) return std::nullopt;
  // Of names that differ only in case, the exact one wins.
  const std::vector<std::string>& names = entry->second;
  auto exact = std::find(names.begin(), names.end(), utf8);
  return folder / (exact != names.end() ? *exact : names.front());
}

std::string GameFileSystem::FoldName(const std::string& utf8) const {
  return fold_ ? fold_(Utf8ToCp932(utf8)) : AsciiLower(utf8);
}

void GameFileSystem::SetNameFold(NameFold fold) {
  std::lock_guard lock(indexLock_);
  fold_ = std::move(fold);
  index_.clear();
}

void GameFileSystem::Forget(const fs::path& folder) const {
  std::lock_guard lock(indexLock_);
  index_.erase(folder);
}

void GameFileSystem::Refresh() const {
  std::lock_guard lock(indexLock_);
  index_.clear();
}

std::optional<std::vector<std::string>> GameFileSystem::Components(std::string_view name) {
  std::vector<std::string> parts;
  std::string cur;
  auto flush = [&]() -> bool {
    if (cur.empty() || cur == ".") {
    } else if (cur == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else {
      parts.push_back(cur);
    }
    cur.clear();
    return true;
  };
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool lead = (c >= 0x81 && c <= 0x9F) || c >= 0xE0;
    if (lead && i + 1 < name.size()) {
      cur += name[i];
      cur += name[++i];  // a trail byte 0x5C is not a separator
      continue;
    }
    if (c == '\\' || c == '/') {
      if (!flush()) return std::nullopt;
    } else {
      cur += static_cast<char>(c);
    }
  }
  if (!flush()) return std::nullopt;
  return parts;
}

std::optional<fs::path> GameFileSystem::Resolve(std::string_view name) const {
  auto parts = Components(name);
  if (!parts) return std::nullopt;
  fs::path p = root_;
  for (const std::string& part : *parts) {
    auto next = FindEntry(p, Cp932ToUtf8(part));
    if (!next) return std::nullopt;
    p = *next;
  }
  return p;
}

std::optional<fs::path> GameFileSystem::PathForWrite(std::string_view name) const {
  auto parts = Components(name);
  if (!parts || parts->empty()) return std::nullopt;
  fs::path p = root_;
  bool existing = true;
  for (const std::string& part : *parts) {
    std::string utf8 = Cp932ToUtf8(part);
    if (existing) {
      if (auto next = FindEntry(p, utf8)) {
        p = *next;
        continue;
      }
      existing = false;
    }
    p /= utf8;
  }
  return p;
}

bool GameFileSystem::Exists(std::string_view name) const { return Resolve(name).has_value(); }

bool GameFileSystem::IsFile(std::string_view name) const {
  auto p = Resolve(name);
  std::error_code ec;
  return p && fs::is_regular_file(*p, ec);
}

bool GameFileSystem::ReadFile(std::string_view name, std::string& out, uint64_t maxBytes) const {
  auto p = Resolve(name);
  if (!p) return false;
  bool tooLarge = false;
  uint64_t size = 0;
  if (ReadHostFile(*p, out, maxBytes, &tooLarge, &size)) return true;
  if (tooLarge && oversize_) oversize_(name, size, maxBytes);
  return false;
}

bool GameFileSystem::WriteFile(std::string_view name, std::string_view bytes) const {
  auto p = PathForWrite(name);
  if (!p) {
    if (writeFailure_) writeFailure_(name, "not written: the name leads out of the game folder");
    return false;
  }
  std::error_code ec;
  fs::create_directories(p->parent_path(), ec);
  std::string why;
  bool ok = WriteHostFileAtomic(*p, bytes, &why);
  // New folders and files change the listings along the path.
  Refresh();
  if (!ok && writeFailure_) writeFailure_(name, "not written: " + why);
  return ok;
}

namespace {

std::string ErrnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

// Makes the folder's entries (a file renamed into it) last through a power cut. A folder
// that cannot be opened or flushed is not a failure of the move itself.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// rename(2) that never replaces a file: 0, or the errno of the failure.
int RenameNoReplace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: the name is checked first.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

bool GameFileSystem::Rename(std::string_view from, std::string_view to) const {
  const auto source = Resolve(from);
  const auto target = PathForWrite(to);
  std::string why;
  if (!source) {
    why = "the file to move is missing";
  } else if (!target) {
    why = "the name leads out of the game folder";
  } else if (const int error = RenameNoReplace(*source, *target); error != 0) {
    why = error == EEXIST ? "the name is taken" : ErrnoText(error);
  } else {
    SyncFolder(target->parent_path());
  }
  Refresh();
  if (why.empty()) return true;
  if (writeFailure_) writeFailure_(from, "not moved to " + std::string(to) + ": " + why);
  return false;
}

bool GameFileSystem::Remove(std::string_view name) const {
  auto p = Resolve(name);
  std::error_code ec;
  if (!p || !fs::remove(*p, ec)) return false;
  Forget(p->parent_path());
  return true;
}

bool GameFileSystem::CreateFolder(std::string_view name) const {
  auto p = PathForWrite(name);
  std::error_code ec;
  if (!p) return false;
  bool ok = fs::create_directories(*p, ec) || fs::is_directory(*p, ec);
  Refresh();
  return ok;
}

std::vector<std::string> GameFileSystem::List(std::string_view folder) const {
  std::vector<std::string> names;
  auto p = Resolve(folder);
  if (!p) return names;
  std::error_code ec;
  for (fs::directory_iterator it(*p, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(Utf8ToCp932(it->path().filename().string()));
  }
  return names;
}

bool ReadHostFile(const fs::path& path, std::string& out, uint64_t maxBytes, bool* tooLarge, uint64_t* sizeOut) {
  if (tooLarge) *tooLarge = false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec) return false;
  if (sizeOut) *sizeOut = size;
  if (size > maxBytes) {
    if (tooLarge) *tooLarge = true;
    return false;
  }
  out.resize(size);
  f.read(out.data(), static_cast<std::streamsize>(size));
  out.resize(static_cast<size_t>(f.gcount()));
  return !f.bad();
}

namespace {
std::atomic<AtomicWriteProbe> atomicWriteProbe{nullptr};

void Probe(const char* step) {
  if (AtomicWriteProbe probe = atomicWriteProbe.load()) probe(step);
}
}  // namespace

void SetAtomicWriteProbe(AtomicWriteProbe probe) { atomicWriteProbe.store(probe); }

void LetOversizeWritesFail() { ::signal(SIGXFSZ, SIG_IGN); }

bool WriteHostFileAtomic(const fs::path& path, std::string_view bytes, std::string* why) {
  fs::path tmp = path;
  tmp += ".tmp" + std::to_string(::getpid());
  auto fail = [&](const char* step, int error) {
    if (why) *why = std::string(step) + ": " + ErrnoText(error);
    return false;
  };
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot create the file", errno);
  const char* p = bytes.data();
  size_t left = bytes.size();
  int error = 0;
  const char* step = nullptr;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A full disk or the file size limit (with SIGXFSZ ignored, the write answers EFBIG).
      error = n < 0 ? errno : ENOSPC;
      step = "cannot write the file";
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (!step) Probe("flush");
  if (!step && ::fsync(fd) != 0) {
    error = errno;
    step = "cannot flush the file";
  }
  if (::close(fd) != 0 && !step) {
    error = errno;
    step = "cannot close the file";
  }
  if (!step) {
    Probe("rename");
    if (std::rename(tmp.c_str(), path.c_str()) == 0) {
      SyncFolder(path.parent_path());
      return true;
    }
    error = errno;
    step = "cannot replace the file";
  }
  ::unlink(tmp.c_str());
  return fail(step, error);
}

}  // namespace kel::platform
