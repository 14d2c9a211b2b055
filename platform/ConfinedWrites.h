#pragma once
// Writes that stay inside one folder. A name below the folder is walked from the folder's own
// descriptor one part at a time, and a symbolic link met on the way, the last part included,
// refuses the change: the folders a game ships may hold links (archives keep them), and no
// write of the game's may follow one out. The folder itself is taken as it is.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kel::platform {

enum class WriteOutcome {
  kDone,
  kRefused,  // a link on the way, or a part that is empty, "." or ".."
  kFailed,   // the file system said no
};

// parts: host names (UTF-8) below `folder`. The file is replaced atomically (a temporary
// beside it, flushed, renamed over it); missing folders on the way are made. `why`, when given,
// is set to what failed and the system's reason when the outcome is kFailed.
WriteOutcome WriteFileBelow(const std::filesystem::path& folder, const std::vector<std::string>& parts,
                            std::string_view bytes, std::string* why = nullptr);
// Gives the file `from` the name `to` (both below `folder`) whole and at once, never over a file
// that has that name (kFailed, nothing moved) and never through a link on the way; a link as
// the last part of `from` moves itself. The new name's folder must exist.
WriteOutcome RenameBelow(const std::filesystem::path& folder, const std::vector<std::string>& from,
                         const std::vector<std::string>& to, std::string* why = nullptr);
// Makes the folder and the missing folders above it.
WriteOutcome MakeFoldersBelow(const std::filesystem::path& folder, const std::vector<std::string>& parts);
// Removes a file or an empty folder. A link as the last part is removed itself, never what it
// names.
WriteOutcome RemoveBelow(const std::filesystem::path& folder, const std::vector<std::string>& parts);
// Appends to the file `name` directly in `folder` (with `restart`, empties it first); creates it
// when missing, never writes through a link. False when it cannot.
bool AppendFileIn(const std::filesystem::path& folder, std::string_view name, std::string_view bytes, bool restart);

// Replaces a host file of the user's atomically (temporary + fsync + rename); false, with the old
// file untouched, when any step fails (`why`, when given, then says what failed). The folder's
// path is trusted as given.
bool WriteHostFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* why = nullptr);
// A write past the process's file size limit (`ulimit -f`) fails with EFBIG, as one on a full
// disk does, instead of ending the process with SIGXFSZ. The programs call it first.
void LetOversizeWritesFail();
// For tests that cut a replacement short: called with "flush" once the bytes are written
// and before they are flushed, and with "rename" before the new file takes the old one's
// place. Null (the default): nothing is called.
using AtomicWriteProbe = void (*)(const char* step);
void SetAtomicWriteProbe(AtomicWriteProbe probe);

}  // namespace kel::platform
