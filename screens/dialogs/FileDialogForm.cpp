/*
 * A file open-or-save dialog, drawn on the dialog host over the game's file system. The
 * constructor takes a folder part off the given name and enters the starting folder. Enter lists a
 * folder as sorted sub-folders and files, and each frame Build shows them with the name field, the
 * filter list and the buttons. The main button or a double-clicked file sends Confirm to After.
 * Confirm checks the typed name, enters folders, asks before overwriting, and closes with result 1
 * and chosen_. ParseFileFilter and MatchesPattern turn a "desc|patterns" filter into the tests
 * that pick which files are listed.
 */
#include "screens/dialogs/FileDialogForm.h"

#include <imgui.h>

#include <algorithm>

#include "engine/core/MessageDialogs.h"
#include "foundation/TextRoutines.h"
#include "platform/GameFileSystem.h"
#include "screens/SettingsTexts.h"

namespace kel {

namespace tx = settings_texts;

namespace {

// "開く"
constexpr std::string_view kOpen =
    "\x8A\x4A\x82\xAD";
// "保存"
constexpr std::string_view kSave =
    "\x95\xDB\x91\xB6";
// "ファイル名："
constexpr std::string_view kFileName =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x81\x46";
// "場所："
constexpr std::string_view kFolder =
    "\x8F\xEA\x8F\x8A\x81\x46";
// "ファイルの種類："
constexpr std::string_view kFileType =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xCC\x8E\xED\x97\xDE\x81\x46";
// "ファイルが見つかりません。ファイル名を確認してください。"
constexpr std::string_view kNotFound =
    "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1"
    "\x81\x42\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xF0\x8A\x6D\x94\x46\x82\xB5\x82\xC4\x82\xAD"
    "\x82\xBE\x82\xB3\x82\xA2\x81\x42";
// "フォルダが見つかりません。"
constexpr std::string_view kNoFolder =
    "\x83\x74\x83\x48\x83\x8B\x83\x5F\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1"
    "\x81\x42";
// "は既に存在します。%%%n上書きしますか？"
constexpr std::string_view kOverwrite =
    "\x82\xCD\x8A\xF9\x82\xC9\x91\xB6\x8D\xDD\x82\xB5\x82\xDC\x82\xB7\x81\x42\x25\x25\x25\x6E\x8F\xE3"
    "\x8F\x91\x82\xAB\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";

constexpr int kWidth = 480, kHeight = 312;
// Enter stops listing once folders and files together reach this many.
constexpr size_t kMaxEntries = 4096;

// Only the bytes A to Z are lowered, as ASCII; every other byte is kept.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// An empty folder is the root: the name comes back alone. E.g. folder "save" and name "a.dat" give
// save\a.dat.
std::string Join(const std::string& folder, std::string_view name) {
  return folder.empty() ? std::string(name) : folder + "\\" + std::string(name);
}

// The folder part of a "\"-separated name (empty for none), found double-byte aware.
size_t LastSeparator(std::string_view name) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    if (IsSJISLeadByte(name[i]) && i + 1 < name.size()) {
      ++i;
    } else if (name[i] == '\\' || name[i] == '/') {
      last = i;
    }
  }
  return last;
}

}  // namespace

// Splits at '|' into alternating description and pattern parts and pairs part 0 with 1, part 2
// with 3, and so on; a trailing unpaired part is dropped. Patterns split at ';' with empty pieces
// skipped. E.g. "Saves|*.sav;*.dat|All|*.*" gives ("Saves", {*.sav, *.dat}) and ("All", {*.*}); an
// empty filter gives nothing.
std::vector<std::pair<std::string, std::vector<std::string>>> ParseFileFilter(std::string_view filter) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < filter.size(); ++i) {
    // The trail byte goes along with its lead byte, so a trail byte equal to '|' does not split.
    if (IsSJISLeadByte(filter[i]) && i + 1 < filter.size()) {
      parts.back() += filter.substr(i, 2);
      ++i;
    } else if (filter[i] == '|') {
      parts.emplace_back();
    } else {
      parts.back() += filter[i];
    }
  }
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::vector<std::string> patterns;
    std::string pattern;
    // The appended ';' flushes the last pattern.
    for (char c : parts[i + 1] + ";") {
      if (c != ';') {
        pattern += c;
      } else if (!pattern.empty()) {
        patterns.push_back(pattern);
        pattern.clear();
      }
    }
    out.emplace_back(parts[i], patterns);
  }
  return out;
}

