/*
 * Lists the quick-save slots for loading, with texts from a screen layout. The constructor gives
 * each slot the layout's "empty" or "exists" text, with its save fields filled from the slot's
 * header. It then sorts the entries newest first and numbers them by position. Build lets the keys
 * 1 to 9, a click, a double-click or OK choose a line. Confirm accepts only a line that has a file
 * name and keeps that name in chosenFile_ for the caller and the record.
 */
#include "screens/dialogs/QuickLoadForm.h"

#include <imgui.h>

#include <utility>

#include "engine/core/SaveSlots.h"
#include "engine/interpreter/KelSaveData.h"
#include "engine/interpreter/KelScript.h"
#include "screens/ScreenLayout.h"
#include "screens/SlotText.h"

namespace kel {

namespace {

constexpr int kWidth = 360, kHeight = 260;
constexpr float kButtonWidth = 96, kButtonHeight = 25;

}  // namespace

TQuickLoadForm::TQuickLoadForm(TKelScript& game) {
  ScreenLayout layout;
  // When the layout fails to load, the list stays empty and the captions stay empty, so the
  // buttons fall back to "OK" and "Cancel".
  if (!layout.Load(game, kLayoutName)) return;
  caption_ = layout.Text("FormCaption");
  cancel_ = layout.Text("CancelButton");
  ok_ = layout.Text("OkButton");
  const std::string existsText = layout.Text("FileExistsText");
  const std::string emptyText = layout.Text("FileEmptyText");
  const int count = QuickSaveSlotCount();
  entries_.resize(static_cast<size_t>(count));
  for (int n = 0; n < count; ++n) {
    Entry& entry = entries_[static_cast<size_t>(n)];
    entry.text = emptyText;
    const std::string name = QuickSaveFileName(n);
    // A missing file keeps the empty text, an empty file name and a default save time.
    if (!game.SaveFileExists(name)) continue;
    std::unique_ptr<TKelSaveData> header = ReadSaveHeader(game, name, false);
    if (header) {
      entry.fileName = name;
      entry.text = existsText;
      entry.saveTime = header->SaveTime();
    } else {
      // An unreadable slot's placeholders take the values of an empty header.
      header = game.MakeSaveData();
    }
    if (header) entry.text = FillSaveFields(entry.text, *header);
  }
  // Newest first: each place takes the newest of the rest (the first of equals).
  for (size_t i = 0; i + 1 < entries_.size(); ++i) {
    size_t newest = i;
    for (size_t j = i + 1; j < entries_.size(); ++j)
      if (entries_[j].saveTime > entries_[newest].saveTime) newest = j;
    if (newest != i) std::swap(entries_[i], entries_[newest]);
  }
  // Numbers follow the sorted position, so "1" is always the newest slot, whatever its file.
  for (size_t i = 0; i < entries_.size(); ++i) entries_[i].text = FillSlotNumber(entries_[i].text, static_cast<int>(i) + 1);
}

void TQuickLoadForm::Select(int line) {
  // Any out-of-range line, including -1, clears the selection.
  selected_ = line >= 0 && line < static_cast<int>(entries_.size()) ? line : -1;
}

bool TQuickLoadForm::Confirm() {
  // A selected slot without a file, whether empty or unreadable, is refused and chosenFile_ is
  // left as it was.
  if (selected_ < 0 || entries_[static_cast<size_t>(selected_)].fileName.empty()) return false;
  chosenFile_ = entries_[static_cast<size_t>(selected_)].fileName;
  return true;
}

void TQuickLoadForm::ClientSize(int& width, int& height) const {
  width = kWidth;
  height = kHeight;
}

void TQuickLoadForm::Build(DialogFrame& frame) {
  for (char key : frame.Keys())
    if (key >= '1' && key <= '9') Select(key - '1');
  const float listWidth = kWidth - 16, listHeight = kHeight - 52;
  frame.At(8, 8);
  bool confirmed = false;
  if (ImGui::BeginListBox("##quicksaves", ImVec2(listWidth, listHeight))) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      // The "##line" suffix keeps the IDs apart when several slots show the same text.
      const std::string item = std::string(frame.U(entries_[i].text)) + "##line" + std::to_string(i);
      if (ImGui::Selectable(item.c_str(), static_cast<int>(i) == selected_, ImGuiSelectableFlags_AllowDoubleClick)) {
        Select(static_cast<int>(i));
        // A double-click on an empty slot only selects it, because Confirm refuses it.
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) confirmed = Confirm();
      }
    }
    // A press below the last line lets go of the chosen one.
    if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left) && !ImGui::IsAnyItemHovered())
      Select(-1);
    ImGui::EndListBox();
  }
  const bool okEnabled = selected_ >= 0 && !entries_[static_cast<size_t>(selected_)].fileName.empty();
  const float y = kHeight - 8 - kButtonHeight;
  if (!okEnabled) ImGui::BeginDisabled();
  const bool ok = frame.Button(ok_.empty() ? std::string_view("OK") : std::string_view(ok_), "ok",
                               kWidth - 2 * (kButtonWidth + 8), y, kButtonWidth, kButtonHeight);
  if (!okEnabled) ImGui::EndDisabled();
  // A press counts only while the button is enabled.
  if (ok && okEnabled) confirmed = Confirm();
  if (confirmed) {
    frame.Close(1, "ok");
    // Returning here skips the Cancel button for the frame that closes the form.
    return;
  }
  if (frame.Button(cancel_.empty() ? std::string_view("Cancel") : std::string_view(cancel_), "cancel",
                   kWidth - kButtonWidth - 8, y, kButtonWidth, kButtonHeight)) {
    // Cancel clears any file confirmed earlier, so the caller sees none.
    chosenFile_.clear();
    frame.Close(0, "cancel");
  }
}

void TQuickLoadForm::Describe(platform::MessageBoxRecord& record) const {
  record.buttons = {ok_, cancel_};
  // Each entry's text is appended with a CR LF after it, after whatever record.text already held.
  for (const Entry& entry : entries_) record.text += entry.text + "\r\n";
  record.input = chosenFile_;
}

}  // namespace kel
