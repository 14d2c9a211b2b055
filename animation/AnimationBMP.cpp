/*
 * Plays one layered keyframe animation. Loading either reads an animation file through the reader,
 * using the Media adapter to fill the image and sound lists, or wraps a single picture in a
 * two-key looping motion. Update moves the per-layer clocks in LayerTime and LayerDelay through
 * Step, which fires key events, and then runs Draw as a hit pass to rebuild hitAreas_. Draw walks
 * the current motion's layers. For each one it computes the layer state, resolves pictures and
 * passes a placement matrix to DrawLayer, which logs compositor commands or hit areas and recurses
 * through DrawNested into embedded animations. lastMotion_ and lastKey_ decide which key-entry
 * events have already fired.
 */
#include "animation/AnimationBMP.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "animation/ABMPFile.h"
#include "animation/MotionDataManager.h"
#include "foundation/ArgbColor.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/MiscMath.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888CellDraw.h"

namespace kel {

namespace {

// Seconds since local midnight divided by a day. At 06:00:00 that is 21600 / 86400 = 0.25. If
// localtime fails, the zeroed tm gives 0.
double LocalDayFraction() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (std::tm* t = std::localtime(&now)) local = *t;
  return (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}

// Returns the last extension with its dot, lowercased. It is empty when there is no dot or when a
// path separator comes after the last dot: "Pic.PNG" gives ".png" and "dir.v/pic" gives "".
std::string LowerExtension(std::string_view name) {
  size_t dot = name.find_last_of('.');
  size_t sep = name.find_last_of("\\/:");
  if (dot == std::string_view::npos || (sep != std::string_view::npos && sep > dot)) return {};
  return AnsiLowerCase(name.substr(dot));
}

// "*" and the letter (either case) first, then the marker anywhere (letter case aside).
bool NamedAs(std::string_view name, char letter, std::string_view marker) {
  // OR-ing 0x20 folds an ASCII capital to lower case, so the letter must be passed in lower case.
  // The marker is searched in the lowercased name, so it must be lower case too.
  if (name.size() < 2 || name[0] != '*' || (name[1] | 0x20) != letter) return false;
  return AnsiLowerCase(name).find(marker) != std::string::npos;
}

// opacity × factor / 255 in 64 bits: a script may give an object any opacity, and the
// compositor takes what is beyond 0..255 as its bounds.
int32_t ScaledOpacity(int32_t opacity, int32_t factor) {
  // Integer division truncates toward zero: opacity 200 with factor 128 gives 25600 / 255 = 100.
  // Only the int32 range is enforced.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{opacity} * factor / 255, INT32_MIN, INT32_MAX));
}

// Maps the key's blend value to the compositor's code. 0 gives 1, 1 gives 3, 2..8 give blend + 2
// (5 gives 7), and anything above 8 gives 3.
uint8_t BlendCode(uint8_t blend) { return blend <= 8 ? (blend == 0 ? 1 : blend == 1 ? 3 : uint8_t(blend + 2)) : 3; }
// Only 1 and 2 pass through; every other filter value becomes 0.
uint8_t FilterCode(uint8_t filter) { return filter == 1 || filter == 2 ? filter : 0; }

// Kinds drawn from a source rectangle of a picture; Draw clips their rectangles with ClipRect.
bool Textured(uint8_t kind) {
  return kind == 2 || kind == 3 || kind == 4 || kind == 8 || kind == 9 || kind == 10 || kind == 11 || kind == 13;
}
// Kinds whose image entry's OriginX/Y/Z are copied into the layer state before placement.
bool HasOrigin(uint8_t kind) { return Textured(kind) || kind == 7 || kind == 18; }

// A source rectangle of zeros is the whole picture; then it is kept inside the picture.
void ClipRect(std::array<float, 4>& r, const TARGB8888* picture) {
  // A missing picture leaves the rectangle as it is. The third and fourth values are capped at the
  // picture's width and height. With a 100x80 picture, {-5, 10, 120, 40} becomes {0, 10, 100, 40}.
  if (picture == nullptr) return;
  float w = static_cast<float>(picture->GetWidth()), h = static_cast<float>(picture->GetHeight());
  if (r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0) r = {0, 0, w, h};
  r[0] = std::max(r[0], 0.0f);
  r[1] = std::max(r[1], 0.0f);
  r[2] = std::min(r[2], w);
  r[3] = std::min(r[3], h);
}

using Ext = long double;

// m x Scale(x, y, z) and m x Translate(x, y, z) written out: the products MatrixMultiply
// forms, in its precision, without the terms that are zero.
void PostScale(Matrix4& m, float x, float y, float z) {
  // The matrix is row-major, so post-multiplying by a diagonal scale multiplies columns 0..2 of
  // every row and leaves column 3 alone. Adding +0 turns a -0 product into +0, as a full sum
  // starting at +0 would.
  const float s[3] = {x, y, z};
  for (size_t r = 0; r < 4; ++r) {
    for (size_t c = 0; c < 3; ++c) m[r * 4 + c] = static_cast<float>(Ext{m[r * 4 + c]} * s[c] + Ext{0});
  }
}

void PostTranslate(Matrix4& m, float x, float y, float z) {
  const float t[3] = {x, y, z};
  for (size_t r = 0; r < 4; ++r) {
    // Row-vector convention: each row gains its fourth entry times t in columns 0..2. An affine
    // row ending in 0 is unchanged, while the last row (0, 0, 0, 1) with t = (5, 6, 7) becomes (5,
    // 6, 7, 1).
    for (size_t c = 0; c < 3; ++c) m[r * 4 + c] = static_cast<float>(Ext{m[r * 4 + c]} + Ext{m[r * 4 + 3]} * t[c]);
  }
}

// A zero times a finite factor: a term that cannot change a sum starting at +0.
bool NoTerm(float x, float y) { return (x == 0 && std::isfinite(y)) || (y == 0 && std::isfinite(x)); }

// m x r for a turn about one axis: only the two columns the turn mixes change. Terms that
// are zero are left out of the sums, which gives the same floats (see MatrixMultiply).
void PostRotate(Matrix4& m, const Matrix4& r, size_t c0, size_t c1) {
  // Both new entries of a row are computed into out before either is written. Writing column c0
  // first would feed its new value into the sum for c1.
  for (size_t row = 0; row < 4; ++row) {
    float out[2];
    for (size_t j = 0; j < 2; ++j) {
      size_t c = j == 0 ? c0 : c1;
      Ext sum = 0;
      for (size_t k = 0; k < 4; ++k) {
        if (!NoTerm(m[row * 4 + k], r[k * 4 + c])) sum += Ext{m[row * 4 + k]} * r[k * 4 + c];
      }
      out[j] = static_cast<float>(sum);
    }
    m[row * 4 + c0] = out[0];
    m[row * 4 + c1] = out[1];
  }
}

// The identity is built once; equality is element by element through Matrix4's operator==.
bool IsIdentity(const Matrix4& m) {
  static const Matrix4 kIdentity = IdentityMatrix();
  return m == kIdentity;
}

// The placement of a w x h polygon: anchor, origin, scales, rotations, depth, position, then
// the draw's matrix and z scale.
Matrix4 Placement(const TABMPLayerState& s, float w, float h, float sx, float sy, float sz, bool snap,
                  const Matrix4& draw, float zScale) {
  // Anchors[2] and Anchors[3] are fractions of the polygon size: w = 64 with 0.5 gives ax = 32.
  // Snapping truncates toward zero, and only when the caller asks for it and PlaceSnap is 1.
  // DrawLayer turns snapping off for kind 1.
  float ax = w * s.Anchors[2], ay = h * s.Anchors[3];
  if (snap && s.PlaceSnap == 1) {
    ax = std::trunc(ax);
    ay = std::trunc(ay);
  }
  Matrix4 m, t;
  // Moves the anchor point and the image origin to local zero. x and y are subtracted while the z
  // origin is added.
  MatrixTranslate(m, -ax - s.Origin[0], -ay - s.Origin[1], s.Origin[2]);
  // Skipped when all three scales are 1.
  if (sx != 1 || sy != 1 || sz != 1) PostScale(m, sx, sy, sz);
  auto rotate = [&](char axis) {
    float angle = axis == 'x' ? s.RotX : axis == 'y' ? s.RotY : s.RotZ;
    if (angle == 0) return;
    if (axis == 'x') {
      MatrixRotateX(t, angle);
      PostRotate(m, t, 1, 2);
    } else if (axis == 'y') {
      MatrixRotateY(t, angle);
      PostRotate(m, t, 0, 2);
    } else {
      MatrixRotateZ(t, angle);
      PostRotate(m, t, 0, 1);
    }
  };
  // RotationOrder picks the axis sequence. A value outside 0..5 applies no rotation at all, and a
  // zero angle skips its axis.
  static constexpr const char* kOrders[6] = {"xyz", "xzy", "yxz", "yzx", "zxy", "zyx"};
  if (s.RotationOrder >= 0 && s.RotationOrder < 6) {
    for (const char* p = kOrders[s.RotationOrder]; *p; ++p) rotate(*p);
  }
  // Depth goes into the translation negated, so a larger Depth moves the polygon toward negative
  // z.
  if (s.DepthScale != 1) PostScale(m, 1, 1, s.DepthScale);
  PostTranslate(m, s.PosX, s.PosY, -s.Depth);
  // The caller's matrix follows the local placement. For a nested animation this is the parent
  // layer's placement.
  if (!IsIdentity(draw)) m = MatrixMultiply(m, draw);
  // zScale is applied after the draw matrix, so it scales the final z.
  if (zScale != 1) PostScale(m, 1, 1, zScale);
  return m;
}

// The polygon's corners through the matrix, depth measured from the screen plane.
void PlaceCorners(TDrawCommand& r, const Matrix4& m, float w, float h) {
  // Corners run top-left, top-right, bottom-right, bottom-left in local units. Z is stored as 1000
  // - z, so a corner transformed to z = -200 gets Z = 1200.
  const float xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h};
  for (int i = 0; i < 4; ++i) {
    Vector3 v = VectorTransform({xs[i], ys[i], 0}, m);
    r.X[i] = v.x;
    r.Y[i] = v.y;
    r.Z[i] = 1000 - v.z;
  }
}

// Texture corners of a source rectangle moved by the image anchor.
void TextureCorners(const TABMPLayerState& s, const std::array<float, 4>& rect, float (&u)[4], float (&v)[4]) {
  // Shifts the texture coordinates by the image anchor times the rectangle size. With rect {10,
  // 20, 40, 30} and Anchors[0] = 0.5, ix = 20 and u runs from -10 to 30.
  float ix = s.Anchors[0] * rect[2], iy = s.Anchors[1] * rect[3];
  if (s.ImageSnap == 1) {
    ix = std::trunc(ix);
    iy = std::trunc(iy);
  }
  float x = rect[0], y = rect[1], w = rect[2], h = rect[3];
  const float us[4] = {x - ix, x + w - ix, x + w - ix, x - ix};
  const float vs[4] = {y - iy, y - iy, y + h - iy, y + h - iy};
  for (int i = 0; i < 4; ++i) {
    u[i] = us[i];
    v[i] = vs[i];
  }
}

// Modes 1, 2 and 3 take the average, maximum or minimum corner depth, and every other mode gives
// 0. Each corner is lowered by 0.001 per unit of Manhattan distance from (cx, cy): Z 1000 at 100
// right and 50 below the centre gives 999.85.
float CompositorDepth(const TDrawCommand& r, int32_t mode, float cx, float cy) {
  if (mode < 1 || mode > 3) return 0;
  float d[4];
  for (int i = 0; i < 4; ++i) d[i] = r.Z[i] - 0.001f * (std::fabs(r.X[i] - cx) + std::fabs(r.Y[i] - cy));
  if (mode == 1) return (d[0] + d[1] + d[2] + d[3]) / 4;
  if (mode == 2) return std::max(std::max(d[0], d[1]), std::max(d[2], d[3]));
  return std::min(std::min(d[0], d[1]), std::min(d[2], d[3]));
}

}  // namespace

