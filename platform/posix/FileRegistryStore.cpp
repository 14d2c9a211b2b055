/*
 * Keeps registry keys and values, under the Windows root key names, in a tab-separated text file
 * layered over a read-only seed tree parsed from the game's files. Reads call Refresh, which
 * re-parses the user file only when its stat stamp changes, and then look in the user tree before
 * the seed. Each change runs through Change: it locks, re-reads under the lock, edits the user
 * tree, formats it whole and replaces the file atomically. Lines the parser cannot use are kept
 * verbatim.
 */
#include "platform/posix/FileRegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "platform/GameFileSystem.h"

namespace kel::platform {

namespace {

// These names are indexed from kFirstRoot: HKEY_CLASSES_ROOT is 0x80000000, so 0x80000004 is
// HKEY_PERFORMANCE_DATA and 0x80000006 is HKEY_DYN_DATA, the two roots UsablePath refuses.
constexpr std::array<std::string_view, 7> kRootNames = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};
constexpr uint32_t kFirstRoot = 0x80000000;

// Bytes 0x81–0x9F and 0xE0–0xFC start a double-byte character; Split and Fold never treat the byte
// after one as a separator or a letter.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Keys live under the roots that hold any (not the performance counters nor the dynamic
// data), and their paths never hold a NUL.
bool UsablePath(uint32_t root, std::string_view path) {
  return root >= kFirstRoot && root < kFirstRoot + kRootNames.size() && root != 0x80000004 && root != 0x80000006 &&
         path.find('\0') == std::string_view::npos;
}

// "\"-separated parts, empty ones dropped; a trail byte that looks like "\" stays inside its character.
std::vector<std::string> Split(std::string_view path) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c == '\\') {
      if (!parts.back().empty()) parts.emplace_back();
      continue;
    }
    parts.back().push_back(path[i]);
    if (IsLeadByte(c) && i + 1 < path.size()) parts.back().push_back(path[++i]);
  }
  if (parts.back().empty()) parts.pop_back();
  return parts;
}

// ASCII letters folded, double-byte characters kept whole.
std::string Fold(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    // Without this skip, a trail byte in 'A'..'Z' would be lower-cased and change the character.
    if (IsLeadByte(c)) ++i;
    else if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
  }
  return out;
}

// Appends the text with the bytes below 0x20, 0x7F and "%" as "%XX"; runs of other bytes go in whole.
std::string& AppendEscaped(std::string& out, std::string_view text) {
  // Example: "a", tab, "b%" becomes "a%09b%25". Escaping tab and newline keeps a name or text from
  // splitting the fields or lines that Parse reads.
  static constexpr char kHex[] = "0123456789ABCDEF";
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != 0x7F && c != '%') continue;
    out.append(text.substr(run, i - run)).append({'%', kHex[c >> 4], kHex[c & 15]});
    run = i + 1;
  }
  return out.append(text.substr(run));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // A '%' needs two more characters, so "%4" at the end fails; upper- and lower-case hex digits
    // are both read.
    if (i + 2 >= text.size()) return false;
    const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return true;
}

