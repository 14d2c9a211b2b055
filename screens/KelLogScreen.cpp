/*
 * Shows the game's message history as a scrolling list. Open resolves and loads the layout, has
 * Build copy its settings into fields, and creates a fresh message list. position_ counts entries
 * back from the newest, and Refill turns it into lines from that entry toward older ones. Every
 * move only clears the lines through EmptyLines, so the next Update's Refill rebuilds them before
 * Draw paints bands, highlight, pictures, borders and voice icons. Update returns true when the
 * screen should close, Close fades the replayed voice, and Reset frees everything a later Open
 * rebuilds.
 */
#include "screens/KelLogScreen.h"

#include <algorithm>
#include <climits>

#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/StateBlock.h"
#include "foundation/CaseFold.h"
#include "foundation/SystemData.h"
#include "foundation/TextRoutines.h"
#include "graphics/ARGB8888CellDraw.h"
#include "platform/VirtualKeys.h"
#include "scene/Input.h"
#include "scene/ImageScrollBar.h"
#include "scene/KelLogData.h"
#include "scene/LockImage.h"
#include "scene/MessageLib.h"
#include "scene/ScriptObjectClasses.h"
#include "sound/Sound.h"

namespace kel {

namespace {

// Layouts, pictures and scroll bar images are all looked up under this folder: LoadPicture and the
// scroll bar prefix their file names with it.
constexpr std::string_view kLogFolder = "System\\Log\\";
constexpr std::string_view kLogFallback = "Layout.dat";
// Page Up and Page Down move the position by this many entries.
constexpr int kPageStep = 5;
// The tags the list always ignores.
constexpr uint32_t kOwnTagMask = 0x11A0;
// A refill gives up after this many entries even when the window never fills.
constexpr int kMaxRefill = 4096;

// Cuts at every occurrence of the separator, double-byte characters whole.
std::vector<std::string> SplitAt(const std::string& text, const std::string& separator) {
  // Starting with one empty piece means a text without the separator comes back whole. "A/B" cut
  // at "/" gives {"A","B"}, and "/B" gives {"","B"}.
  std::vector<std::string> pieces(1);
  // An empty separator would match at every index without advancing i, so the text is returned
  // whole instead.
  if (separator.empty()) {
    pieces[0] = text;
    return pieces;
  }
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, separator.size(), separator) == 0) {
      pieces.emplace_back();
      i += separator.size();
      continue;
    }
    // A lead byte takes its trail byte with it, so a separator never matches inside a double-byte
    // character. A lead byte that is the text's last byte is copied alone.
    const size_t n = IsSJISLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
    pieces.back().append(text, i, n);
    i += n;
  }
  return pieces;
}

// Every occurrence of `key` (ignoring case) replaced; double-byte characters stay whole.
std::string ReplaceIgnoringCase(const std::string& text, std::string_view key, const std::string& value) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // The length check keeps the key from being compared against a shorter tail of the text.
    if (i + key.size() <= text.size() && SameTextAnsi(std::string_view(text).substr(i, key.size()), key)) {
      out += value;
      i += key.size();
      continue;
    }
    const size_t n = IsSJISLeadByte(text[i]) && i + 1 < text.size() ? 2 : 1;
    out.append(text, i, n);
    i += n;
  }
  return out;
}

// Gives "$" and then eight hex digits, most significant first, so 0x88FFFFFF becomes "$88FFFFFF".
std::string HexColor(uint32_t argb) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "$";
  for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(argb >> shift) & 0xF];
  return out;
}

// Entries the layout did not give read as 0, so a two-number rectangle has 0 for its right and
// bottom.
int32_t At(const std::vector<int32_t>& values, size_t i) { return i < values.size() ? values[i] : 0; }

}  // namespace

// Layout, sound, input, drawing and the game itself are all reached through frame_.
KelLogScreen::KelLogScreen(TKelScript& game) : frame_(game) {}

KelLogScreen::~KelLogScreen() = default;

// May be null, so every caller checks it before use.
TKelLogData* KelLogScreen::Log() { return frame_.Game().LogData(); }