// Row-major 4x4 identity.
Matrix4 IdentityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// The reader's view of the two lists.
class TAnimationBMP::Media : public TABMPMedia {
 public:
  // Forwards the reader's list loads to the owner's images_ and sounds_. A missing image entry
  // reports 0 x 0.
  explicit Media(TAnimationBMP& owner) : owner_(owner) {}
  bool LoadImages(const std::vector<TABMPImageRecord>& images) override {
    return owner_.images_.LoadRecords(images);
  }
  bool LoadSounds(const std::vector<TABMPSoundRecord>& sounds) override {
    return owner_.sounds_.LoadRecords(sounds);
  }
  void GetImageSize(size_t index, int32_t& width, int32_t& height) override {
    TABMPImageData10* entry = owner_.images_.Entry(index);
    width = entry ? entry->GetWidth() : 0;
    height = entry ? entry->GetHeight() : 0;
  }

 private:
  TAnimationBMP& owner_;
};

// Clear builds an empty data object so that data_ is never null before a load. The second
// SetMotion repeats what Clear ends with.
TAnimationBMP::TAnimationBMP(TAnimationSoundSystem* sound, bool shared, int32_t nesting)
    : TABMPBaseClass(nullptr, "none", shared),
      RandomId(GeneralRandom(0x7FFFFFFF)),
      Random(TableRandom),
      DayFraction(LocalDayFraction),
      sound_(sound),
      nesting_(nesting),
      images_(this, shared, sound, nesting),
      sounds_(this, shared) {
  Clear();
  SetMotion(0, false);
}

