/*
 * Makes script objects from their type keywords and gives each payload-carrying class a wrapper.
 * MakeScriptObject finds the keyword in kClasses and, by type code, builds a wrapper owning the
 * matching payload (sound channel, data file, string list, message window, button, movie, image or
 * scroll bar) from the parts it is given, or a plain base object. The display wrappers pass
 * Update, Draw and mouse calls on to their payload, drawing at the negated view offset.
 * SwapPayload exchanges the owned payload with an object of the same class, and the save and load
 * methods forward to the payload or, for the string list, write its lines.
 */
#include "scene/ScriptObjectClasses.h"

#include <array>

#include "foundation/CaseFold.h"
#include "foundation/StreamString.h"
#include "foundation/TextToInteger.h"
#include "scene/ImageAnimation.h"
#include "scene/Input.h"
#include "sound/Sound.h"

namespace kel {

namespace {

// Each entry is keyword, type code and draw category. The keywords are compared exactly, so case
// matters.
constexpr ScriptObjectClass kClasses[] = {
    {"sys", 1, 0},    {"dat", 2, 0},    {"sdat", 3, 0},   {"snd", 4, 0},    {"dsnd", 5, 0},   {"eff", 10, 4},
    {"scsr", 11, 5},  {"csr", 12, 6},   {"log", 13, 0},   {"cam", 14, 10},  {"rep", 15, 0},   {"path", 16, 0},
    {"show", 17, 11}, {"flash", 18, 11}, {"mdat", 37, 0}, {"tcp", 22, 0},   {"dlg", 23, 0},   {"slog", 24, 0},
    {"flog", 25, 0},  {"math", 27, 0},  {"cfg", 29, 0},   {"misc", 30, 0},  {"inp", 31, 0},   {"skey", 32, 0},
    {"clip", 33, 0},  {"dlgs", 34, 0},  {"reg", 36, 0},   {"ext", 39, 9},   {"img", 6, 1},    {"msg", 7, 2},
    {"btn", 8, 3},    {"bar", 9, 3},    {"simg", 19, 7},  {"sbtn", 20, 8},  {"file", 21, 0},  {"list", 28, 0},
    {"theora", 38, 1},
};

// A list loaded from a save never takes more lines than its bytes could hold.
constexpr uint32_t kMinLineBytes = 2;

}  // namespace

// A view of the static table, valid for the whole run.
std::span<const ScriptObjectClass> ScriptObjectClasses() { return kClasses; }

// Nullptr for a keyword not in the table. Type codes without a concrete class fall through to the
// default case and become plain base objects.
std::unique_ptr<TKelObjectDataCustom> MakeScriptObject(std::string_view keyword, std::string_view name,
                                                       const ScriptObjectParts& parts) {
  for (const ScriptObjectClass& c : kClasses) {
    if (c.keyword != keyword) continue;
    switch (c.typeCode) {
      case 4:
      // Both sound keywords take their channel number from the object's name.
      case 5: return std::make_unique<TKelObjectDataSoundChannel>(name, c.typeCode, parts.sound);
      case 21: return std::make_unique<TKelObjectDataFile>(name, parts.readDataFile, parts.resolveDataName);
      case 28: return std::make_unique<TKelObjectDataStringList>(name);
      case 7: {
        // Without an animation maker the window gets no animation and draws its text image itself.
        auto message = std::make_unique<TMessageLib>(parts.sound, parts.logData,
                                                     parts.makeAnimation ? parts.makeAnimation() : nullptr,
                                                     ImageFiles{parts.resolveDataName, parts.readDataFile});
        // Script-made windows use the "MessageSpeed" setting rather than DefaultSpeed.
        message->UseConfiguredSpeed = 1;
        return std::make_unique<TKelObjectDataMessage>(name, std::move(message));
      }
      case 8:
      case 20:
        // Both button keywords share one class and keep their own type code and draw category.
        return std::make_unique<TKelObjectDataButton>(
            name, c.typeCode, c.drawCategory,
            std::make_unique<TButtonLib>(parts.sound, parts.makeAnimation ? parts.makeAnimation() : nullptr,
                                         ImageFiles{parts.resolveDataName, parts.readDataFile}));
      case 38:
        return std::make_unique<TKelObjectDataTheora>(
            name, parts.makeTheora ? parts.makeTheora()
                                   : std::make_unique<TKelTheoraMovie>(parts.sound, nullptr, nullptr, MovieFiles{}));
      case 6:
      case 19:
        return std::make_unique<TKelObjectDataImage>(
            name, c.typeCode, c.drawCategory,
            parts.makeImage ? parts.makeImage() : std::make_unique<TImageLib>(parts.sound));
      // The lambda keeps copies of the sound, the maker and the file callbacks, and each call
      // makes a new TLockImage with a new animation.
      case 9: {
        // The bar keeps the maker: a loaded state comes in fresh parts.
        auto makePart = [sound = parts.sound, makeAnimation = parts.makeAnimation,
                         files = ImageFiles{parts.resolveDataName, parts.readDataFile}] {
          return std::make_unique<TLockImage>(sound, makeAnimation ? makeAnimation() : nullptr, files);
        };
        return std::make_unique<TKelObjectDataScrollBar>(name, parts.input,
                                                         std::make_unique<TImageScrollBar>(makePart));
      }
      default: return std::make_unique<TKelObjectDataCustom>(name, c.typeCode, c.drawCategory);
    }
  }
  return nullptr;
}

// The type code and draw category match the "list" entry of kClasses.
TKelObjectDataStringList::TKelObjectDataStringList(std::string_view name) : TKelObjectDataCustom(name, 28, 0) {}

void TKelObjectDataStringList::Reset() {
  TKelObjectDataCustom::Reset();
  Lines.clear();
}

void TKelObjectDataStringList::GetInfo(std::string& text) { text = "Lines(" + std::to_string(Lines.size()) + ")"; }

// Every line is checked before anything is written, so a line longer than kMaxStreamString writes
// nothing and returns false. The count goes first as a 32-bit value.
bool TKelObjectDataStringList::SaveToStream(Stream& stream) {
  for (const std::string& line : Lines)
    if (line.size() > kMaxStreamString) return false;
  if (!stream.WriteU32(static_cast<uint32_t>(Lines.size()))) return false;
  for (const std::string& line : Lines) WriteStreamString(&stream, line);
  return true;
}

bool TKelObjectDataStringList::LoadFromStream(Stream& stream) {
  // A list that cannot be read whole keeps its lines.
  uint32_t count = 0;
  if (!stream.ReadU32(count)) return false;
  // Each line needs at least kMinLineBytes: a count of 1000 needs at least 2000 bytes left. This
  // bounds the reserve below when the count is corrupt.
  const int64_t left = stream.Size() - stream.Position();
  if (left < 0 || uint64_t{count} * kMinLineBytes > static_cast<uint64_t>(left)) return false;
  // The lines are read into a local vector, and Lines is replaced only once all of them are in.
  std::vector<std::string> lines;
  lines.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    std::string line;
    if (!ReadStreamString(stream, line)) return false;
    lines.push_back(std::move(line));
  }
  Lines = std::move(lines);
  return true;
}

