/*
 * Runs the per-script screen transitions over a cell-draw compositor and keeps their state in
 * GraphicState, which encodes to a fixed byte block. Capture copies the drawn frame into capture_;
 * the Fade calls pick a kind and timing; Update advances Elapsed and ends a kind when its time is
 * up. Draw logs the transition layer into the compositor and renders it, and DrawToDDraw presents
 * and clears redraw_. Saving writes the block, the animation's own data, then JPEG entries of the
 * capture and frame; loading reads them back in that order.
 */
#include "graphics/KelGraphicObject.h"

#include <algorithm>
#include <cstring>

#include "foundation/DataFileLookup.h"
#include "foundation/LittleEndian.h"
#include "foundation/StreamString.h"
#include "foundation/TextRoutines.h"

namespace kel {

namespace {

// Field offsets in the state block.
constexpr size_t kOffBackColor = 0, kOffMotionBlur = 4, kOffName = 5, kOffKind = 133, kOffElapsed = 134,
                 kOffDuration = 138, kOffColor = 142, kOffStartColor = 146, kOffSelector = 150,
                 kOffEffectChannel = 151, kOffStreamChannel = 152, kOffLayerOrder = 153, kOffCaptureSaved = 157,
                 kOffFrameSaved = 158, kOffSharpness = 161, kOffAlpha = 165, kOffMode = 169, kOffImagesSaved = 173;
// The name slot is a length byte at 5 followed by 127 bytes, so Kind follows at 5 + 1 + 127 = 133.
constexpr size_t kMaxName = 127;
// An image entry larger than this cannot be a JPEG of a screen the engine made.
constexpr uint32_t kMaxEntryBytes = 64u << 20;
constexpr const char* kCaptureEntry = "Capture.jpg";
constexpr const char* kFrameEntry = "Buffer.jpg";

// Cut to at most 127 bytes without splitting a double-byte character.
std::string CutName(std::string_view name) {
  // For example, take 126 single bytes followed by a lead and trail byte: at n = 126 the step is
  // 2, and 128 exceeds 127, so 126 bytes are kept. A lead byte at the very end counts as one byte.
  size_t n = 0;
  while (n < name.size()) {
    const size_t step = IsSJISLeadByte(name[n]) && n + 1 < name.size() ? 2 : 1;
    if (n + step > kMaxName) break;
    n += step;
  }
  return std::string(name.substr(0, n));
}

bool IsAnimationName(std::string_view name) { return ImageExtension(name) == ".b"; }

void FillImage(TARGB8888& image, uint32_t colour) {
  if (TALSGBitmap* b = image.Bitmap()) b->FillRect(0, 0, b->Width, b->Height, colour);
}

// The entry is the opaque picture: JPEG holds colour only. The live image keeps its alpha,
// which is the rule of a wipe still playing.
bool WriteEntry(MemoryStream& out, const char* name, const TARGB8888& image) {
  // Encoded into its own stream first so the entry's size can be written before its bytes; quality
  // 90.
  MemoryStream jpeg;
  if (!image.SaveToJpegStream(&jpeg, 90)) return false;
  WriteStreamString(&out, name);
  return out.WriteU32(static_cast<uint32_t>(jpeg.Size())) && out.WriteBytes(jpeg.Bytes());
}

// Reads one entry into the image (clipped at (0, 0)). False when the stream does not hold a
// whole entry; a picture that does not decode leaves the image as it is.
bool ReadEntry(Stream& in, TARGB8888& image) {
  std::string name, bytes;
  uint32_t count = 0;
  if (!ReadStreamString(in, name) || !in.ReadU32(count)) return false;
  // The count is checked against the 64 MiB bound and the bytes left in the stream before any
  // read, so a corrupt count fails instead of allocating.
  if (count > kMaxEntryBytes || count > in.Size() - in.Position() || !in.ReadBytes(bytes, count)) return false;
  TARGB8888 picture;
  MemoryStream data(std::move(bytes));
  try {
    picture.LoadFromStream(&data, name);
  } catch (const std::exception&) {
    // The entry's bytes were already consumed, so the stream stays on the next entry and loading
    // goes on.
    return true;
  }
  TALSGBitmap* target = image.Bitmap();
  const TALSGBitmap* source = picture.Bitmap();
  if (target && source && source->Width > 0 && source->Height > 0) {
    target->CopyRect(source, 0, 0, 0, 0, source->Width, source->Height, 0xFF000000u);
  }
  return true;
}

}  // namespace

GraphicState::Block GraphicState::Encode() const {
  Block b{};
  PutU32(&b[kOffBackColor], BackColor);
  b[kOffMotionBlur] = MotionBlur;
  const std::string name = CutName(Name);
  // After CutName the length byte is at most 127, matching the check in Decode.
  b[kOffName] = static_cast<uint8_t>(name.size());
  std::memcpy(&b[kOffName + 1], name.data(), name.size());
  b[kOffKind] = Kind;
  PutU32(&b[kOffElapsed], static_cast<uint32_t>(Elapsed));
  PutU32(&b[kOffDuration], static_cast<uint32_t>(Duration));
  PutU32(&b[kOffColor], Color);
  PutU32(&b[kOffStartColor], StartColor);
  b[kOffSelector] = Selector;
  b[kOffEffectChannel] = EffectChannel;
  b[kOffStreamChannel] = StreamChannel;
  PutU32(&b[kOffLayerOrder], static_cast<uint32_t>(LayerOrder));
  b[kOffCaptureSaved] = CaptureSaved;
  b[kOffFrameSaved] = FrameSaved;
  PutU32(&b[kOffSharpness], static_cast<uint32_t>(Sharpness));
  PutU32(&b[kOffAlpha], static_cast<uint32_t>(Alpha));
  PutU32(&b[kOffMode], static_cast<uint32_t>(Mode));
  PutU32(&b[kOffImagesSaved], static_cast<uint32_t>(ImagesSaved));
  return b;
}

bool GraphicState::Decode(const Block& b, GraphicState& out) {
  // Fields go into a local first, so any failed check returns false and leaves out untouched.
  GraphicState s;
  // The saved back colour is forced opaque whatever alpha was stored.
  s.BackColor = GetU32(&b[kOffBackColor]) | 0xFF000000u;
  s.MotionBlur = b[kOffMotionBlur];
  const size_t nameLength = b[kOffName];
  if (nameLength > kMaxName) return false;
  s.Name.assign(reinterpret_cast<const char*>(&b[kOffName + 1]), nameLength);
  s.Kind = b[kOffKind];
  if (s.Kind > KelGraphicObject::kAnimation) return false;
  s.Elapsed = GetI32(&b[kOffElapsed]);
  s.Duration = GetI32(&b[kOffDuration]);
  s.Color = GetU32(&b[kOffColor]);
  s.StartColor = GetU32(&b[kOffStartColor]);
  s.Selector = b[kOffSelector];
  s.EffectChannel = b[kOffEffectChannel];
  s.StreamChannel = b[kOffStreamChannel];
  s.LayerOrder = GetI32(&b[kOffLayerOrder]);
  s.CaptureSaved = b[kOffCaptureSaved];
  s.FrameSaved = b[kOffFrameSaved];
  if (s.CaptureSaved > 1 || s.FrameSaved > 1) return false;
  s.Sharpness = GetI32(&b[kOffSharpness]);
  if (s.Sharpness < 0 || s.Sharpness > 7) return false;
  s.Alpha = GetI32(&b[kOffAlpha]);
  s.Mode = GetI32(&b[kOffMode]);
  s.ImagesSaved = GetI32(&b[kOffImagesSaved]);
  // A block that saved no images takes volume 255 and volume group 2, the values Reset sets;
  // Effect reports Alpha and Mode as volume and volume group.
  if (s.ImagesSaved < 1) {
    s.Alpha = 255;
    s.Mode = 2;
  }
  if (s.Alpha < 0 || s.Alpha > 255 || s.Mode < 0 || s.Mode > 255) return false;
  out = std::move(s);
  return true;
}

KelGraphicObject::KelGraphicObject(KelGraphicSettings settings, std::unique_ptr<TransitionAnimation> animation)
    : settings_(std::move(settings)), animation_(std::move(animation)) {
  // The calls on animation_ below need no null check, because a null animation is replaced here.
  if (!animation_) animation_ = std::make_unique<NullTransitionAnimation>();
  Reset();
}

void KelGraphicObject::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  cellDraw_.SetSize(width, height);
  capture_.SetSize(width, height);
}

