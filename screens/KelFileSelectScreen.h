#pragma once
// The engine's save and load screen: slots "SaveData\SaveData<n>.svd", at most 16 a page,
// each a button with its texts (from the layout's templates) and a picture with the save's
// thumbnail, the newest save marked; pages, delete, quick save and quick load buttons.
// With the layout's mode 0 a chosen slot and a click on another exchange the two files.
// Questions and notices go through the engine's message boxes.

#include <array>
#include <cstdint>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/EngineScreens.h"
#include "screens/ScreenFrame.h"
#include "engine/interpreter/SaveSlotFiles.h"

namespace kel {

class MessageDialogs;
class TKelSaveData;
class TButtonLib;
class TImageLib;

class KelFileSelectScreen : public TKelFileselect {
 public:
  static constexpr int kMaxPageSlots = 16;
  static constexpr int kPages = 16;

  KelFileSelectScreen(TKelScript& game, MessageDialogs& dialogs);
  ~KelFileSelectScreen() override;

  bool LayoutExists(int mode) override;
  void Open(int mode) override;
  int Update(int elapsedMs) override;
  void Draw() override;
  void Close() override;
  void Reset() override;
  std::string ChosenFile() const override { return chosenFile_; }
  std::string ChosenState() const override { return chosenEvent_; }

  // "SaveData%d.svd".
  static std::string SlotFileName(int number);

  int ButtonCount() const { return static_cast<int>(buttons_.size()); }
  TButtonLib& Button(int index) { return *buttons_[static_cast<size_t>(index)]; }
  const std::string& Action(int index) const { return actions_[static_cast<size_t>(index)]; }
  int ImageCount() const { return static_cast<int>(images_.size()); }
  TImageLib& Image(int index) { return *images_[static_cast<size_t>(index)]; }
  TImageLib* NewImage() { return newImage_.get(); }
  int Page() const { return page_; }
  int SelectedNumber() const { return selectedNumber_; }
  // The newest save's slot file (with its folder); empty when there is none.
  const std::string& NewestFile();
  // A button's text as it was last filled.
  const std::string& ButtonText(int index) const { return texts_[static_cast<size_t>(index)]; }
  // The file moves, replaceable for tests.
  SaveFileStore Store;
  // The quick-load form: the chosen quick save, empty when cancelled.
  std::function<std::string()> ChooseQuickLoad;

 private:
  std::string ResolvedLayout(int mode) const;
  void Build();
  void Free();
  void Refresh(std::string_view state);
  // The slot file's header with its thumbnail (null when unreadable), read once a refresh.
  const TKelSaveData* Header(const std::string& file);
  void SlotText(int number, const std::string& file, int button);
  void SlotPicture(const std::string& file, TImageLib& picture, std::string_view state);
  // The slot's thumbnail decoded, null when it does not decode.
  const TARGB8888* Thumbnail(const std::string& file, const std::string& bmp);
  void ClearSelection();
  void Cancel();
  void Dispatch(int index);
  void OpenSlot();
  void Delete();
  void Choose(std::string file, std::string_view event);
  void Notice(std::string_view key, bool error = false);

  ScreenFrame frame_;
  MessageDialogs& dialogs_;
  std::vector<std::unique_ptr<TButtonLib>> buttons_;
  std::vector<std::string> actions_;
  std::vector<std::string> texts_;
  std::vector<std::unique_ptr<TImageLib>> images_;
  std::vector<std::string> imageActions_;
  std::unique_ptr<TImageLib> newImage_;
  std::unique_ptr<TARGB8888> noData_;
  uint32_t blendColor_ = 0;
  int beginMuteTime_ = 0, clickMuteTime_ = 0, endMuteTime_ = 0;
  int layoutMode_ = 0, pageDataCount_ = 0;
  std::string existsText_, selectText_, emptyExistsText_, emptySelectText_;

  int screenMode_ = 0;
  int page_ = 0;
  std::array<int, kMaxPageSlots> slotNumbers_{};
  std::array<std::string, kMaxPageSlots> slotFiles_;
  std::string selectedFile_, targetFile_;
  int selectedNumber_ = -1;
  std::string chosenFile_, chosenEvent_;
  int result_ = 0;
  bool busy_ = false;
  std::optional<std::string> newest_;
  std::string stateName_;  // the state Refresh gives
  std::map<std::string, std::unique_ptr<TKelSaveData>> headers_;  // read during a refresh
  // Thumbnails decoded at earlier refreshes and openings, by slot file, with the bytes they
  // came from: a slot whose thumbnail bytes are unchanged is not decoded again. Only the
  // slots the last refresh showed are kept.
  struct DecodedThumbnail {
    std::string bmp;
    std::unique_ptr<TARGB8888> picture;
    bool used = false;
  };
  std::map<std::string, DecodedThumbnail> thumbnails_;
};

}  // namespace kel
