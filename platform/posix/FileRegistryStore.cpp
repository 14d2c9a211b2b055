#include "platform/posix/FileRegistryStore.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>

#include "platform/GameFileSystem.h"

namespace kel::platform {

namespace {

constexpr std::array<std::string_view, 7> kRootNames = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};
constexpr uint32_t kFirstRoot = 0x80000000;

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Keys live under the roots that hold any (not the performance counters nor the dynamic
// data), and their paths never hold a NUL: the trees' ids put it between parts.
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
    if (IsLeadByte(c)) ++i;
    else if (c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
  }
  return out;
}

// A key's place in a tree: the root's number, then each folded part after a NUL, so that a
// key's children follow it directly in the map's order.
std::string Id(uint32_t root, const std::vector<std::string>& parts, size_t count) {
  std::string id(1, static_cast<char>('0' + (root - kFirstRoot)));
  for (size_t i = 0; i < count; ++i) id.append(1, '\0').append(Fold(parts[i]));
  return id;
}

std::string DisplayPath(uint32_t root, const std::vector<std::string>& parts, size_t count) {
  std::string path(kRootNames[root - kFirstRoot]);
  for (size_t i = 0; i < count; ++i) path.append("\\").append(parts[i]);
  return path;
}

// The last part of a display path.
std::string LastPart(const std::string& path) {
  const std::vector<std::string> parts = Split(path);
  return parts.empty() ? std::string() : parts.back();
}

void AddKey(FileRegistryStore::Tree& tree, uint32_t root, const std::vector<std::string>& parts) {
  for (size_t n = 0; n <= parts.size(); ++n) {
    auto [it, added] = tree.try_emplace(Id(root, parts, n));
    if (added) it->second.path = DisplayPath(root, parts, n);
  }
}

FileRegistryStore::Value* FindValue(FileRegistryStore::Key& key, std::string_view name) {
  const std::string folded = Fold(name);
  for (FileRegistryStore::Value& v : key.values)
    if (Fold(v.name) == folded) return &v;
  return nullptr;
}

std::string Escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == '%') out.append({'%', kHex[c >> 4], kHex[c & 15]});
    else out.push_back(ch);
  }
  return out;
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
  if (i == text.size() || text.size() - i > 10) return false;
  uint64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (negative ? v > 0x80000000u : v > 0xFFFFFFFFu) return false;
  out = static_cast<int32_t>(static_cast<uint32_t>(negative ? 0 - v : v));
  return true;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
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

// Sub-keys directly under a key id, by their last part, in the map's order.
void ChildNames(const FileRegistryStore::Tree& tree, const std::string& id, std::vector<std::string>& names,
                std::set<std::string>& seen) {
  const std::string prefix = id + '\0';
  for (auto it = tree.lower_bound(prefix); it != tree.end() && it->first.starts_with(prefix); ++it) {
    if (it->first.find('\0', prefix.size()) != std::string::npos) continue;
    if (seen.insert(it->first).second) names.push_back(LastPart(it->second.path));
  }
}

}  // namespace

std::filesystem::path UserDataFolder(std::string_view game) {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base;
  if (data && *data == '/') base = data;
  else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".local" / "share";
  else base = std::filesystem::temp_directory_path();
  return base / std::filesystem::path(std::string(game));
}

std::unique_ptr<FileRegistryStore> OpenGameRegistry(const GameFileSystem& files, const std::filesystem::path& folder) {
  std::string seed;
  if (!files.ReadFile(kRegistrySeedFile, seed, FileRegistryStore::kMaxBytes)) seed.clear();
  return std::make_unique<FileRegistryStore>(folder / "registry.txt", seed);
}

FileRegistryStore::FileRegistryStore(std::filesystem::path file, std::string_view seed) : file_(std::move(file)) {
  seed_ = Parse(seed, skipped_);
  std::string text;
  if (ReadHostFile(file_, text, kMaxBytes)) user_ = Parse(text, skipped_);
}

std::string FileRegistryStore::Format(const Tree& tree) {
  std::string text;
  for (auto it = tree.begin(); it != tree.end(); ++it) {
    const auto& [id, key] = *it;
    const std::string path = Escape(key.path);
    // A key is written alone only when nothing else shows it: not a root, no values, and no
    // child (children follow their parent directly in the tree's order).
    const auto next = std::next(it);
    const bool hasChild = next != tree.end() && next->first.starts_with(id + '\0');
    if (key.values.empty() && !hasChild && id.find('\0') != std::string::npos) text.append(path).append("\n");
    for (const Value& v : key.values) {
      text.append(path).append("\t").append(Escape(v.name)).append("\t");
      if (v.value.isInteger) text.append("DWORD\t").append(std::to_string(v.value.integer));
      else text.append("SZ\t").append(Escape(v.value.text));
      text.append("\n");
    }
  }
  return text;
}

