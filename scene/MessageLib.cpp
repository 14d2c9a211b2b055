/*
 * A message window: text carrying bracketed tags is appended to toType_ and logText_, then typed
 * one character per step into the off-screen image text_, paced by Update. Tags change style,
 * position, waits and speed; some put part of their own text on the inserted_ queue, which is
 * typed before the main text resumes. Lines wrap by the line-break sets, and a full page either
 * waits for a click (kWaitingForPage) or scrolls. Draw lays the text image over the base image as
 * a quad faded by fadeLevel_. Saving writes a fixed block plus the kept tails of both texts,
 * prefixed by style marks; loading types the text again at once up to the saved read position.
 */
#include "scene/MessageLib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "foundation/ErrorLog.h"
#include "foundation/RecordBlock.h"
#include "foundation/ScriptMemory.h"
#include "foundation/StreamString.h"
#include "foundation/SystemData.h"
#include "foundation/TextRoutines.h"
#include "graphics/ALSGBitmap.h"
#include "graphics/ARGB8888CellDraw.h"
#include "graphics/ImageText.h"
#include "scene/AutoPlayCountdown.h"
#include "scene/KelLogData.h"
#include "sound/Sound.h"

namespace kel {

namespace {

// The bound on the speaker and voice file names kept.
constexpr size_t kMaxShortText = 127;
// Typing per frame and at once is bounded, so a zero delay cannot hang a frame.
constexpr int kStepsPerFrame = 4096;
// The bound on the steps FinishTyping takes.
constexpr int kFinishSteps = 4097;
// Grey with alpha 0: the colour of an empty text image.
constexpr uint32_t kClearColour = 0x00888888u;
// Fade level runs 0..1024; Draw turns it into alpha 0..255.
constexpr int32_t kFullFade = 1024;
constexpr int32_t kVoiceFadeMs = 500;
// A fade time of ms gives a speed of 1024000 / ms per second. Example: 500 ms gives 2048, which
// Update adds at 2048 * 16 / 1000 = 32 per 16 ms frame, so the full 1024 takes 500 ms.
constexpr int32_t kFadeScale = 1024000;

// メッセージ：未定義の文字命令を検知：[
constexpr const char* kUnknownTag =
    "\x83\x81\x83" "b\x83Z\x81[\x83W\x81" "F\x96\xA2\x92\xE8\x8B`\x82\xCC\x95\xB6\x8E\x9A\x96\xBD\x97\xDF\x82\xF0\x8C"
    "\x9F\x92m\x81" "F[";

size_t CharLength(std::string_view text, size_t pos) {
  // A lead byte at the end of the text has no trail byte, so it counts as one byte.
  return IsSJISLeadByte(text[pos]) && pos + 1 < text.size() ? 2 : 1;
}

uint16_t CharacterCode(std::string_view ch) {
  const auto lead = static_cast<uint8_t>(ch[0]);
  // Example: the byte pair 0x82, 0xA0 gives 0x82A0; a single byte gives its own value.
  return ch.size() == 2 ? static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(ch[1])) : lead;
}

int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// 0..limit, and 0 when the limit itself is below 0.
int32_t ClampTo(int32_t v, int32_t limit) { return std::max(0, std::min(v, limit)); }

}  // namespace

bool TMessageLib::CharacterSet::Contains(std::string_view set, std::string_view ch) {
  // The sorted codes are rebuilt only when the set string differs from the last one seen, so one
  // CharacterSet serves repeated look-ups cheaply.
  if (!built_ || set != source_) {
    source_ = set;
    codes_.clear();
    for (size_t i = 0; i < set.size();) {
      const size_t n = CharLength(set, i);
      codes_.push_back(CharacterCode(set.substr(i, n)));
      i += n;
    }
    std::sort(codes_.begin(), codes_.end());
    built_ = true;
  }
  // Only a single whole character can match; an empty string or several characters never do.
  if (ch.empty() || CharLength(ch, 0) != ch.size()) return false;
  return std::binary_search(codes_.begin(), codes_.end(), CharacterCode(ch));
}

// 　),.>]}、。，＞」〕］｝〉》』】：；:;ゝゞヽヾ々っゃゅょぁぃぅぇぉゎッャュョァィゥェォヮヵヶ・♪♭♯￥＄Σ☆★※！？!?＄～-－－―～
const std::string_view TMessageLib::kDefaultLineStartSet =
    "\x81@),.>]}\x81" "A\x81" "B\x81" "C\x81\x84\x81v\x81l\x81n\x81p\x81r\x81t\x81x\x81z\x81" "F\x81G:;\x81T\x81U\x81R"
    "\x81S\x81X\x82\xC1\x82\xE1\x82\xE3\x82\xE5\x82\x9F\x82\xA1\x82\xA3\x82\xA5\x82\xA7\x82\xEC\x83" "b\x83\x83\x83"
    "\x85\x83\x87\x83@\x83" "B\x83" "D\x83" "F\x83H\x83\x8E\x83\x95\x83\x96\x81" "E\x81\xF4\x81\xF3\x81\xF2\x81\x8F\x81"
    "\x90\x83\xB0\x81\x99\x81\x9A\x81\xA6\x81I\x81H!?\x81\x90\x81`-\x81|\x81|\x81\\\x81`";
// ([{<（「〔［｛〈《『【＜
const std::string_view TMessageLib::kDefaultLineEndSet = "([{<\x81i\x81u\x81k\x81m\x81o\x81q\x81s\x81w\x81y\x81\x83";
// 「（
const std::string_view TMessageLib::kDefaultNoIndentSet = "\x81u\x81i";

TMessageLib::TMessageLib(TSound* sound, TKelLogData* logData, std::unique_ptr<TImageAnimation> animation,
                         ImageFiles files)
    : TImageLib(sound, std::move(animation), std::move(files)), logData_(logData) {
  // A small image until SetWindowRect gives the real size.
  text_.SetSize(8, 8);
  // The animation draws from this surface; the destructor detaches it again.
  if (Animation()) Animation()->SetMessageSurface(&text_);
  // Qualified, so this class's Reset runs, the same one a constructor call would reach.
  TMessageLib::Reset();
}

TMessageLib::~TMessageLib() {
  if (Animation()) Animation()->SetMessageSurface(nullptr);
  // Returns every byte this window still has counted.
  ScriptMemory::Give(held_);
}

void TMessageLib::Rehold() {
  // Counts the two text buffers and the queue entries; only the difference from the last count is
  // taken or given back.
  const size_t now = toType_.size() + logText_.size() + inserted_.size() * sizeof(Inserted);
  if (now > held_) ScriptMemory::Take(now - held_);
  else ScriptMemory::Give(held_ - now);
  held_ = now;
}

int32_t TMessageLib::LineLength() const { return vertical_ ? bottom_ - top_ : right_ - left_; }
int32_t TMessageLib::LineSpan() const { return vertical_ ? right_ - left_ : bottom_ - top_; }

int32_t TMessageLib::CharacterDelay() const {
  // An [spd] value of 0 or more wins; otherwise the configured or default speed, never below 0.
  if (speedOverride_ >= 0) return speedOverride_;
  return std::max(0, UseConfiguredSpeed ? SystemConfig().MessageSpeed : DefaultSpeed);
}

