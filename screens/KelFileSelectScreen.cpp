/*
 * Runs the save and load slot screen. Open resolves and loads the layout for the mode (0 saves,
 * any other loads), Build makes its buttons and images, and Update turns mouse and cancel input
 * into Dispatch calls keyed by each button's lowercased Action text. Refresh rewrites slot texts
 * and pictures from save headers and locks command buttons by the current selection. A choice sets
 * result_ to 1 with chosenFile_ and chosenEvent_, a cancel sets -1, and Update returns it once the
 * frame reports ready. Close frees the objects; Reset also returns to page 0 and forgets the
 * newest file.
 */
#include "screens/KelFileSelectScreen.h"

#include <algorithm>

#include "engine/core/MessageDialogs.h"
#include "engine/core/SaveSlots.h"
#include "engine/interpreter/KelSaveData.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/StateBlock.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/Stream.h"
#include "scene/ButtonLib.h"
#include "scene/ImageLib.h"
#include "screens/SlotText.h"

namespace kel {

namespace {

constexpr std::string_view kFolder = "System\\FileSelect\\";
constexpr std::string_view kSaveFolder = "SaveData\\";

// The number after the prefix ("data3" -> 3), 0..15; -1 when the action is not that.
int Numbered(std::string_view action, std::string_view prefix) {
  // Needs at least one digit after the prefix and at most two, so stoi never sees bad text.
  // "data12" gives 12 when below kPages; "data" and "data123" give -1.
  if (action.size() <= prefix.size() || action.substr(0, prefix.size()) != prefix) return -1;
  const std::string_view digits = action.substr(prefix.size());
  if (digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  const int n = std::stoi(std::string(digits));
  return n < KelFileSelectScreen::kPages ? n : -1;
}

std::string WithoutFolder(const std::string& file) {
  // Drops the folder prefix by length alone: "SaveData\SaveData3.svd" gives "SaveData3.svd", and a
  // name no longer than the prefix gives an empty string.
  return file.size() > kSaveFolder.size() ? file.substr(kSaveFolder.size()) : std::string();
}

std::unique_ptr<TARGB8888> Picture(std::string bytes, std::string_view extension) {
  auto picture = std::make_unique<TARGB8888>();
  MemoryStream stream(std::move(bytes));
  // Null when the bytes do not decode for that extension.
  return picture->LoadFromStream(&stream, extension) ? std::move(picture) : nullptr;
}

}  // namespace

// Slot 3 is "SaveData3.svd"; numbers run on across pages.
std::string KelFileSelectScreen::SlotFileName(int number) { return "SaveData" + std::to_string(number) + ".svd"; }

KelFileSelectScreen::KelFileSelectScreen(TKelScript& game, MessageDialogs& dialogs)
    : frame_(game), dialogs_(dialogs) {}

KelFileSelectScreen::~KelFileSelectScreen() = default;

std::string KelFileSelectScreen::ResolvedLayout(int mode) const {
  const TKelScript& game = const_cast<ScreenFrame&>(frame_).Game();
  // Mode 0 reads the save layout name from the state block; any other mode reads the load layout
  // name.
  const size_t chosen = mode == 0 ? StateBlock::kSaveLayoutName : StateBlock::kLoadLayoutName;
  return ScreenLayout::Resolve(game, kFolder, game.State().ShortString(chosen, 128),
                               mode == 0 ? "SaveLayout.dat" : "LoadLayout.dat");
}

// An empty resolved name means the mode has no layout.
bool KelFileSelectScreen::LayoutExists(int mode) { return !ResolvedLayout(mode).empty(); }

void KelFileSelectScreen::Free() {
  // Only the objects and their parallel lists go; the header and thumbnail caches, the page and
  // the newest file stay.
  buttons_.clear();
  actions_.clear();
  texts_.clear();
  images_.clear();
  imageActions_.clear();
  newImage_.reset();
  noData_.reset();
}

void KelFileSelectScreen::Build() {
  // Clearing first keeps buttons_, actions_ and texts_ index-aligned with the layout's btn
  // entries, and images_ with imageActions_.
  Free();
  const ScreenLayout& layout = frame_.Layout();
  constexpr int kMaxObjects = 1024;
  layoutMode_ = layout.Int("mode");
  pageDataCount_ = layout.Count("PageDataCount", kMaxPageSlots);
  blendColor_ = layout.Color("BlendColor");
  beginMuteTime_ = layout.Int("BeginMuteTime");
  clickMuteTime_ = layout.Int("ClickMuteTime");
  endMuteTime_ = layout.Int("EndMuteTime");
  existsText_ = layout.Text("FileExistsText");
  selectText_ = layout.Text("FileSelectText");
  emptyExistsText_ = layout.Text("FileEmptyExistsText");
  emptySelectText_ = layout.Text("FileEmptySelectText");
  const std::string noData = AnsiLowerCase(layout.Text("NoData"));
  std::string bytes;
  if (!noData.empty() && frame_.Game().ReadDataFile("system\\fileselect\\" + noData, bytes)) {
    const size_t dot = noData.rfind('.');
    // The extension keeps its dot: "nodata.png" decodes as ".png". A name with no dot passes an
    // empty extension.
    noData_ = Picture(std::move(bytes), dot == std::string::npos ? std::string() : noData.substr(dot));
  }
  const int buttonCount = layout.Count("ButtonCount", kMaxObjects);
  for (int i = 0; i < buttonCount; ++i) {
    auto button = std::make_unique<TButtonLib>(frame_.Sound(), frame_.MakeAnimation(), frame_.Files());
    frame_.Place(*button, "btn", i, kFolder);
    const std::vector<int32_t> text = layout.Numbers(ScreenLayout::IndexedKey("btn", i, "TextSize"), {0, 0, 0, 0});
    button->SetWindowRect(text[0], text[1], text[2], text[3]);
    // Lowercased so that Dispatch and Refresh can compare actions with plain ==, then cut to 63
    // characters.
    std::string action = AnsiLowerCase(layout.Text(ScreenLayout::IndexedKey("btn", i, "Action")));
    if (action.size() > 63) action.resize(63);
    actions_.push_back(std::move(action));
    // An empty text per button keeps texts_ at the same index as buttons_.
    texts_.emplace_back();
    buttons_.push_back(std::move(button));
  }
  const int imageCount = layout.Count("ImageCount", kMaxObjects);
  for (int i = 0; i < imageCount; ++i) {
    std::unique_ptr<TImageLib> image = frame_.MakeImage();
    frame_.Place(*image, "img", i, kFolder);
    imageActions_.push_back(AnsiLowerCase(layout.Text(ScreenLayout::IndexedKey("img", i, "Action"))));
    images_.push_back(std::move(image));
  }
  newImage_ = frame_.MakeImage();
  const std::vector<std::string> mark = layout.Fields("newimg.filename");
  TImageLib::LayerNames names;
  for (size_t i = 0; i < 2; ++i)
    if (!mark[i].empty()) names[i] = std::string(kFolder) + mark[i];
  newImage_->LoadImages(names, false, false);
  // The new-save mark stays hidden until Refresh puts it on the newest slot.
  newImage_->Hide();
}

void KelFileSelectScreen::Open(int mode) {
  // The game's folder is known once the game is set up.
  if (!Store.write && frame_.Game().Files()) Store = SaveFileStore::On(*frame_.Game().Files());
  if (Store.exists) FinishSaveSwap(Store, "SaveData");
  frame_.ResetDrawer();
  screenMode_ = mode;
  if (frame_.LoadLayout(ResolvedLayout(mode))) Build();
  // The capture comes after Build so that the new layout's BlendColor applies.
  frame_.CaptureBackground(blendColor_);
  result_ = 0;
  chosenFile_.clear();
  chosenEvent_.clear();
  ClearSelection();
  // The first listing uses the "*Enable" state; later refreshes use "*Continue".
  Refresh("*Enable");
  frame_.SetCountdown(beginMuteTime_);
}

void KelFileSelectScreen::ClearSelection() {
  selectedFile_.clear();
  targetFile_.clear();
  selectedNumber_ = -1;
}

const std::string& KelFileSelectScreen::NewestFile() {
  // Scans every slot on every page once and caches the file in newest_, which stays empty when no
  // slot has a header. The cache is dropped after a swap, a delete of that file or Reset, and is
  // set directly on a save.
  if (!newest_) {
    newest_.emplace();
    double newestTime = 0;
    for (int n = 0; n < pageDataCount_ * kPages; ++n) {
      const std::unique_ptr<TKelSaveData> header = ReadSaveHeader(frame_.Game(), SlotFileName(n), false);
      // Equal times: the later slot.
      if (header && (newest_->empty() || header->SaveTime() >= newestTime)) {
        *newest_ = std::string(kSaveFolder) + SlotFileName(n);
        newestTime = header->SaveTime();
      }
    }
  }
  return *newest_;
}

const TKelSaveData* KelFileSelectScreen::Header(const std::string& file) {
  // try_emplace also caches a missing header as null, so each file is read at most once per
  // Refresh, which clears the cache at its start and end.
  auto [it, added] = headers_.try_emplace(file);
  if (added) it->second = ReadSaveHeader(frame_.Game(), WithoutFolder(file), true);
  return it->second.get();
}

void KelFileSelectScreen::SlotText(int number, const std::string& file, int index) {
  TButtonLib& button = *buttons_[static_cast<size_t>(index)];
  button.Hide();
  button.SetFadeTime(0);
  button.SetChecked(!selectedFile_.empty() && SameTextAnsi(file, selectedFile_));
  const bool select = actions_[static_cast<size_t>(index)] == "select";
  const TKelSaveData* header = Header(file);
  // Four texts: a filled or an empty slot, each in its select-preview form or its plain form.
  std::string text = header ? (select ? selectText_ : existsText_) : (select ? emptySelectText_ : emptyExistsText_);
  // Shown numbers are one-based: slot 0 reads as 1.
  text = FillSlotNumber(text, number + 1);
  if (header) text = FillSaveFields(text, *header);
  button.Clear();
  button.AddText(text);
  texts_[static_cast<size_t>(index)] = text;
  button.Enable();
  // stateName_ is the state of the Refresh that is running.
  button.SetState(stateName_, false);
}

void KelFileSelectScreen::SlotPicture(const std::string& file, TImageLib& picture, std::string_view state) {
  const TKelSaveData* header = Header(file);
  TImageAnimation* animation = picture.Animation();
  // Only the first image entry is replaced: the save's thumbnail first, else the NoData picture,
  // else it keeps what it had.
  if (animation && animation->ImageEntryCount() > 0) {
    const TARGB8888* thumbnail = header ? Thumbnail(file, header->ThumbnailBmp()) : nullptr;
    if (thumbnail)
      animation->SetImageEntryPicture(0, *thumbnail);
    else if (noData_)
      animation->SetImageEntryPicture(0, *noData_);
  }
  picture.Hide();
  picture.Enable();
  picture.SetState(state, false);
}

const TARGB8888* KelFileSelectScreen::Thumbnail(const std::string& file, const std::string& bmp) {
  // Keyed by the lowercased file, so case variants share one entry, and the bitmap is decoded
  // again only when its bytes differ. The used flag marks the entry for the sweep at the end of
  // Refresh.
  auto [it, added] = thumbnails_.try_emplace(AnsiLowerCase(file));
  DecodedThumbnail& kept = it->second;
  if (added || kept.bmp != bmp) {
    kept.bmp = bmp;
    kept.picture = Picture(bmp, ".bmp");
  }
  kept.used = true;
  return kept.picture.get();
}

void KelFileSelectScreen::Refresh(std::string_view state) {
  if (frame_.Layout().Name().empty()) return;
  // busy_ makes Dispatch ignore clicks while the screen is rebuilt.
  busy_ = true;
  stateName_ = state;
  headers_.clear();
  for (int k = 0; k < pageDataCount_; ++k) {
    // Page 2 with 6 slots per page covers slots 12 to 17.
    slotNumbers_[static_cast<size_t>(k)] = page_ * pageDataCount_ + k;
    slotFiles_[static_cast<size_t>(k)] = std::string(kSaveFolder) + SlotFileName(slotNumbers_[static_cast<size_t>(k)]);
  }
  newImage_->Hide();
  TKelScript& game = frame_.Game();
  const bool selected = selectedNumber_ >= 0;
  // Asked once here so every button below sees the same answer.
  const bool selectedExists = selected && game.SaveFileExists(WithoutFolder(selectedFile_));
  // A locked button keeps its old state; only unlocked ones move to the new state.
  auto unlockIf = [&](TButtonLib& button, bool unlocked) {
    button.SetLocked(!unlocked);
    if (unlocked) button.SetState(state, false);
  };
  for (size_t i = 0; i < buttons_.size(); ++i) {
    TButtonLib& button = *buttons_[i];
    const std::string& action = actions_[i];
    if (const int page = Numbered(action, "page"); page >= 0) {
      // The button of the page already shown is locked.
      unlockIf(button, page != page_);
    } else if (const int k = Numbered(action, "data"); k >= 0) {
      // Slot buttons past PageDataCount are left as they were.
      if (k >= pageDataCount_) continue;
      SlotText(slotNumbers_[static_cast<size_t>(k)], slotFiles_[static_cast<size_t>(k)], static_cast<int>(i));
      if (SameTextAnsi(slotFiles_[static_cast<size_t>(k)], NewestFile())) {
        // The mark goes at the button's position, with a z 100 above the button's.
        newImage_->MoveTo(button.CurrentX(), button.CurrentY(), button.CurrentZ() + 100, 100, 100, 0, 0);
        newImage_->Enable();
      }
    } else if (action == "open") {
      // Saving needs only a chosen slot; loading needs a file on disk in it.
      unlockIf(button, screenMode_ == 0 ? selected : selectedExists);
    } else if (action == "delete") {
      unlockIf(button, selectedExists);
    } else if (action == "selectcancel") {
      unlockIf(button, selected);
    } else if (action == "cancel" || action == "quicksave" || action == "quickload") {
      button.SetChecked(false);
      button.SetState(state, false);
    } else if (action == "select") {
      button.MouseMask = 0;
      if (selected) {
        SlotText(selectedNumber_, selectedFile_, static_cast<int>(i));
        button.Enable();
      } else {
        button.Hide();
      }
    }
  }
  for (size_t i = 0; i < images_.size(); ++i) {
    TImageLib& picture = *images_[i];
    if (const int k = Numbered(imageActions_[i], "data"); k >= 0) {
      if (k < pageDataCount_) SlotPicture(slotFiles_[static_cast<size_t>(k)], picture, state);
    } else if (imageActions_[i] == "select") {
      picture.MouseMask = 0;
      if (selected) {
        SlotPicture(selectedFile_, picture, state);
        picture.Enable();
      } else {
        picture.Hide();
      }
    }
  }
  // Clearing the headers again means the next Refresh reads changed saves afresh.
  headers_.clear();
  // Thumbnails not asked for in this pass are dropped; the rest are marked unused for the next
  // pass.
  std::erase_if(thumbnails_, [](const auto& entry) { return !entry.second.used; });
  for (auto& [file, kept] : thumbnails_) kept.used = false;
  busy_ = false;
}

int KelFileSelectScreen::Update(int elapsedMs) {
  if (frame_.Layout().Name().empty()) return 0;
  const bool ready = frame_.Tick(elapsedMs);
  // Once a result is set, it is returned as soon as the frame reports ready, before any input is
  // read or any object is updated.
  if (ready && result_ != 0) return result_;
  if (ready) {
    const int x = frame_.MouseX(), y = frame_.MouseY();
    const uint32_t held = frame_.MouseButtons();
    for (const std::unique_ptr<TButtonLib>& button : buttons_) button->MouseEvent(0xFFFFFF, held, x, y);
    for (const std::unique_ptr<TImageLib>& image : images_) image->MouseEvent(0xFFFFFF, held, x, y);
    if (frame_.LeftClicked()) {
      for (size_t i = 0; i < buttons_.size(); ++i) {
        // Only the first button that takes the click is dispatched.
        if (!buttons_[i]->Click(0xFFFFFF, x, y)) continue;
        Dispatch(static_cast<int>(i));
        break;
      }
    } else if (frame_.CancelPressed(ScreenFrame::kSaveAction, ScreenFrame::kLoadAction)) {
      Cancel();
    }
  }
  TARGB8888CellDraw* drawer = frame_.Drawer();
  for (const std::unique_ptr<TButtonLib>& button : buttons_) button->Update(drawer, 0xFFFF, elapsedMs);
  for (const std::unique_ptr<TImageLib>& image : images_) image->Update(drawer, 0xFFFF, elapsedMs);
  if (newImage_) newImage_->Update(drawer, 0xFFFF, elapsedMs);
  return 0;
}

void KelFileSelectScreen::Cancel() {
  // The first cancel only drops the selection; a cancel with nothing chosen leaves with -1 and
  // disables every object.
  if (selectedNumber_ >= 0) {
    ClearSelection();
    Refresh("*Continue");
    return;
  }
  result_ = -1;
  for (const std::unique_ptr<TButtonLib>& button : buttons_) button->Disable();
  for (const std::unique_ptr<TImageLib>& image : images_) image->Disable();
  if (newImage_) newImage_->Disable();
  frame_.SetCountdown(endMuteTime_);
}

void KelFileSelectScreen::Choose(std::string file, std::string_view event) {
  chosenFile_ = std::move(file);
  chosenEvent_ = event;
  result_ = 1;
  frame_.SetCountdown(clickMuteTime_);
}

void KelFileSelectScreen::Notice(std::string_view key, bool error) {
  dialogs_.ShowKeyedMessage(error ? "%%%app" : "", key, "OK");
}

void KelFileSelectScreen::Dispatch(int index) {
  if (busy_) return;
  TARGB8888CellDraw* drawer = frame_.Drawer();
  for (const std::unique_ptr<TButtonLib>& button : buttons_) button->Update(drawer, 0xFFFF, 10);
  TKelScript& game = frame_.Game();
  const std::string action = actions_[static_cast<size_t>(index)];
  auto select = [&](int k) {
    selectedFile_ = slotFiles_[static_cast<size_t>(k)];
    selectedNumber_ = slotNumbers_[static_cast<size_t>(k)];
    buttons_[static_cast<size_t>(index)]->SetChecked(true);
    Refresh("*Continue");
  };
  // A slot click selects when nothing is chosen and opens when it is the chosen slot. Otherwise it
  // reselects in layout modes other than 0, and in mode 0 it swaps the two saves.
  if (const int k = Numbered(action, "data"); k >= 0) {
    if (k >= pageDataCount_) return;
    if (selectedNumber_ < 0) return select(k);
    targetFile_ = slotFiles_[static_cast<size_t>(k)];
    if (SameTextAnsi(targetFile_, selectedFile_)) return OpenSlot();
    if (layoutMode_ != 0) return select(k);
    // Mode 0: the chosen slot and this one exchange their saves.
    if (!Store.write || !SwapSaveFiles(Store, selectedFile_, targetFile_)) Notice("SwapSaveFileError", true);
    // The files have moved, so the newest slot is found again.
    newest_.reset();
    ClearSelection();
    Refresh("*Continue");
  } else if (const int page = Numbered(action, "page"); page >= 0) {
    page_ = page;
    // In layout mode 0 the selection survives a page change, so it can be swapped with a slot on
    // another page.
    if (layoutMode_ != 0) ClearSelection();
    Refresh("*Continue");
  } else if (action == "cancel") {
    // Unlike Cancel, this button leaves at once even with a slot chosen.
    chosenFile_.clear();
    chosenEvent_.clear();
    result_ = -1;
    frame_.SetCountdown(clickMuteTime_);
  } else if (action == "selectcancel") {
    ClearSelection();
    Refresh("*Continue");
  } else if (action == "open") {
    OpenSlot();
  } else if (action == "quicksave") {
    // Without quick slots there is nothing to save into: the screen stays.
    std::string name = GetNextQuickSaveFileName(game);
    if (name.empty()) {
      LogWarning("quicksave", "the game has no quick-save slots");
      return;
    }
    Choose(std::move(name), "*OnQuickSave");
  } else if (action == "quickload") {
    // An empty or absent ChooseQuickLoad answer leaves the screen open with the selection cleared.
    std::string chosen = ChooseQuickLoad ? ChooseQuickLoad() : std::string();
    if (!chosen.empty()) return Choose(std::move(chosen), "*OnQuickLoad");
    ClearSelection();
    Refresh("*Continue");
  } else if (action == "delete") {
    Delete();
  }
}

void KelFileSelectScreen::OpenSlot() {
  TKelScript& game = frame_.Game();
  // In save mode, no selection gives a notice, an existing file asks to overwrite (1 is yes), and
  // a new or confirmed slot is chosen. In load mode, only an existing file is chosen. Every other
  // path ends with the selection cleared.
  const bool selected = selectedNumber_ >= 0;
  const bool exists = selected && game.SaveFileExists(WithoutFolder(selectedFile_));
  if (screenMode_ == 0) {
    if (!selected) {
      Notice("NOSELECT_Text");
    } else if (!exists || dialogs_.AskYesNo("", "OVERSAVE_Text", "OVERSAVE_Yes", "OVERSAVE_No") == 1) {
      // The save itself replaces the old file whole, so a failed save leaves the old one.
      newest_ = selectedFile_;
      // Choose gets the name without the folder; returning skips the clearing below.
      return Choose(WithoutFolder(selectedFile_), "*OnSave");
    }
  } else if (exists) {
    return Choose(WithoutFolder(selectedFile_), "*OnLoad");
  } else {
    Notice(selected ? "NOFILEOPEN_Text" : "NOSELECT_Text");
  }
  ClearSelection();
  Refresh("*Continue");
}

void KelFileSelectScreen::Delete() {
  TKelScript& game = frame_.Game();
  if (selectedNumber_ < 0) {
    Notice("NOSELECT_Text");
  } else if (!game.SaveFileExists(WithoutFolder(selectedFile_))) {
    Notice("NOFILEDELETE_Text");
  } else if (dialogs_.AskYesNo("", "DELETE_Text", "DELETE_Yes", "DELETE_No") == 1) {
    // An absent remove function counts as a failure; newest_ is dropped only when it named the
    // deleted file.
    if (!Store.remove || !Store.remove(selectedFile_))
      Notice("DeleteSaveFileError", true);
    else if (newest_ && SameTextAnsi(*newest_, selectedFile_))
      newest_.reset();
  }
  // Every path, confirmed or not, ends with the selection cleared and the slots listed again.
  ClearSelection();
  Refresh("*Continue");
}

void KelFileSelectScreen::Draw() {
  if (frame_.Layout().Name().empty()) return;
  TARGB8888CellDraw* drawer = frame_.Drawer();
  frame_.DrawBackground();
  for (const std::unique_ptr<TButtonLib>& button : buttons_) button->Draw(drawer, 0xFFFF, 0, 0, 1, 1, 0);
  for (const std::unique_ptr<TImageLib>& image : images_) image->Draw(drawer, 0xFFFF, 0, 0, 1, 1, 0);
  if (newImage_) newImage_->Draw(drawer, 0xFFFF, 0, 0, 1, 1, 0);
  frame_.RenderFrame();
}

void KelFileSelectScreen::Close() {
  // The objects go with the layout, so the next opening reads it again and builds them.
  Free();
  frame_.ClearLayout();
  frame_.ClearBackground();
  chosenFile_.clear();
  chosenEvent_.clear();
  result_ = 0;
}

void KelFileSelectScreen::Reset() {
  Close();
  page_ = 0;
  newest_.reset();
}

}  // namespace kel
