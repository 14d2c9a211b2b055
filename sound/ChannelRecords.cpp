/*
 * Turns each channel record into one zero-filled byte array of its fixed size and back, writing or
 * reading the whole array in a single stream call. Numbers go little-endian at fixed offsets, and
 * the name goes first, as a length byte and then its bytes, in a 128-byte field. Bytes past the
 * last field stay zero on write and are never read back.
 */
#include "sound/ChannelRecords.h"

#include <algorithm>
#include <cstring>

#include "foundation/LittleEndian.h"
#include "foundation/TextRoutines.h"

namespace kel {
namespace {

constexpr size_t kNameField = 128;

void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
// Floats travel as their bit pattern, so any value, NaN included, comes back unchanged.
void PutF32(uint8_t* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutU32(p, bits);
}
float GetF32(const uint8_t* p) {
  const uint32_t bits = GetU32(p);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// The cut keeps the length at 127 or less, so it fits the length byte and the name ends inside the
// field.
void PutName(uint8_t* p, std::string_view name) {
  const std::string cut = CutRecordName(name);
  p[0] = static_cast<uint8_t>(cut.size());
  std::memcpy(p + 1, cut.data(), cut.size());
}
std::string GetName(const uint8_t* p) {
  // A length byte above 127 is held to 127, so the read stays inside the 128-byte field.
  return std::string(reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], kNameField - 1));
}

}  // namespace

std::string CutRecordName(std::string_view name) {
  // Steps one character at a time, and a lead byte with a byte after it counts as two. With 126
  // single bytes and then a double-byte character, the pair would end at 128, so the cut keeps 126
  // bytes.
  size_t n = 0;
  while (n < name.size()) {
    const size_t step = IsSJISLeadByte(name[n]) && n + 1 < name.size() ? 2 : 1;
    if (n + step > kNameField - 1) break;
    n += step;
  }
  return std::string(name.substr(0, n));
}

bool TEffectChannelRecord::Write(Stream& out) const {
  std::array<uint8_t, kEffectRecordBytes> b{};
  PutName(b.data(), name);
  PutI32(&b[128], volume);
  b[132] = status;
  PutI32(&b[133], group);
  PutI32(&b[137], flags);
  b[141] = fromMemory;
  PutI32(&b[142], reserved);
  PutU32(&b[146], memoryId);
  return out.WriteAll(b.data(), b.size());
}

bool TEffectChannelRecord::Read(Stream& in) {
  std::array<uint8_t, kEffectRecordBytes> b{};
  // On a short read the record is left as it was.
  if (!in.ReadExact(b.data(), b.size())) return false;
  name = GetName(b.data());
  volume = GetI32(&b[128]);
  status = b[132];
  group = GetI32(&b[133]);
  flags = GetI32(&b[137]);
  fromMemory = b[141];
  reserved = GetI32(&b[142]);
  memoryId = GetU32(&b[146]);
  return true;
}

bool TStreamChannelRecord::Write(Stream& out) const {
  std::array<uint8_t, kStreamRecordBytes> b{};
  PutName(b.data(), name);
  PutI32(&b[128], volume);
  PutI32(&b[132], volumeFadeMs);
  PutI32(&b[136], skipSilence);
  PutI32(&b[140], positionMs);
  b[144] = status;
  for (int i = 0; i < kEqualiserBands; ++i) PutF32(&b[145 + 4 * i], bands[i]);
  PutI32(&b[1169], group);
  PutI32(&b[1173], flags);
  PutI32(&b[1177], agcLimit);
  PutF32(&b[1181], decodeSeconds);
  PutI32(&b[1185], agcStep);
  PutI32(&b[1189], agcGain);
  PutI32(&b[1193], agcQuiet);
  PutI32(&b[1197], pan);
  PutI32(&b[1201], panFadeMs);
  return out.WriteAll(b.data(), b.size());
}

bool TStreamChannelRecord::Read(Stream& in) {
  std::array<uint8_t, kStreamRecordBytes> b{};
  if (!in.ReadExact(b.data(), b.size())) return false;
  name = GetName(b.data());
  volume = GetI32(&b[128]);
  volumeFadeMs = GetI32(&b[132]);
  skipSilence = GetI32(&b[136]);
  positionMs = GetI32(&b[140]);
  status = b[144];
  for (int i = 0; i < kEqualiserBands; ++i) bands[i] = GetF32(&b[145 + 4 * i]);
  group = GetI32(&b[1169]);
  flags = GetI32(&b[1173]);
  agcLimit = GetI32(&b[1177]);
  decodeSeconds = GetF32(&b[1181]);
  agcStep = GetI32(&b[1185]);
  agcGain = GetI32(&b[1189]);
  agcQuiet = GetI32(&b[1193]);
  pan = GetI32(&b[1197]);
  panFadeMs = GetI32(&b[1201]);
  return true;
}

}  // namespace kel