void KelGraphicObject::Reset() {
  state_ = GraphicState{};
  // Channels are counted from the top: with 16 effect channels the effect channel is 12, and fewer
  // than 4 give 0.
  state_.EffectChannel = uint8_t(std::max(settings_.effectChannels - 4, 0));
  state_.StreamChannel = uint8_t(std::max(settings_.streamChannels - 2, 0));
  state_.Mode = 2;
  state_.Alpha = 255;
  SetSize(settings_.width, settings_.height);
  ResetTransition();
  cellDraw_.Reset();
  animation_->Reset();
  state_.BackColor = 0xFF000000u;
}

TKelGraphic::EffectSettings KelGraphicObject::Effect() const {
  EffectSettings e;
  e.backColor = state_.BackColor;
  e.captureHeld = state_.Kind == kHeld;
  e.layerOrder = state_.LayerOrder;
  e.fullRedraw = state_.MotionBlur != 0;
  e.effectChannel = state_.EffectChannel;
  e.streamChannel = state_.StreamChannel;
  e.volume = state_.Alpha;
  e.volumeGroup = state_.Mode;
  return e;
}

void KelGraphicObject::ResetTransition() {
  cellDraw_.InvalidateAll();
  animation_->Reset();
  state_.Name.clear();
  state_.MotionBlur = 0;
  // Layer order 65535 with kind kLive logs no transition layer; the capture is refilled opaque
  // black.
  state_.LayerOrder = 65535;
  state_.Kind = kLive;
  state_.Duration = 0;
  state_.Color = 0;
  state_.Selector = 0;
  redraw_ = true;
  FillImage(capture_, 0xFF000000u);
}

