/*
 * Evaluates a layer at time t from its keys. ComputeLayerState finds the key in force and its
 * neighbours, and copies the discrete fields from the current key. It then interpolates each value
 * group (index, colour, placement, rectangle and play) with that key's curve for the group, at the
 * time fraction between the key and the next. The four controllers run last; each computes a wave
 * from interpolated parameters and adds it to one field of the state. Rounding and clamping
 * helpers hold integer fields to their ranges.
 */
#include "animation/ABMPLayerState.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/ArgbColor.h"
#include "foundation/MiscMath.h"

namespace kel {

namespace {

// One interpolation group: its curve, strength and the time fraction.
struct Curve {
  uint8_t mode;
  // The key's strength byte becomes a factor: 100 gives 1.0.
  float strength;
  // f is 0 at the current key's time and 1 at the next key's time.
  float f;

  Curve(uint8_t m, uint8_t strengthByte, float fraction)
      : mode(m), strength(static_cast<float>(strengthByte * 0.01)), f(fraction) {}

  // The value between a (current key) and b (next key); p and n2 are the outer neighbours.
  float operator()(float p, float a, float b, float n2) const {
    // Every curve gives the start when nothing changes (most values of most keys).
    if (a == b && ((mode != 2 && mode != 5) || (p == a && n2 == a))) return a;
    // Modes 3 and 6 share the ease-out shape; mode 6 differs only in Shaken. Unknown modes hold
    // the current key's value.
    switch (mode) {
      case 1:
        return TweenLinear(a, b, f, strength);
      case 2:
        return TweenBSpline(p, a, b, n2, f, strength);
      case 3:
      case 6:
        return TweenEaseOut(a, b, f, strength);
      case 4:
        return TweenEaseIn(a, b, f, strength);
      case 5:
        return TweenHermite(p, a, b, n2, f, 1, 1, strength);
      case 7:
        return TweenEaseOutIn(a, b, f, strength);
      case 8:
        return TweenEaseInOut(a, b, f, strength);
      default:
        return a;
    }
  }

  // The same for a value that shakes in mode 6.
  float Shaken(float p, float a, float b, float n2) const {
    float v = (*this)(p, a, b, n2);
    if (mode != 6) return v;
    // The offset is TableRandomFloat(40 × strength) lowered by 20 × strength, and (1 - f) fades it
    // to nothing at the next key: at f = 0.75, a quarter of it remains.
    float shake = TableRandomFloat(40 * strength) - 20 * strength;
    return static_cast<float>(v + shake * (1 - f));
  }
};

// The four keys a value is interpolated from.
struct Keys {
  const TABMPKey& p;
  const TABMPKey& k;
  const TABMPKey& n;
  const TABMPKey& n2;