std::string KelLogScreen::ResolvedLayout() {
  TKelScript& game = frame_.Game();
  // The layout's name comes from the state block, read as at most 128 characters, and is looked up
  // in the log folder.
  return ScreenLayout::Resolve(game, kLogFolder, game.State().ShortString(StateBlock::kLogLayoutName, 128), kLogFallback);
}

bool KelLogScreen::LayoutExists() { return !ResolvedLayout().empty(); }

// Gives the index of the newest entry, but never less than 1. Ten entries give 9, and an empty log
// gives 1. The const_cast is needed because LogData is reached through a non-const frame.
int KelLogScreen::MaxPosition() const {
  TKelLogData* log = const_cast<KelLogScreen*>(this)->frame_.Game().LogData();
  return std::max(log ? log->Count() - 1 : 0, 1);
}

// Runs only when Open's LoadLayout succeeds, so otherwise the fields keep the values of the last
// layout read.
void KelLogScreen::Build() {
  const ScreenLayout& layout = frame_.Layout();
  divideNameText_ = layout.Text("DivideNameText");
  divideNameIndex_ = layout.Int("DivideNameIndex");
  divideNameFormat_ = layout.Text("DivideNameFormat");
  defaultViewCount_ = std::max(layout.Int("DefaultViewCount", 4), 1);
  beginMuteTime_ = layout.Int("BeginMuteTime");
  emptyText_ = layout.Text("EmptyText");
  bgColor_ = layout.Color("BGColor");
  wheelDownReturnGame_ = layout.Text("WheelDownReturnGame") == "1";
  borderLineColor_ = layout.Color("BorderLineColor");
  const std::vector<int32_t> position = layout.Numbers("msg.position", {0, 0});
  msgX_ = position[0];
  msgY_ = position[1];
  // Both rectangles are left, top, right, bottom, measured from the msg position. LineUnderMouse
  // and TextHeight read them that way.
  hit_ = layout.Numbers("msg.HitSize", {0, 0, 600, 800});
  text_ = layout.Numbers("msg.TextSize", {0, 0, 600, 800});
  selectColor_ = layout.Color("msg.SelectColor", 0x88FFFFFF);
  entrySpace_ = layout.Int("msg.Space");
  fontPitch_ = layout.Numbers("Font.Pitch", {0, 0});
  fontSize_ = layout.Numbers("Font.Size", {24, 24});
  fontNo_ = layout.Int("Font.FontNo");
  indent_ = layout.Int("Font.ReturnSpace");
  rubyPos_ = layout.Numbers("Ruby.Position", {0, 0});
  rubyPitch_ = layout.Numbers("Ruby.Pitch", {0, 0});
  rubySize_ = layout.Numbers("Ruby.Size", {24, 24});
  rubyFontNo_ = layout.Int("Ruby.FontNo");
  // The list ignores the tags of the kinds the layout locks.
  tagMask_ = 0x11A0;
  // Only the text "true", ignoring case, locks a kind. The added bits hold only while an entry's
  // own text is added, because AddLine sets this mask just around AddText.
  const auto locked = [&](std::string_view key) { return SameTextAnsi(layout.Text(key), "true"); };
  if (locked("LockColor")) tagMask_ |= 0x4008;
  if (locked("LockSize")) tagMask_ |= 0x0410;
  if (locked("LockFontNo")) tagMask_ |= 0x2040;
  if (locked("LockPitch")) tagMask_ |= 0x0204;
  for (int i = 0; i < kActors; ++i) {
    const std::vector<std::string> fields = SplitCommas(layout.Text("no[" + std::to_string(i) + "]"));
    const auto field = [&](size_t k) { return k < fields.size() ? fields[k] : std::string(); };
    // Field 0 is the actor's band colour and field 1 its text colour. An empty field gives no band
    // or white text.
    actorLineColors_[static_cast<size_t>(i)] = field(0).empty() ? 0 : static_cast<uint32_t>(FieldInt(fields, 0));
    actorTextColors_[static_cast<size_t>(i)] =
        field(1).empty() ? 0xFFFFFFFF : static_cast<uint32_t>(FieldInt(fields, 1));
    std::vector<std::string>& names = actorNames_[static_cast<size_t>(i)];
    names.clear();
    // Names come from field 4 on; a "*" entry matches any name in ActorOf.
    for (size_t k = 4; k < fields.size(); ++k)
      if (!fields[k].empty()) names.push_back(fields[k]);
  }
  const std::vector<int32_t> chara = layout.Numbers("CharctorImagePosition", {0, 0});
  charaImageX_ = chara[0];
  charaImageY_ = chara[1];
  const std::vector<int32_t> icon = layout.Numbers("VoiceIconImagePosition", {0, 0});
  voiceIconX_ = icon[0];
  voiceIconY_ = icon[1];
  bgImage_ = LoadPicture(AnsiLowerCase(layout.Text("BGImage")));
  if (bgImage_) frame_.UseScreenSound(*bgImage_);
  voiceIcon_ = LoadPicture(AnsiLowerCase(layout.Text("VoiceIconImage")));
  for (int i = 0; i < kActors; ++i) {
    const std::vector<std::string> fields = layout.Fields("no[" + std::to_string(i) + "]", 4);
    actorImages_[static_cast<size_t>(i)] = LoadPicture(fields[3]);
  }
  // Dropped on every build, so a layout without scroll bar images leaves the screen without a bar.
  scrollBar_.reset();
  const std::string thumb = AnsiLowerCase(layout.Text("scrollbar.button.filename"));
  const std::string track = AnsiLowerCase(layout.Text("scrollbar.bar.filename"));
  if (!thumb.empty() || !track.empty()) {
    auto makePart = [sound = frame_.Sound(), this] {
      return std::make_unique<TLockImage>(sound, frame_.MakeAnimation(), frame_.Files());
    };
    scrollBar_ = std::make_unique<TImageScrollBar>(makePart);
    // An empty name stays empty instead of becoming the bare folder.
    const auto named = [](const std::string& file) { return file.empty() ? file : std::string(kLogFolder) + file; };
    scrollBar_->LoadImages(named(thumb), named(track), layout.Int("scrollbar.type") != 0, "");
    for (TLockImage* part : {&scrollBar_->Thumb(), &scrollBar_->Track(), &scrollBar_->Fill()})
      frame_.UseScreenSound(*part);
    const std::vector<int32_t> at = layout.Numbers("ScrollBar.Position", {0, 0, 0});
    scrollBar_->MoveTo(at[0], at[1], at[2], 0);
    // A placeholder maximum; Open sets the real one from the log.
    scrollBar_->SetMax(1);
    // The player's drag moves the history.
    scrollBar_->OnChange = [this](TImageScrollBar& bar) {
      position_ = std::clamp(bar.Value(), 0, MaxPosition());
      EmptyLines();
    };
  }
  ++layoutReads_;
}

