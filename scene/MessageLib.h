#pragma once
// The message window: a display object that types text into a text image of its own, a
// character at a time at its speed, with inline tags (position, new lines, fonts, sizes,
// colours, pitches, waits, ruby, alignment), line wrapping with the Japanese line-start
// and line-end rules, a page wait when the window is full, scrolling, a fade of the text,
// the speaker's voice and the back log. Buttons derive from it to carry a caption.
//
// With a picture, the text image is the animation's message surface (shown by its
// "*messurface" images and layers); without one the window draws the text image itself.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/ARGB8888.h"
#include "graphics/GlyphTarget.h"
#include "scene/ImageLib.h"
#include "scene/MessageTags.h"

namespace kel {

class TKelLogData;

class TMessageLib : public TImageLib {
 public:
  // The states GetState answers.
  enum TypingState : uint8_t { kDone = 0, kTyping = 1, kWaitingForPage = 2 };
  // The flag a voice is loaded with on a stream channel, so Clear finds it to fade it.
  static constexpr int32_t kVoiceLoadFlag = 1;

  // The back log may be absent (buttons, the backlog screen's list).
  explicit TMessageLib(TSound* sound = nullptr, TKelLogData* logData = nullptr,
                       std::unique_ptr<TImageAnimation> animation = nullptr, ImageFiles files = {});
  ~TMessageLib() override;

  void Reset() override;
  void Update(TARGB8888CellDraw* target, uint32_t layerMask, int elapsed) override;
  void Draw(TARGB8888CellDraw* target, uint32_t layerMask, float offsetX, float offsetY, float zoomX, float zoomY,
            float angle) override;
  using TImageLib::Draw;
  void Show() override;
  void Hide() override;
  // The display object's state, then the window's block (668 bytes), the text to type, the
  // log text and the two line-break sets. Loading types the saved text again at once up to
  // where it had come; a window that waited for a click waits again.
  bool SaveToStream(Stream& stream) override;
  bool LoadFromStream(Stream& stream) override;
  void Enable() override;
  void Disable() override;

  // Text: CR becomes "[n]" (the LF after it dropped); typed from the next frame, or at once
  // when the character delay is 0.
  void AddText(std::string_view text);
  // Style setters: each appends its tag to the text (so the log replays it).
  void SetPosition(int32_t x, int32_t y);
  void SetFontSize(int32_t width, int32_t height);
  void SetColor(uint32_t argb);
  void SetPitch(int32_t character, int32_t line);
  void SetFont(int32_t font);
  void SetRubyColor(uint32_t argb);
  void SetRubyFont(int32_t font);
  void SetRubyPitch(int32_t x, int32_t y);
  void SetRubySize(int32_t width, int32_t height);
  void SetRubyPos(int32_t x, int32_t y);
  void SetTypingSpeed(int32_t ms);
  // Not in instant mode.
  void AddWait(int32_t ms);

  void SetIndent(int32_t x) { indent_ = x; }
  int32_t Indent() const { return indent_; }
  void SetAutoScroll(bool on) { autoScroll_ = on; }
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoWait(bool on) { autoWait_ = on; }
  bool AutoWait() const { return autoWait_; }
  void SetVoiceVolume(int32_t volume) { voiceVolume_ = volume; }
  void SetVoiceSeek(int32_t ms) { voiceSeek_ = ms; }
  void SetVoiceRepeat(int32_t value) { voiceRepeat_ = value; }
  void SetVoiceAgc(uint32_t value) { voiceAgc_ = value; }
  // Cut to 127 bytes.
  void SetCharacterName(std::string_view name);
  const std::string& CharacterName() const { return speaker_; }
  const std::string& VoiceFile() const { return voiceFile_; }
  // Then Clear.
  void SetVertical(bool on);
  bool Vertical() const { return vertical_; }
  void SetFadeTime(int32_t ms);

  // Relative to the object's position; the text image takes its size (a side below 5 is 4).
  // A side past the image-size bound is a script error and changes nothing.
  void SetWindowRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void SetWindowSize(int32_t width, int32_t height) { SetWindowRect(0, 0, width, height); }