FileRegistryStore::Tree FileRegistryStore::Parse(std::string_view text, size_t& skipped) {
  Tree tree;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    const std::vector<std::string_view> fields = Fields(line);
    std::string path, name;
    RegistryValue value;
    bool ok = (fields.size() == 1 || fields.size() == 4) && Unescape(fields[0], path);
    if (ok && fields.size() == 4) {
      ok = Unescape(fields[1], name);
      if (fields[2] == "DWORD") value.isInteger = true, ok = ok && ParseInteger(fields[3], value.integer);
      else ok = ok && fields[2] == "SZ" && Unescape(fields[3], value.text);
    }
    std::vector<std::string> parts = Split(path);
    const uint32_t root = parts.empty() ? 0 : RootOf(parts[0]);
    if (!ok || !UsablePath(root, path)) {
      ++skipped;
      continue;
    }
    parts.erase(parts.begin());
    AddKey(tree, root, parts);
    if (fields.size() == 4) {
      Key& key = tree[Id(root, parts, parts.size())];
      if (Value* old = FindValue(key, name)) old->value = std::move(value);
      else key.values.push_back({std::move(name), std::move(value)});
    }
  }
  return tree;
}

bool FileRegistryStore::Commit(Tree next) {
  const std::string text = Format(next);
  if (text.size() > kMaxBytes) return false;
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  if (!WriteHostFileAtomic(file_, text)) return false;
  user_ = std::move(next);
  return true;
}

bool FileRegistryStore::KeyExists(uint32_t root, std::string_view path) {
  if (!UsablePath(root, path)) return false;
  const std::vector<std::string> parts = Split(path);
  const std::string id = Id(root, parts, parts.size());
  return parts.empty() || user_.contains(id) || seed_.contains(id);
}

bool FileRegistryStore::CreateKey(uint32_t root, std::string_view path) {
  if (!UsablePath(root, path)) return false;
  if (KeyExists(root, path)) return true;
  Tree next = user_;
  AddKey(next, root, Split(path));
  return Commit(std::move(next));
}

std::optional<RegistryValue> FileRegistryStore::ReadValue(uint32_t root, std::string_view path, std::string_view name) {
  if (!UsablePath(root, path)) return std::nullopt;
  const std::vector<std::string> parts = Split(path);
  const std::string id = Id(root, parts, parts.size());
  for (Tree* tree : {&user_, &seed_}) {
    auto it = tree->find(id);
    if (it == tree->end()) continue;
    if (const Value* v = FindValue(it->second, name)) return v->value;
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> FileRegistryStore::KeyNames(uint32_t root, std::string_view path) {
  if (!KeyExists(root, path)) return std::nullopt;
  const std::vector<std::string> parts = Split(path);
  const std::string id = Id(root, parts, parts.size());
  std::vector<std::string> names;
  std::set<std::string> seen;
  ChildNames(user_, id, names, seen);
  ChildNames(seed_, id, names, seen);
  return names;
}

std::optional<std::vector<std::string>> FileRegistryStore::ValueNames(uint32_t root, std::string_view path) {
  if (!KeyExists(root, path)) return std::nullopt;
  const std::vector<std::string> parts = Split(path);
  const std::string id = Id(root, parts, parts.size());
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (Tree* tree : {&user_, &seed_}) {
    auto it = tree->find(id);
    if (it == tree->end()) continue;
    for (const Value& v : it->second.values)
      if (seen.insert(Fold(v.name)).second) names.push_back(v.name);
  }
  return names;
}

bool FileRegistryStore::WriteValue(uint32_t root, std::string_view path, std::string_view name,
                                   const RegistryValue& value) {
  if (!UsablePath(root, path)) return false;
  const std::vector<std::string> parts = Split(path);
  Tree next = user_;
  AddKey(next, root, parts);
  Key& key = next[Id(root, parts, parts.size())];
  if (Value* old = FindValue(key, name)) old->value = value;
  else key.values.push_back({std::string(name), value});
  return Commit(std::move(next));
}

bool FileRegistryStore::DeleteKey(uint32_t root, std::string_view path) {
  if (!UsablePath(root, path)) return false;
  const std::vector<std::string> parts = Split(path);
  const std::string id = Id(root, parts, parts.size());
  // A root stays, and the game's own entries cannot be taken away.
  if (parts.empty() || seed_.contains(id) || !user_.contains(id)) return false;
  Tree next = user_;
  const std::string below = id + '\0';
  next.erase(id);
  next.erase(next.lower_bound(below), std::find_if(next.lower_bound(below), next.end(), [&below](const auto& entry) {
               return !entry.first.starts_with(below);
             }));
  return Commit(std::move(next));
}

bool FileRegistryStore::DeleteValue(uint32_t root, std::string_view path, std::string_view name) {
  if (!UsablePath(root, path)) return false;
  const std::vector<std::string> parts = Split(path);
  const std::string id = Id(root, parts, parts.size());
  auto it = user_.find(id);
  if (it == user_.end() || !FindValue(it->second, name)) return false;
  Tree next = user_;
  std::vector<Value>& values = next[id].values;
  const std::string folded = Fold(name);
  std::erase_if(values, [&folded](const Value& v) { return Fold(v.name) == folded; });
  return Commit(std::move(next));
}

}  // namespace kel::platform
