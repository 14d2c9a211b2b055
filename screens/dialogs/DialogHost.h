#pragma once
// The dialog host: every message box and form of the player is drawn with Dear ImGui inside
// the game window, over the picture the display shows, in a window and in full screen
// alike. A modal call runs a nested frame loop (events, one ImGui frame, the picture
// presented) until the form closes, so every caller gets its answer synchronously; the
// engine does not tick meanwhile. Headless, the runner answers the forms (`Answer`s) and
// counts their frames as ticks; every form shown is kept in a transcript.
//
// Adding a dialog:
//   1. Derive from DialogForm. Kind() names it in the transcript, Caption() is its title
//      (CP932), ClientSize() its client area in picture pixels (Measure() may size it from
//      its texts first), DefaultRole() the button a runner presses when its answers run
//      out, CloseResult() what closing the window (or Escape) answers.
//   2. Build(DialogFrame&) runs once a frame, inside ImGui's frame and inside the form's
//      client area: draw with ImGui calls, placing items with frame.At(x, y) in client
//      pixels. Pass every text through frame.U() (CP932 to UTF-8; its characters join the
//      font atlas). Use frame.Button() for push buttons and frame.TextField() for text
//      fields: focus, Tab, Enter and the runner's answers reach them there. Tabs, sliders,
//      lists, check boxes and colour edits are plain ImGui calls; frame.Picture() shows an
//      ARGB picture.
//   3. End the form with frame.Close(result, answer); `answer` names how it ended in the
//      transcript ("ok", "cancel", ...).
//   4. Work that opens another dialog (a message box after OK) goes to frame.After(): it
//      runs when the frame is drawn, outside ImGui's frame, and may call RunModal again.
//   5. Show it with host.RunModal(form), which answers the result given to Close.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/headless/ScriptedMessageBoxes.h"

struct ImGuiContext;

namespace kel::platform {
class Clipboard;
class Clock;
class InputDevice;
class TriangleRasterizer;
class Window;
struct Event;
struct RasterVertex;
struct RasterRect;
}  // namespace kel::platform

namespace kel {

class DialogHost;
class DialogFrame;

class DialogForm {
 public:
  virtual ~DialogForm() = default;
  virtual std::string_view Kind() const = 0;
  virtual std::string Caption() const = 0;
  virtual void ClientSize(int& width, int& height) const = 0;
  // Runs in the frame before ClientSize is asked: a form whose size follows its texts
  // measures them here (ImGui::CalcTextSize).
  virtual void Measure(DialogFrame& frame) {}
  virtual void Build(DialogFrame& frame) = 0;
  virtual std::string_view DefaultRole() const { return "ok"; }
  virtual int CloseResult() const { return -1; }
  // The window's title bar has a close box.
  virtual bool HasCloseBox() const { return true; }
  // Filled in for the transcript: the form's message and button captions (CP932).
  virtual void Describe(platform::MessageBoxRecord& record) const {}
};

// Drives the frames of a modal form: the player paces them on its clock; the runner counts
// each as a tick and plays its scripted input into the window.
class DialogFrameSource {
 public:
  virtual ~DialogFrameSource() = default;
  // Before every frame of a form but its first: wait for (or make) the time of the next
  // frame and let its events arrive. False when no frame may come: the form then closes
  // as by its window's close.
  virtual bool NextFrame() = 0;
  // Input may still come (a person, or scripted items not yet played).
  virtual bool InputPending() const = 0;
};

class DialogFrame {
 public:
  // UTF-8 of a CP932 text for an ImGui call, valid until the frame ends; its characters
  // join the font atlas.
  const char* U(std::string_view cp932);
  // Places the next item at (x, y) of the client area.
  void At(float x, float y);
  // A text at (x, y), wrapped at `wrapWidth` pixels when above 0. A wrapped text taller
  // than `height` (when above 0) scrolls in that height, wrapped beside its scroll bar.
  // Only the lines in sight are drawn, so a text of any length draws.
  void Label(std::string_view cp932, float x, float y, float wrapWidth = 0, float height = 0);
  // The height of the text wrapped at `wrapWidth` pixels, as Label draws it.
  float TextHeight(std::string_view cp932, float wrapWidth);
  // How much taller than `room` the text wrapped at `wrapWidth` is, held so that a form of
  // `clientHeight` grown by it still fits the picture: a form grows its text's place by it,
  // and a text longer still scrolls there.
  float Growth(std::string_view cp932, float wrapWidth, float room, float clientHeight);
  // A group box: a frame with its caption set into the top edge.
  void GroupBox(std::string_view caption, float x, float y, float width, float height);
  // A push button; true when pressed by the pointer, by Enter or Space while it has the
  // focus, or by an answer naming its role. `focusOnOpen`: it has the focus when the form
  // opens.
  bool Button(std::string_view caption, std::string_view role, float x, float y, float width, float height,
              bool focusOnOpen = false);
  // A one-line text field over UTF-8 text; true when the text changed. `maxBytes` bounds the
  // UTF-8 bytes (0: the host's bound). Enter in it presses the form's default button.
  bool TextField(std::string_view id, std::string& utf8, float x, float y, float width, float height,
                 bool focusOnOpen = false, bool readOnly = false);
  // A multi-line text area over UTF-8 text.
  bool TextArea(std::string_view id, std::string& utf8, float x, float y, float width, float height,
                bool readOnly);
  // Begins a drop-down list at the cursor (ImGui::BeginCombo: its items follow, then
  // ImGui::EndCombo, when it answers true). The open list holds its items whole inside its
  // frame and is drawn over every other control of the form.
  bool BeginList(const char* id, const char* preview);
  // An ARGB picture (0xAARRGGBB, rows top-down, blended by its alpha) at (x, y) of the client
  // area at its own size, drawn in its place among the other items.
  void Picture(const uint32_t* pixels, int width, int height, float x, float y);
  // The next focusable item built takes the keyboard focus (a text field: with its text and
  // its caret as they were when it lost the focus).
  void FocusNext() { focusNext_ = true; }
  // The form's first frame.
  bool Opening() const { return opening_; }
  // The letters and digits of the keys pressed this frame (upper case), and the keys of
  // the runner's "key:" answers, for the forms' shortcut letters; empty while a text field
  // edits.
  const std::string& Keys() const { return keys_; }
  void Close(int result, std::string_view answer);
  void After(std::function<void()> work);
  DialogHost& Host() { return host_; }