void TMessageLib::Reset() {
  // Clear runs with the old style and types it back as tags; the fields are reset after it, and
  // toType_ is emptied again below, so none of those tags remain.
  Clear();
  TImageLib::Reset();
  state_ = kTyping;
  autoWait_ = false;
  vertical_ = false;
  x_ = y_ = 0;
  pitch_ = linePitch_ = prevPitch_ = prevLinePitch_ = 0;
  width_ = height_ = prevWidth_ = prevHeight_ = 32;
  colour_ = prevColour_ = 0xFFFFFFFFu;
  font_ = prevFont_ = 0;
  readIndex_ = 0;
  waitLeft_ = 0;
  speaker_.clear();
  voiceFile_.clear();
  voiceRepeat_ = voiceSeek_ = 0;
  voiceVolume_ = 255;
  autoScroll_ = false;
  fadeLevel_ = 0;
  indent_ = 0;
  NoIndentSet = kDefaultNoIndentSet;
  rubyWidth_ = rubyHeight_ = 12;
  rubyColour_ = prevRubyColour_ = 0xFFFFFFFFu;
  rubyFont_ = 7;
  rubyPitchX_ = rubyPitchY_ = 0;
  rubyOffsetX_ = 0;
  rubyOffsetY_ = -8;
  speedOverride_ = -1;
  KinsokuOff = 0;
  RightReserve = 1;
  LineStartSet = kDefaultLineStartSet;
  LineEndSet = kDefaultLineEndSet;
  toType_.clear();
  logText_.clear();
  inserted_.clear();
  Rehold();
  SetHitSize(0, 0, 0, 0);
  left_ = top_ = right_ = bottom_ = 0;
  // Hide also sets the fade level to 0.
  Hide();
}

void TMessageLib::Append(std::string_view text) {
  toType_ += text;
  logText_ += text;
  Rehold();
  // Returns to typing, so a finished window picks the new text up in Update.
  state_ = kTyping;
}

void TMessageLib::AddText(std::string_view text) {
  if (ShowOnText) Enable();
  // Enable also restarts the fade-in, so an enabled window fades in again on new text.
  if (GetEnabled()) Enable();
  std::string added;
  added.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      added.push_back(text[i]);
      continue;
    }
    // Example: "a\r\nb" becomes "a[n]b". A lone "\n" stays in the text as a plain byte.
    added += "[n]";
    // Only a line feed goes with it: any other byte is text.
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  toType_ += added;
  logText_ += added;
  Rehold();
  state_ = kTyping;
  // A delay of 0 types all of the text during this call.
  if (CharacterDelay() == 0) FinishTyping();
}

// Each setter appends a tag instead of setting a field, so the change takes effect in typing order
// and is also kept in the log text.
void TMessageLib::SetPosition(int32_t x, int32_t y) { Append(MakeTag("p", x, y)); }
void TMessageLib::SetFontSize(int32_t width, int32_t height) { Append(MakeTag("s", width, height)); }
void TMessageLib::SetColor(uint32_t argb) { Append(MakeColorTag("c", argb)); }
void TMessageLib::SetPitch(int32_t character, int32_t line) { Append(MakeTag("pi", character, line)); }
void TMessageLib::SetFont(int32_t font) { Append(MakeTag("f", font)); }
void TMessageLib::SetRubyColor(uint32_t argb) { Append(MakeColorTag("rc", argb)); }
void TMessageLib::SetRubyFont(int32_t font) { Append(MakeTag("rf", font)); }
void TMessageLib::SetRubyPitch(int32_t x, int32_t y) { Append(MakeTag("rpi", x, y)); }
void TMessageLib::SetRubySize(int32_t width, int32_t height) { Append(MakeTag("rs", width, height)); }
void TMessageLib::SetRubyPos(int32_t x, int32_t y) { Append(MakeTag("rp", x, y)); }
void TMessageLib::SetTypingSpeed(int32_t ms) { Append(MakeTag("spd", ms)); }

void TMessageLib::AddWait(int32_t ms) {
  // In instant mode no wait tag is appended at all.
  if (!Instant) Append(MakeTag("w", ms));
}

void TMessageLib::SetCharacterName(std::string_view name) { speaker_ = SJISCutBytes(name, kMaxShortText); }

void TMessageLib::SetVertical(bool on) {
  vertical_ = on;
  Clear();
}

// Example: 250 ms gives 4096; a time below 1 gives 1024000, full in one millisecond.
void TMessageLib::SetFadeTime(int32_t ms) { fadeSpeed_ = ms >= 1 ? kFadeScale / ms : kFadeScale; }

void TMessageLib::SetWindowRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // An unchanged rectangle keeps the text; any change clears it.
  if (left == left_ && top == top_ && right == right_ && bottom == bottom_) return;
  const int64_t w = std::llabs(int64_t{right} - left), h = std::llabs(int64_t{bottom} - top);
  // Such a rectangle is logged and ignored, and the window keeps its old one.
  if (w > kMaxBitmapSide || h > kMaxBitmapSide) {
    LogError("message window: the text area " + std::to_string(w) + " x " + std::to_string(h) +
             " is larger than a picture may be");
    return;
  }
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  // A side of 4 or less becomes 4 pixels.
  text_.SetSize(w < 5 ? 4 : static_cast<int32_t>(w), h < 5 ? 4 : static_cast<int32_t>(h));
  Clear();
}

void TMessageLib::Update(TARGB8888CellDraw* target, uint32_t layerMask, int elapsed) {
  TImageLib::Update(target, layerMask, elapsed);
  // A negative elapsed counts as 0, and a single fade step covers at most one second.
  elapsed = std::max(elapsed, 0);
  fadeLevel_ = static_cast<int32_t>(
      std::clamp<int64_t>(fadeLevel_ + int64_t{fadeRate_} * std::min(elapsed, 1000) / 1000, 0, kFullFade));
  // A finished window still takes a step each frame, which notices newly appended text and returns
  // to typing.
  if (state_ == kDone) {
    TypingStep(false);
  } else if (state_ == kTyping) {
    if (waitLeft_ > 0) {
      // While a [w] wait runs, typing time does not build up.
      waitLeft_ = std::max(0, waitLeft_ - elapsed);
    } else {
      // Example: a delay of 30 ms and 100 ms elapsed type three characters and carry 10 ms to the
      // next frame; kStepsPerFrame bounds the steps in one frame.
      typingTime_ = Saturate(int64_t{typingTime_} + elapsed);
      for (int k = 0; k < kStepsPerFrame; ++k) {
        // Read every step, because an [spd] tag typed in this loop can change it.
        const int32_t d = CharacterDelay();
        if (d > typingTime_) break;
        typingTime_ -= d;
        TypingStep(Instant != 0);
        if (state_ != kTyping) {
          // Time left over is dropped once typing stops, finishes or waits for a page.
          typingTime_ = 0;
          break;
        }
      }
    }
  }
  // The scroll motion shows while the page waits; afterwards it goes back to "*OffScroll", but
  // only if "*OnScroll" is still showing.
  if (state_ == kWaitingForPage) {
    SetState("*OnScroll", false);
  } else {
    const int scroll = FindMotion("*OnScroll");
    if (scroll >= 0 && GetMotionIndex() == scroll) SetState("*OffScroll", true);
  }
  lastState_ = state_;
}