// Returns null for an empty name or a failed load, so every user tests the pointer.
std::unique_ptr<TImageLib> KelLogScreen::LoadPicture(const std::string& file) {
  if (file.empty()) return nullptr;
  std::unique_ptr<TImageLib> picture = frame_.MakeImage();
  if (!picture->LoadImages(std::string(kLogFolder) + file)) return nullptr;
  picture->Show();
  picture->Enable();
  return picture;
}

// Actors are checked in order, so a "*" in an earlier actor catches names listed for later ones. A
// name nobody matches falls to the last actor.
int KelLogScreen::ActorOf(const std::string& name) const {
  for (int i = 0; i < kActors; ++i)
    for (const std::string& entry : actorNames_[static_cast<size_t>(i)])
      if (entry == "*" || SameTextAnsi(entry, name)) return i;
  return kActors - 1;
}

// With divider "/" and index 1, the name "Ann/Bob" shows as "Bob". An index out of range keeps the
// whole name, and the colour is still chosen from the full name's actor.
std::string KelLogScreen::NamePrefix(const std::string& name) const {
  std::string shown = name;
  if (!divideNameText_.empty()) {
    const std::vector<std::string> pieces = SplitAt(name, divideNameText_);
    if (divideNameIndex_ >= 0 && static_cast<size_t>(divideNameIndex_) < pieces.size())
      shown = pieces[static_cast<size_t>(divideNameIndex_)];
  }
  // An empty shown name drops the whole prefix, format text included.
  if (shown.empty()) return {};
  const std::string colour = HexColor(actorTextColors_[static_cast<size_t>(ActorOf(name))]);
  // The colour goes in first: a shown name could itself hold the colour's key.
  return ReplaceIgnoringCase(ReplaceIgnoringCase(divideNameFormat_, "%%%actcolor", colour), "%%%name", shown);
}