  // Types what is left at once, empties the text image and the texts, types the current
  // style back as tags, fades the speaker's playing voice out over 500 ms.
  void Clear();
  void FinishTyping();
  // A click on the window: finishes the typing, or in a page wait scrolls a line. Without
  // force only when the mouse mask has the event bit.
  void Advance(uint32_t eventBit, bool force);
  // An empty name clears the voice (true). Otherwise the name is stored and, when it
  // resolves, played on the window's stream channel at the speaker's actor volume
  // (unless muted, not asked to play, or in skip mode): true. False when it does not resolve.
  bool SetVoice(std::string_view file, bool play);
  // Hands the text shown since the last Clear or AddToLog to the back log.
  void AddToLog();
  // Double-byte characters, or single-byte ones outside tags that are not brackets.
  static bool HasText(std::string_view text);
  bool HasText() const { return HasText(logText_); }
  int GetState() const { return state_; }

  // The typing cursor: x along the line, y across lines.
  int32_t CursorX() const { return x_; }
  int32_t CursorY() const { return y_; }
  const TARGB8888& TextImage() const { return text_; }
  int32_t FadeLevel() const { return fadeLevel_; }
  const std::string& TextToType() const { return toType_; }
  const std::string& LogText() const { return logText_; }
  // The ms per character now: the speed tag's, else the configured or default speed.
  int32_t CharacterDelay() const;

  // Window settings. Buttons and the backlog list turn the page wait off.
  uint8_t PageWait = 1;
  uint8_t Instant = 0;      // type at once; waits ignored, a full window scrolls
  uint8_t ShowOnText = 0;   // AddText enables the window first
  int32_t DefaultSpeed = 50;
  uint8_t UseConfiguredSpeed = 0;  // the "MessageSpeed" setting instead of DefaultSpeed
  uint32_t TagMask = 0;     // tags whose bit is set are consumed without effect
  // Line-break rules: the characters that may not begin a line (they may hang into the
  // reserve) and those that may not end one; the reserve in character cells; the
  // characters a line may begin with without the indent.
  std::string LineStartSet;
  std::string LineEndSet;
  uint8_t KinsokuOff = 0;
  uint8_t RightReserve = 1;
  std::string NoIndentSet;

  static const std::string_view kDefaultLineStartSet;
  static const std::string_view kDefaultLineEndSet;
  static const std::string_view kDefaultNoIndentSet;

 private:
  // The characters of a set text by code, sorted, rebuilt when the text changes: the sets
  // are asked about every character typed.
  class CharacterSet {
   public:
    // Whether ch is one whole character of the set (a single byte never matches the trail
    // byte of a double-byte one).
    bool Contains(std::string_view set, std::string_view ch);

   private:
    std::string source_;
    std::vector<uint16_t> codes_;
    bool built_ = false;
  };

  int32_t LineLength() const;
  int32_t LineSpan() const;
  void Append(std::string_view text);
  void TypingStep(bool instant);
  // The next token of the inserted parts, else of the text; false when both are used up.
  // depth: how many inserted parts enclose it.
  bool TakeToken(std::string_view& token, uint8_t& depth);
  // A part of the text to type (a field of a tag read from it) typed before the rest; the
  // parts of a tag `depth` deep. Past kMaxInsertDepth it is dropped with a warning, which
  // keeps a text's cost within a few times its length however deep its tags nest.
  void Insert(std::string_view text, uint8_t depth);
  void DropUsedInserted();
  void ApplyTag(const TextTag& tag, uint8_t depth);
  // False when the character cannot be typed yet (it is tried again).
  bool PlaceCharacter(std::string_view ch);
  bool TypeRuby(const TextTag& tag, uint8_t depth);
  // The checks before a character or ruby group: false when it must wait.
  bool FitsLine(std::string_view ch);
  bool FitsPage();
  void ApplyFirstIndent(std::string_view ch);
  void NewLine(int32_t advance, bool indentForm);
  void ScrollLine();
  // Draws the character and returns its size (as measured in the same look-ups).
  FontSize DrawGlyph(int32_t along, int32_t across, std::string_view ch, uint32_t colour, int32_t width,
                     int32_t height, int32_t font);
  FontSize MeasureGlyph(std::string_view ch, int32_t width, int32_t height, int32_t font) const;
  int32_t MeasuredWidth(std::string_view text, int32_t width, int32_t height, int32_t font, int32_t pitch) const;
  void FadeVoice();
  void AddAutoWait(int32_t ms);
  // Counts what the window holds of script text against the script-data budget (throws
  // ScriptMemoryError, nothing taken, when it does not fit).
  void Rehold();
  // The style now as tags: the speed, then font, colour, pitch and size each with the value
  // the argument-less tag returns to, then the ruby's.
  std::string StyleTags() const;
  // Before a token of the text itself is read: every few KiB, the style in force there.
  void MarkStyle();
  // What a stream string keeps of a text that starts at `offset` of the text to type: the
  // whole, else its tail from a style mark, after the style there; else its plain tail.
  // `from`: where the kept part starts in the text; `prefix`: the tags before it.
  std::string Kept(std::string_view text, size_t offset, size_t& from, size_t& prefix) const;