TAnimationBMP::~TAnimationBMP() { ReleaseData(); }

void TAnimationBMP::ReleaseData() {
  // Shared motion data goes back through the manager before this object drops its pointer.
  if (data_) MotionDataManager().Release(data_);
  data_.reset();
}

void TAnimationBMP::Clear() {
  // Restores every setting, replaces data_ with a fresh data object named Name + "_Data", and
  // empties both lists.
  FormatVersion = 11;
  Name = "none";
  TimeCarry = 0;
  ReleaseData();
  data_ = std::make_shared<TABMPData10>(nullptr, Name + "_Data", Shared);
  images_.Clear();
  sounds_.Clear();
  VolumeScale = 256;
  SoundLoadMode = 2;
  lastMotion_ = 0;
  lastKey_.fill(-1);
  LayerTime.fill(0);
  LayerDelay.fill(0);
  LayerShown.fill(1);
  SetMotion(0, false);
  Speed = 1.0f;
  LevelGain = 1.0f;
  // These fills come after SetMotion(0, false), so they override its zero fill: after Clear every
  // jump target is 255.
  JumpGuards.fill(0);
  JumpTargets.fill(255);
}

size_t TAnimationBMP::TimedLayerCount() const {
  // An invalid motion has no timed layers. The count is capped at kAnimationLayers so that every
  // per-layer array index stays in range.
  if (currentMotion_ < 0 || static_cast<size_t>(currentMotion_) >= data_->MotionCount()) return 0;
  return std::min(data_->Motion(static_cast<size_t>(currentMotion_)).LayerCount(), kAnimationLayers);
}

void TAnimationBMP::SetMotion(int32_t index, bool keepFlags) {
  // An out-of-range index changes nothing, neither the motion nor its clocks.
  if (index < 0 || static_cast<size_t>(index) >= data_->MotionCount()) return;
  currentMotion_ = index;
  // -1 matches no motion, so the next Step treats every layer's key as newly entered and fires its
  // entry events.
  lastMotion_ = -1;
  TimeCarry = 0;
  // keepFlags false zeroes guards and targets. Event 1 with a target slot then jumps to key 0,
  // whereas after Clear the 255 targets fall back to the event's own argument.
  if (!keepFlags) {
    JumpGuards.fill(0);
    JumpTargets.fill(0);
  }
  const TABMPMotion10& motion = data_->Motion(static_cast<size_t>(index));
  for (size_t l = 0; l < TimedLayerCount(); ++l) {
    const TABMPLayer10& layer = motion.Layer(l);
    LayerTime[l] = 0;
    LayerDelay[l] = 0;
    LayerShown[l] = layer.Visible;
    if (keepFlags) continue;
    // A layer with any key whose Event is 2 starts at the day fraction: 06:00 gives LayerTime
    // 0.25. keepFlags skips this.
    bool daily = std::any_of(layer.Keys.begin(), layer.Keys.end(), [](const TABMPKey& k) { return k.Event == 2; });
    if (daily) LayerTime[l] = static_cast<float>(DayFraction());
  }
}

bool TAnimationBMP::LoadFromStream(Stream* stream, std::string_view name) {
  // Reset on every load, so the flag only describes the latest attempt.
  nestingRefused_ = false;
  if (stream == nullptr) return false;
  std::string ext = LowerExtension(name);
  if (ext == ".b") {
    Clear();
    std::string own = AnimationNameOf(name);
    Name = own.empty() ? "none" : own;
    Media media(*this);
    TABMPLoadResult result;
    // Refused before reading anything, which stops a file that embeds itself from recursing. The
    // animation is left cleared and the flag set.
    if (nesting_ >= kMaxAnimationNesting) {
      LogWarning(name, "animations embed one another more than " + std::to_string(kMaxAnimationNesting) +
                           " levels deep");
      nestingRefused_ = true;
      Clear();
      return false;
    }
    // On failure, a refusal from any nested image entry is passed up through nestingRefused_.
    // Partly built data is released through the manager, and the animation is cleared.
    if (!ReadAnimationFile(*stream, name, MotionDataManager(), media, result)) {
      for (size_t i = 0; i < images_.Count(); ++i) {
        if (images_.Entry(i)->NestingRefused()) nestingRefused_ = true;
      }
      if (result.Data) MotionDataManager().Release(result.Data);
      Clear();
      return false;
    }
    // The empty data from Clear is released before the loaded data takes its place.
    ReleaseData();
    data_ = std::move(result.Data);
    FormatVersion = result.FormatVersion;
    SetMotion(0, false);
    return true;
  }
  // Any other extension returns false without clearing the current content.
  if (ext == ".bmp" || ext == ".jpg" || ext == ".png" || ext == ".m" || ext == ".argb" || ext == ".ogv") {
    return LoadOnePicture(*stream, name);
  }
  return false;
}