void KelLogScreen::Open() {
  frame_.ResetDrawer();
  if (frame_.LoadLayout(ResolvedLayout())) Build();
  // With 10 entries and a view count of 4, the maximum is 9 and the position is 6. Refill then
  // starts at entry 10-1-6 = 3 and goes down toward 0.
  position_ = std::max(MaxPosition() + 1 - defaultViewCount_, 0);
  if (scrollBar_) {
    scrollBar_->SetMax(MaxPosition());
    scrollBar_->SetPositionSilent(position_);
    scrollBar_->Enable();
    scrollBar_->Thumb().SetState("*Enable", false);
    scrollBar_->Track().SetState("*Enable", false);
  }
  if (bgImage_) {
    bgImage_->Enable();
    bgImage_->SetState("*Enable", false);
  }
  // The background is captured before the list exists; Draw does nothing until a background is
  // there.
  frame_.CaptureBackground(bgColor_);
  // A new list on every opening, so no text from an earlier opening remains.
  list_ = std::make_unique<TMessageLib>(frame_.Sound(), nullptr, frame_.MakeAnimation(), frame_.Files());
  TMessageLib& list = *list_;
  list.PageWait = 0;
  list.Instant = 1;
  // The screen's own style goes in as tags too: the layout's locks hold for the entries only.
  list.TagMask = kOwnTagMask;
  list.MoveTo(msgX_, msgY_, 0, 100, 100, 100, 0);
  list.SetWindowRect(At(text_, 0), At(text_, 1), At(text_, 2), At(text_, 3));
  list.SetHitSize(At(hit_, 0), At(hit_, 1), At(hit_, 2), At(hit_, 3));
  list.SetFontSize(At(fontSize_, 0), At(fontSize_, 1));
  list.SetPitch(At(fontPitch_, 0), At(fontPitch_, 1));
  list.SetColor(0xFFFFFFFF);
  list.SetFont(fontNo_);
  list.SetIndent(indent_);
  list.SetRubyColor(0xFFFFFFFF);
  list.SetRubySize(At(rubySize_, 0), At(rubySize_, 1));
  list.SetRubyPitch(At(rubyPitch_, 0), At(rubyPitch_, 1));
  list.SetRubyFont(rubyFontNo_);
  list.SetRubyPos(At(rubyPos_, 0), At(rubyPos_, 1));
  list.FinishTyping();
  list.Show();
  list.Enable();
  // Leaves the list empty so the first Update's Refill fills it.
  EmptyLines();
  // Update acts on input and on a pending close only when the frame's Tick reports it ready.
  frame_.SetCountdown(beginMuteTime_);
  shown_ = true;
  closeRequest_ = false;
}

// Clearing both lines_ and listText_ is what lets Refill run again.
void KelLogScreen::EmptyLines() {
  lines_.clear();
  listText_.clear();
  if (list_) list_->Clear();
}

// The bar is only repositioned here; the visible lines are rebuilt by the next Refill.
void KelLogScreen::MoveTo(int position) {
  position_ = std::clamp(position, 0, MaxPosition());
  if (scrollBar_) scrollBar_->SetPositionSilent(position_);
  EmptyLines();
}