bool TMessageLib::TakeToken(std::string_view& token, uint8_t& depth) {
  // Inserted text comes before the main text; its front entry is read one token at a time.
  if (!inserted_.empty()) {
    Inserted& part = inserted_.front();
    const std::string_view rest = std::string_view(toType_).substr(part.begin, part.end - part.begin);
    token = rest.substr(0, TokenLength(rest, 0));
    part.begin += token.size();
    depth = part.depth;
    return true;
  }
  if (readIndex_ >= toType_.size()) return false;
  // Style marks are taken only at main-text tokens, where readIndex_ is a position in toType_.
  MarkStyle();
  token = std::string_view(toType_).substr(readIndex_, TokenLength(toType_, readIndex_));
  readIndex_ += token.size();
  depth = 0;
  return true;
}

void TMessageLib::Insert(std::string_view text, uint8_t depth) {
  if (text.empty()) return;
  // Past the depth bound the text is dropped, with one warning until the next Clear.
  if (depth >= kMaxInsertDepth) {
    if (!deepWarned_)
      LogWarning("message", "tags within tags nest more than " + std::to_string(kMaxInsertDepth) +
                                " deep; the text within them is not typed");
    deepWarned_ = true;
    return;
  }
  // Every tag is read from the text to type, so its fields are parts of it.
  const auto begin = static_cast<size_t>(text.data() - toType_.data());
  // Tags inside this text are one level deeper than the tag that inserted it.
  inserted_.push_back({begin, begin + text.size(), static_cast<uint8_t>(depth + 1)});
  Rehold();
}

void TMessageLib::DropUsedInserted() {
  const size_t count = inserted_.size();
  while (!inserted_.empty() && inserted_.front().begin >= inserted_.front().end) inserted_.pop_front();
  if (inserted_.size() != count) Rehold();
}

void TMessageLib::TypingStep(bool instant) {
  DropUsedInserted();
  // Nothing left in either source: typing is done.
  if (inserted_.empty() && readIndex_ >= toType_.size()) {
    state_ = kDone;
    return;
  }
  state_ = kTyping;
  if (waitLeft_ > 0) {
    // A normal step waits out a [w] wait; an instant step cancels it.
    if (!instant) return;
    waitLeft_ = 0;
  }
  std::string_view token;
  uint8_t depth = 0;
  for (;;) {
    DropUsedInserted();
    // Both read positions are saved so a character that cannot be placed yet can be read again.
    const size_t read = readIndex_, inserted = inserted_.empty() ? 0 : inserted_.front().begin;
    if (!TakeToken(token, depth)) return;
    bool done = true;
    if (token[0] == '[') {
      const TextTag tag = ParseTag(token);
      const uint32_t bit = TagMaskBit(tag.code);
      // A tag whose bit is set in TagMask is skipped with no effect.
      if (bit != 0 && (TagMask & bit)) continue;
      // A ruby tag needs its name and both texts; with fewer fields it goes to ApplyTag, which
      // ignores it.
      if (tag.code != TagCode("rb") || tag.Count() < 3) {
        ApplyTag(tag, depth);
        continue;
      }
      // Tags are applied in a loop, but the step returns after one character or one ruby, so each
      // step types at most one.
      done = TypeRuby(tag, depth);
    } else {
      done = PlaceCharacter(token);
    }
    // A token that cannot be typed yet inserted nothing: it is read again next time.
    if (!done) {
      // Rewinds both sources, so the same token is taken again on the next step.
      readIndex_ = read;
      if (!inserted_.empty()) inserted_.front().begin = inserted;
    }
    return;
  }
}

void TMessageLib::ApplyTag(const TextTag& tag, uint8_t depth) {
  const bool args = tag.Count() >= 2;
  auto setPitch = [&](int32_t character, int32_t line) {
    prevPitch_ = pitch_;
    prevLinePitch_ = linePitch_;
    pitch_ = character;
    linePitch_ = line;
    // The next line's top is pushed down at least to the new line pitch.
    if (linePitch_ > y_) y_ = linePitch_;
  };
  auto setSize = [&](int32_t w, int32_t h) {
    prevWidth_ = width_;
    prevHeight_ = height_;
    width_ = w;
    height_ = h;
  };
  // A percent of the font height plus the line pitch.
  auto lineAdvance = [&](int32_t percent) { return PercentOf(Saturate(int64_t{height_} + linePitch_), percent); };
  switch (tag.code) {
    case TagCode("n"): NewLine(args ? tag.Int(1, 0) : 0, false); break;
    case TagCode("np"): NewLine(args ? lineAdvance(tag.Int(1, 100)) : 0, false); break;
    // NewLine puts the indent form at indent_; x_ = 0 then puts the text at the left edge, while
    // the line still counts as started, so no first indent follows.
    case TagCode("nn"):
      NewLine(args ? tag.Int(1, 0) : 0, true);
      x_ = 0;
      break;
    case TagCode("nnp"):
      NewLine(args ? lineAdvance(tag.Int(1, 0)) : 0, true);
      x_ = 0;
      break;
    case TagCode("pi"):
      if (args) setPitch(tag.Int(1, 32), tag.Int(2, 32));
      else pitch_ = prevPitch_, linePitch_ = prevLinePitch_;
      break;
    case TagCode("pip"):
      // The new pitches are percents of the current ones.
      if (args) setPitch(PercentOf(pitch_, tag.Int(1, 32)), PercentOf(linePitch_, tag.Int(2, 32)));
      else pitch_ = prevPitch_, linePitch_ = prevLinePitch_;
      break;
    case TagCode("c"):
      if (args) prevColour_ = colour_, colour_ = tag.Color(1);
      else colour_ = prevColour_;
      break;
    case TagCode("s"):
      if (args) setSize(tag.Int(1, 32), tag.Int(2, 32));
      else width_ = prevWidth_, height_ = prevHeight_;
      break;
    case TagCode("sp"):
      if (args) setSize(PercentOf(width_, tag.Int(1, 100)), PercentOf(height_, tag.Int(2, 100)));
      else width_ = prevWidth_, height_ = prevHeight_;
      break;
    case TagCode("p"):
      // The position is clamped to 0..line length and 0..line span; a negative limit gives 0.
      x_ = ClampTo(args ? tag.Int(1, 0) : 0, LineLength());
      y_ = ClampTo(args ? tag.Int(2, 0) : 0, LineSpan());
      break;
    case TagCode("pp"):
      x_ = ClampTo(args ? PercentOf(LineLength(), tag.Int(1, 0)) : 0, LineLength());
      y_ = ClampTo(args ? PercentOf(LineSpan(), tag.Int(2, 0)) : 0, LineSpan());
      break;
    case TagCode("f"):
      if (!args) {
        font_ = prevFont_;
      } else if (const int32_t f = tag.Int(1, 0); f >= 0 && f <= 7) {
        prevFont_ = font_;
        font_ = f;
      }
      break;
    case TagCode("w"):
      // Without a field the wait is 100 ms; in instant mode no wait is set.
      if (!Instant) waitLeft_ = args ? tag.Int(1, 100) : 100;
      break;
    // -1 returns to the configured or default speed.
    case TagCode("spd"): speedOverride_ = args ? tag.Int(1, -1) : -1; break;
    case TagCode("rpi"):
      rubyPitchX_ = args ? tag.Int(1, 0) : 0;
      rubyPitchY_ = args ? tag.Int(2, 0) : 0;
      break;
    case TagCode("rs"):
      // Without fields the ruby size is 12 x 12, but a missing second field falls back to 32.
      rubyWidth_ = args ? tag.Int(1, 32) : 12;
      rubyHeight_ = args ? tag.Int(2, 32) : 12;
      break;
    case TagCode("rp"):
      rubyOffsetX_ = args ? tag.Int(1, 0) : 0;
      // Without fields the ruby offset becomes 0, -12, not the -8 that Reset sets.
      rubyOffsetY_ = args ? tag.Int(2, 0) : -12;
      break;
    case TagCode("rf"): rubyFont_ = args ? tag.Int(1, 0) : 7; break;
    case TagCode("rc"):
      prevRubyColour_ = rubyColour_;
      rubyColour_ = args ? tag.Color(1) : 0xFFFFFFFFu;
      break;
    case TagCode("i"):
      // Moves along the line by a number of pixels, never before the line start.
      if (args) x_ = Saturate(std::max<int64_t>(0, int64_t{x_} + tag.Int(1, 0)));
      break;
    case TagCode("ip"):
      if (args)
        x_ = Saturate(std::max<int64_t>(0, int64_t{x_} + PercentOf(Saturate(int64_t{width_} + pitch_), tag.Int(1, 100))));
      break;
    case TagCode("pc"):
    case TagCode("pr"):
      if (args) {
        const std::string_view text = tag.Text(1);
        int64_t w = 0;
        // The width is estimated without measuring. Example: width 24 and pitch 2 give 26 per
        // two-byte character and 14 per one-byte one, so two of the first and one of the second
        // make 66.
        for (size_t i = 0; i < text.size();) {
          const size_t n = CharLength(text, i);
          w += (n == 2 ? int64_t{width_} : width_ / 2) + pitch_;
          i += n;
        }
        const int64_t x = tag.code == TagCode("pc") ? (LineLength() - w) / 2
                                                    : LineLength() - w - (int64_t{RightReserve} + 1) * width_;
        x_ = Saturate(std::max<int64_t>(x, 0));
        // The text itself is typed next from the insert queue, starting at the new position.
        Insert(text, depth);
      }
      break;
    case TagCode("lim"):
      if (args) {
        // From here, characters are dropped once the width used since this tag would pass the
        // limit; 0 turns the limit off.
        limit_ = tag.Int(1, 0);
        used_ = 0;
      }
      break;
    case TagCode("rb"): break;  // without both texts
    // Any other tag name is logged and the tag skipped.
    default: LogError(std::string(kUnknownTag) + std::string(tag.Text(0)) + "]"); break;
  }
}