 private:
  friend class DialogHost;
  DialogFrame(DialogHost& host, int depth) : host_(host), depth_(depth) {}
  bool FocusItem(bool focusOnOpen);

  DialogHost& host_;
  int depth_;
  bool opening_ = false;
  std::string keys_;
  std::deque<std::string> strings_;  // the U() texts of this frame (they stay in place)
  std::vector<std::function<void()>> after_;
  int focusables_ = 0;  // focusable items built so far this frame
  int labels_ = 0;      // labels built so far this frame (their scroll areas' names)
  bool textFocused_ = false;
  bool focusNext_ = false;
};

class DialogHost {
 public:
  // Every frame's picture: the pixels the form is drawn over (the display's picture), its
  // width and height; false when there is none (a black picture of the window's first size
  // is used).
  using Backdrop = std::function<bool(std::vector<uint32_t>& pixels, int& width, int& height)>;
  // Window events a form does not take (activation, minimising, the end of the process).
  using EventSink = std::function<void(const platform::Event& event)>;

  // `fontFile` draws every text (index: the face within the file).
  DialogHost(platform::Window& window, platform::Clock& clock, std::string fontFile, int fontIndex = 0);
  ~DialogHost();
  DialogHost(const DialogHost&) = delete;
  DialogHost& operator=(const DialogHost&) = delete;

  void SetBackdrop(Backdrop backdrop) { backdrop_ = std::move(backdrop); }
  void SetEventSink(EventSink sink) { sink_ = std::move(sink); }
  // Keys and buttons the input device still holds down when a form closes are let go
  // there, as the keyboard would show them after the form had the keyboard.
  void SetInputDevice(platform::InputDevice* input) { input_ = input; }
  // The player's own pacing is used when none is set.
  void SetFrameSource(DialogFrameSource* source) { source_ = source; }
  // Shows every frame of a form, also one that draws what the window shows already (for a
  // recording that lists a picture for every frame).
  void SetShowEveryFrame(bool on) { showEveryFrame_ = on; }
  // The runner's answers: taken in order, one a frame after a form's first; when they run
  // out each form takes its default button, then its close.
  void QueueAnswers(const std::vector<platform::ScriptedAnswer>& answers);
  void SetAnswered(bool answered) { answered_ = answered; }
  size_t PendingAnswers() const { return answers_.size(); }
  // What the text fields copy to and paste from; none: they keep to themselves.
  void SetClipboard(platform::Clipboard* clipboard) { clipboard_ = clipboard; }
  // No form opens any more (the program is ending): RunModal answers the close result.
  void Shutdown() { shutDown_ = true; }