bool TAnimationBMP::LoadOnePicture(Stream& stream, std::string_view name) {
  // Motion 0 becomes one layer with two keys. Key 0 shows image 0 from time 0, and key 1 at time t
  // carries Event 1 with argument 0, which jumps back to key 0, so the picture loops.
  std::string own = AnimationNameOf(name);
  Clear();
  Name = own.empty() ? "none" : own;
  TABMPImageData10& entry = *images_.Entry(0);
  bool ok = entry.LoadFromStream(stream, 0, name);
  TABMPLayer10& layer = data_->Motion(0).Layer(0);
  data_->Motion(0).SetCount(1);
  layer.Reset();
  int32_t t = entry.GetLength();
  // Lengths under 51, stills included, become 1000 units: length 30 gives 1000 and length 4000
  // stays 4000.
  if (t < 51) t = 1000;
  TABMPKey& k0 = layer.Keys[0];
  k0.Time = 0;
  k0.Kind = 2;
  k0.Blend = 1;
  k0.RectA = {0, 0, 0, 0};
  k0.PosX = k0.PosY = 0;
  k0.PlayA = 0;
  // Moves key 1 by the difference between t and its current time.
  layer.MoveKeyTime(1, t - layer.Keys[1].Time, true);
  TABMPKey& k1 = layer.Keys[1];
  k1.Kind = k0.Kind;
  k1.Blend = k0.Blend;
  // PlayA is 0 at key 0 and t at key 1.
  k1.PlayA = t;
  k1.Event = 1;
  k1.EventArgs[0] = 0;
  // Negative picture sizes are stored as 0.
  data_->Width = static_cast<uint32_t>(std::max(entry.GetWidth(), 0));
  data_->Height = static_cast<uint32_t>(std::max(entry.GetHeight(), 0));
  SetMotion(0, false);
  // The motion is built whether or not the picture loaded; the picture's own result is returned.
  return ok;
}

void TAnimationBMP::Update(TARGB8888CellDraw* target, int32_t elapsed, const Matrix4& matrix, float priorityBase,
                           bool absolute, int32_t ownerTag) {
  // q is the data's time step, with 0 treated as 1.
  float q = static_cast<float>(std::max<uint32_t>(data_->TimeStep, 1));
  if (absolute) {
    float t = static_cast<float>(elapsed);
    // Absolute times are rounded down to a multiple of q: elapsed 130 with q = 50 gives 100.
    // Step(0) then fires events at that position without advancing any clock.
    if (q > 1) t = std::trunc(t / q) * q;
    for (size_t l = 0; l < TimedLayerCount(); ++l) {
      LayerTime[l] = t;
      LayerDelay[l] = 0;
    }
    Step(0);
    TimeCarry = 0;
  } else {
    // Relative time is scaled by Speed, and the fraction carried from the last update is added.
    float t = static_cast<float>(elapsed) * Speed + TimeCarry;
    TimeCarry = 0;
    // Less than one step is carried entirely. With q = 40 and t = 25, the carry is 25 and the
    // clocks only re-evaluate events.
    if (q > t) {
      TimeCarry = t;
      Step(0);
    } else {
      float s = t;
      // Only whole steps run, and the rest carries: t = 130.5 with q = 40 gives whole 130, s = 120
      // and carry 10.5. With q = 1 the fraction is stepped, not carried.
      if (q > 1) {
        int64_t whole = static_cast<int64_t>(std::trunc(t)), step = static_cast<int64_t>(q);
        s = static_cast<float>(whole / step * step);
        TimeCarry = t - s;
      }
      // A frame takes at most kMaxSteps steps; the rest is dropped, so that a speed or a
      // saved carry past all reason cannot hold the frame (a float this large would not
      // even go down by 50).
      for (int32_t steps = 0; s > 0 && steps < kMaxSteps; ++steps) {
        // Time is fed in chunks of at most 50, so events between them are seen: s = 120 runs 50,
        // 50, 20.
        Step(std::min(s, 50.0f));
        s -= 50;
      }
    }
  }
  // The hit areas are rebuilt every update by a Draw that has HitStack set.
  hitAreas_.Reset();
  TAnimationDrawArgs args;
  args.Target = target;
  args.Matrix = matrix;
  args.PriorityBase = priorityBase;
  args.HitStack = &hitAreas_;
  args.Owner = this;
  args.OwnerTag = ownerTag;
  Draw(args);
}