void TMessageLib::NewLine(int32_t advance, bool indentForm) {
  // The line's height is the larger of the font height and its tallest placed glyph.
  const int64_t lineHeight = std::max(height_, tallest_);
  // An advance of 1 or more sets the step exactly; otherwise it is the line height plus the line
  // pitch.
  y_ = Saturate(int64_t{y_} + (advance >= 1 ? advance : lineHeight + linePitch_));
  x_ = 0;
  lineChars_ = 0;
  tallest_ = 0;
  lineStarted_ = false;
  // The indent form starts at indent_, and the line then counts as started, so no first indent is
  // added.
  if (indentForm) {
    x_ = indent_;
    lineStarted_ = true;
  }
}

bool TMessageLib::FitsLine(std::string_view ch) {
  const int64_t step = int64_t{width_} + pitch_;
  const int64_t room = int64_t{LineLength()} - x_;
  // A size and pitch that take no room never fill a line (no division by zero).
  const int64_t n = step > 0 ? room / step : (room > 0 ? std::numeric_limits<int32_t>::max() : 0);
  bool fits = n > 0;
  if (fits && !KinsokuOff) {
    // Example: with RightReserve 1, three steps of room give r = 2, where both plain and
    // LineEndSet characters fit; two steps give r = 1, where a plain one fits but a LineEndSet one
    // moves to the next line. A LineStartSet character fits whenever any room is left.
    const int64_t r = n - RightReserve;
    if (lineStart_.Contains(LineStartSet, ch)) fits = true;
    else if (lineEnd_.Contains(LineEndSet, ch)) fits = r > 1;
    else fits = r >= 1;
  }
  // The character starts a new line and is typed on the next step.
  if (!fits) NewLine(0, true);
  return fits;
}

bool TMessageLib::FitsPage() {
  // With PageWait off, or while the next line still fits in the span, nothing stops typing.
  if (!PageWait || int64_t{LineSpan()} >= int64_t{y_} + height_) return true;
  if (!Instant && !autoScroll_) {
    state_ = kWaitingForPage;
    // In auto play, the click time is added to the countdown.
    if (autoWait_) AddAutoWait(SystemConfig().AutoPlayClickTime);
  } else {
    ScrollLine();
  }
  // The character is retried after the page is turned or scrolled.
  return false;
}

void TMessageLib::ApplyFirstIndent(std::string_view ch) {
  // Once per line, and never before a character of NoIndentSet.
  if (lineStarted_ || noIndent_.Contains(NoIndentSet, ch)) return;
  x_ = Saturate(std::max<int64_t>(0, int64_t{x_} + indent_));
  lineStarted_ = true;
}

void TMessageLib::AddAutoWait(int32_t ms) {
  int32_t& countdown = AutoPlayCountdown();
  // The addition is done unsigned, so a large sum wraps instead of overflowing a signed integer.
  countdown = static_cast<int32_t>(static_cast<uint32_t>(countdown) + static_cast<uint32_t>(ms));
}

FontSize TMessageLib::MeasureGlyph(std::string_view ch, int32_t width, int32_t height, int32_t font) const {
  // Vertical text is measured and drawn with the cell's sides exchanged.
  return vertical_ ? MeasureChar(ch, height, font, true, width) : MeasureChar(ch, width, font, false, height);
}

FontSize TMessageLib::DrawGlyph(int32_t along, int32_t across, std::string_view ch, uint32_t colour, int32_t width,
                                int32_t height, int32_t font) {
  // Without a bitmap the glyph is drawn into an empty target.
  const GlyphTarget target = text_.Bitmap() ? GlyphTargetOf(*text_.Bitmap()) : GlyphTarget{};
  // Vertical lines run down the image, the first at its right edge.
  if (vertical_)
    return DrawCharGlyph(target, text_.GetWidth() - across - height, along, ch, colour, height, width, font, true);
  return DrawCharGlyph(target, along, across, ch, colour, width, height, font, false);
}

int32_t TMessageLib::MeasuredWidth(std::string_view text, int32_t width, int32_t height, int32_t font,
                                   int32_t pitch) const {
  int64_t w = 0;
  bool any = false;
  for (size_t i = 0; i < text.size();) {
    const size_t n = CharLength(text, i);
    const FontSize size = MeasureGlyph(text.substr(i, n), width, height, font);
    w += (vertical_ ? size.cy : size.cx) + int64_t{pitch};
    any = true;
    i += n;
  }
  // The last pitch is taken off; an empty text measures 0. Example: two 24-pixel glyphs with pitch
  // 2 give 24 + 2 + 24 = 50.
  return Saturate(any ? w - pitch : 0);
}