// False when the other object is not a string list; otherwise the two line vectors trade places.
bool TKelObjectDataStringList::SwapPayload(TKelObjectDataCustom& other) {
  auto* list = dynamic_cast<TKelObjectDataStringList*>(&other);
  if (!list) return false;
  Lines.swap(list->Lines);
  return true;
}

// The reader and the resolver are moved into File.
TKelObjectDataFile::TKelObjectDataFile(std::string_view name, DataFileReader read, DataNameResolver resolve)
    : TKelObjectDataCustom(name, 21, 0), File(std::move(read), std::move(resolve)) {}

void TKelObjectDataFile::Reset() {
  TKelObjectDataCustom::Reset();
  File.Clear();
}

bool TKelObjectDataFile::SwapPayload(TKelObjectDataCustom& other) {
  auto* file = dynamic_cast<TKelObjectDataFile*>(&other);
  if (!file) return false;
  // The whole File members are exchanged.
  std::swap(File, file->File);
  return true;
}

void TKelObjectDataFile::GetInfo(std::string& text) { text = "file(" + File.FileName() + ")"; }

// Returns true in every case; File's own outcome is not passed on.
bool TKelObjectDataFile::SaveToStream(Stream& stream) {
  File.SaveToStream(stream);
  return true;
}

// Like saving, this returns true whatever File's load does.
bool TKelObjectDataFile::LoadFromStream(Stream& stream) {
  File.LoadFromStream(stream);
  return true;
}