void TAnimationBMP::Step(float d) {
  // The first loop advances the clocks and consumes waits. The second loop evaluates the key in
  // force on every layer for events.
  size_t count = TimedLayerCount();
  if (count == 0) {
    lastMotion_ = currentMotion_;
    return;
  }
  const TABMPMotion10& motion = data_->Motion(static_cast<size_t>(currentMotion_));
  for (size_t l = 0; l < count; ++l) {
    const TABMPLayer10& layer = motion.Layer(l);
    if (layer.Keys.empty()) continue;
    float end = static_cast<float>(layer.Keys.back().Time);
    // A layer at or past its last key neither advances nor consumes its wait.
    if (end <= LayerTime[l]) continue;
    // A near-zero step only re-evaluates events.
    if (d > 1e-6f) {
      // A wait absorbs the step first. A wait of 30 with d = 50 adds 20 to the time and clears the
      // wait; a wait of 80 leaves 30.
      if (LayerDelay[l] - d > 0) {
        LayerDelay[l] -= d;
      } else {
        LayerTime[l] += d - LayerDelay[l];
        LayerDelay[l] = 0;
      }
    }
    if (LayerTime[l] >= end) LayerTime[l] = end;
  }
  auto everyLayer = [&](auto&& f) {
    for (size_t j = 0; j < count; ++j) f(j);
  };
  for (size_t l = 0; l < count; ++l) {
    const TABMPLayer10& layer = motion.Layer(l);
    int32_t keyCount = static_cast<int32_t>(layer.Keys.size());
    int32_t k = layer.KeyIndexAt(LayerTime[l]);
    // Layers with no key in force, or whose key has Event 0, only record the key.
    if (k < 0 || layer.Keys[static_cast<size_t>(k)].Event == 0) {
      lastKey_[l] = k;
      continue;
    }
    const TABMPKey& key = layer.Keys[static_cast<size_t>(k)];
    auto keyTime = [&](int32_t i) { return static_cast<float>(layer.Keys[static_cast<size_t>(i)].Time); };
    // How far the clock has passed the key. Jumps add it, so the overshoot is not lost.
    float over = std::max(LayerTime[l] - keyTime(k), 0.0f);
    int32_t v = key.EventArgs[0], a2 = key.EventArgs[1], a3 = key.EventArgs[2], a4 = key.EventArgs[3];
    // Slot numbers 1..31 index the guard and target arrays; any other value means no slot.
    auto slot = [](int32_t a) { return a >= 1 && a <= 31; };
    switch (key.Event) {
      case 1:
        // Event 1 runs on every step while its key is in force, unless its guard slot is set. The
        // target comes from the target slot. A value at or past the key count falls back to v, and
        // a value still out of range falls back to 0. With 5 keys, a target of 255 and v = 2, the
        // clock jumps to key 2. Jumping to the key itself adds no overshoot, so the clock holds
        // there.
        if (!(slot(a2) && JumpGuards[static_cast<size_t>(a2)] != 0)) {
          int32_t target = slot(a3) ? JumpTargets[static_cast<size_t>(a3)] : 255;
          if (target >= keyCount) target = v;
          if (target < 0 || target >= keyCount) target = 0;
          LayerTime[l] = keyTime(target) + (target != k ? over : 0);
        }
        break;
      case 4: {
        // Event 4 jumps to key v when the rounded level times LevelGain times 256 exceeds the
        // threshold, which defaults to 32. Level 0.25 with gain 1 gives 64, so it jumps.
        int32_t threshold = a2 != 0 ? a2 : 32;
        float level = sound_ ? sound_->GetLevel(LevelChannel) : 0;
        if (v >= 0 && v < keyCount && threshold < std::lround(level * LevelGain * 256)) {
          LayerTime[l] = keyTime(v) + over;
        }
        break;
      }
      // Event 7 moves every layer to its last key, which ends the motion.
      case 7:
        everyLayer([&](size_t j) {
          const auto& keys = motion.Layer(j).Keys;
          if (!keys.empty()) LayerTime[j] = static_cast<float>(keys.back().Time);
        });
        break;
      default:
        break;
    }
    // These events fire only when their key is entered, that is, when the motion or the layer's
    // key changed since the last step.
    if (currentMotion_ != lastMotion_ || k != lastKey_[l]) {
      switch (key.Event) {
        case 3:
          // Waits: 3 and 9 pass v * 1000 or v * 10 to Random, while 6 and 10 wait exactly that
          // long.
          LayerDelay[l] = static_cast<float>(Random(v * 1000));
          break;
        case 6:
          LayerDelay[l] = static_cast<float>(v * 1000);
          break;
        case 9:
          LayerDelay[l] = static_cast<float>(Random(v * 10));
          break;
        case 10:
          LayerDelay[l] = static_cast<float>(v * 10);
          break;
        case 8:
          // The channel is offset by a4. The volume defaults to 256 when a2 is 0, and the sound
          // loops when a3 is nonzero.
          PlaySound(v, FirstSoundChannel + a4, a2 != 0 ? a2 : 256, a3 != 0);
          break;
        case 11:
          if (sound_ && FirstSoundChannel + v >= 0 && FirstSoundChannel + v < sound_->EffectChannelCount()) {
            sound_->Stop(FirstSoundChannel + v);
          }
          break;
        case 12:
          everyLayer([&](size_t j) {
            // Event 12 puts every layer at v * 1000 plus the overshoot; event 13 puts every layer
            // at this layer's time.
            LayerTime[j] = static_cast<float>(v * 1000) + over;
            LayerDelay[j] = 0;
          });
          break;
        case 13: {
          float now = LayerTime[l];
          everyLayer([&](size_t j) {
            LayerTime[j] = now;
            LayerDelay[j] = 0;
          });
          break;
        }
        case 5: {
          // The motion change rebuilds the clocks, and the overshoot is added to each new layer.
          // Returning at once skips the old motion's remaining layers. lastMotion_ keeps
          // SetMotion's -1, so the next step fires the new keys' entry events.
          SetMotion(v, false);
          for (size_t j = 0; j < TimedLayerCount(); ++j) LayerTime[j] += over;
          return;
        }
        default:
          break;
      }
    }
    lastKey_[l] = k;
    // Clamps again, since jumps can pass the end.
    float end = static_cast<float>(layer.Keys.back().Time);
    if (end <= LayerTime[l]) LayerTime[l] = end;
  }
  lastMotion_ = currentMotion_;
}

void TAnimationBMP::PlaySound(int32_t entryIndex, int32_t channel, int32_t volume, bool looped) {
  // Out-of-range channels, negative entries and entries without data play nothing.
  if (sound_ == nullptr || entryIndex < 0 || channel < 0 || channel >= sound_->EffectChannelCount()) return;
  TABMPSoundData10* entry = sounds_.Entry(static_cast<size_t>(entryIndex));
  if (entry == nullptr || !entry->HasData()) return;
  // The sound is loaded into its channel on every play, named Name followed by the entry name.
  if (!sound_->LoadFromMemory(channel, entry->Data, SoundLoadMode, Name + entry->Name)) return;
  // 64-bit product: volume 256 with VolumeScale 128 gives 128.
  sound_->SetVolume(channel, static_cast<int32_t>(int64_t{volume} * VolumeScale / 256));
  sound_->Play(channel, looped);
}

int32_t TAnimationBMP::FindMotion(std::string_view name) const {
  for (size_t i = 0; i < data_->MotionCount(); ++i) {
    // Returns the first motion whose name compares equal, or -1 if none does.
    if (CompareNames(data_->Motion(i).MotionName, name) == 0) return static_cast<int32_t>(i);
  }
  return -1;
}

void TAnimationBMP::GetMotionName(int32_t index, std::string& name) const {
  if (index >= 0 && static_cast<size_t>(index) < data_->MotionCount()) {
    name = data_->Motion(static_cast<size_t>(index)).MotionName;
  }
}