// Returns true to close. Releasing button 2 only sets closeRequest_, which closes on the next
// ready tick. The else-if chain lets a click win over any key in the same frame.
bool KelLogScreen::Update(int elapsedMs) {
  if (!shown_) return false;
  const bool ready = frame_.Tick(elapsedMs);
  if (ready && closeRequest_) return true;
  const TInput* input = frame_.Game().Input();
  if (ready && input) {
    const auto pressed = [&](uint16_t key) { return input->GetKeyState(TInput::kPressed | key); };
    const auto repeating = [&](uint16_t key) { return input->GetKeyState(TInput::kPressedOrRepeating | key); };
    // Moving down past the newest entry leaves only when the layout asks for it.
    const auto down = [&](int step) {
      // Moving down from the highest position closes the screen only when WheelDownReturnGame is
      // "1"; otherwise MoveTo clamps the move.
      if (wheelDownReturnGame_ && position_ == MaxPosition()) return true;
      MoveTo(position_ + step);
      return false;
    };
    // The bar sees the mouse first, so a drag moves the position before the click is checked.
    if (scrollBar_) scrollBar_->MouseEvent(0xFFFFFF, frame_.MouseButtons(), frame_.MouseX(), frame_.MouseY());
    if (frame_.LeftClicked()) {
      // A flag is set and then cleared in the same pass, so a click replays the clicked line's
      // voice.
      if (const int under = LineUnderMouse(); under >= 0) lines_[static_cast<size_t>(under)].toggled ^= true;
      for (Line& line : lines_)
        if (line.toggled) {
          line.toggled = false;
          ReplayVoice(line.logIndex);
        }
    } else if (input->GetKeyState(TInput::kReleased | 2)) {
      closeRequest_ = true;
    } else if (pressed(vk::Escape) || pressed(vk::Back) || pressed(vk::Return)) {
      return true;
    } else if (pressed(TInput::kWheelUp) || repeating(vk::Up)) {
      MoveTo(position_ - 1);
    } else if (pressed(TInput::kWheelDown) || repeating(vk::Down)) {
      if (down(1)) return true;
    } else if (pressed(vk::Home)) {
      MoveTo(0);
    } else if (pressed(vk::End)) {
      if (wheelDownReturnGame_ && position_ == MaxPosition()) return true;
      // Asks for the last entry's index, which MoveTo clamps; an empty log gives 0.
      MoveTo(Log() ? Log()->Count() - 1 : 0);
    } else if (repeating(vk::Prior)) {
      MoveTo(position_ - kPageStep);
    } else if (repeating(vk::Next)) {
      if (down(kPageStep)) return true;
    }
  }
  if (bgImage_) bgImage_->Update(frame_.Drawer(), 0xFFFF, elapsedMs);
  if (list_) list_->Update(frame_.Drawer(), 0xFFFF, elapsedMs);
  if (scrollBar_) scrollBar_->Update(frame_.Drawer(), 0xFFFF, elapsedMs);
  // Runs after the moves above, so a changed position is rebuilt before this frame's Draw.
  Refill();
  return false;
}

// The usable height of the text window, from its top to its bottom.
int32_t KelLogScreen::TextHeight() const { return At(text_, 3) - At(text_, 1); }

void KelLogScreen::AddLine(int logIndex, const std::string& text, int actor, const std::string& voice) {
  TMessageLib& list = *list_;
  Line line;
  // Lines stack: each starts where the previous one ended, the first at 0.
  line.top = lines_.empty() ? 0 : lines_.back().bottom;
  line.left = list.CursorX();
  line.logIndex = logIndex;
  line.voice = voice;
  line.band = actorLineColors_[static_cast<size_t>(actor)];
  // Colour and size are set again for every entry, so each entry starts from its actor's colour
  // and the layout's size.
  list.SetColor(actorTextColors_[static_cast<size_t>(actor)]);
  list.SetFontSize(At(fontSize_, 0), At(fontSize_, 1));
  list.FinishTyping();
  list.TagMask = tagMask_;
  list.AddText(text);
  list.FinishTyping();
  // Records what was added, so Refill sees a filled list even when no line was kept.
  listText_ += text;
  listText_ += '\n';
  // An entry whose last row begins below the window is shown as far as it fits but is no
  // line: no band, border or click hangs below the list.
  const bool fits = list.CursorY() < TextHeight();
  // The space after the entry; the screen's own position tag passes the lock of the
  // entries' "p" tags.
  list.TagMask = 0;
  // Adds the layout's spacing below the entry.
  list.SetPosition(list.CursorX(), list.CursorY() + entrySpace_);
  list.FinishTyping();
  list.TagMask = kOwnTagMask;
  if (!fits) return;
  // The entry ends its line: the next starts below it.
  list.AddText("\r");
  list.FinishTyping();
  // The bottom is taken after the row break, so the next line's top lands below this entry.
  line.bottom = list.CursorY();
  lines_.push_back(std::move(line));
}