void KelGraphicObject::StoreName(std::string_view name) { state_.Name = CutName(name); }

void KelGraphicObject::LoadRule(std::string_view name) {
  // The name is stored even when the rule cannot be opened or decoded, so a later load can retry
  // it.
  StoreName(name);
  std::string bytes;
  // A file opener in the settings takes precedence over the data file lookup.
  if (settings_.openDataFile) {
    if (!settings_.openDataFile(name, bytes)) return;
  } else {
    std::unique_ptr<MemoryStream> file = OpenDataFile(name);
    if (!file) return;
    bytes = file->TakeBytes();
  }
  TARGB8888 rule;
  MemoryStream data(std::move(bytes));
  try {
    if (!rule.LoadFromStream(&data, name)) return;
  } catch (const std::exception&) {
    return;
  }
  // Only a rule with pixels changes the capture; any failure above leaves the capture as it was.
  if (rule.Bitmap() && rule.Bitmap()->Width > 0) capture_.CopyAlphaFrom(&rule);
}

void KelGraphicObject::Capture(int limit) {
  // A held capture is not replaced, so a second Capture before the transition keeps the first
  // picture.
  if (TransitionsOff() || state_.Kind == kHeld) return;
  // The scene is drawn first with the interface; a limit of 60000 or more is widened to 90000.
  if (sceneDraw_) sceneDraw_(0, 1, limit >= 60000 ? 90000 : limit);
  if (TALSGBitmap* source = cellDraw_.FrameImage().Bitmap()) {
    if (TALSGBitmap* target = capture_.Bitmap()) {
      target->CopyRect(source, 0, 0, 0, 0, source->Width, source->Height, 0xFF000000u);
    }
  }
  redraw_ = true;
  state_.Kind = kHeld;
  state_.LayerOrder = limit;
  state_.Elapsed = 0;
  state_.Duration = 0;
  // Opaque black becomes the start colour of a following FadeColor.
  state_.Color = 0xFF000000u;
  state_.Selector = 0;
}

void KelGraphicObject::FadeToScene(int duration, int layerOrder, std::string_view ruleName, int sharpness) {
  animation_->Reset();
  if (ruleName.empty()) {
    state_.Kind = kFadeFromCapture;
  } else if (IsAnimationName(ruleName)) {
    state_.Kind = kAnimation;
    StoreName(ruleName);
    animation_->Start(ruleName, &capture_, layerOrder, state_.EffectChannel, state_.StreamChannel, state_.Mode,
                      state_.Alpha);
  } else {
    state_.Kind = kRuleToScene;
    // Sharpness outside 0..7 becomes 3, the same range Decode accepts.
    state_.Sharpness = sharpness < 0 || sharpness > 7 ? 3 : sharpness;
    LoadRule(ruleName);
  }
  state_.Elapsed = 0;
  state_.Duration = duration;
  state_.LayerOrder = layerOrder;
  redraw_ = true;
}

