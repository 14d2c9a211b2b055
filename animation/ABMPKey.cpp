/*
 * Converts animation keys between their packed little-endian file records and the typed TABMPKey,
 * and brings older record forms up to date. EncodeKey and DecodeKey mirror each other field for
 * field over the whole 162-byte layout. WidenKeyRecord turns a shorter prefix record into that
 * layout so DecodeKey can read it. The 32-byte old-family key has its own encoder and decoder, and
 * WidenOldKey maps one onto the new fields using the key before it.
 */
#include "animation/ABMPKey.h"

#include <algorithm>
#include <cstring>

#include "foundation/LittleEndian.h"

namespace kel {

namespace {

// Signed 16-bit fields are stored as their two's-complement bit pattern, so -1 round-trips through
// 0xFFFF.
int16_t GetI16(const uint8_t* p) { return static_cast<int16_t>(GetU16(p)); }
void PutI16(uint8_t* p, int16_t v) { PutU16(p, static_cast<uint16_t>(v)); }

// Reads N consecutive 16-bit values, two bytes apart, and casts each to the array's element type,
// so one helper fills both signed and unsigned arrays.
template <typename T, size_t N>
void GetI16s(const uint8_t* p, std::array<T, N>& out) {
  for (size_t i = 0; i < N; ++i) out[i] = static_cast<T>(GetU16(p + 2 * i));
}
template <typename T, size_t N>
void PutI16s(uint8_t* p, const std::array<T, N>& v) {
  for (size_t i = 0; i < N; ++i) PutU16(p + 2 * i, static_cast<uint16_t>(v[i]));
}

}  // namespace

TABMPKeyRecord EncodeKey(const TABMPKey& k) {
  // Value-initialised, so the record starts all zero; the writes below cover each of its 162 bytes
  // with no gaps between fields.
  TABMPKeyRecord r{};
  uint8_t* p = r.data();
  PutU32(p + 0, static_cast<uint32_t>(k.Time));
  p[4] = k.Kind;
  p[5] = k.Blend;
  p[6] = k.ImageA;
  p[7] = k.ImageB;
  PutI16s(p + 8, k.RectA);
  PutU32(p + 16, static_cast<uint32_t>(k.PlayA));
  PutU32(p + 20, static_cast<uint32_t>(k.PlayB));
  PutI16(p + 24, k.PosX);
  PutI16(p + 26, k.PosY);
  PutI16(p + 28, k.SizeX);
  PutI16(p + 30, k.SizeY);
  PutI16(p + 32, k.Priority);
  PutI16(p + 34, k.RotZ);
  PutU32(p + 36, k.AddColor);
  PutU32(p + 40, k.MulColor);
  p[44] = k.Opacity;
  p[45] = k.RectCurve;
  p[46] = k.RectStrength;
  p[47] = k.ImageAnchorCode;
  p[48] = k.PlaceCurve;
  p[49] = k.PlaceStrength;
  p[50] = k.PlaceAnchorCode;
  p[51] = k.ColorCurve;
  p[52] = k.Event;
  std::copy(k.OldEventArgs.begin(), k.OldEventArgs.end(), p + 53);
  p[57] = k.EffectValue;
  p[58] = k.EffectMode;
  p[59] = k.ColorStrength;
  p[60] = k.PlayCurve;
  p[61] = k.PlayStrength;
  p[62] = k.IndexCurve;
  p[63] = k.IndexStrength;
  PutI16s(p + 64, k.RectB);
  PutI16(p + 72, k.RotX);
  PutI16(p + 74, k.RotY);
  p[76] = k.DepthScale;
  // Depth sits at offset 77, which is unaligned; the byte-wise helpers write it without any
  // alignment requirement.
  PutU32(p + 77, static_cast<uint32_t>(k.Depth));
  // Each controller takes 12 bytes: Wave, Target, Curve and Strength, then four 16-bit parameters,
  // so the four controllers span bytes 81..128.
  for (size_t i = 0; i < 4; ++i) {
    uint8_t* c = p + 81 + 12 * i;
    const TABMPController& ctl = k.Controllers[i];
    c[0] = ctl.Wave;
    c[1] = ctl.Target;
    c[2] = ctl.Curve;
    c[3] = ctl.Strength;
    PutI16s(c + 4, ctl.P);
  }
  PutI16s(p + 129, k.Anchors);
  PutI16s(p + 137, k.EventArgs);
  p[145] = k.Filter;
  p[146] = k.Subdivision;
  p[147] = k.RotationOrder;
  p[148] = k.DepthMode;
  p[149] = k.CompositorByte;
  PutI16(p + 150, k.ScaleZ);
  PutI16s(p + 152, k.Links);
  p[160] = k.ImageSnap;
  p[161] = k.PlaceSnap;
  return r;
}

TABMPKey DecodeKey(const TABMPKeyRecord& r) {
  const uint8_t* p = r.data();
  TABMPKey k;
  // Mirrors EncodeKey offset for offset; a change to one side must be made to the other, or keys
  // stop round-tripping.
  k.Time = GetI32(p + 0);
  k.Kind = p[4];
  k.Blend = p[5];
  k.ImageA = p[6];
  k.ImageB = p[7];
  GetI16s(p + 8, k.RectA);
  k.PlayA = GetI32(p + 16);
  k.PlayB = GetI32(p + 20);
  k.PosX = GetI16(p + 24);
  k.PosY = GetI16(p + 26);
  k.SizeX = GetI16(p + 28);
  k.SizeY = GetI16(p + 30);
  k.Priority = GetI16(p + 32);
  k.RotZ = GetI16(p + 34);
  k.AddColor = GetU32(p + 36);
  k.MulColor = GetU32(p + 40);
  k.Opacity = p[44];
  k.RectCurve = p[45];
  k.RectStrength = p[46];
  k.ImageAnchorCode = p[47];
  k.PlaceCurve = p[48];
  k.PlaceStrength = p[49];
  k.PlaceAnchorCode = p[50];
  k.ColorCurve = p[51];
  k.Event = p[52];
  std::copy(p + 53, p + 57, k.OldEventArgs.begin());
  k.EffectValue = p[57];
  k.EffectMode = p[58];
  k.ColorStrength = p[59];
  k.PlayCurve = p[60];
  k.PlayStrength = p[61];
  k.IndexCurve = p[62];
  k.IndexStrength = p[63];
  GetI16s(p + 64, k.RectB);
  k.RotX = GetI16(p + 72);
  k.RotY = GetI16(p + 74);
  k.DepthScale = p[76];
  k.Depth = GetI32(p + 77);
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t* c = p + 81 + 12 * i;
    TABMPController& ctl = k.Controllers[i];
    ctl.Wave = c[0];
    ctl.Target = c[1];
    ctl.Curve = c[2];
    ctl.Strength = c[3];
    GetI16s(c + 4, ctl.P);
  }
  GetI16s(p + 129, k.Anchors);
  GetI16s(p + 137, k.EventArgs);
  k.Filter = p[145];
  k.Subdivision = p[146];
  k.RotationOrder = p[147];
  k.DepthMode = p[148];
  k.CompositorByte = p[149];
  k.ScaleZ = GetI16(p + 150);
  GetI16s(p + 152, k.Links);
  k.ImageSnap = p[160];
  k.PlaceSnap = p[161];
  return k;
}

