#pragma once
// The quick-load form: the quick saves listed newest first, each line filled from the
// layout "System\QuickSaveLoad\Layout.dat" (captions and two line templates), OK enabled
// while the chosen line has a save. Empty slots sort to the end and cannot be chosen;
// without the layout the list is empty.
//
// A line is chosen by a click, or by the digit of its number (1 to 9) as typed or as a
// runner's "key:" answer; a double click or OK loads it.

#include <string>
#include <string_view>
#include <vector>

#include "screens/dialogs/DialogHost.h"

namespace kel {

class TKelScript;

class TQuickLoadForm : public DialogForm {
 public:
  static constexpr std::string_view kLayoutName = "System\\QuickSaveLoad\\Layout.dat";

  struct Entry {
    std::string fileName;  // without folder; empty for an empty or unreadable slot
    std::string text;      // the line, CP932
    double saveTime = 0;
  };

  // Reads the layout and the quick slots' headers.
  explicit TQuickLoadForm(TKelScript& game);

  const std::vector<Entry>& Entries() const { return entries_; }
  // The file the player picked (without folder); empty when cancelled.
  const std::string& ChosenFile() const { return chosenFile_; }
  int Selected() const { return selected_; }
  // The list's click on a line (-1: on no line, which clears the choice).
  void Select(int line);
  // OK, or a double click: the chosen line's save, when it has one. True when it closes.
  bool Confirm();

  std::string_view Kind() const override { return "quickload"; }
  std::string Caption() const override { return caption_; }
  void ClientSize(int& width, int& height) const override;
  void Build(DialogFrame& frame) override;
  std::string_view DefaultRole() const override { return "cancel"; }
  void Describe(platform::MessageBoxRecord& record) const override;

 private:
  std::string caption_, ok_, cancel_;
  std::vector<Entry> entries_;
  int selected_ = -1;
  std::string chosenFile_;
};

}  // namespace kel