// A null payload is replaced with a plain TImageLib, and swaps only trade it for another
// wrapper's, so image_ is never null.
TKelObjectDataImage::TKelObjectDataImage(std::string_view name, uint8_t typeCode, uint8_t drawCategory,
                                         std::unique_ptr<TImageLib> image)
    : TKelObjectDataCustom(name, typeCode, drawCategory), image_(image ? std::move(image) : std::make_unique<TImageLib>()) {}

bool TKelObjectDataImage::SwapPayload(TKelObjectDataCustom& other) {
  auto* image = dynamic_cast<TKelObjectDataImage*>(&other);
  if (!image) return false;
  image_.swap(image->image_);
  return true;
}

void TKelObjectDataImage::Reset() {
  TKelObjectDataCustom::Reset();
  image_->Reset();
}

// For example "show(1) file(a) pos(10,20,5) alp(255) motion(0:walk)".
void TKelObjectDataImage::GetInfo(std::string& text) {
  const TImageLib& i = *image_;
  text = i.GetEnabled() ? "show(1) " : "show(0) ";
  text += "file(" + i.Names()[0] + ") ";
  text += "pos(" + std::to_string(i.CurrentX()) + "," + std::to_string(i.CurrentY()) + "," +
          std::to_string(i.CurrentZ()) + ") ";
  text += "alp(" + std::to_string(i.Alpha()) + ") ";
  text += "motion(" + std::to_string(i.GetMotionIndex()) + ":" + i.GetMotionName() + ")";
}

bool TKelObjectDataImage::SaveToStream(Stream& stream) { return image_->SaveToStream(stream); }

bool TKelObjectDataImage::LoadFromStream(Stream& stream) { return image_->LoadFromStream(stream); }

void TKelObjectDataImage::Update(TARGB8888CellDraw* target, uint32_t eventMask, int elapsed) {
  image_->Update(target, eventMask, elapsed);
}

// The view offset is negated, so it moves the picture the other way.
void TKelObjectDataImage::Draw(TARGB8888CellDraw* target, uint32_t layerMask) {
  image_->Draw(target, layerMask, -offsetX_, -offsetY_, scaleX_, scaleY_, angle_);
}

void TKelObjectDataImage::MouseEvent(uint32_t eventMask, uint32_t buttons, int x, int y) {
  image_->MouseEvent(eventMask, buttons, x, y);
}

void TKelObjectDataImage::RestoreState() { image_->RestoreState(); }
void TKelObjectDataImage::RememberState() { image_->RememberState(); }
// The display object's z decides the order.
int TKelObjectDataImage::GetPriority() const { return image_->GetZ(); }
bool TKelObjectDataImage::HitTest(uint32_t eventMask, int x, int y) { return image_->HitTest(eventMask, x, y); }
bool TKelObjectDataImage::BlocksBelow() const { return image_->BlocksBelow != 0; }

// A select point of (0, 0) means none. The target is the current position plus the select point,
// with the object's tab number.
bool TKelObjectDataImage::GetCursorTarget(uint32_t eventMask, CursorTarget& out) {
  const TImageLib& i = *image_;
  if (!(eventMask & i.MouseMask) || !i.GetEnabled() || (i.SelectX() == 0 && i.SelectY() == 0)) return false;
  out = {i.CurrentX() + i.SelectX(), i.CurrentY() + i.SelectY(), i.TabNumber};
  return true;
}

// Type code 38 and draw category 1 are fixed, as in the "theora" entry.
TKelObjectDataTheora::TKelObjectDataTheora(std::string_view name, std::unique_ptr<TKelTheoraMovie> movie)
    : TKelObjectDataCustom(name, 38, 1), movie_(std::move(movie)) {}

