#pragma once
// The open and save dialogs of "dlgs o" and "dlgs s", kept to the game's folder: a list of
// the current folder (its sub-folders, then the files the chosen filter lets through), the
// file name and the filter. Names are CP932, "\"-separated and relative to the game's
// folder. Open wants an existing file, save an existing folder and asks before it
// overwrites a file.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screens/dialogs/DialogHost.h"

namespace kel {

namespace platform {
class GameFileSystem;
}

class MessageDialogs;

// "Text (*.txt)|*.txt|All|*.*" as (description, patterns) pairs; patterns are split at ";".
std::vector<std::pair<std::string, std::vector<std::string>>> ParseFileFilter(std::string_view filter);
// Whether a name matches a pattern of "*" and "?", ASCII letters in either case.
bool MatchesPattern(std::string_view name, std::string_view pattern);

class FileDialogForm : public DialogForm {
 public:
  FileDialogForm(MessageDialogs& boxes, const platform::GameFileSystem& files, bool save, std::string_view fileName,
                 std::string_view caption, std::string_view folder, std::string_view extension,
                 std::string_view filter);

  std::string_view Kind() const override { return save_ ? "save" : "open"; }
  std::string Caption() const override { return caption_; }
  void ClientSize(int& width, int& height) const override;
  void Build(DialogFrame& frame) override;
  int CloseResult() const override { return 0; }
  void Describe(platform::MessageBoxRecord& record) const override { record.input = chosen_; }

  // The file confirmed (its name from the game's folder); empty before.
  const std::string& Chosen() const { return chosen_; }
  const std::string& Folder() const { return folder_; }

 private:
  void Enter(std::string folder);
  void Confirm(DialogFrame& frame);
  // The name typed, taken from the current folder (or from the game's folder when it
  // begins with "\"), with the default extension when it has none (save only).
  std::string FullName(const std::string& typed) const;

  MessageDialogs& boxes_;
  const platform::GameFileSystem& files_;
  bool save_;
  std::string caption_, folder_, extension_, utf8Name_, chosen_;
  std::vector<std::pair<std::string, std::vector<std::string>>> filters_;
  int filter_ = 0;
  std::vector<std::string> folders_, entries_;  // of the current folder
  int selected_ = -1;
};

}  // namespace kel
