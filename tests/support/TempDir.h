#pragma once
// A fresh folder per test, removed afterwards.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace kel::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }
  // Writes a file (creating folders) under the folder.
  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// Every entry under a folder by its relative name: a file's bytes, "-> target" for a link (never
// followed), "/" for a folder. Two calls compare equal when nothing under the folder changed.
std::map<std::string, std::string> FolderTree(const std::filesystem::path& folder);

}  // namespace kel::test