// Matches the whole name without regard to case: '?' takes one byte and '*' any run. E.g.
// "a.b.txt" against "*.txt": the '*' takes "", then "a", then "a.b", and only then does ".txt"
// match to the end.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // Greedy with one step back to the last "*": linear in the name's length.
  size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // "*.*" takes names without a dot too, as the desktop's dialogs do.
  return p == pattern.size() || pattern.substr(p) == ".*";
}

// The caption passes through boxes.FormCaption. A folder part in fileName becomes the start only
// when folder is empty, and the name keeps its last part. E.g. "save\slot1.dat" with no folder
// starts in save with slot1.dat typed.
FileDialogForm::FileDialogForm(MessageDialogs& boxes, const platform::GameFileSystem& files, bool save,
                               std::string_view fileName, std::string_view caption, std::string_view folder,
                               std::string_view extension, std::string_view filter)
    : boxes_(boxes),
      files_(files),
      save_(save),
      caption_(boxes.FormCaption(caption)),
      extension_(extension),
      filters_(ParseFileFilter(filter)) {
  // A name with a folder part opens in that folder.
  std::string start(folder);
  std::string name(fileName);
  const size_t cut = LastSeparator(name);
  if (cut != std::string::npos) {
    if (start.empty()) start = name.substr(0, cut);
    name = name.substr(cut + 1);
  }
  while (!start.empty() && (start.back() == '\\' || start.back() == '/')) start.pop_back();
  while (!start.empty() && (start.front() == '\\' || start.front() == '/')) start.erase(0, 1);
  utf8Name_ = DialogHost::ToUtf8(name);
  // A start that is not an existing folder falls back to the root.
  Enter(start.empty() || (files_.Exists(start) && !files_.IsFile(start)) ? start : std::string());
}

void FileDialogForm::ClientSize(int& width, int& height) const {
  width = kWidth;
  height = kHeight;
}

// The selection is reset because its indices belong to the old listing. Each bare name is sorted
// byte-wise and then sorted as file or folder by IsFile on its joined path. The cap counts names
// in sorted order, so the last names are the ones dropped.
void FileDialogForm::Enter(std::string folder) {
  folder_ = std::move(folder);
  folders_.clear();
  entries_.clear();
  selected_ = -1;
  std::vector<std::string> names = files_.List(folder_);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (folders_.size() + entries_.size() >= kMaxEntries) break;
    if (files_.IsFile(Join(folder_, name))) {
      entries_.push_back(name);
    } else {
      folders_.push_back(name);
    }
  }
}

// Leading separators make the name start from the root, not the current folder. When saving with
// an extension set, a last part without a dot gets the extension: "slot1" in save with "dat"
// becomes save\slot1.dat, while "slot1.bak" stays as it is.
std::string FileDialogForm::FullName(const std::string& typed) const {
  std::string name = typed;
  std::string folder = folder_;
  while (!name.empty() && (name.front() == '\\' || name.front() == '/')) {
    name.erase(0, 1);
    folder.clear();
  }
  std::string full = Join(folder, name);
  if (save_ && !extension_.empty()) {
    const size_t cut = LastSeparator(full);
    const std::string_view base = std::string_view(full).substr(cut == std::string::npos ? 0 : cut + 1);
    if (base.find('.') == std::string_view::npos) full += "." + extension_;
  }
  return full;
}

// Does nothing when the name is empty or has a character without a CP932 form. Each refusal below
// shows its box and leaves the form open. A save over an existing file goes on only when the
// yes/no box answers 1.
void FileDialogForm::Confirm(DialogFrame& frame) {
  std::string typed;
  if (!DialogHost::ToCp932(utf8Name_, typed) || typed.empty()) return;
  const std::string full = FullName(typed);
  if (files_.Exists(full) && !files_.IsFile(full)) {
    Enter(full);  // a folder's name goes into the folder
    utf8Name_.clear();
    return;
  }
  const size_t cut = LastSeparator(full);
  const std::string folder = cut == std::string::npos ? std::string() : full.substr(0, cut);
  if (!folder.empty() && !(files_.Exists(folder) && !files_.IsFile(folder))) {
    boxes_.ShowMessageDialog("", kNoFolder, "OK");
    return;
  }
  if (!save_ && !files_.IsFile(full)) {
    boxes_.ShowMessageDialog("", kNotFound, "OK");
    return;
  }
  if (save_ && files_.IsFile(full) && boxes_.ShowYesNoDialog("", full + std::string(kOverwrite), "", "") != 1) return;
  chosen_ = full;
  frame.Close(1, "ok");
}