void KelGraphicObject::FadeToCapture(int duration, int layerOrder, std::string_view ruleName, int sharpness) {
  // An animation name makes the whole call change nothing.
  if (IsAnimationName(ruleName)) return;
  animation_->Reset();
  if (ruleName.empty()) {
    state_.Kind = kFadeToCapture;
  } else {
    state_.Kind = kRuleToCapture;
    state_.Sharpness = sharpness < 0 || sharpness > 7 ? 3 : sharpness;
    LoadRule(ruleName);
  }
  state_.Elapsed = 0;
  state_.Duration = duration;
  state_.LayerOrder = layerOrder;
  redraw_ = true;
}

void KelGraphicObject::FadeColor(int duration, int layerOrder, uint32_t color, int selector) {
  // The previous target colour becomes the new start, so successive colour fades chain.
  state_.StartColor = state_.Color;
  state_.Kind = kColorFade;
  state_.Color = color;
  state_.Selector = uint8_t(selector);
  state_.Elapsed = 0;
  state_.Duration = duration;
  state_.LayerOrder = layerOrder;
  state_.Name.clear();
  redraw_ = true;
}

int KelGraphicObject::Progress() const {
  if (state_.Duration <= 0) return 0;
  // 64-bit so that Elapsed × 255 cannot overflow; Elapsed 500 of Duration 1000 gives 127500 / 1000
  // = 127.
  const int64_t p = int64_t{state_.Elapsed} * 255 / state_.Duration;
  return static_cast<int>(std::clamp<int64_t>(p, 0, 255));
}

void KelGraphicObject::Update(int elapsed) {
  if (state_.Elapsed < state_.Duration) {
    // Elapsed is clamped to Duration, so a Duration of 0 or less counts as done at once.
    state_.Elapsed = static_cast<int32_t>(std::min<int64_t>(int64_t{state_.Elapsed} + elapsed, state_.Duration));
  }
  const bool done = state_.Elapsed >= state_.Duration;
  auto finish = [&](uint8_t kind) {
    state_.Kind = kind;
    cellDraw_.InvalidateAll();
    redraw_ = true;
  };
  switch (state_.Kind) {
    case 2: case 4: case 6:
      if (done) finish(kLive);
      break;
    case 3: case 5: case 7:
      if (done) finish(kHeld);
      break;
    case kColorFade:
      // A colour fade only returns to the live scene when its target is fully transparent;
      // otherwise the colour keeps covering the scene.
      if (done && (state_.Color >> 24) == 0) finish(kLive);
      break;
    case kAnimation:
      // The animation decides its own end from the elapsed time and the duration.
      if (animation_->Update(cellDraw_, elapsed, state_.Duration)) state_.Kind = kLive;
      break;
    default:
      break;
  }
}

void KelGraphicObject::LogTransitionLayer() {
  const int p = Progress();
  const float order = float(state_.LayerOrder);
  const float w = float(capture_.GetWidth()), h = float(capture_.GetHeight());
  switch (state_.Kind) {
    case kHeld:
      cellDraw_.DrawImageRect(&capture_, 0, 0, 0, 0, 0, w, h, order, 255, 0, 0x00FFFFFF, 2, 1);
      break;
    case kFadeFromCapture:
      // Opacity falls as progress rises, so the capture fades out over the scene; kFadeToCapture
      // below does the reverse.
      cellDraw_.DrawImageRect(&capture_, 0, 0, 0, 0, 0, w, h, order, 255 - p, 0, 0x00FFFFFF, 3, 1);
      break;
    case kFadeToCapture:
      cellDraw_.DrawImageRect(&capture_, 0, 0, 0, 0, 0, w, h, order, p, 0, 0x00FFFFFF, 3, 1);
      break;
    case kRuleToScene:
      cellDraw_.LogImageBlit(&capture_, 255 - p, 0, 0, 0, 0, w, h, order, 0, 0x00FFFFFF, 3, state_.Sharpness);
      break;
    case kRuleToCapture:
      cellDraw_.LogImageBlit(&capture_, p, 0, 0, 0, 0, w, h, order, 0, 0x00FFFFFF, 3, state_.Sharpness);
      break;
    case kColorFade: {
      static constexpr int32_t kModes[7] = {0, 4, 5, 6, 7, 8, 9};
      // The selector picks a fill mode from kModes, and a selector above 6 draws nothing.
      if (state_.Selector > 6) break;
      cellDraw_.FillRect(LerpARGB(state_.StartColor, state_.Color, uint32_t(p)), kModes[state_.Selector], 0, 0, w,
                         h, order, 0);
      break;
    }
    case kAnimation:
      animation_->Draw(cellDraw_, state_.LayerOrder);
      break;
    default:
      break;
  }
}