  template <typename Get>
  float Value(const Curve& c, Get get) const {
    // Modes 0 and above 8 hold the current key's value without reading the neighbours, and in
    // Shaken without drawing a random shake.
    if (c.mode == 0 || c.mode > 8) return static_cast<float>(get(k));
    return c(static_cast<float>(get(p)), static_cast<float>(get(k)), static_cast<float>(get(n)),
             static_cast<float>(get(n2)));
  }
  template <typename Get>
  float Shaken(const Curve& c, Get get) const {
    if (c.mode == 0 || c.mode > 8) return static_cast<float>(get(k));
    return c.Shaken(static_cast<float>(get(p)), static_cast<float>(get(k)), static_cast<float>(get(n)),
                    static_cast<float>(get(n2)));
  }
};

// RoundHalfAway without the extended-precision path: a float below 2^31 plus or minus one
// half is exact in a double, and the conversion truncates toward zero as it does.
int64_t Round(float v) {
  // Examples: 2.5 → 3.0 → 3, -2.5 → -3.0 → -3, and 2.4 → 2.9 → 2. NaN and out-of-range values fail
  // the test and go to RoundHalfAway.
  if (v > -2147483648.0f && v < 2147483648.0f) return static_cast<int64_t>(v >= 0 ? double{v} + 0.5 : double{v} - 0.5);
  return RoundHalfAway(v);
}

// Rounds into 64 bits first, so out-of-range values clamp to the limit rather than overflowing the
// 32-bit cast.
int32_t RoundClamp(float v, int64_t low, int64_t high) { return static_cast<int32_t>(std::clamp(Round(v), low, high)); }

int32_t RoundToInt32(float v) {
  return RoundClamp(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// Works on 0x00RRGGBB values; the mode chooses how the blend weight or the channels are found.
uint32_t InterpolateColor(const Curve& c, uint32_t p, uint32_t a, uint32_t b, uint32_t n2) {
  switch (c.mode) {
    case 1:
    case 6:
      // The linear weight is f scaled to 0..255 and rounded, so f = 0.5 gives 128. Mode 6 blends
      // colours without a shake.
      return ArgbLerp(a, b, static_cast<uint32_t>(RoundClamp(c.f * 255, 0, 255)));
    case 2:
    case 5: {
      // The spline modes work channel by channel because their result can leave the endpoints'
      // range. Each channel is clamped to 0..255, and the top byte stays 0.
      uint32_t out = 0;
      for (int shift : {16, 8, 0}) {
        float v = c(static_cast<float>(Channel(p, shift)), static_cast<float>(Channel(a, shift)),
                    static_cast<float>(Channel(b, shift)), static_cast<float>(Channel(n2, shift)));
        out |= static_cast<uint32_t>(RoundClamp(v, 0, 255)) << shift;
      }
      return out;
    }
    case 3:
    case 4:
    case 7:
    case 8:
      // The eased curves run from 0 to 255 to produce an eased weight, then blend as in the linear
      // case.
      return ArgbLerp(a, b, static_cast<uint32_t>(RoundClamp(c(0, 0, 255, 255), 0, 255)));
    default:
      return a;
  }
}

// Adds round(v) to each of red, green and blue, each held to 0..255.
uint32_t AddToChannels(uint32_t color, float v) {
  // For example, 0x00FF8000 plus 10 gives 0x00FF8A0A: red clamps at 255, green 0x80 becomes 0x8A
  // and blue 0 becomes 0x0A. Alpha is kept as is.
  int64_t add = Round(v);
  uint32_t out = color & 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    out |= static_cast<uint32_t>(std::clamp<int64_t>(Channel(color, shift) + add, 0, 255)) << shift;
  }
  return out;
}

// These kinds keep their sizes as given; ComputeLayerState divides the sizes of all other kinds by
// 100.
bool SizeInPixels(uint8_t kind) { return kind == 1 || kind == 3 || kind == 6 || kind == 14; }

float Percent(float v) { return static_cast<float>(v * 0.01); }

// p holds the controller's four interpolated parameters. on tells the caller whether wave is a
// known wave; an unknown wave leaves the state untouched.
float WaveValue(uint8_t wave, const std::array<float, 4>& p, int64_t elapsed, uint32_t seed, bool& on) {
  on = true;
  switch (wave) {
    case 1:
      return p[0] + TableRandomFloat(p[1] - p[0]);
    case 2:
      // For waves 2 and 3, p[0] is an angle in degrees, converted to radians, and p[1] is the
      // amplitude.
      return static_cast<float>(TableSinF(static_cast<float>(p[0] / 180.0 * 3.14159265)) * double{p[1]});
    case 3:
      return static_cast<float>(TableCosF(static_cast<float>(p[0] / 180.0 * 3.14159265)) * double{p[1]});
    case 4:
      return p[0];
    case 5: {
      int64_t n = Round(p[2]);
      // Wave 5 holds one random value for each run of round(p[2]) time units: p[2] = 10, elapsed
      // 25 and seed 3 give step 2 and table slot 5. Below 2, the value changes every unit. The
      // entry's low 24 bits scale into p[0]..p[1].
      int64_t step = n >= 2 ? elapsed / n : elapsed;
      uint32_t e = static_cast<uint32_t>(RandomTable()[static_cast<size_t>((step + seed) & 0x3FF)]);
      return static_cast<float>(p[0] + (double{p[1]} - p[0]) * (e & 0xFFFFFF) / 16777215.0);
    }
    case 6: {
      // A step of 0 would divide by zero: the value stays as it is.
      double m = std::trunc(double{p[1]});
      // The bound also sends infinite and NaN steps down this path.
      if (m == 0 || !(std::fabs(m) < 9.2e18)) return p[0];
      // Truncates toward zero to a multiple of the step: p[0] = 17.8 with p[1] = 5 gives 15, and
      // -17.8 gives -15.
      double whole = std::trunc(double{p[0]} / m);
      return static_cast<float>(whole * m);
    }
    default:
      on = false;
      return 0;
  }
}

// Integer targets round v and clamp it (images 0..255, play times 0 and up, opacity and effect
// value 0..255). Float targets add v as is, except that ScaleX and ScaleY add v/100 and the
// rotations add v/360. Targets 20 and 26 both move Depth; any other number does nothing.
void ApplyController(TABMPLayerState& s, uint8_t target, float v) {
  switch (target) {
    case 1:
      s.ImageA = static_cast<int32_t>(std::clamp<int64_t>(s.ImageA + Round(v), 0, 255));
      break;
    case 2:
      s.ImageB = static_cast<int32_t>(std::clamp<int64_t>(s.ImageB + Round(v), 0, 255));
      break;
    case 3:
      s.PlayA = static_cast<int32_t>(std::clamp<int64_t>(s.PlayA + Round(v), 0, std::numeric_limits<int32_t>::max()));
      break;
    case 4:
      s.PlayB = static_cast<int32_t>(std::clamp<int64_t>(s.PlayB + Round(v), 0, std::numeric_limits<int32_t>::max()));
      break;
    case 5:
    case 6:
    case 7:
    case 8:
      s.RectA[target - 5] += v;
      break;
    case 9:
    case 10:
    case 11:
    case 12:
      s.RectB[target - 9] += v;
      break;
    case 13:
      s.PosX += v;
      break;
    case 14:
      s.PosY += v;
      break;
    case 15:
      s.ScaleX += Percent(v);
      break;
    case 16:
      s.ScaleY += Percent(v);
      break;
    case 17:
      s.RotZ += v / 360;
      break;
    case 18:
      s.RotX += v / 360;
      break;
    case 19:
      s.RotY += v / 360;
      break;
    case 20:
    case 26:
      s.Depth += v;
      break;
    case 21:
      s.Priority += v;
      break;
    case 22:
      // Colour targets add the same rounded amount to each channel of the tint.
      s.MulColor = AddToChannels(s.MulColor, v);
      break;
    case 23:
      s.AddColor = AddToChannels(s.AddColor, v);
      break;
    case 24:
      s.Opacity = static_cast<int32_t>(std::clamp<int64_t>(s.Opacity + Round(v), 0, 255));
      break;
    case 25:
      s.EffectValue = static_cast<int32_t>(std::clamp<int64_t>(s.EffectValue + Round(v), 0, 255));
      break;
    case 27:
      s.ScaleZ += v;
      break;
    default:
      break;
  }
}

}  // namespace

uint8_t BlendOpOf(uint8_t blend) { return blend >= 2 && blend <= 8 ? static_cast<uint8_t>(blend + 2) : 3; }

void ComputeLayerState(const TABMPLayer10& layer, float t, uint32_t seed, TABMPLayerState& s) {
  // The state is reset first, so the early return leaves it all zero.
  s = TABMPLayerState{};
  int index = layer.KeyIndexAt(t);
  if (index < 0) return;
  size_t ik = static_cast<size_t>(index);
  size_t last = layer.Keys.size() - 1;
  // Neighbours clamp at both ends. At key 0 the previous key is key 0 itself; at the last key the
  // next two are the last key too, so span is 0 and f stays 0.
  const Keys keys{layer.Keys[ik > 0 ? ik - 1 : 0], layer.Keys[ik], layer.Keys[std::min(ik + 1, last)],
                  layer.Keys[std::min(ik + 2, last)]};
  const TABMPKey& k = keys.k;

  // trunc(t): the conversion truncates toward zero.
  int64_t now = static_cast<int64_t>(
      std::clamp<double>(t, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  int64_t span = int64_t{keys.n.Time} - k.Time;
  // f is (trunc(t) - start) / span, held to 0..1: keys at 100 and 200 with t = 150.7 give 0.5.
  float f = span == 0 ? 0 : static_cast<float>(std::clamp(double(now - k.Time) / double(span), 0.0, 1.0));
  // Time since the current key, never negative; only wave 5 reads it.
  int64_t elapsed = std::max<int64_t>(now - k.Time, 0);
  uint32_t mixed = layer.RandomId ^ seed;
  // The product of the two 16-bit halves is kept to 0..1023, as is the table slot in WaveValue:
  // mixed 0x00030005 gives 5 × 3 = 15.
  uint32_t layerSeed = ((mixed & 0xFFFF) * (mixed >> 16)) & 0x3FF;

  // Discrete fields come from the current key alone and are never interpolated.
  s.Kind = k.Kind;
  s.Blend = k.Blend;
  s.BlendOp = BlendOpOf(k.Blend);
  s.Filter = k.Filter;
  s.Event = k.Event;
  for (size_t i = 0; i < 4; ++i) {
    s.Anchors[i] = Percent(k.Anchors[i]);
    s.EventArgs[i] = k.EventArgs[i];
    s.Links[i] = k.Links[i];
  }
  s.Subdivision = k.Subdivision;
  s.RotationOrder = k.RotationOrder;
  s.DepthMode = k.DepthMode;
  s.CompositorByte = k.CompositorByte;
  s.ImageSnap = k.ImageSnap;
  s.PlaceSnap = k.PlaceSnap;
  s.EffectMode = k.EffectMode;

  // Each group uses its own curve and strength from the current key, all at the same f.
  const Curve index_(k.IndexCurve, k.IndexStrength, f);
  s.ImageA = RoundClamp(keys.Value(index_, [](const TABMPKey& x) { return x.ImageA; }), 0, 255);
  s.ImageB = RoundClamp(keys.Value(index_, [](const TABMPKey& x) { return x.ImageB; }), 0, 255);

  const Curve color(k.ColorCurve, k.ColorStrength, f);
  s.AddColor = InterpolateColor(color, keys.p.AddColor, k.AddColor, keys.n.AddColor, keys.n2.AddColor);
  s.MulColor = InterpolateColor(color, keys.p.MulColor, k.MulColor, keys.n.MulColor, keys.n2.MulColor);
  s.Opacity = RoundClamp(keys.Value(color, [](const TABMPKey& x) { return x.Opacity; }), 0, 255);
  s.EffectValue = RoundClamp(keys.Value(color, [](const TABMPKey& x) { return x.EffectValue; }), 0, 255);

  const Curve place(k.PlaceCurve, k.PlaceStrength, f);
  s.PosX = keys.Shaken(place, [](const TABMPKey& x) { return x.PosX; });
  s.PosY = keys.Shaken(place, [](const TABMPKey& x) { return x.PosY; });
  s.ScaleX = keys.Value(place, [](const TABMPKey& x) { return x.SizeX; });
  s.ScaleY = keys.Value(place, [](const TABMPKey& x) { return x.SizeY; });
  s.Depth = keys.Value(place, [](const TABMPKey& x) { return x.Depth; });
  s.ScaleZ = keys.Value(place, [](const TABMPKey& x) { return x.ScaleZ; });
  // Sizes are interpolated in stored units and only then turned into factors: SizeX 150 becomes
  // 1.5.
  if (!SizeInPixels(k.Kind)) {
    s.ScaleX = Percent(s.ScaleX);
    s.ScaleY = Percent(s.ScaleY);
    s.ScaleZ = Percent(s.ScaleZ);
  }
  s.Priority = keys.Value(place, [](const TABMPKey& x) { return x.Priority; });
  // Degrees become turns: 90 gives 0.25.
  s.RotZ = keys.Value(place, [](const TABMPKey& x) { return x.RotZ; }) / 360;
  s.RotX = keys.Value(place, [](const TABMPKey& x) { return x.RotX; }) / 360;
  s.RotY = keys.Value(place, [](const TABMPKey& x) { return x.RotY; }) / 360;
  s.DepthScale = Percent(keys.Value(place, [](const TABMPKey& x) { return x.DepthScale; }));

  const Curve rect(k.RectCurve, k.RectStrength, f);
  for (size_t i = 0; i < 4; ++i) {
    auto a = [i](const TABMPKey& x) { return x.RectA[i]; };
    // Only the x and y of each rectangle can shake; width and height follow the plain curve.
    s.RectA[i] = i < 2 ? keys.Shaken(rect, a) : keys.Value(rect, a);
  }
  for (size_t i = 0; i < 4; ++i) {
    auto b = [i](const TABMPKey& x) { return x.RectB[i]; };
    s.RectB[i] = i < 2 ? keys.Shaken(rect, b) : keys.Value(rect, b);
  }

  const Curve play(k.PlayCurve, k.PlayStrength, f);
  s.PlayA = RoundToInt32(keys.Value(play, [](const TABMPKey& x) { return x.PlayA; }));
  s.PlayB = RoundToInt32(keys.Value(play, [](const TABMPKey& x) { return x.PlayB; }));

  // Controllers run in slot order after all interpolation, so each adds to the values that earlier
  // ones left. A controller's parameters interpolate between the same slot of the neighbouring
  // keys, using the current key's controller curve.
  for (size_t c = 0; c < 4; ++c) {
    const TABMPController& ctl = k.Controllers[c];
    if (ctl.Wave == 0) continue;
    const Curve curve(ctl.Curve, ctl.Strength, f);
    std::array<float, 4> p{};
    for (size_t j = 0; j < 4; ++j) p[j] = keys.Value(curve, [c, j](const TABMPKey& x) { return x.Controllers[c].P[j]; });
    bool on = false;
    float v = WaveValue(ctl.Wave, p, elapsed, layerSeed, on);
    if (on) ApplyController(s, ctl.Target, v);
  }
}

}  // namespace kel
