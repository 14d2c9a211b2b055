#pragma once
// The engine's backlog screen: the messages of the back-log ring, oldest at the top, each
// line led by its speaker's name in the layout's format and coloured by the speaker's
// actor, over the frozen, tinted game picture. The layout is "System\Log\<layout>" (the
// name the scripts chose), else "System\Log\Layout.dat". Keys and the wheel move through
// the history, and so does the layout's scroll bar; clicking a line replays its voice; a right click, Esc, Backspace or Enter
// leaves, and so does moving down past the newest entry when WheelDownReturnGame is on.
// Beside each line: its actor's picture, a border line under it and a voice icon when it
// has a voice; the line under the mouse is highlighted.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineScreens.h"
#include "screens/ScreenFrame.h"

namespace kel {

class TImageScrollBar;
class TMessageLib;
class TKelLogData;

class KelLogScreen : public TKelLog {
 public:
  static constexpr int kActors = 32;
  // Lines one refill records at most.
  static constexpr int kMaxLines = 128;

  // What the screen knows of a line it shows.
  struct Line {
    int32_t left = 0, top = 0, bottom = 0;  // relative to the text origin
    uint32_t band = 0;
    int logIndex = 0;
    std::string voice;  // resolved data name; empty: none
    bool toggled = false;
  };

  explicit KelLogScreen(TKelScript& game);
  ~KelLogScreen() override;

  bool LayoutExists() override;
  void Open() override;
  bool Update(int elapsedMs) override;
  void Draw() override;
  void Close() override;
  void Reset() override;

  bool Shown() const { return shown_; }
  // The history position: 0 puts the oldest entry at the top.
  int Position() const { return position_; }
  int MaxPosition() const;
  int LineCount() const { return static_cast<int>(lines_.size()); }
  const Line& LineAt(int k) const { return lines_[static_cast<size_t>(k)]; }
  // The text given to the list since it was last emptied.
  const std::string& ListText() const { return listText_; }
  TMessageLib* List() { return list_.get(); }
  // None when the layout names no picture for it.
  TImageScrollBar* ScrollBar() { return scrollBar_.get(); }
  // The layout's BGImage; none when it names none.
  TImageLib* BGImage() { return bgImage_.get(); }
  // The screen's actor of a speaker: the first list holding the name or "*"; 31 when none.
  int ActorOf(const std::string& name) const;
  // The name prefix of a line for that speaker; empty when the shown name is.
  std::string NamePrefix(const std::string& name) const;
  // Plays the voice of the log entry on the last stream channel.
  void ReplayVoice(int logIndex);
  int LayoutReads() const { return layoutReads_; }

 private:
  std::string ResolvedLayout();
  void Build();
  void MoveTo(int position);
  void EmptyLines();
  void Refill();
  // Types the entry and the space after it; records it as a line when its last row begins
  // inside the window.
  void AddLine(int logIndex, const std::string& text, int actor, const std::string& voice);
  // Of the list's text rectangle.
  int32_t TextHeight() const;
  TKelLogData* Log();
  // A picture under "System\Log\"; none when the name is empty or it cannot be loaded.
  std::unique_ptr<TImageLib> LoadPicture(const std::string& file);
  // The line under the mouse; -1 when none.
  int LineUnderMouse() const;

  ScreenFrame frame_;
  std::unique_ptr<TMessageLib> list_;
  std::unique_ptr<TImageLib> bgImage_, voiceIcon_;
  std::unique_ptr<TImageScrollBar> scrollBar_;
  std::array<std::unique_ptr<TImageLib>, kActors> actorImages_;
  std::vector<Line> lines_;
  std::string listText_;
  bool shown_ = false;
  bool closeRequest_ = false;
  int position_ = 0;
  int layoutReads_ = 0;

  // From the layout.
  int32_t msgX_ = 0, msgY_ = 0, charaImageX_ = 0, charaImageY_ = 0, voiceIconX_ = 0, voiceIconY_ = 0;
  std::vector<int32_t> hit_, text_, fontPitch_, fontSize_, rubyPitch_, rubySize_, rubyPos_;
  int32_t fontNo_ = 0, rubyFontNo_ = 0, indent_ = 0, entrySpace_ = 0;
  uint32_t bgColor_ = 0, selectColor_ = 0, borderLineColor_ = 0, tagMask_ = 0;
  std::string emptyText_, divideNameText_, divideNameFormat_;
  int32_t divideNameIndex_ = 0, beginMuteTime_ = 0, defaultViewCount_ = 4;
  bool wheelDownReturnGame_ = false;
  std::array<std::vector<std::string>, kActors> actorNames_;
  std::array<uint32_t, kActors> actorLineColors_{};
  std::array<uint32_t, kActors> actorTextColors_{};
};

}  // namespace kel
