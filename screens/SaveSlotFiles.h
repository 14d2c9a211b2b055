#pragma once
// The save screen's file moves: two slots' files exchanged, and a slot's file deleted. A
// move never loses a save: every file is written whole in place of the old one before
// anything is removed, and a step that fails puts back what the earlier steps changed.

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
  std::function<bool(std::string_view name)> remove;

  static SaveFileStore On(const platform::GameFileSystem& files);
};

// Exchanges the two files (either may be missing; the same name does nothing). False when
// a step failed: both files are then as they were, as far as the store lets them be.
bool SwapSaveFiles(const SaveFileStore& store, std::string_view a, std::string_view b);

}  // namespace kel