TABMPKeyRecord WidenKeyRecord(const uint8_t* bytes, size_t size) {
  // Longer input is cut to the whole record. The caller must supply size readable bytes, and any
  // bytes past them start zero.
  size = std::min(size, kKeyRecordSize);
  TABMPKeyRecord r{};
  std::memcpy(r.data(), bytes, size);
  uint8_t* p = r.data();
  // Each step covers every record shorter than its size, in order, so a 57-byte record passes
  // through all three steps.
  if (size < 92) {
    // Bytes 57.. are zero; the colour, play and index curves take their defaults.
    const uint8_t tail[7] = {255, 0, 100, 1, 100, 0, 100};
    // Only bytes 57..63 are set here; bytes 64..91 stay zero.
    std::memcpy(p + 57, tail, sizeof tail);
  }
  if (size < 145) {
    // Anchor codes become percentages; the one-byte event arguments widen.
    for (int a = 0; a < 2; ++a) {
      // Anchor code c selects column c % 3 and row c / 3, each worth 50 percent: code 5 gives x
      // 100, y 50. The image anchor goes to 129/131 and the placement anchor to 133/135.
      uint8_t c = p[a == 0 ? 47 : 50];
      PutU16(p + 129 + 4 * a, static_cast<uint16_t>((c % 3) * 50));
      PutU16(p + 131 + 4 * a, static_cast<uint16_t>((c / 3) * 50));
    }
    p[47] = 0;
    p[50] = 0;
    // Reads bytes 53..56, which the 92-byte step never touches, and zero-extends each into a
    // 16-bit EventArgs slot from offset 137.
    for (int i = 0; i < 4; ++i) PutU16(p + 137 + 2 * i, p[53 + i]);
    // Byte 3 of each 12-byte controller is its Strength.
    for (int i = 0; i < 4; ++i) p[84 + 12 * i] = 100;
  }
  if (size < kKeyRecordSize) {
    // Bytes 145..149 keep their defaults (0); older keys snap to no pixel grid.
    PutU16(p + 150, 100);
    // 0xFF in both bytes of each entry makes every Links value -1.
    std::memset(p + 152, 0xFF, 8);
    p[160] = 0;
    p[161] = 0;
  }
  return r;
}