  // Runs the form modally; the result given to Close, or its CloseResult when it could not
  // open (no window, the program ending, or already kMaxDepth forms open).
  int RunModal(DialogForm& form);
  // Forms open now.
  int Depth() const { return static_cast<int>(stack_.size()); }
  static constexpr int kMaxDepth = 3;

  const std::vector<platform::MessageBoxRecord>& Transcript() const { return transcript_; }
  // Pictures presented so far.
  int FramesShown() const { return framesShown_; }

  // Text conversions at the platform's edge.
  static std::string ToUtf8(std::string_view cp932);
  // False when some character has no CP932 form.
  static bool ToCp932(std::string_view utf8, std::string& cp932);

  // The frame period of the player's pacing, milliseconds.
  static constexpr uint32_t kFrameMs = 16;
  // Text field contents are held to this many bytes.
  static constexpr size_t kMaxFieldBytes = 64 * 1024;

 private:
  friend class DialogFrame;
  struct Open;

  void EnsureContext();
  void TakeEvents(Open& open);
  void TakeAnswer(Open& open);
  void RenderFrame(Open& open);
  bool BuildPass(Open& open, DialogFrame& frame);
  // Draws the frame over the backdrop into composed_; the rows that changed since the
  // last frame go to top, bottom.
  void Compose(const std::vector<uint32_t>& backdrop, int width, int height, int& top, int& bottom);
  struct Picture {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
  };
  // Writes into `out` everything the frame's picture depends on besides its backdrop.
  void RecordDrawing(const Open& open, std::string& out) const;
  void DrawPicture(const Picture& picture, const std::vector<platform::RasterVertex>& vertices,
                   const std::vector<uint32_t>& indices, const platform::RasterRect& clip);
  // Shows the picture; only rows top .. bottom - 1 go up when the window holds the rest.
  void Present(const std::vector<uint32_t>& pixels, int width, int height, int top = 0, int bottom = -1);
  void ReleaseInput();
  bool RebuildFontIfNeeded();
  void NoteText(std::string_view utf8);
  void WaitFrame();

  platform::Window& window_;
  platform::Clock& clock_;
  std::string fontFile_;
  int fontIndex_ = 0;
  std::unique_ptr<platform::TriangleRasterizer> rasterizer_;
  ImGuiContext* context_ = nullptr;
  Backdrop backdrop_;
  EventSink sink_;
  platform::InputDevice* input_ = nullptr;
  platform::Clipboard* clipboard_ = nullptr;
  std::string clipboardText_;  // the UTF-8 that ImGui pastes from
  DialogFrameSource* source_ = nullptr;
  std::deque<platform::ScriptedAnswer> answers_;
  bool answered_ = false, shutDown_ = false;
  std::vector<Open*> stack_;
  std::vector<platform::MessageBoxRecord> transcript_;
  std::vector<uint32_t> composed_;
  std::vector<Picture> pictures_;  // of the frame being built; texture k + kFirstPicture
  int composedWidth_ = 0, composedHeight_ = 0;
  // The backdrop composed_ was last drawn over, and the rows its frame drew over it: the
  // next frame over the same backdrop puts back only those rows.
  const std::vector<uint32_t>* composedFrom_ = nullptr;
  std::vector<uint32_t> spareBackdrop_;
  int drawnTop_ = 0, drawnBottom_ = 0;
  // The window shows composed_ as last presented (nothing else has drawn there since).
  bool windowHoldsComposed_ = false;
  // What the frame shown last drew (its draw lists, pictures and atlas) and what this frame
  // draws: a frame that draws the same is neither composed nor shown again.
  std::string shownDrawing_, drawing_;
  uint32_t atlasBuilds_ = 0;
  bool showEveryFrame_ = false;
  // Glyphs: those in the atlas, and those asked for since.
  std::vector<bool> glyphs_, wanted_;
  std::vector<uint16_t> ranges_;
  bool fontDirty_ = true;
  bool ownFont_ = false;  // the atlas holds the font file's face (else ImGui's own Latin one)
  std::unordered_map<std::string, std::string> utf8Cache_;
  std::deque<platform::Event> pending_;
  std::string heldText_;
  bool down_[256] = {};
  int pointerX_ = 0, pointerY_ = 0;
  uint32_t lastFrameMs_ = 0;
  int framesShown_ = 0;
};

}  // namespace kel
