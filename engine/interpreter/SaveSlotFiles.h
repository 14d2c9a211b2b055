#pragma once
// The save screen's file moves: two slots' files exchanged. A move never loses a save,
// not even when the process dies halfway: files only change their names (each rename
// whole and at once, never over another file), and an exchange of two files first writes
// a note naming both ("SaveSwap.txt" in the first one's folder) and parks the first file
// under its own name + ".swap". Whoever finds the note later (start-up, the next save,
// the save screen) finishes the exchange:
//   note written          a = A, b = B           -> the note goes (nothing was moved)
//   a parked              a.swap = A, b = B      -> b to a, a.swap to b, the note goes
//   b moved to a          a = B, a.swap = A      -> a.swap to b, the note goes
//   a.swap moved to b     a = B, b = A           -> the note goes

#include <functional>
#include <string>
#include <string_view>

namespace kel {

namespace platform {
class GameFileSystem;
}

// Whole-file access to the save folder (names under the game root).
struct SaveFileStore {
  std::function<bool(std::string_view name)> exists;
  std::function<bool(std::string_view name, std::string& bytes)> read;
  // Replaces the file whole, or leaves it as it was.
  std::function<bool(std::string_view name, std::string_view bytes)> write;
  // Gives a file a name no file has, whole and at once; false (nothing moved) otherwise.
  std::function<bool(std::string_view from, std::string_view to)> rename;
  std::function<bool(std::string_view name)> remove;

  static SaveFileStore On(const platform::GameFileSystem& files);
};

// Where the file name starts in a name of the game folder (after its last separator,
// double-byte aware), and the folder before it ("SaveData\SaveData0.svd" -> "SaveData").
size_t FileNameStart(std::string_view path);
std::string_view FolderOf(std::string_view path);

// The note of an exchange under way in that folder ("SaveData" -> "SaveData\SaveSwap.txt").
std::string SaveSwapNote(std::string_view folder);

// Exchanges the two files (either may be missing; the same name does nothing). False when
// it could not: both files are then as they were, or, when even putting back failed, the
// note stays for FinishSaveSwap.
bool SwapSaveFiles(const SaveFileStore& store, std::string_view a, std::string_view b);

// Finishes an exchange in that folder that a process ended before it was done; nothing
// when there is none. False when one is left that cannot be finished (its files are left
// as they are and a warning is logged).
bool FinishSaveSwap(const SaveFileStore& store, std::string_view folder);

}  // namespace kel