bool TMessageLib::PlaceCharacter(std::string_view ch) {
  // With no text area, characters are consumed without being drawn.
  if (LineLength() < 1 || LineSpan() < 1) return true;
  // Example: limit 100, 70 used, width 24 and pitch 0 need 70 + 36 = 106, so the character is
  // dropped; it counts as typed and is not retried.
  if (limit_ != 0 && limit_ < int64_t{used_} + (int64_t{width_} + pitch_) * 3 / 2) return true;
  // A pending wait keeps the character for a later step.
  if (waitLeft_ > 0) return false;
  if (!FitsLine(ch) || !FitsPage()) return false;
  ApplyFirstIndent(ch);
  const FontSize size = DrawGlyph(x_, y_, ch, colour_, width_, height_, font_);
  text_.UpdateStamp();
  // The advance runs along the line, the width in horizontal writing and the height in vertical
  // writing.
  const int32_t advance = vertical_ ? size.cy : size.cx;
  const int32_t across = vertical_ ? size.cx : size.cy;
  ++typed_;
  ++lineChars_;
  lineStarted_ = true;
  x_ = Saturate(int64_t{x_} + advance + pitch_);
  used_ = Saturate(int64_t{used_} + advance + pitch_);
  tallest_ = std::max(tallest_, across);
  // In auto play each character adds the larger of the auto-play wait and the message speed.
  if (autoWait_) AddAutoWait(std::max(SystemConfig().AutoPlayWaitTime, SystemConfig().MessageSpeed));
  return true;
}

bool TMessageLib::TypeRuby(const TextTag& tag, uint8_t depth) {
  const std::string_view base = tag.Text(1), ruby = tag.Text(2);
  // With no text area or an empty part, the base is typed as plain text with no ruby.
  if (LineLength() < 1 || LineSpan() < 1 || base.empty() || ruby.empty()) {
    Insert(base, depth);
    return true;
  }
  // The limit test for ruby reserves only one width.
  if (limit_ != 0 && limit_ < int64_t{used_} + width_) return true;
  if (waitLeft_ > 0) return false;
  if (!FitsLine(base) || !FitsPage()) return false;
  ApplyFirstIndent(base);
  // Padding the ruby with spaces makes the measured width overhang the base a little on each side.
  const std::string padded = " " + std::string(ruby) + " ";
  const int32_t wb = MeasuredWidth(base, width_, height_, font_, pitch_);
  int32_t wr = MeasuredWidth(padded, rubyWidth_, rubyHeight_, rubyFont_, rubyPitchX_);
  // Widths within 3 pixels of each other are treated as equal.
  if (std::llabs(int64_t{wb} - wr) < 4) wr = wb;
  const int64_t bx = int64_t{x_} + rubyOffsetX_;
  int64_t start = 0, end = 0;
  std::string_view laid = padded;
  bool sequence = false;
  // Example: base and ruby both two characters, base at x 100, wb 50 and width 24: the ruby
  // centres fall at 112 and 138.
  if (SJISLength(ruby) == SJISLength(base)) {
    start = bx + width_ / 2;
    end = bx + wb - width_ / 2;
    laid = ruby;
  } else if (wr > wb) {
    start = bx - (int64_t{wr} - wb) / 2;
    end = start + wr;
    sequence = true;
  } else {
    start = bx;
    end = start + wb;
  }
  // A ruby that would start before 0 is shifted right, keeping its length.
  if (start < 0) {
    end -= start;
    start = 0;
  }
  const int32_t across = Saturate(int64_t{y_} + rubyOffsetY_ + rubyPitchY_);
  const int64_t count = SJISLength(laid);
  int64_t pen = start, k = 0;
  for (size_t i = 0; i < laid.size(); ++k) {
    const size_t n = CharLength(laid, i);
    const std::string_view ch = laid.substr(i, n);
    i += n;
    int64_t left = 0;
    if (sequence) {
      left = pen - rubyWidth_ / 4;
    } else {
      // Glyphs are spread evenly from start to end; a single glyph sits in the middle.
      const int64_t centre = count < 2 ? start + (end - start) / 2 : start + (end - start) * k / (count - 1);
      // The left edge is half a ruby width before the centre for a two-byte glyph and a quarter
      // for a one-byte one.
      left = centre - (n == 2 ? rubyWidth_ / 2 : rubyWidth_ / 4);
    }
    const FontSize size = DrawGlyph(Saturate(left), across, ch, rubyColour_, rubyWidth_, rubyHeight_, rubyFont_);
    if (sequence) pen += (vertical_ ? size.cy : size.cx) + int64_t{rubyPitchX_};
  }
  text_.UpdateStamp();
  // The base is typed afterwards from the insert queue, so the ruby is drawn before its base
  // characters.
  Insert(base, depth);
  return true;
}

void TMessageLib::ScrollLine() {
  const int32_t span = LineSpan();
  int64_t a = int64_t{height_} + linePitch_;
  // Below the last line the text scrolls back by one line height plus pitch; above the top it
  // scrolls the other way; in between nothing moves.
  if (y_ > int64_t{span} - height_) {
  } else if (y_ < 0) {
    a = -a;
  } else {
    a = 0;
  }
  y_ = Saturate(int64_t{y_} - a);
  if (TALSGBitmap* b = text_.Bitmap(); b && a != 0) {
    // Lines go up (across the rows) in horizontal writing, right (across the columns) in
    // vertical writing; what is uncovered is emptied.
    const int32_t w = b->Width, h = b->Height;
    // Only one axis moves: dx in vertical writing, dy in horizontal writing.
    const int64_t dx = vertical_ ? a : 0, dy = vertical_ ? 0 : -a;
    const int32_t keptW = static_cast<int32_t>(std::max<int64_t>(0, w - std::llabs(dx)));
    const int32_t keptH = static_cast<int32_t>(std::max<int64_t>(0, h - std::llabs(dy)));
    if (keptW > 0 && keptH > 0) {
      const int32_t sx = dx > 0 ? 0 : static_cast<int32_t>(-dx), tx = dx > 0 ? static_cast<int32_t>(dx) : 0;
      // Rows are copied in an order that reads each source row before it can be overwritten.
      if (dy < 0) {
        for (int32_t r = 0; r < keptH; ++r)
          std::copy_n(b->Pixel(sx, r - static_cast<int32_t>(dy)), keptW, b->Pixel(tx, r));
      } else {
        for (int32_t r = keptH - 1; r >= 0; --r)
          std::copy_n(b->Pixel(sx, r), keptW, b->Pixel(tx, r + static_cast<int32_t>(dy)));
      }
    }
    // The uncovered band on each moved side is filled with the clear colour.
    if (dy < 0) b->FillRect(0, keptH, w, h, kClearColour);
    else if (dy > 0) b->FillRect(0, 0, w, h - keptH, kClearColour);
    if (dx > 0) b->FillRect(0, 0, w - keptW, h, kClearColour);
    else if (dx < 0) b->FillRect(keptW, 0, w, h, kClearColour);
    b->ReplicateEdges();
  }
  text_.UpdateStamp();
  // Scrolling ends a page wait, and typing goes on.
  state_ = kTyping;
}