// After the base transform is reset the movie is closed.
void TKelObjectDataTheora::Reset() {
  TKelObjectDataCustom::Reset();
  movie_->Close();
}

void TKelObjectDataTheora::GetInfo(std::string& text) {
  TKelTheoraMovie& m = *movie_;
  using M = TKelTheoraMovie;
  text = m.Get(M::kShown) ? "show(1) " : "show(0) ";
  text += m.Get(M::kPlaying) ? "play(1) " : "play(0) ";
  text += "file(" + m.Name() + ") ";
  text += "x,y,z(" + std::to_string(m.Get(M::kX)) + "," + std::to_string(m.Get(M::kY)) + "," +
          std::to_string(m.Get(M::kZ)) + ") ";
  text += "w,h(" + std::to_string(m.Get(M::kWidth)) + "," + std::to_string(m.Get(M::kHeight)) + ") ";
  text += "pos(" + std::to_string(m.GetPosition()) + "ms) ";
}

bool TKelObjectDataTheora::SaveToStream(Stream& stream) {
  movie_->SaveToStream(stream);
  return true;
}

bool TKelObjectDataTheora::LoadFromStream(Stream& stream) {
  movie_->LoadFromStream(stream);
  return true;
}

// Only the elapsed time reaches the movie; the target and the event mask are not used.
void TKelObjectDataTheora::Update(TARGB8888CellDraw*, uint32_t, int elapsed) { movie_->Update(elapsed); }

void TKelObjectDataTheora::Draw(TARGB8888CellDraw* target, uint32_t layerMask) {
  movie_->Draw(target, layerMask, -offsetX_, -offsetY_, scaleX_, scaleY_, angle_);
}

// The movie's z decides the order.
int TKelObjectDataTheora::GetPriority() const { return movie_->Get(TKelTheoraMovie::kZ); }

bool TKelObjectDataTheora::SwapPayload(TKelObjectDataCustom& other) {
  auto* theora = dynamic_cast<TKelObjectDataTheora*>(&other);
  if (!theora) return false;
  movie_.swap(theora->movie_);
  return true;
}

TKelObjectDataScrollBar::TKelObjectDataScrollBar(std::string_view name, TInput* input,
                                                 std::unique_ptr<TImageScrollBar> bar)
    : TKelObjectDataCustom(name, 9, 3), input_(input), bar_(std::move(bar)) {}

void TKelObjectDataScrollBar::Reset() {
  TKelObjectDataCustom::Reset();
  bar_->Reset();
}

void TKelObjectDataScrollBar::GetInfo(std::string& text) {
  const TImageScrollBar& b = *bar_;
  text = b.GetEnabled() ? "show(1) " : "show(0) ";
  text += "file(" + b.ThumbName() + "," + b.TrackName() + "," + b.FillName() + ")";
  text += "pos(" + std::to_string(b.X()) + "," + std::to_string(b.Y()) + "," + std::to_string(b.Z()) + ")";
  text += "alp(" + std::to_string(b.Alpha()) + ")";
  text += "val(" + std::to_string(b.Value()) + "/" + std::to_string(b.Max()) + ")";
}

void TKelObjectDataScrollBar::Update(TARGB8888CellDraw* target, uint32_t eventMask, int elapsed) {
  bar_->Update(target, eventMask, elapsed);
}

void TKelObjectDataScrollBar::Draw(TARGB8888CellDraw* target, uint32_t layerMask) {
  bar_->Draw(target, layerMask, -offsetX_, -offsetY_, scaleX_, scaleY_, angle_);
}

bool TKelObjectDataScrollBar::SwapPayload(TKelObjectDataCustom& other) {
  auto* bar = dynamic_cast<TKelObjectDataScrollBar*>(&other);
  if (!bar) return false;
  bar_.swap(bar->bar_);
  return true;
}

// The bar drags by the input's own left button, whatever flags the event carries.
void TKelObjectDataScrollBar::MouseEvent(uint32_t eventMask, uint32_t buttons, int x, int y) {
  const bool held = input_ ? input_->GetKeyState(TInput::kLeftButtonQuery) : (buttons & TImageLib::kLeftButtonHeld) != 0;
  // Only the left-button-held bit is passed on; any other bits of buttons are dropped.
  bar_->MouseEvent(eventMask, held ? TImageLib::kLeftButtonHeld : 0, x, y);
}

