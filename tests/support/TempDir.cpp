/*
 * Gives each test a private folder made with mkdtemp under the system temporary directory and
 * removes it, with all its contents, when the object is destroyed. Write and Read move whole files
 * in binary mode by names relative to that folder. FolderTree snapshots a folder as a sorted map
 * from relative name to contents, so two snapshots can be compared.
 */
#include "tests/support/TempDir.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kel::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kel-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, which needs the string's writable buffer; a
  // folder that cannot be made ends the run.
  if (!mkdtemp(tmpl.data())) std::abort();
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Giving the owner full rights on the top folder first keeps a test that removed those rights
  // from blocking the removal; the error_code overloads keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  std::filesystem::path p = path_ / name;
  // Nested names such as "a/b/c.txt" get their parent folders made first.
  std::filesystem::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(std::string_view name) const {
  // A missing file reads as an empty string, because nothing is copied from a stream that failed
  // to open.
  std::ifstream f(path_ / name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::map<std::string, std::string> FolderTree(const std::filesystem::path& folder) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  // The error_code forms stop the walk quietly at the first error instead of throwing, and the
  // tree keeps what was gathered so far.
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::ostringstream value;
    // The link test comes first because is_regular_file follows links, which would record the
    // target's bytes instead of "-> target".
    if (it->is_symlink()) {
      value << "-> " << std::filesystem::read_symlink(it->path(), ec).string();
    } else if (it->is_regular_file()) {
      std::ifstream f(it->path(), std::ios::binary);
      value << f.rdbuf();
    } else {
      value << '/';
    }
    // Keys are relative, e.g. "sub/f.txt", and the map is ordered, so the snapshot does not depend
    // on the order in which the folder is walked.
    tree.emplace(it->path().lexically_relative(folder).string(), value.str());
  }
  return tree;
}

}  // namespace kel::test