void TMessageLib::Clear() {
  // Whatever is still to type is finished first, so its style changes are in effect before the
  // style is typed back.
  FinishTyping();
  if (TALSGBitmap* b = text_.Bitmap()) {
    b->FillRect(0, 0, b->Width, b->Height, kClearColour);
    b->ReplicateEdges();
  }
  text_.UpdateStamp();
  toType_.clear();
  logText_.clear();
  readIndex_ = 0;
  inserted_.clear();
  deepWarned_ = false;
  styleMarks_.clear();
  nextStyleMark_ = kStyleMarkSpacing;
  limit_ = used_ = 0;
  tallest_ = 0;
  // The style is typed back as tags, so the next text (and its back-log entry) starts
  // from it; the previous values then equal the current ones.
  const uint32_t mask = TagMask;
  // The mask is lifted so every style tag below takes effect.
  TagMask = 0;
  // The first line starts at the line pitch, never above 0.
  SetPosition(0, std::max(linePitch_, 0));
  SetTypingSpeed(speedOverride_);
  SetFont(font_);
  SetColor(colour_);
  SetPitch(pitch_, linePitch_);
  SetFontSize(width_, height_);
  SetRubyFont(rubyFont_);
  SetRubyColor(rubyColour_);
  SetRubyPitch(rubyPitchX_, rubyPitchY_);
  SetRubySize(rubyWidth_, rubyHeight_);
  SetRubyPos(rubyOffsetX_, rubyOffsetY_);
  // These tags type at once, and since each sets its value again, previous and current end up
  // equal.
  FinishTyping();
  TagMask = mask;
  typed_ = lineChars_ = 0;
  lineStarted_ = false;
  Rehold();
  // While loading, the voice that was playing is not faded.
  if (!loading_) FadeVoice();
  voiceFile_.clear();
  // The new text starts hidden and fading out, until Show, Enable or Advance fades it in.
  fadeRate_ = -fadeSpeed_;
  fadeLevel_ = 0;
}

std::string TMessageLib::StyleTags() const {
  // Each style goes in as its previous value, then its current one, so typing the tags back
  // restores both.
  std::string tags = MakeTag("spd", speedOverride_);
  tags += MakeTag("f", prevFont_) + MakeTag("f", font_);
  tags += MakeColorTag("c", prevColour_) + MakeColorTag("c", colour_);
  tags += MakeTag("pi", prevPitch_, prevLinePitch_) + MakeTag("pi", pitch_, linePitch_);
  tags += MakeTag("s", prevWidth_, prevHeight_) + MakeTag("s", width_, height_);
  tags += MakeTag("rf", rubyFont_) + MakeColorTag("rc", rubyColour_);
  tags += MakeTag("rpi", rubyPitchX_, rubyPitchY_) + MakeTag("rs", rubyWidth_, rubyHeight_);
  tags += MakeTag("rp", rubyOffsetX_, rubyOffsetY_);
  return tags;
}

void TMessageLib::MarkStyle() {
  // A mark is taken once every kStyleMarkSpacing bytes of main text read.
  if (readIndex_ < nextStyleMark_) return;
  // A mark further from the end than a stream string reaches is of no more use.
  while (!styleMarks_.empty() && toType_.size() - styleMarks_.front().at > kMaxStreamString) styleMarks_.pop_front();
  styleMarks_.push_back({readIndex_, StyleTags()});
  nextStyleMark_ = readIndex_ + kStyleMarkSpacing;
}

void TMessageLib::FadeVoice() {
  // Needs a voice file, a speaker and a sound system.
  if (voiceFile_.empty() || speaker_.empty() || !Sound()) return;
  const int actor = TKelLogData::FindActorIndex(speaker_);
  TSSound& streams = Sound()->Streams();
  // Streams whose status is 2 that carry the voice flag and are in the speaker's volume group are
  // faded to 0 over 500 ms.
  for (int c = 0; c < streams.GetCount(); ++c)
    if (streams.GetStatus(c) == 2 && (streams.GetFlags(c) & kVoiceLoadFlag) && streams.GetVolumeGroup(c) == actor)
      streams.SetVolume(c, 0, kVoiceFadeMs);
}

void TMessageLib::FinishTyping() {
  const uint8_t instant = Instant;
  // Instant mode is on for the run, so waits are skipped and full pages scroll instead of waiting;
  // the caller's mode is put back afterwards.
  Instant = 1;
  for (int k = 0; k < kFinishSteps && state_ != kDone; ++k) TypingStep(true);
  Instant = instant;
  typingTime_ = 0;
}

void TMessageLib::Advance(uint32_t eventBit, bool force) {
  // Unless forced, only events whose bit is set in MouseMask advance the window.
  if (!force && !(MouseMask & eventBit)) return;
  if (state_ == kTyping) {
    // A click while typing shows the rest at once and the window fully faded in.
    FinishTyping();
    fadeRate_ = fadeSpeed_;
    fadeLevel_ = kFullFade;
  } else if (state_ == kWaitingForPage) {
    ScrollLine();
  }
}

void TMessageLib::Show() {
  TImageLib::Show();
  fadeRate_ = fadeSpeed_;
  fadeLevel_ = kFullFade;
}

void TMessageLib::Hide() {
  TImageLib::Hide();
  fadeRate_ = -fadeSpeed_;
  fadeLevel_ = 0;
}

void TMessageLib::Enable() {
  fadeRate_ = fadeSpeed_;
  // Moves one millisecond's worth of fade at once. Example: speed 2048 raises the level by 2.
  fadeLevel_ = std::clamp(fadeLevel_ + fadeRate_ / 1000, 0, kFullFade);
  TImageLib::Enable();
}

void TMessageLib::Disable() {
  TImageLib::Disable();
  fadeRate_ = -fadeSpeed_;
  fadeLevel_ = std::clamp(fadeLevel_ + fadeRate_ / 1000, 0, kFullFade);
}

void TMessageLib::Draw(TARGB8888CellDraw* target, uint32_t layerMask, float offsetX, float offsetY, float zoomX,
                       float zoomY, float angle) {
  TImageLib::Draw(target, layerMask, offsetX, offsetY, zoomX, zoomY, angle);
  // The text is drawn only with a target, a layer in OutputMask, no first image name, and some
  // fade level.
  if (!target || !(OutputMask & layerMask) || !Names()[0].empty() || fadeLevel_ <= 0) return;
  const auto w = static_cast<float>(text_.GetWidth()), h = static_cast<float>(text_.GetHeight());
  const auto px = static_cast<float>(CurrentX() + left_), py = static_cast<float>(CurrentY() + top_);
  const float cx = static_cast<float>(SystemConfig().ScreenWidth) / 2;
  const float cy = static_cast<float>(SystemConfig().ScreenHeight) / 2;
  // The angle counts in turns (2 pi times it); whole turns are drawn unrotated, and sine and
  // cosine are kept until the angle changes. Example: 0.25 is a quarter turn.
  const bool turned = angle != std::trunc(angle);
  if (turned && angle != rotationAngle_) {
    const float r = std::numbers::pi_v<float> * angle * 2;
    rotationSin_ = std::sin(r);
    rotationCos_ = std::cos(r);
    rotationAngle_ = angle;
  }
  TARGB8888CellDraw::Polygon2D quad;
  const float xs[4] = {px, px + w, px + w, px}, ys[4] = {py, py, py + h, py + h};
  const float us[4] = {0, w, w, 0}, vs[4] = {0, 0, h, h};
  for (int k = 0; k < 4; ++k) {
    // Each corner is zoomed and turned about the screen centre.
    float dx = (xs[k] + offsetX - cx) * zoomX, dy = (ys[k] + offsetY - cy) * zoomY;
    if (turned) {
      const float rx = dx * rotationCos_ - dy * rotationSin_;
      dy = dx * rotationSin_ + dy * rotationCos_;
      dx = rx;
    }
    quad.X[k] = dx + cx;
    quad.Y[k] = dy + cy;
    quad.U[k] = us[k];
    quad.V[k] = vs[k];
  }
  // Blend modes 2..8 become 4..10; any other becomes 3.
  const int32_t mode = BlendMode >= 2 && BlendMode <= 8 ? BlendMode + 2 : 3;
  const auto z = static_cast<float>(CurrentZ());
  // Example: fade level 512 draws at alpha 512 * 255 / 1024 = 127.
  target->DrawQuad(quad, &text_, DrawFilter, mode, 0xFFFFFFu, 0, fadeLevel_ * 255 / kFullFade, 0, z, z);
}