  TKelLogData* logData_;
  TARGB8888 text_;

  int32_t typingTime_ = 0;
  int32_t typed_ = 0, lineChars_ = 0;
  bool lineStarted_ = false;  // the first-character indent is done (or not wanted)
  int32_t limit_ = 0, used_ = 0;
  int32_t tallest_ = 0;
  bool loading_ = false;
  uint8_t lastState_ = 0;
  uint8_t state_ = kTyping;
  bool vertical_ = false;
  int32_t font_ = 0, prevFont_ = 0;
  int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
  int32_t x_ = 0, y_ = 0;
  int32_t pitch_ = 0, linePitch_ = 0, prevPitch_ = 0, prevLinePitch_ = 0;
  int32_t width_ = 32, height_ = 32, prevWidth_ = 32, prevHeight_ = 32;
  size_t readIndex_ = 0;
  uint32_t colour_ = 0xFFFFFFFFu, prevColour_ = 0xFFFFFFFFu;
  int32_t rubyWidth_ = 12, rubyHeight_ = 12;
  uint32_t rubyColour_ = 0xFFFFFFFFu, prevRubyColour_ = 0xFFFFFFFFu;
  int32_t rubyFont_ = 7, rubyPitchX_ = 0, rubyPitchY_ = 0, rubyOffsetX_ = 0, rubyOffsetY_ = -8;
  int32_t waitLeft_ = 0;
  std::string speaker_, voiceFile_;
  int32_t voiceVolume_ = 255, voiceRepeat_ = 0, voiceSeek_ = 0;
  uint32_t voiceAgc_ = 0;
  int32_t fadeLevel_ = 0, fadeRate_ = 0, fadeSpeed_ = 1024000;
  int32_t indent_ = 0;
  int32_t speedOverride_ = -1;
  bool autoScroll_ = false, autoWait_ = false;
  std::string toType_, logText_;
  // The parts of the text to type that "pc", "pr" and "rb" put before the rest, in order.
  struct Inserted {
    size_t begin, end;
    uint8_t depth;
  };
  static constexpr uint8_t kMaxInsertDepth = 8;
  std::deque<Inserted> inserted_;
  bool deepWarned_ = false;
  size_t held_ = 0;  // bytes counted against the script-data budget
  // The style where reading stood, at positions of the text to type within a stream
  // string's length of its end: a save that keeps only the text's tail restores it.
  struct StyleMark {
    size_t at;
    std::string tags;
  };
  static constexpr size_t kStyleMarkSpacing = 4096;
  std::deque<StyleMark> styleMarks_;
  size_t nextStyleMark_ = kStyleMarkSpacing;
  CharacterSet lineStart_, lineEnd_, noIndent_;
  // The sine and cosine of the last angle the text was drawn at.
  float rotationAngle_ = 0, rotationSin_ = 0, rotationCos_ = 1;
};

}  // namespace kel