bool TAnimationBMP::IsMotionEnd() const {
  size_t count = TimedLayerCount();
  // No timed layers count as ended. Layers without keys never hold the motion open.
  if (count == 0) return true;
  const TABMPMotion10& motion = data_->Motion(static_cast<size_t>(currentMotion_));
  for (size_t l = 0; l < count; ++l) {
    const auto& keys = motion.Layer(l).Keys;
    if (!keys.empty() && LayerTime[l] < static_cast<float>(keys.back().Time)) return false;
  }
  return true;
}

void TAnimationBMP::SetLayerTime(int32_t layer, float time) {
  // Any index outside 0..255 sets all 256 layers, not only the timed ones. Setting a time also
  // clears the wait.
  if (layer >= 0 && layer < static_cast<int32_t>(kAnimationLayers)) {
    LayerTime[static_cast<size_t>(layer)] = time;
    LayerDelay[static_cast<size_t>(layer)] = 0;
    return;
  }
  LayerTime.fill(time);
  LayerDelay.fill(0);
}

void TAnimationBMP::SetLayerDelay(int32_t layer, int32_t delay) {
  if (layer >= 0 && layer < static_cast<int32_t>(kAnimationLayers)) {
    LayerDelay[static_cast<size_t>(layer)] = static_cast<float>(delay);
    return;
  }
  LayerDelay.fill(static_cast<float>(delay));
}

void TAnimationBMP::RefreshLayers() {
  // Marks the current motion and the keys now in force as already entered, so the next Step fires
  // no entry events for them.
  lastMotion_ = currentMotion_;
  size_t count = TimedLayerCount();
  for (size_t l = 0; l < count; ++l) {
    const TABMPLayer10& layer = data_->Motion(static_cast<size_t>(currentMotion_)).Layer(l);
    lastKey_[l] = layer.KeyIndexAt(LayerTime[l]);
  }
}

bool TAnimationBMP::LoadImageData(int32_t index, Stream* stream, std::string_view name) {
  // Negative indexes and missing entries give false.
  TABMPImageData10* entry = index >= 0 ? images_.Entry(static_cast<size_t>(index)) : nullptr;
  if (entry == nullptr || stream == nullptr) return false;
  return entry->LoadFromStream(*stream, 0, name);
}

void TAnimationBMP::SetColorRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  // Needs motion 0 with at least one layer. Key 0 is kind 1 at a 16-bit position with a size of x2
  // - x1: x1 = 10 and x2 = 4 give a width of -6.
  if (data_->MotionCount() == 0 || data_->Motion(0).LayerCount() == 0) return;
  TABMPMotion10& motion = data_->Motion(0);
  motion.SetCount(1);
  TABMPLayer10& layer = motion.Layer(0);
  layer.Reset();
  TABMPKey& k0 = layer.Keys[0];
  k0.Time = 0;
  k0.Kind = 1;
  k0.Blend = 1;
  k0.PosX = static_cast<int16_t>(x1);
  k0.PosY = static_cast<int16_t>(y1);
  // Script values: the difference wraps as the 32-bit arithmetic it came from, never overflows.
  k0.SizeX = static_cast<int16_t>(static_cast<uint32_t>(x2) - static_cast<uint32_t>(x1));
  k0.SizeY = static_cast<int16_t>(static_cast<uint32_t>(y2) - static_cast<uint32_t>(y1));
  // The low 24 bits become the multiply colour and the top byte the opacity: 0x80FF0000 gives
  // opacity 128 and colour 0xFF0000.
  k0.MulColor = colour & 0xFFFFFF;
  k0.Opacity = static_cast<uint8_t>(colour >> 24);
  TABMPKey& k1 = layer.Keys[1];
  // Key 1 at 1000 jumps back to key 0, so the rectangle holds.
  k1.Time = 1000;
  k1.Event = 1;
  k1.EventArgs[0] = 0;
}

TABMPImageData10* TAnimationBMP::LinkedEntry(TABMPImageData10* entry, const TAnimationDrawArgs& args) const {
  const std::string& name = entry->Name;
  // A name starting "*l" or "*L" that contains "*link" followed by a digit 0..3 shows the caller's
  // link picture with that number: "*Link2" uses Links[2]. A null link, or any other name, keeps
  // the entry.
  if (name.size() > 3 && NamedAs(name, 'l', "*link")) {
    size_t at = AnsiLowerCase(name).find("*link") + 5;
    if (at < name.size() && name[at] >= '0' && name[at] <= '3') {
      TABMPImageData10* link = args.Links[static_cast<size_t>(name[at] - '0')];
      if (link != nullptr) return link;
    }
  }
  return entry;
}

TARGB8888* TAnimationBMP::PictureOf(int32_t index, const TABMPLayer10& layer, const TAnimationDrawArgs& args) const {
  TABMPImageData10* entry = index >= 0 ? images_.Entry(static_cast<size_t>(index)) : nullptr;
  if (entry == nullptr) return nullptr;
  // With the flag and a surface set, an entry or layer named "*m...*messurface" shows the message
  // surface instead of its image.
  if (MessageSurfaceFlag && messageSurface_ != nullptr &&
      (NamedAs(entry->Name, 'm', "*messurface") || NamedAs(layer.LayerName, 'm', "*messurface"))) {
    return messageSurface_;
  }
  return LinkedEntry(entry, args)->GetImage();
}