int KelGraphicObject::Draw(int flag, int limit, double scaleX, double scaleY, int offsetX, int offsetY) {
  // Interlaced drawing is used only when asked for and no full redraw is pending.
  const bool interlaced = flag != 0 && !redraw_;
  const int mode = settings_.filterMode ? settings_.filterMode() : 0;
  // A filter mode outside 0..2 falls back to 0.
  const uint8_t filter = mode >= 0 && mode <= 2 ? uint8_t(mode) : 0;
  if (!TransitionsOff()) {
    if (state_.MotionBlur) cellDraw_.RequestFullRedraw();
    LogTransitionLayer();
  }
  cellDraw_.Render(state_.BackColor, interlaced, float(offsetX), float(offsetY), float(scaleX), float(scaleY), filter,
                   limit);
  return 0;
}

bool KelGraphicObject::DrawToDDraw(TDDDD7& ddraw, int x, int y, bool forced, bool interlaced, int width,
                                   int height) {
  const bool full = forced || redraw_;
  const bool ok = cellDraw_.DrawToDDraw(ddraw, x, y, full, interlaced && !redraw_, width, height);
  // Cleared after each present, so the next one is banded unless something sets it again.
  redraw_ = false;
  return ok;
}

bool KelGraphicObject::SaveToStream(Stream& stream) {
  // The flags are recomputed on each save, so the block only claims entries that actually follow
  // it.
  state_.CaptureSaved = state_.FrameSaved = 0;
  // Images are encoded into memory before anything is written, so a JPEG failure returns before
  // the stream is touched.
  MemoryStream images;
  // Live and colour-fade states draw no capture, so no capture entry is saved for them.
  if (state_.Kind != kLive && state_.Kind != kColorFade) {
    if (!WriteEntry(images, kCaptureEntry, capture_)) return false;
    state_.CaptureSaved = 1;
  }
  if (!WriteEntry(images, kFrameEntry, cellDraw_.FrameImage())) return false;
  state_.FrameSaved = 1;
  state_.ImagesSaved = 1;
  const GraphicState::Block block = state_.Encode();
  if (!stream.WriteAll(block.data(), block.size())) return false;
  if (!animation_->SaveToStream(stream)) return false;
  return images.Size() == 0 || stream.WriteBytes(images.Bytes());
}

bool KelGraphicObject::LoadFromStream(Stream& stream) {
  // Reset first so anything not in the stream takes its defaults; failures after the block is read
  // reset again.
  Reset();
  GraphicState::Block block;
  GraphicState loaded;
  if (!stream.ReadExact(block.data(), block.size()) || !GraphicState::Decode(block, loaded)) return false;
  state_ = std::move(loaded);
  if (!animation_->LoadFromStream(stream)) {
    Reset();
    return false;
  }
  // Both images are blacked out before the entries are read, so an entry that does not decode
  // leaves black.
  FillImage(capture_, 0xFF000000u);
  FillImage(cellDraw_.FrameImage(), 0xFF000000u);
  if ((state_.CaptureSaved && !ReadEntry(stream, capture_)) ||
      (state_.FrameSaved && !ReadEntry(stream, cellDraw_.FrameImage()))) {
    Reset();
    return false;
  }
  // Rule pictures are not saved, so the rule is loaded again from the stored name.
  if (state_.Kind == kRuleToScene || state_.Kind == kRuleToCapture) LoadRule(state_.Name);
  // The animation is pointed at this object's capture again after loading.
  if (state_.Kind == kAnimation) animation_->SetPicture(&capture_);
  cellDraw_.InvalidateAll();
  redraw_ = true;
  return true;
}

}  // namespace kel