TABMPOldKey DecodeOldKey(const uint8_t* p) {
  TABMPOldKey k;
  k.Time = GetI32(p);
  // The 32-byte layout is time at 0, rect at 4, position at 12, priority at 20, colour at 22, type
  // at 26, then the curve, event and argument bytes 27..31; p must hold 32 bytes.
  for (size_t i = 0; i < 4; ++i) k.Rect[i] = GetU16(p + 4 + 2 * i);
  for (size_t i = 0; i < 4; ++i) k.Position[i] = GetU16(p + 12 + 2 * i);
  k.Priority = GetU16(p + 20);
  k.Color = GetU32(p + 22);
  k.Type = p[26];
  k.RectCurve = p[27];
  k.PlaceCurve = p[28];
  k.ColorCurve = p[29];
  k.Event = p[30];
  k.EventArg = p[31];
  return k;
}

void EncodeOldKey(const TABMPOldKey& k, uint8_t* p) {
  // Writes the same 32 bytes that DecodeOldKey reads, into caller memory of at least kOldKeySize
  // bytes.
  PutU32(p, static_cast<uint32_t>(k.Time));
  for (size_t i = 0; i < 4; ++i) PutU16(p + 4 + 2 * i, k.Rect[i]);
  for (size_t i = 0; i < 4; ++i) PutU16(p + 12 + 2 * i, k.Position[i]);
  PutU16(p + 20, k.Priority);
  PutU32(p + 22, k.Color);
  p[26] = k.Type;
  p[27] = k.RectCurve;
  p[28] = k.PlaceCurve;
  p[29] = k.ColorCurve;
  p[30] = k.Event;
  p[31] = k.EventArg;
}

TABMPKey WidenOldKey(const TABMPOldKey& old, const TABMPOldKey& previous) {
  TABMPKey k;
  k.Time = old.Time;
  // Corners are copied as stored: the second rect corner lands in the width and height slots, and
  // the second position corner in SizeX and SizeY.
  for (size_t i = 0; i < 4; ++i) k.RectA[i] = static_cast<int16_t>(old.Rect[i]);
  k.PosX = static_cast<int16_t>(old.Position[0]);
  k.PosY = static_cast<int16_t>(old.Position[1]);
  k.SizeX = static_cast<int16_t>(old.Position[2]);
  k.SizeY = static_cast<int16_t>(old.Position[3]);
  k.Priority = static_cast<int16_t>(old.Priority);
  k.RectCurve = old.RectCurve;
  k.PlaceCurve = old.PlaceCurve;
  k.ColorCurve = old.ColorCurve;
  k.Event = old.Event;
  k.EventArgs[0] = old.EventArg;

  struct KindBlend {
    uint8_t kind, blend;
  };
  // Old type -> kind and blend mode; types 18 and 19 keep the default blend.
  static constexpr KindBlend kTypes[20] = {
      {0, 1}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 1}, {2, 1}, {2, 1}, {1, 1}, {3, 1},
      {3, 2}, {3, 3}, {3, 4}, {3, 1}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {5, 0}, {6, 0},
  };
  // Types 0..19 come from the table and type 20 is kind 0 with blend 1; higher types leave Kind
  // and Blend at 0. For example, type 11 gives kind 3, blend 3.
  if (old.Type < 20) {
    k.Kind = kTypes[old.Type].kind;
    k.Blend = kTypes[old.Type].blend;
  } else if (old.Type == 20) {
    k.Kind = 0;
    k.Blend = 1;
  }

  auto tintsByMultiply = [](uint8_t t) { return t == 6 || t == 8 || (t >= 14 && t <= 17); };
  uint8_t t = old.Type;
  // The previous type replaces this one only when the previous key interpolates colour and is
  // neither additive (type 5) nor multiplying. Such a type falls to the last branch, so no tint is
  // used. For example, a previous type 0 with a colour curve and this type 5 give AddColor 0 and
  // MulColor white.
  if (previous.ColorCurve != 0 && previous.Type != 5 && !tintsByMultiply(previous.Type)) t = previous.Type;
  // The alpha byte becomes opacity in every case; only the low 24 bits can be a tint.
  k.Opacity = static_cast<uint8_t>(old.Color >> 24);
  uint32_t rgb = old.Color & 0xFFFFFF;
  if (t == 5) {
    k.AddColor = rgb;
    k.MulColor = 0xFFFFFF;
  } else if (tintsByMultiply(t)) {
    k.AddColor = 0;
    k.MulColor = rgb;
  } else {
    k.AddColor = 0;
    k.MulColor = 0xFFFFFF;
  }
  return k;
}

}  // namespace kel