void TAnimationBMP::Draw(const TAnimationDrawArgs& args) {
  // The key stack starts empty on each pass, so group state does not carry over between frames.
  keyStack_.Reset();
  if (currentMotion_ < 0 || static_cast<size_t>(currentMotion_) >= data_->MotionCount()) return;
  const TABMPMotion10& motion = data_->Motion(static_cast<size_t>(currentMotion_));
  size_t count = TimedLayerCount();
  // An explicit time overrides every layer clock, rounded down to the time step as in Update.
  if (args.ExplicitTime >= 0) {
    float t = static_cast<float>(args.ExplicitTime);
    float q = static_cast<float>(std::max<uint32_t>(data_->TimeStep, 1));
    if (q > 1) t = std::trunc(t / q) * q;
    for (size_t l = 0; l < count; ++l) LayerTime[l] = t;
  }
  uint32_t seed = 0x35246u ^ RandomId ^ data_->RandomId ^ motion.RandomId;
  // A hit-area stack means the hit pass: only kinds 6, 7 and 8 are considered there.
  bool hitPass = args.HitStack != nullptr;
  for (size_t l = 0; l < count; ++l) {
    if (!LayerShown[l]) continue;
    const TABMPLayer10& layer = motion.Layer(l);
    int32_t ki = layer.KeyIndexAt(LayerTime[l]);
    uint8_t kind = ki >= 0 ? layer.Keys[static_cast<size_t>(ki)].Kind : 0;
    bool hitKind = kind == 6 || kind == 7 || kind == 8;
    // Group layers (GroupMode nonzero) are never skipped here, so the key stack sees them even
    // without a drawable kind.
    if (layer.GroupMode == 0 && (kind == 0 || (hitPass && !hitKind))) continue;
    TABMPLayerState s;
    ComputeLayerState(layer, LayerTime[l], seed, s);
    s.PictureA = PictureOf(s.ImageA, layer, args);
    s.PictureB = PictureOf(s.ImageB, layer, args);
    if (Textured(s.Kind)) {
      ClipRect(s.RectA, s.PictureA);
      ClipRect(s.RectB, s.PictureB);
    }
    if (HasOrigin(s.Kind)) {
      if (const TABMPImageData10* e = images_.Entry(static_cast<size_t>(s.ImageA))) {
        s.Origin = {static_cast<float>(e->OriginX), static_cast<float>(e->OriginY), static_cast<float>(e->OriginZ)};
      }
    }
    // The key stack sees each layer's finished state in layer order before DrawLayer uses it.
    keyStack_.Apply(s, layer.GroupMode);
    DrawLayer(args, l, ki, s);
  }
}

void TAnimationBMP::DrawLayer(const TAnimationDrawArgs& args, size_t layerIndex, int32_t keyIndex,
                              TABMPLayerState& s) {
  const TABMPLayer10& layer = data_->Motion(static_cast<size_t>(currentMotion_)).Layer(layerIndex);
  const float priority = args.PriorityBase + s.Priority;
  // Without a target, the depth and projection centre is taken as (256, 256).
  const float cx = args.Target ? static_cast<float>(args.Target->Width()) / 2 : 256;
  const float cy = args.Target ? static_cast<float>(args.Target->Height()) / 2 : 256;
  TARGB8888* pictureA = const_cast<TARGB8888*>(s.PictureA);
  TARGB8888* pictureB = const_cast<TARGB8888*>(s.PictureB);
  const uint8_t kind = s.Kind;

  // Size of the polygon and the scales the placement applies, by kind.
  float w = 0, h = 0, sx = 1, sy = 1, sz = 1;
  // Kinds 1, 3, 6 and 14 use the scales as the size. The rectangle kinds use the source size, and
  // 4 and 8..13 also scale it. Kind 7 takes the nested animation's size, kind 18 has no size, and
  // both are scaled.
  switch (kind) {
    case 1:
    case 3:
    case 6:
    case 14:
      w = s.ScaleX;
      h = s.ScaleY;
      break;
    case 2:
      w = s.RectA[2];
      h = s.RectA[3];
      break;
    case 4:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
      w = s.RectA[2];
      h = s.RectA[3];
      sx = s.ScaleX, sy = s.ScaleY, sz = s.ScaleZ;
      break;
    case 7: {
      TABMPImageData10* e = images_.Entry(static_cast<size_t>(s.ImageA));
      if (e != nullptr && e->Animation() != nullptr) {
        w = static_cast<float>(e->Animation()->Data().Width);
        h = static_cast<float>(e->Animation()->Data().Height);
      }
      sx = s.ScaleX, sy = s.ScaleY, sz = s.ScaleZ;
      break;
    }
    case 18:
      sx = s.ScaleX, sy = s.ScaleY, sz = s.ScaleZ;
      break;
    default:
      break;
  }
  auto placement = [&] { return Placement(s, w, h, sx, sy, sz, kind != 1, args.Matrix, args.ZScale); };

  // The hit pass recurses into kind 7. It pushes areas only for kinds 6 and 8, and kind 8 needs a
  // picture. A true result from ProjectPerspective drops the area.
  if (args.HitStack != nullptr) {
    if (kind == 7) {
      DrawNested(args, layer, s, placement(), priority);
      return;
    }
    if (kind != 6 && kind != 8) return;
    if (kind == 8 && pictureA == nullptr) return;
    TDrawCommand r;
    PlaceCorners(r, placement(), w, h);
    if (kind == 8) TextureCorners(s, s.RectA, r.U, r.V);
    if (ProjectPerspective(r, cx, cy)) return;
    THitArea area;
    for (size_t i = 0; i < 4; ++i) {
      area.X[i] = r.X[i];
      area.Y[i] = r.Y[i];
      area.U[i] = kind == 8 ? r.U[i] : 0;
      area.V[i] = kind == 8 ? r.V[i] : 0;
    }
    area.Picture = kind == 8 ? pictureA : nullptr;
    area.Depth = priority;
    area.Motion = currentMotion_;
    area.Layer = static_cast<int32_t>(layerIndex);
    area.Key = keyIndex;
    area.Animation = this;
    area.Owner = args.Owner;
    area.OwnerTag = args.OwnerTag;
    args.HitStack->Push(area);
    return;
  }

  // White multiply, zero add and opacity 255 from the caller leave the layer's values unchanged.
  uint32_t mul = args.MulColor != 0xFFFFFF ? ArgbMultiply(args.MulColor, s.MulColor) : s.MulColor;
  uint32_t add = args.AddColor != 0 ? ArgbAddSaturate(args.AddColor, s.AddColor) : s.AddColor;
  int32_t opacity = args.Opacity != 255 ? ScaledOpacity(s.Opacity, args.Opacity) : s.Opacity;
  const TABMPImageData10* entryA = images_.Entry(static_cast<size_t>(s.ImageA));
  // Layers named "*m...*message" or "*m...*mesalpha", or whose image is named "*m...*mesalpha",
  // are scaled further by the message window opacity.
  if (NamedAs(layer.LayerName, 'm', "*message") || NamedAs(layer.LayerName, 'm', "*mesalpha") ||
      (entryA != nullptr && NamedAs(entryA->Name, 'm', "*mesalpha"))) {
    opacity = ScaledOpacity(opacity, MessageWindowOpacity());
  }
  uint8_t blend = args.BlendOverride != 0 ? args.BlendOverride : s.Blend;
  uint8_t filter = args.FilterOverride != 0 ? args.FilterOverride : s.Filter;
  // Marker commands get depth 1000 when the layer has a depth mode, otherwise 0.
  const float markerDepth = s.DepthMode != 0 ? 1000.0f : 0.0f;
  TARGB8888CellDraw* target = args.Target;

  if (kind == 7) {
    DrawNested(args, layer, s, placement(), priority);
    return;
  }
  if (target == nullptr) return;
  // Kinds 5, 12, 15, 16, 17 and 18 log a command instead of a quad. Kinds 1 and 14 draw
  // untextured. The picture kinds need picture A. Every other kind, 6 and 8 included, draws
  // nothing outside the hit pass.
  switch (kind) {
    case 5:
      target->RequestFullRedraw();
      return;
    case 12:
      target->SetOverlayLevel(255, priority, markerDepth);
      return;
    case 15:
      target->LogMarker7(priority, markerDepth);
      return;
    case 16:
      target->LogQuad8(s.PosX, s.PosY, s.Depth, s.ScaleX, s.ScaleY, s.RotZ, BlendCode(blend), FilterCode(filter),
                       opacity, add, mul, priority, markerDepth);
      return;
    case 17:
      target->LogMarker9(priority, markerDepth);
      return;
    case 18: {
      TABMPImageData10* e = images_.Entry(static_cast<size_t>(s.ImageA));
      if (e == nullptr || e->Model() == nullptr) return;
      TAnimationModelDraw d;
      d.Matrix = placement();
      d.MulColor = mul;
      d.AddColor = add;
      d.Opacity = opacity;
      d.BlendCode = BlendCode(blend);
      d.FilterCode = FilterCode(filter);
      d.Priority = priority;
      e->Model()->Draw(*target, images_, d);
      return;
    }
    case 1:
    case 14:
      break;
    case 2:
    case 3:
    case 4:
    case 9:
    case 10:
    case 11:
    case 13:
      if (pictureA == nullptr) return;
      break;
    default:
      return;
  }
  TDrawCommand r;
  Matrix4 m = placement();
  PlaceCorners(r, m, w, h);
  bool textured = kind != 1 && kind != 14;
  r.Image = textured ? pictureA : nullptr;
  if (textured) TextureCorners(s, s.RectA, r.U, r.V);
  // Kinds 9..11 blend a second picture with its own rectangle and play position.
  if (kind >= 9 && kind <= 11) {
    r.Image2 = pictureB;
    TextureCorners(s, s.RectB, r.U2, r.V2);
    r.Param1 = s.EffectValue;
    if (kind == 10) r.Param2 = s.EffectMode;
    r.PlayPosition2 = static_cast<uint32_t>(s.PlayB);
  }
  r.Mode = BlendCode(blend);
  r.Filter = FilterCode(filter);
  r.Cull = s.CompositorByte;
  r.Alpha = opacity;
  r.AddColor = add;
  r.MulColor = mul;
  r.PlayPosition1 = static_cast<uint32_t>(s.PlayA);
  r.Order1 = priority;
  // The first order key is the priority and the second is the corner depth chosen by DepthMode.
  r.Order2 = CompositorDepth(r, s.DepthMode, cx, cy);
  // The same subdivision is used across and down.
  const int32_t grid = s.Subdivision;
  switch (kind) {
    case 9:
      target->DrawImageEffect1(r, grid, grid);
      break;
    case 10:
      target->DrawImageEffect2(r, grid, grid);
      break;
    case 11:
      target->DrawImageEffect3(r, grid, grid);
      break;
    case 13:
    case 14:
      target->DrawOverlayImage(r, grid, grid);
      break;
    default:
      target->DrawImage(r, grid, grid);
      break;
  }
}