// The base owns the window as its image. message_ is the pointer Display() answers, cast to the
// message type, and it owns nothing.
TKelObjectDataMessage::TKelObjectDataMessage(std::string_view name, std::unique_ptr<TMessageLib> message)
    : TKelObjectDataImage(name, 7, 2, message ? std::move(message) : std::make_unique<TMessageLib>()),
      message_(static_cast<TMessageLib*>(Display())) {}

// Without force, so Advance acts only when the window's mouse mask has the event bit. Always
// false.
bool TKelObjectDataMessage::Click(uint32_t eventMask, int, int) {
  message_->Advance(eventMask, false);
  return false;
}

// The class is checked before the base swap, so another class exchanges nothing. The cached
// pointers are then swapped so each message_ points at the window its object now owns.
bool TKelObjectDataMessage::SwapPayload(TKelObjectDataCustom& other) {
  auto* message = dynamic_cast<TKelObjectDataMessage*>(&other);
  if (!message || !TKelObjectDataImage::SwapPayload(other)) return false;
  std::swap(message_, message->message_);
  return true;
}

TKelObjectDataButton::TKelObjectDataButton(std::string_view name, uint8_t typeCode, uint8_t drawCategory,
                                           std::unique_ptr<TButtonLib> button)
    : TKelObjectDataImage(name, typeCode, drawCategory, button ? std::move(button) : std::make_unique<TButtonLib>()),
      button_(static_cast<TButtonLib*>(Display())) {}

// As for messages: the base exchanges the owned buttons, then button_ follows its button.
bool TKelObjectDataButton::SwapPayload(TKelObjectDataCustom& other) {
  auto* button = dynamic_cast<TKelObjectDataButton*>(&other);
  if (!button || !TKelObjectDataImage::SwapPayload(other)) return false;
  std::swap(button_, button->button_);
  return true;
}

// The second comma-separated field as a number: "bgm,3" gives 3 and "se,2,x" gives 2. No comma or
// no number gives 0.
int SoundChannelFromName(std::string_view name) {
  const size_t comma = name.find(',');
  if (comma == std::string_view::npos) return 0;
  std::string_view field = name.substr(comma + 1);
  field = field.substr(0, field.find(','));
  return TextToInt(field, 0);
}

// The channel is fixed at construction from the name.
TKelObjectDataSoundChannel::TKelObjectDataSoundChannel(std::string_view name, uint8_t typeCode, TSound* sound)
    : TKelObjectDataCustom(name, typeCode, 0), sound_(sound), channel_(SoundChannelFromName(name)) {}

// Empty text without a sound system. Type code 4 reads the stream players; every other code reads
// the effect players.
void TKelObjectDataSoundChannel::GetInfo(std::string& text) {
  text.clear();
  if (!sound_) return;
  // A channel outside the set reads as the players' defaults.
  std::string file;
  int status = 0;
  int32_t volume = 256, group = 0;
  if (TypeCode() == 4) {
    const TSSound& streams = sound_->Streams();
    file = streams.GetFileName(channel_);
    status = streams.GetStatus(channel_);
    volume = streams.GetVolume(channel_);
    group = streams.GetVolumeGroup(channel_);
  } else {
    const TDSound& effects = sound_->Effects();
    file = effects.GetFileName(channel_);
    status = effects.GetStatus(channel_);
    volume = effects.GetVolume(channel_);
    group = effects.GetGroup(channel_);
  }
  text = "file(" + file + ") ";
  // Only the low 7 bits count: below 2 gives state(0), 2 gives state(1), 3 gives state(2), and
  // larger values add no state text.
  status &= 0x7F;
  if (status < 2) text += "state(0) ";
  else if (status == 2) text += "state(1) ";
  else if (status == 3) text += "state(2) ";
  text += "vol(" + std::to_string(volume) + ") ";
  text += "type(" + std::to_string(group) + ") ";
}

}  // namespace kel