// selected_ counts folders first and then every file, including files the filter hides, so a
// file's index does not change with the filter.
void FileDialogForm::Build(DialogFrame& frame) {
  frame.Label(kFolder, 8, 10);
  frame.Label(folder_.empty() ? std::string("\\") : "\\" + folder_, 60, 10, 360, 20);
  std::string up;
  bool enter = false;
  // Enter is put off until after the list box, because it replaces folders_ and entries_ while
  // they are being iterated.
  if (!folder_.empty() && frame.Button("..", "up", 432, 4, 40, 22)) {
    const size_t cut = LastSeparator(folder_);
    up = cut == std::string::npos ? std::string() : folder_.substr(0, cut);
    enter = true;
  }

  // Sub-folders first, then the files of the filter.
  frame.At(8, 32);
  // With filter_ out of range, or an empty pattern list, every file is shown.
  const std::vector<std::string>* patterns =
      filter_ >= 0 && static_cast<size_t>(filter_) < filters_.size() ? &filters_[static_cast<size_t>(filter_)].second
                                                                      : nullptr;
  if (ImGui::BeginListBox("##entries", ImVec2(464, 200))) {
    int index = 0;
    for (const std::string& name : folders_) {
      ImGui::PushID(index);
      if (ImGui::Selectable(frame.U("[" + name + "]"), selected_ == index, ImGuiSelectableFlags_AllowDoubleClick)) {
        selected_ = index;
        if (ImGui::IsMouseDoubleClicked(0)) {
          up = Join(folder_, name);
          enter = true;
        }
      }
      ImGui::PopID();
      ++index;
    }
    for (const std::string& name : entries_) {
      bool shown = !patterns || patterns->empty();
      for (size_t k = 0; !shown && patterns && k < patterns->size(); ++k) shown = MatchesPattern(name, (*patterns)[k]);
      if (shown) {
        ImGui::PushID(index);
        if (ImGui::Selectable(frame.U(name), selected_ == index, ImGuiSelectableFlags_AllowDoubleClick)) {
          selected_ = index;
          utf8Name_ = DialogHost::ToUtf8(name);
          // Confirm may open message boxes, which must run outside ImGui's frame.
          if (ImGui::IsMouseDoubleClicked(0)) frame.After([this, &frame] { Confirm(frame); });
        }
        ImGui::PopID();
      }
      ++index;
    }
    ImGui::EndListBox();
  }
  // The rest is left out this frame, so nothing more is drawn from the old listing.
  if (enter) {
    Enter(up);
    return;
  }

  frame.Label(kFileName, 8, 248);
  frame.TextField("name", utf8Name_, 110, 244, 270, 22, true);
  frame.Label(kFileType, 8, 280);
  frame.At(110, 276);
  ImGui::SetNextItemWidth(270);
  // A negative filter_ turns into a huge size_t and fails the check, so the preview is empty.
  const std::string shown = static_cast<size_t>(filter_) < filters_.size() ? filters_[static_cast<size_t>(filter_)].first
                                                                          : std::string();
  if (frame.BeginList("##filter", frame.U(shown))) {
    for (size_t i = 0; i < filters_.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(frame.U(filters_[i].first), static_cast<int>(i) == filter_)) filter_ = static_cast<int>(i);
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  // The role "ok" is the one a runner's answer names to press this button.
  if (frame.Button(save_ ? kSave : kOpen, "ok", 392, 244, 80, 25)) frame.After([this, &frame] { Confirm(frame); });
  // Cancel closes with result 0 and leaves chosen_ unset.
  if (frame.Button(tx::kCancel, "cancel", 392, 276, 80, 25)) frame.Close(0, "cancel");
}

}  // namespace kel