// A decimal 32-bit integer, signed or unsigned.
bool ParseInteger(std::string_view text, int32_t& out) {
  bool negative = false;
  size_t i = 0;
  if (!text.empty() && text[0] == '-') negative = true, i = 1;
  // At most ten digits, so v cannot overflow 64 bits before the range test.
  if (i == text.size() || text.size() - i > 10) return false;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (negative ? v > 0x80000000u : v > 0xFFFFFFFFu) return false;
  // Negative values wrap through unsigned: "-2147483648" becomes INT32_MIN, and "4294967295" is
  // stored as -1.
  out = static_cast<int32_t>(static_cast<uint32_t>(negative ? 0 - v : v));
  return true;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    // Each tab starts a new field, so two tabs in a row give an empty field, and a trailing tab
    // gives an empty last one.
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// The root of a display path's first part; 0 when it names none.
uint32_t RootOf(std::string_view name) {
  for (size_t i = 0; i < kRootNames.size(); ++i)
    if (kRootNames[i] == name) return kFirstRoot + static_cast<uint32_t>(i);
  return 0;
}

using Key = FileRegistryStore::Key;
using Tree = FileRegistryStore::Tree;
using Value = FileRegistryStore::Value;

// The parts of a usable key path; nullopt for an unusable root or path, or one too deep.
std::optional<std::vector<std::string>> PartsOf(uint32_t root, std::string_view path) {
  if (!UsablePath(root, path)) return std::nullopt;
  std::vector<std::string> parts = Split(path);
  if (parts.size() > FileRegistryStore::kMaxDepth) return std::nullopt;
  return parts;
}

const Key* FindKey(const Tree& tree, uint32_t root, const std::vector<std::string>& parts, size_t count) {
  // The root must already be usable, since it indexes tree.roots directly; a count below
  // parts.size() lets callers find a parent.
  const Key* key = &tree.roots[root - kFirstRoot];
  for (size_t i = 0; i < count && key; ++i) {
    const auto it = key->children.find(Fold(parts[i]));
    key = it == key->children.end() ? nullptr : it->second.get();
  }
  return key;
}

Key* FindKey(Tree& tree, uint32_t root, const std::vector<std::string>& parts, size_t count) {
  return const_cast<Key*>(FindKey(static_cast<const Tree&>(tree), root, parts, count));
}

// The key, made with its parents where missing; null when the tree holds as many keys as it may.
Key* AddKey(Tree& tree, uint32_t root, const std::vector<std::string>& parts) {
  Key* key = &tree.roots[root - kFirstRoot];
  for (const std::string& part : parts) {
    // operator[] makes an empty slot; when the key limit is reached, that slot is erased again so
    // no null child stays in the map.
    std::unique_ptr<Key>& child = key->children[Fold(part)];
    if (!child) {
      if (tree.keys >= FileRegistryStore::kMaxKeys) {
        key->children.erase(Fold(part));
        return nullptr;
      }
      child = std::make_unique<Key>();
      // The key keeps the spelling first used for it; lookups go by the folded name.
      child->name = part;
      ++tree.keys;
    }
    key = child.get();
  }
  return key;
}

const Value* FindValue(const Key& key, std::string_view name) {
  const auto it = key.valueIndex.find(Fold(name));
  return it == key.valueIndex.end() ? nullptr : &key.values[it->second];
}

void SetValue(Key& key, std::string_view name, const RegistryValue& value) {
  // valueIndex maps folded names to positions in values, which keep insertion order for Format.
  // Setting an existing name keeps its first spelling and replaces only the value.
  const auto [it, added] = key.valueIndex.try_emplace(Fold(name), key.values.size());
  if (added) key.values.push_back({std::string(name), value});
  else key.values[it->second].value = value;
}

bool RemoveValue(Key& key, std::string_view name) {
  const auto it = key.valueIndex.find(Fold(name));
  if (it == key.valueIndex.end()) return false;
  key.values.erase(key.values.begin() + static_cast<std::ptrdiff_t>(it->second));
  // Erasing shifts every later position down by one, so the whole index is rebuilt.
  key.valueIndex.clear();
  for (size_t i = 0; i < key.values.size(); ++i) key.valueIndex.emplace(Fold(key.values[i].name), i);
  return true;
}

size_t CountKeys(const Key& key) {
  // Counts descendants only, not the key itself; DeleteKey adds the one.
  size_t n = key.children.size();
  for (const auto& [folded, child] : key.children) n += CountKeys(*child);
  return n;
}

// A key's lines: alone only when nothing else shows it (not a root, no values, no child), then
// its values, then its children in the order of their folded names. `path` is the key's escaped
// path; the depth is bounded, and so is the recursion.
void FormatKey(const Key& key, std::string& path, bool root, std::string& out) {
  // Example: a value Ver = 3 under HKEY_CURRENT_USER\Software is written as that path, tab, Ver,
  // tab, DWORD, tab, 3. Parse makes the key from such a line, so a line of its own is needed only
  // for a bare key.
  if (!root && key.values.empty() && key.children.empty()) out.append(path).append("\n");
  for (const Value& v : key.values) {
    AppendEscaped(out.append(path).append("\t"), v.name).append("\t");
    if (v.value.isInteger) out.append("DWORD\t").append(std::to_string(v.value.integer));
    else AppendEscaped(out.append("SZ\t"), v.value.text);
    out.append("\n");
  }
  for (const auto& [folded, child] : key.children) {
    const size_t mark = path.size();
    // The child's escaped name is appended for the recursion and cut off again at mark, so one
    // string serves the whole walk.
    AppendEscaped(path.append("\\"), child->name);
    FormatKey(*child, path, false, out);
    path.resize(mark);
  }
}

// The names of a key's sub-keys or values in the user's tree, then those only the seed has.
template <typename Names>
std::vector<std::string> Merged(const Key* user, const Key* seed, Names names) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const Key* key : {user, seed}) {
    if (!key) continue;
    names(*key, [&](const std::string& name) {
      // Each folded spelling is added once; the user tree's spelling wins over the seed's.
      if (seen.insert(Fold(name)).second) out.push_back(name);
    });
  }
  return out;
}