int KelLogScreen::LineUnderMouse() const {
  auto& frame = const_cast<ScreenFrame&>(frame_);
  // The mouse must lie inside the hit rectangle and then inside the text window. Comparisons with
  // the line bounds are strict, so with top 0 and bottom 30 neither row 0 nor row 30 hits.
  const int x = frame.MouseX() - msgX_, y = frame.MouseY() - msgY_;
  if (x < At(hit_, 0) || x >= At(hit_, 2) || y < At(hit_, 1) || y >= At(hit_, 3)) return -1;
  const int textX = x - At(text_, 0), textY = y - At(text_, 1);
  if (textX <= 0 || textX >= At(text_, 2) - At(text_, 0)) return -1;
  for (size_t k = 0; k < lines_.size(); ++k)
    if (textY > lines_[k].top && textY < lines_[k].bottom) return static_cast<int>(k);
  return -1;
}

void KelLogScreen::Refill() {
  // Runs only after EmptyLines has cleared both, so an unchanged list is not rebuilt every frame.
  if (!list_ || !lines_.empty() || !listText_.empty()) return;
  TKelLogData* log = Log();
  const int count = log ? log->Count() : 0;
  if (count == 0) {
    // An empty log shows the layout's EmptyText as one line with actor 0's colours.
    AddLine(0, emptyText_, 0, {});
    return;
  }
  const ScriptObjectParts parts = frame_.Game().ObjectParts();
  // Stops at kMaxLines lines, after kMaxRefill tries, when the window is full, or when the entries
  // run out.
  for (int k = 0; k < kMaxRefill && static_cast<int>(lines_.size()) < kMaxLines; ++k) {
    // Until the cursor is below the window (an entry that did not fit leaves it there).
    if (list_->CursorY() >= TextHeight()) break;
    // With 10 entries and position 2, this gives entries 7, 6, 5 and so on, the newer ones at the
    // top.
    const int i = count - 1 - position_ - k;
    if (i < 0 || i >= count) break;
    const std::string name = log->GetName(i);
    const int actor = ActorOf(name);
    const std::string voiceName = log->GetVoice(i);
    const std::string voice =
        voiceName.empty() || !parts.resolveDataName ? std::string() : parts.resolveDataName(voiceName);
    AddLine(i, NamePrefix(name) + log->GetText(i), actor, voice);
  }
}

// Uses the last stream channel and clears it first, so clicking a line without a voice still stops
// the previous replay.
void KelLogScreen::ReplayVoice(int logIndex) {
  TKelLogData* log = Log();
  TSound* sound = frame_.Sound();
  if (!log || !sound) return;
  TSSound& streams = sound->Streams();
  const int channel = streams.GetCount() - 1;
  if (channel < 0) return;
  streams.ClearChannel(channel);
  const std::string voiceName = log->GetVoice(logIndex);
  if (voiceName.empty()) return;
  const ScriptObjectParts parts = frame_.Game().ObjectParts();
  const std::string resolved = parts.resolveDataName ? parts.resolveDataName(voiceName) : std::string();
  if (resolved.empty()) return;
  // The actor here comes from the log's own lookup, not from the layout's name lists.
  const int actor = TKelLogData::FindActorIndex(log->GetName(logIndex));
  const int64_t volume =
      int64_t{SystemConfig().ActorVolume[static_cast<size_t>(actor)]} * log->GetVoiceVolume(logIndex) / 255;
  if (!streams.Load(channel, resolved, actor, true, 0)) return;
  streams.SetVolume(channel, static_cast<int32_t>(std::clamp<int64_t>(volume, INT32_MIN, INT32_MAX)), 0);
  if (log->GetStartPosition(logIndex) > 0) streams.SetPosition(channel, log->GetStartPosition(logIndex));
  if (log->GetSilenceThreshold(logIndex) > 0) streams.SetSkipSilence(channel, log->GetSilenceThreshold(logIndex));
  streams.SetAGCLevel(channel, log->GetVoiceEffect(logIndex));
  streams.Play(channel, false);
}