void TAnimationBMP::DrawNested(const TAnimationDrawArgs& args, const TABMPLayer10& layer, const TABMPLayerState& s,
                               const Matrix4& placement, float priority) {
  // ImageB names the nested motion. It is switched with keepFlags true, so that animation's jump
  // flags survive.
  TABMPImageData10* entry = images_.Entry(static_cast<size_t>(s.ImageA));
  TAnimationBMP* nested = entry ? entry->Animation() : nullptr;
  if (nested == nullptr) return;
  if (s.ImageB != nested->GetMotionIndex()) nested->SetMotion(s.ImageB, true);
  int64_t t = s.PlayA;
  int64_t length = nested->Data().Length, loop = nested->Data().LoopStart;
  if (length > 0) {
    int64_t n = length - loop;
    if (n < 1) n = length;
    // Play time wraps into the loop. With length 1000, loop start 200 and t = 1500, n = 800 and t
    // becomes 1300 % 800 + 200 = 700. Times up to the loop start wrap by n, and a loop start at or
    // past the length wraps by the whole length.
    t = loop < t ? (t - loop) % n + loop : t % n;
  }
  TAnimationDrawArgs inner = args;
  inner.Matrix = placement;
  // The placement already contains the parent's z scale, so it is not applied again.
  inner.ZScale = 1;
  inner.PriorityBase = priority;
  inner.ExplicitTime = static_cast<int32_t>(std::max<int64_t>(t, 0));
  // Colours and opacity combine only when drawing; the hit pass keeps the caller's.
  if (args.HitStack == nullptr) {
    inner.MulColor = args.MulColor != 0xFFFFFF ? ArgbMultiply(args.MulColor, s.MulColor) : s.MulColor;
    inner.AddColor = args.AddColor != 0 ? ArgbAddSaturate(args.AddColor, s.AddColor) : s.AddColor;
    inner.Opacity = args.Opacity != 255 ? ScaledOpacity(s.Opacity, args.Opacity) : s.Opacity;
  }
  for (size_t i = 0; i < 4; ++i) {
    int32_t link = s.Links[i];
    // Link values 0..255 select this animation's own entries, while any other value passes the
    // caller's link through.
    inner.Links[i] = link >= 0 && link <= 255 ? images_.Entry(static_cast<size_t>(link)) : args.Links[i];
  }
  (void)layer;
  nested->Draw(inner);
}

}  // namespace kel