// Renames from -> to unless `to` exists.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a second name, then the first one dropped.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

std::filesystem::path UserDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  // XDG_DATA_HOME counts only when it is absolute; otherwise HOME/.local/share is used, and with
  // no HOME the temporary folder.
  if (data && *data == '/') base = data;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".local" / "share";
  else base = std::filesystem::temp_directory_path();
  return base / "kel";
}

std::unique_ptr<FileRegistryStore> OpenGameRegistry(const GameFileSystem& files, const std::filesystem::path& folder,
                                                    FileRegistryStore::Warn warn) {
  std::string seed;
  // A seed that cannot be read within kMaxBytes leaves the seed empty; the store still opens.
  if (!files.ReadFile(kRegistrySeedFile, seed, FileRegistryStore::kMaxBytes)) seed.clear();
  return std::make_unique<FileRegistryStore>(folder / "registry.txt", seed, std::move(warn));
}

FileRegistryStore::LockFile::~LockFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileRegistryStore::LockFile::Lock(const std::filesystem::path& path) {
  if (fd_ < 0) {
    std::error_code error;
    // The descriptor is opened once and reused by later locks; parent folders are made first so
    // that the first change can create the store's folder.
    std::filesystem::create_directories(path.parent_path(), error);
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  }
  // This blocks until the lock is exclusive; a wait cut short by a signal is retried.
  while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0)
    if (errno != EINTR) return false;
  return fd_ >= 0;
}

void FileRegistryStore::LockFile::Unlock() { ::flock(fd_, LOCK_UN); }

FileRegistryStore::FileRegistryStore(std::filesystem::path file, std::string_view seed, Warn warn)
    : file_(std::move(file)), warn_(std::move(warn)) {
  // The seed is parsed once and never re-read; its skipped lines are only counted.
  seed_ = Parse(seed, seedSkipped_);
  Refresh();
}

std::string FileRegistryStore::Format(const Tree& tree) {
  std::string text;
  for (size_t i = 0; i < tree.roots.size(); ++i) {
    std::string path(kRootNames[i]);
    FormatKey(tree.roots[i], path, true, text);
  }
  // Comments and unusable lines are written back verbatim after all keys, so a rewrite keeps them
  // but moves them to the end.
  for (const std::string& line : tree.unread) text.append(line).append("\n");
  return text;
}