void KelLogScreen::Draw() {
  // Nothing is drawn until Open has captured a background.
  if (!shown_ || !frame_.Background()) return;
  TARGB8888CellDraw* drawer = frame_.Drawer();
  frame_.DrawBackground();
  if (bgImage_) bgImage_->Draw(drawer, 0xFFFF, 0, 0, 1, 1, 0);
  if (scrollBar_) scrollBar_->Draw(drawer, 0xFFFF, 0, 0, 1, 1, 0);
  if (list_) list_->Draw(drawer, 0xFFFF, 0, 0, 1, 1, 0);
  if (drawer) {
    const auto left = static_cast<float>(msgX_ + At(text_, 0)), right = static_cast<float>(msgX_ + At(text_, 2));
    const int origin = msgY_ + At(text_, 1);
    // Bands behind the text, the highlight over it; the last line's band ends with the window.
    const auto band = [&](const Line& line, uint32_t colour, float order) {
      drawer->FillRect(colour, 0, left, static_cast<float>(origin + line.top), right,
                       static_cast<float>(origin + std::min(line.bottom, TextHeight())), order, 0);
    };
    for (const Line& line : lines_)
      if (line.band != 0) band(line, line.band, -1);
    if (const int under = LineUnderMouse(); under >= 0) band(lines_[static_cast<size_t>(under)], selectColor_, 1);
    for (const Line& line : lines_) {
      const int actor = ActorOf(Log() ? Log()->GetName(line.logIndex) : std::string());
      if (TImageLib* picture = actorImages_[static_cast<size_t>(actor)].get()) {
        // Centres the picture on its line: with top 0, bottom 40 and a picture 20 high, it sits 10
        // below the line's top, plus the layout offset.
        const int y = charaImageY_ + origin + (line.top + line.bottom) / 2 - picture->GetHeight() / 2;
        picture->MoveTo(charaImageX_ + msgX_, y, 100, 100, 100, 0, 0);
        picture->Draw(drawer, 0xFFFF, 0, 0, 1, 1, 0);
      }
      // The line sits on the last row of the entry.
      if (borderLineColor_ != 0 && line.bottom <= TextHeight())
        drawer->FillRect(borderLineColor_, 0, left, static_cast<float>(origin + line.bottom - 1), right,
                         static_cast<float>(origin + line.bottom), 50, 0);
      if (voiceIcon_ && !line.voice.empty()) {
        // The icon sits at the line's top, drawn with order 110.
        voiceIcon_->MoveTo(voiceIconX_ + msgX_, voiceIconY_ + origin + line.top, 110, 100, 100, 0, 0);
        voiceIcon_->Draw(drawer, 0xFFFF, 0, 0, 1, 1, 0);
      }
    }
  }
  frame_.RenderFrame();
}

void KelLogScreen::Close() {
  // Fades the channel used for replay down to 0 over 500 rather than stopping it outright.
  if (TSound* sound = frame_.Sound()) {
    TSSound& streams = sound->Streams();
    if (streams.GetCount() > 0) streams.SetVolume(streams.GetCount() - 1, 0, 500);
  }
  closeRequest_ = false;
  shown_ = false;
}

// Frees the pictures, list, bar, layout and background. A later Open rebuilds them only if its
// LoadLayout succeeds.
void KelLogScreen::Reset() {
  list_.reset();
  bgImage_.reset();
  voiceIcon_.reset();
  scrollBar_.reset();
  for (std::unique_ptr<TImageLib>& picture : actorImages_) picture.reset();
  lines_.clear();
  listText_.clear();
  frame_.ClearLayout();
  frame_.ClearBackground();
  shown_ = false;
  closeRequest_ = false;
}

}  // namespace kel