bool TMessageLib::SetVoice(std::string_view file, bool play) {
  // An empty file name only clears the voice.
  if (file.empty()) {
    voiceFile_.clear();
    return true;
  }
  const std::string resolved = Files().resolve ? Files().resolve(file) : std::string();
  // An unresolved name is still kept, cut, for the log, and false is returned.
  if (resolved.empty()) {
    voiceFile_ = SJISCutBytes(file, kMaxShortText);
    return false;
  }
  voiceFile_ = SJISCutBytes(resolved, kMaxShortText);
  if (TSound* sound = Sound()) {
    const int actor = TKelLogData::FindActorIndex(speaker_);
    const TSystemData& config = SystemConfig();
    TSSound& streams = sound->Streams();
    const int channel = SoundChannel();
    streams.Stop(channel);
    // A muted actor, play off or skip mode leaves the channel stopped without loading.
    if (config.ActorMute[static_cast<size_t>(actor)] != 1 && play && !config.SkipModeActive &&
        streams.Load(channel, resolved, actor, true, kVoiceLoadFlag)) {
      // Example: actor volume 200 and voice volume 128 give 200 * 128 / 255 = 100.
      streams.SetVolume(channel, Saturate(int64_t{config.ActorVolume[static_cast<size_t>(actor)]} * voiceVolume_ / 255), 0);
      if (voiceSeek_ > 0) streams.SetPosition(channel, voiceSeek_);
      if (voiceRepeat_ > 0) streams.SetSkipSilence(channel, voiceRepeat_);
      streams.SetAGCLevel(channel, static_cast<int32_t>(voiceAgc_));
      streams.Play(channel, false);
    }
  }
  return true;
}

void TMessageLib::AddToLog() {
  // Only a text with something visible reaches the log, but the log text is emptied either way.
  if (HasText() && logData_)
    logData_->Add(logText_, speaker_, voiceFile_, voiceSeek_, voiceRepeat_, voiceVolume_, static_cast<int32_t>(voiceAgc_));
  logText_.clear();
  Rehold();
}

bool TMessageLib::HasText(std::string_view text) {
  int depth = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t n = CharLength(text, i);
    // Example: "[n]" has no text and "[n]a" has; a two-byte character counts as text even inside
    // brackets.
    if (n == 2) return true;
    const char c = text[i];
    if (c == '[') ++depth;
    else if (c == ']') depth = std::max(depth - 1, 0);
    else if (depth == 0) return true;
    i += n;
  }
  return false;
}

namespace {

// The message window's part of a saved state: its block, then the text to type, the log
// text and (when the block says so) the two line-break sets.
constexpr size_t kBlockSize = 668;
// Version 2 added the right reserve byte; older blocks are read with a reserve of 1.
constexpr uint8_t kBlockVersion = 2;
constexpr size_t kShortField = 128;
namespace block {
// Byte offsets in the block. The three short strings take kShortField bytes each: 118..245,
// 246..373 and 406..533.
constexpr size_t kState = 0, kVertical = 1, kFont = 2, kRect = 10, kCursor = 26, kPitch = 34, kPrevPitch = 42,
                 kSize = 50, kPrevSize = 58, kReadIndex = 66, kColour = 70, kRubySize = 78, kRubyColour = 86,
                 kRubyFont = 94, kRubyPitch = 98, kRubyOffset = 106, kWait = 114, kSpeaker = 118, kVoice = 246,
                 kVoiceSettings = 374, kFade = 390, kIndent = 402, kNoIndent = 406, kSpeed = 534, kAutoScroll = 538,
                 kAutoWait = 539, kKinsokuOff = 540, kSetsPresent = 541, kReserve = 542, kVersion = 543;
}  // namespace block

// The last part of a text that a stream string holds, from a token's start, and where it
// begins: a window that was never cleared keeps only what it showed last (when no style
// mark serves).
size_t KeptFrom(std::string_view text) {
  if (text.size() <= kMaxStreamString) return 0;
  const size_t least = text.size() - kMaxStreamString;
  size_t i = 0;
  while (i < least) i += TokenLength(text, i);
  return i;
}

}  // namespace

std::string TMessageLib::Kept(std::string_view text, size_t offset, size_t& from, size_t& prefix) const {
  from = prefix = 0;
  // A text that fits is kept whole, with nothing dropped and no prefix.
  if (text.size() <= kMaxStreamString) return std::string(text);
  for (const StyleMark& mark : styleMarks_) {
    // Only marks that fall inside this text count; offset turns a mark's position in toType_ into
    // one in this text.
    if (mark.at < offset || mark.at - offset >= text.size()) continue;
    const size_t at = mark.at - offset;
    // The tail from the mark plus its style tags must fit in one stream string.
    if (text.size() - at + mark.tags.size() > kMaxStreamString) continue;
    from = at;
    prefix = mark.tags.size();
    // The first fitting mark is the oldest, so it keeps the longest tail.
    return mark.tags + std::string(text.substr(at));
  }
  // Without a fitting mark, the tail starts at a token start and carries no style tags.
  from = KeptFrom(text);
  return std::string(text.substr(from));
}