FileRegistryStore::Tree FileRegistryStore::Parse(std::string_view text, size_t& skipped) {
  Tree tree;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    std::string_view line = raw;
    // The CR is ignored for parsing, but unread keeps the raw line with its CR.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line[0] == ';' || line[0] == '#') {
      tree.unread.emplace_back(raw);
      continue;
    }
    const std::vector<std::string_view> fields = Fields(line);
    std::string path, name;
    RegistryValue value;
    // One field is a bare key; four fields are path, name, type and data, where the type is DWORD
    // or SZ.
    bool ok = (fields.size() == 1 || fields.size() == 4) && Unescape(fields[0], path);
    if (ok && fields.size() == 4) {
      ok = Unescape(fields[1], name);
      if (fields[2] == "DWORD") value.isInteger = true, ok = ok && ParseInteger(fields[3], value.integer);
      else ok = ok && fields[2] == "SZ" && Unescape(fields[3], value.text);
    }
    std::vector<std::string> parts = Split(path);
    const uint32_t root = parts.empty() ? 0 : RootOf(parts[0]);
    Key* key = nullptr;
    // UsablePath checks the unescaped path, so a %00 in it is refused; a first part that names no
    // root gives root 0 and also fails here.
    if (ok && UsablePath(root, path) && parts.size() - 1 <= kMaxDepth) {
      parts.erase(parts.begin());
      key = AddKey(tree, root, parts);
    }
    if (!key) {
      ++skipped;
      tree.unread.emplace_back(raw);
      continue;
    }
    // A name repeated within a key takes the value from its last line.
    if (fields.size() == 4) SetValue(*key, name, value);
  }
  return tree;
}

FileRegistryStore::Stamp FileRegistryStore::StampNow() const {
  struct stat st {};
  // A missing file reads as absent; any other stat error counts as present, so Refresh tries to
  // read it and warns.
  if (::stat(file_.c_str(), &st) != 0) return Stamp{errno != ENOENT, 0, 0, 0, 0};
  // Device, inode, size and nanosecond mtime together: a file replaced by rename gets a new inode
  // even when its size and time are equal.
  return Stamp{true, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
               int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

void FileRegistryStore::Refresh() {
  const Stamp now = StampNow();
  if (seenValid_ && now == seen_) return;
  seen_ = now;
  seenValid_ = true;
  // The user tree is cleared before reading, so a missing or unreadable file contributes no keys.
  user_ = Tree{};
  userSkipped_ = 0;
  readWhole_ = true;
  if (!now.exists) return;
  std::string text;
  bool tooLarge = false;
  uint64_t size = 0;
  if (ReadHostFile(file_, text, kMaxBytes, &tooLarge, &size)) {
    user_ = Parse(text, userSkipped_);
    return;
  }
  // With readWhole_ false, the next Change moves the file aside instead of overwriting contents it
  // never saw.
  readWhole_ = false;
  if (warned_ == now) return;  // said once for this file
  warned_ = now;
  if (warn_)
    warn_("the registry store " + file_.string() + " cannot be read whole (" +
          (tooLarge ? std::to_string(size) + " bytes, at most " + std::to_string(kMaxBytes) : std::string("unreadable")) +
          "): its keys are not seen, and it is kept aside before the next change");
}

bool FileRegistryStore::KeepAside() {
  // Tries .unread, then .unread2 and so on up to .unread99; a name that is taken moves on to the
  // next one.
  for (int n = 1; n < 100; ++n) {
    std::filesystem::path aside = file_;
    aside += n == 1 ? std::string(".unread") : ".unread" + std::to_string(n);
    if (RenameNoReplace(file_, aside)) {
      if (warn_) warn_("the registry store " + file_.string() + " could not be read whole: kept as " + aside.string());
      return true;
    }
    if (errno == ENOENT) return !std::filesystem::exists(file_);  // gone already: nothing to keep
    if (errno != EEXIST) return false;
  }
  return false;
}

bool FileRegistryStore::Change(const std::function<bool(Tree&)>& edit) {
  std::filesystem::path lockFile = file_;
  lockFile += ".lock";
  if (!lock_.Lock(lockFile)) return false;
  // The deleter unlocks on every return below, including a failed edit or write.
  const std::unique_ptr<LockFile, void (*)(LockFile*)> held(&lock_, [](LockFile* lock) { lock->Unlock(); });
  Refresh();  // the store as the file holds it now: another game may have changed it
  // A change not written is dropped by reading the file again; a written one is what it holds.
  seenValid_ = false;
  if (!edit(user_)) return false;
  const std::string text = Format(user_);
  // A text over kMaxBytes is not written; a file not read whole is moved aside first; then the
  // file is replaced atomically.
  const bool written = text.size() <= kMaxBytes && (readWhole_ || KeepAside()) && WriteHostFileAtomic(file_, text);
  if (written) {
    readWhole_ = true;
    // Stamping our own write keeps the next Refresh from parsing it again.
    seen_ = StampNow();
    seenValid_ = true;
  }
  return written;
}

bool FileRegistryStore::KeyExists(uint32_t root, std::string_view path) {
  const auto parts = PartsOf(root, path);
  if (!parts) return false;
  Refresh();
  return parts->empty() || FindKey(user_, root, *parts, parts->size()) || FindKey(seed_, root, *parts, parts->size());
}

bool FileRegistryStore::CreateKey(uint32_t root, std::string_view path) {
  const auto parts = PartsOf(root, path);
  if (!parts) return false;
  // A key that is already in the user tree or the seed needs no write.
  if (KeyExists(root, path)) return true;
  return Change([&](Tree& tree) { return AddKey(tree, root, *parts) != nullptr; });
}

std::optional<RegistryValue> FileRegistryStore::ReadValue(uint32_t root, std::string_view path, std::string_view name) {
  const auto parts = PartsOf(root, path);
  if (!parts) return std::nullopt;
  Refresh();
  // The user tree is searched first, so its value hides a seed value of the same name.
  for (const Tree* tree : {&user_, &seed_}) {
    const Key* key = FindKey(*tree, root, *parts, parts->size());
    if (const Value* v = key ? FindValue(*key, name) : nullptr) return v->value;
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> FileRegistryStore::KeyNames(uint32_t root, std::string_view path) {
  if (!KeyExists(root, path)) return std::nullopt;
  // KeyExists has already checked root and path, so Split gives the same parts PartsOf would.
  const std::vector<std::string> parts = Split(path);
  return Merged(FindKey(user_, root, parts, parts.size()), FindKey(seed_, root, parts, parts.size()),
                [](const Key& key, const auto& add) {
                  for (const auto& [folded, child] : key.children) add(child->name);
                });
}

std::optional<std::vector<std::string>> FileRegistryStore::ValueNames(uint32_t root, std::string_view path) {
  if (!KeyExists(root, path)) return std::nullopt;
  const std::vector<std::string> parts = Split(path);
  return Merged(FindKey(user_, root, parts, parts.size()), FindKey(seed_, root, parts, parts.size()),
                [](const Key& key, const auto& add) {
                  for (const Value& v : key.values) add(v.name);
                });
}

bool FileRegistryStore::WriteValue(uint32_t root, std::string_view path, std::string_view name,
                                   const RegistryValue& value) {
  const auto parts = PartsOf(root, path);
  if (!parts) return false;
  return Change([&](Tree& tree) {
    Key* key = AddKey(tree, root, *parts);
    if (key) SetValue(*key, name, value);
    return key != nullptr;
  });
}

bool FileRegistryStore::DeleteKey(uint32_t root, std::string_view path) {
  const auto parts = PartsOf(root, path);
  // A root stays, and the game's own entries cannot be taken away.
  if (!parts || parts->empty() || FindKey(seed_, root, *parts, parts->size())) return false;
  return Change([&](Tree& tree) {
    Key* parent = FindKey(tree, root, *parts, parts->size() - 1);
    if (!parent) return false;
    const auto it = parent->children.find(Fold(parts->back()));
    if (it == parent->children.end()) return false;
    // The key and all its descendants leave the count, which frees room under kMaxKeys.
    tree.keys -= CountKeys(*it->second) + 1;
    parent->children.erase(it);
    return true;
  });
}

bool FileRegistryStore::DeleteValue(uint32_t root, std::string_view path, std::string_view name) {
  const auto parts = PartsOf(root, path);
  if (!parts) return false;
  return Change([&](Tree& tree) {
    Key* key = FindKey(tree, root, *parts, parts->size());
    // Only the user tree is edited. A value held only by the seed gives false, and removing a user
    // value uncovers any seed value it hid.
    return key && RemoveValue(*key, name);
  });
}

}  // namespace kel::platform