bool TMessageLib::SaveToStream(Stream& stream) {
  if (!TImageLib::SaveToStream(stream)) return false;
  // The log text is the tail of the text to type (both grow together; the log is emptied
  // when handed on), so the marks serve it too.
  const size_t logOffset =
      toType_.ends_with(logText_) ? toType_.size() - logText_.size() : std::numeric_limits<size_t>::max();
  size_t textFrom = 0, textPrefix = 0, logFrom = 0, logPrefix = 0;
  const std::string text = Kept(toType_, 0, textFrom, textPrefix);
  const std::string log = Kept(logText_, logOffset, logFrom, logPrefix);
  RecordBlock b(kBlockSize);
  b.SetU8(block::kState, state_);
  b.SetU8(block::kVertical, vertical_ ? 1 : 0);
  const int32_t ints[][2] = {{block::kFont, font_},           {block::kFont + 4, prevFont_},
                             {block::kRect, left_},           {block::kRect + 4, top_},
                             {block::kRect + 8, right_},      {block::kRect + 12, bottom_},
                             {block::kCursor, x_},            {block::kCursor + 4, y_},
                             {block::kPitch, pitch_},         {block::kPitch + 4, linePitch_},
                             {block::kPrevPitch, prevPitch_}, {block::kPrevPitch + 4, prevLinePitch_},
                             {block::kSize, width_},          {block::kSize + 4, height_},
                             {block::kPrevSize, prevWidth_},  {block::kPrevSize + 4, prevHeight_},
                             {block::kRubySize, rubyWidth_},  {block::kRubySize + 4, rubyHeight_},
                             {block::kRubyFont, rubyFont_},   {block::kRubyPitch, rubyPitchX_},
                             {block::kRubyPitch + 4, rubyPitchY_}, {block::kRubyOffset, rubyOffsetX_},
                             {block::kRubyOffset + 4, rubyOffsetY_}, {block::kWait, waitLeft_},
                             {block::kVoiceSettings, voiceVolume_}, {block::kVoiceSettings + 4, voiceRepeat_},
                             {block::kVoiceSettings + 8, voiceSeek_}, {block::kFade, fadeLevel_},
                             {block::kFade + 4, fadeRate_},   {block::kFade + 8, fadeSpeed_},
                             {block::kIndent, indent_},       {block::kSpeed, speedOverride_}};
  for (const auto& [offset, value] : ints) b.SetI32(static_cast<size_t>(offset), value);
  // The read index is moved into the kept text. Example: read index 5000, 3000 bytes dropped and
  // 200 bytes of tags give 2200; an index before the kept part saves as 0.
  b.SetI32(block::kReadIndex, static_cast<int32_t>(readIndex_ > textFrom ? readIndex_ - textFrom + textPrefix : 0));
  b.SetU32(block::kColour, colour_);
  b.SetU32(block::kColour + 4, prevColour_);
  b.SetU32(block::kRubyColour, rubyColour_);
  b.SetU32(block::kRubyColour + 4, prevRubyColour_);
  b.SetU32(block::kVoiceSettings + 12, voiceAgc_);
  b.SetShortString(block::kSpeaker, kShortField, speaker_);
  b.SetShortString(block::kVoice, kShortField, voiceFile_);
  b.SetShortString(block::kNoIndent, kShortField, NoIndentSet);
  b.SetU8(block::kAutoScroll, autoScroll_ ? 1 : 0);
  b.SetU8(block::kAutoWait, autoWait_ ? 1 : 0);
  b.SetU8(block::kKinsokuOff, KinsokuOff);
  // The line-break sets are always written, so the flag is always 1.
  b.SetU8(block::kSetsPresent, 1);
  b.SetU8(block::kReserve, RightReserve);
  b.SetU8(block::kVersion, kBlockVersion);
  // Only the block write is checked; the string writes after it are not.
  if (!b.WriteTo(stream)) return false;
  WriteStreamString(&stream, text);
  WriteStreamString(&stream, log);
  WriteStreamString(&stream, SJISCutBytes(LineStartSet, kMaxStreamString));
  WriteStreamString(&stream, SJISCutBytes(LineEndSet, kMaxStreamString));
  return true;
}

bool TMessageLib::LoadFromStream(Stream& stream) {
  loading_ = true;
  // loading_ stops the Clear calls below from fading the playing voice.
  bool ok = TImageLib::LoadFromStream(stream);
  // The window's own part is read whole before any of it is taken over.
  RecordBlock b(kBlockSize);
  std::string text, log, lineStart(kDefaultLineStartSet), lineEnd(kDefaultLineEndSet);
  ok = ok && b.ReadFrom(stream) && ReadStreamString(stream, text) && ReadStreamString(stream, log);
  // Records without the sets keep the default sets.
  if (ok && b.U8(block::kSetsPresent) == 1)
    ok = ReadStreamString(stream, lineStart) && ReadStreamString(stream, lineEnd);
  // A rectangle past the picture bound is a damaged record, not a script's request.
  const int32_t left = b.I32(block::kRect), top = b.I32(block::kRect + 4), right = b.I32(block::kRect + 8),
                bottom = b.I32(block::kRect + 12);
  // The checks come before anything is set, so a failed load leaves the window as it was.
  ok = ok && std::llabs(int64_t{right} - left) <= kMaxBitmapSide && std::llabs(int64_t{bottom} - top) <= kMaxBitmapSide;
  if (!ok) {
    loading_ = false;
    return false;
  }
  LineStartSet = std::move(lineStart);
  LineEndSet = std::move(lineEnd);
  // Version 1 blocks hold no reserve, so 1 is used.
  RightReserve = b.U8(block::kVersion) >= 2 ? b.U8(block::kReserve) : 1;
  toType_.clear();
  logText_.clear();
  autoWait_ = false;
  // SetWindowRect clears only when the rectangle changes; Clear below always runs.
  SetWindowRect(left, top, right, bottom);
  vertical_ = b.U8(block::kVertical) != 0;
  indent_ = b.I32(block::kIndent);
  speaker_ = b.ShortString(block::kSpeaker, kShortField);
  voiceFile_ = b.ShortString(block::kVoice, kShortField);
  voiceVolume_ = b.I32(block::kVoiceSettings);
  voiceRepeat_ = b.I32(block::kVoiceSettings + 4);
  voiceSeek_ = b.I32(block::kVoiceSettings + 8);
  voiceAgc_ = b.U32(block::kVoiceSettings + 12);
  NoIndentSet = b.ShortString(block::kNoIndent, kShortField);
  autoScroll_ = b.U8(block::kAutoScroll) != 0;
  KinsokuOff = b.U8(block::kKinsokuOff);

  // The saved text typed again at once up to where it had come, turning the pages as the
  // clicks did; a window that waited for a click finds its full page again.
  const std::string voice = voiceFile_;
  Clear();
  voiceFile_ = voice;
  toType_ = std::move(text);
  readIndex_ = 0;
  const auto until = std::min<size_t>(static_cast<size_t>(std::max(b.I32(block::kReadIndex), 0)), toType_.size());
  state_ = kTyping;
  // Bounds the retyping at four steps per byte plus kFinishSteps.
  const size_t bound = 4 * toType_.size() + kFinishSteps;
  for (size_t k = 0; k < bound; ++k) {
    DropUsedInserted();
    // Stops at the saved read position once any inserted text is used up.
    if (readIndex_ >= until && inserted_.empty()) break;
    TypingStep(true);
    // Pages fill as they did when clicked through, and each wait is answered by scrolling a line.
    if (state_ == kWaitingForPage) ScrollLine();
  }
  // For a window saved while waiting, one normal step reaches the page wait again.
  if (b.U8(block::kState) == kWaitingForPage) TypingStep(false);
  logText_ = std::move(log);
  Rehold();
  // The saved level is clamped to 0..1024.
  fadeLevel_ = std::clamp(b.I32(block::kFade), 0, kFullFade);
  fadeRate_ = b.I32(block::kFade + 4);
  // The speed is 1024000 / ms for a fade time of ms, never more nor below 1.
  fadeSpeed_ = std::clamp(b.I32(block::kFade + 8), 1, kFadeScale);
  // States past kWaitingForPage are read as kWaitingForPage.
  state_ = std::min<uint8_t>(b.U8(block::kState), kWaitingForPage);
  autoWait_ = b.U8(block::kAutoWait) != 0;
  loading_ = false;
  // One update of 1 ms brings the scroll motion in line with the loaded state.
  Update(nullptr, 0xFFFFFFFFu, 1);
  return true;
}

}  // namespace kel
