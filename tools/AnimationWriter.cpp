/*
 * Serialises animation descriptions into the byte layout of ".b" files. An Out buffer collects
 * little-endian integers, NUL-padded 16-byte tags, length-prefixed strings and fixed 32-byte
 * strings. WriteAnimationFile writes the "abmp" tag, then the block from WriteMotionDataBlock (the
 * motions, layers and keys compressed behind an "abdata" tag and length), then image and sound
 * sections whose per-entry versions decide which fields appear. WriteOldAnimationFile writes the
 * old family: a 12-byte header, a compressed block of motions, one image and the sounds.
 * Out-of-range versions and counts over 255 throw std::invalid_argument, so a partial file is
 * never returned.
 */
#include "tools/AnimationWriter.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "foundation/Compressor.h"
#include "foundation/LittleEndian.h"

namespace kel {

namespace {

// Appends everything to one string. U16 and U32 go through PutU16/PutU32, and U8 keeps only the
// low byte of its argument.
class Out {
 public:
  void U8(uint32_t v) { s_.push_back(static_cast<char>(v)); }
  void U16(uint32_t v) {
    uint8_t b[2];
    PutU16(b, static_cast<uint16_t>(v));
    s_.append(reinterpret_cast<char*>(b), 2);
  }
  void U32(uint32_t v) {
    uint8_t b[4];
    PutU32(b, v);
    s_.append(reinterpret_cast<char*>(b), 4);
  }
  void Bytes(std::string_view b) { s_.append(b); }
  // Always 16 bytes, cut or zero-padded. "abmp12" is written as its 6 bytes and ten zeros, while a
  // 16-byte tag gets no terminator.
  void Tag(std::string_view tag) {
    std::string field(16, '\0');
    field.replace(0, std::min<size_t>(tag.size(), 16), tag.substr(0, 16));
    s_.append(field);
  }
  // A u16 byte count, then the bytes with no terminator. Anything over 65535 bytes throws rather
  // than wrapping the count.
  void StreamString(std::string_view text) {
    if (text.size() > 65535) throw std::invalid_argument("stream string over 65535 bytes");
    U16(static_cast<uint32_t>(text.size()));
    Bytes(text);
  }
  // A 32-byte field: one length byte, then at most 31 bytes of text, then zeros. A 40-byte name
  // keeps its first 31 bytes and records 31.
  void ShortString(std::string_view text) {
    std::string field(32, '\0');
    size_t n = std::min<size_t>(text.size(), 31);
    field[0] = static_cast<char>(n);
    field.replace(1, n, text.substr(0, n));
    s_.append(field);
  }
  std::string& str() { return s_; }

 private:
  std::string s_;
};

// Every count written here is a single byte, so 255 is the largest that survives.
void CheckCount(size_t n, const char* what) {
  if (n > 255) throw std::invalid_argument(std::string("more than 255 ") + what);
}

// Bytes of each key record a layer version stores: up to 13 gives 57, 14 and 15 give 92, 16 gives
// 145, and 17 gives the full kKeyRecordSize.
size_t RecordSize(int32_t layerVersion) {
  if (layerVersion <= 13) return 57;
  if (layerVersion <= 15) return 92;
  if (layerVersion == 16) return 145;
  return kKeyRecordSize;
}

void WriteLayer(Out& o, const TABMPLayer10& layer) {
  // v picks the tag "ablayer<v>" and the fields that follow: Visible from 15 on, GroupMode from 11
  // on.
  int32_t v = layer.Version >= 10 && layer.Version <= 17 ? layer.Version : 17;
  CheckCount(layer.Keys.size(), "keys");
  o.Tag("ablayer" + std::to_string(v));
  o.StreamString(layer.LayerName);
  if (v >= 15) o.U8(layer.Visible);
  o.U8(static_cast<uint32_t>(layer.Keys.size()));
  if (v >= 11) o.U8(layer.GroupMode);
  size_t size = RecordSize(v);
  for (const TABMPKey& key : layer.Keys) {
    TABMPKeyRecord r = EncodeKey(key);
    // EncodeKey fills a full-size record, and older layer versions store only its first `size`
    // bytes.
    o.Bytes(std::string_view(reinterpret_cast<const char*>(r.data()), size));
  }
}

}  // namespace

// Field order depends on dataVersion. For 13 with subVersion 1 it is: name, subVersion, width,
// height, length, loop start, time step, comment, motion count. For 10 it is only name, width,
// height and motion count.
std::string WriteMotionDataBlock(const TABMPData10& data, int32_t dataVersion, uint32_t subVersion) {
  if (dataVersion < 10 || dataVersion > 13) throw std::invalid_argument("motion data version outside 10..13");
  CheckCount(data.Motions.size(), "motions");
  Out m;
  m.StreamString(data.DataName);
  if (dataVersion == 13) m.U32(subVersion);
  m.U32(data.Width);
  m.U32(data.Height);
  if (dataVersion >= 11) m.U32(data.Length);
  if (dataVersion >= 12) m.U32(data.LoopStart);
  if (dataVersion == 13 && subVersion >= 1) m.U32(data.TimeStep);
  if (dataVersion >= 11) m.StreamString(data.Comment);
  m.U8(static_cast<uint32_t>(data.Motions.size()));
  for (const auto& motion : data.Motions) {
    CheckCount(motion->Layers.size(), "layers");
    m.Tag("abmotion10");
    m.StreamString(motion->MotionName);
    m.U8(static_cast<uint32_t>(motion->Layers.size()));
    for (const auto& layer : motion->Layers) WriteLayer(m, *layer);
  }
  // Only the motion bytes are compressed. The outer tag and the u32 compressed length stay plain,
  // so a reader can skip the block.
  std::string packed = CompressBytes(m.str());
  Out o;
  o.Tag("abdata" + std::to_string(dataVersion));
  o.U32(static_cast<uint32_t>(packed.size()));
  o.Bytes(packed);
  return std::move(o.str());
}

// Writes the file tag, the motion-data block, then "abimage10" and "absound10" sections. Each
// section holds a count byte and entries tagged with their own version.
std::string WriteAnimationFile(const TABMPData10& data, const AnimationFileDesc& desc) {
  if (desc.FileVersion < 10 || desc.FileVersion > 12) throw std::invalid_argument("file version outside 10..12");
  CheckCount(desc.Images.size(), "images");
  CheckCount(desc.Sounds.size(), "sounds");
  Out o;
  o.Tag("abmp" + std::to_string(desc.FileVersion));
  o.Bytes(WriteMotionDataBlock(data, desc.DataVersion, desc.SubVersion));
  o.Tag("abimage10");
  o.U8(static_cast<uint32_t>(desc.Images.size()));
  for (const AnimationImageDesc& img : desc.Images) {
    // FileName is written from image version 11 on, OriginX/OriginY from 12, and OriginZ from 13.
    // Each image ends with a u32 size and the raw bytes.
    if (img.Version < 10 || img.Version > 13) throw std::invalid_argument("image entry version outside 10..13");
    o.Tag("abimgdat" + std::to_string(img.Version));
    o.StreamString(img.Name);
    if (img.Version >= 11) o.StreamString(img.FileName);
    o.U8(img.Kind);
    if (img.Version >= 12) {
      o.U32(static_cast<uint32_t>(img.OriginX));
      o.U32(static_cast<uint32_t>(img.OriginY));
    }
    if (img.Version >= 13) o.U32(static_cast<uint32_t>(img.OriginZ));
    o.U32(static_cast<uint32_t>(img.Data.size()));
    o.Bytes(img.Data);
  }
  o.Tag("absound10");
  o.U8(static_cast<uint32_t>(desc.Sounds.size()));
  for (const AnimationSoundDesc& snd : desc.Sounds) {
    // Sound entries add FileName only in version 11. Both versions end with kind, u32 size and the
    // bytes.
    if (snd.Version < 10 || snd.Version > 11) throw std::invalid_argument("sound entry version outside 10..11");
    o.Tag("absnddat" + std::to_string(snd.Version));
    o.StreamString(snd.Name);
    if (snd.Version >= 11) o.StreamString(snd.FileName);
    o.U8(snd.Kind);
    o.U32(static_cast<uint32_t>(snd.Data.size()));
    o.Bytes(snd.Data);
  }
  return std::move(o.str());
}

// Each old layer always writes exactly 32 keys of kOldKeySize bytes, the array's full length.
// Layer counts here are u32, while motion and sound counts go in the header bytes.
std::string WriteOldAnimationFile(const OldAnimationDesc& desc) {
  CheckCount(desc.Motions.size(), "motions");
  CheckCount(desc.Sounds.size(), "sounds");
  Out m;
  for (const OldMotionDesc& motion : desc.Motions) {
    m.ShortString(motion.Name);
    m.U32(static_cast<uint32_t>(motion.Layers.size()));
    for (const OldLayerDesc& layer : motion.Layers) {
      m.ShortString(layer.Name);
      for (const TABMPOldKey& key : layer.Keys) {
        uint8_t b[kOldKeySize];
        EncodeOldKey(key, b);
        m.Bytes(std::string_view(reinterpret_cast<const char*>(b), sizeof b));
      }
    }
  }
  std::string packed = CompressBytes(m.str());
  Out o;
  // Header: "ABMP7" at 0, motion count at byte 8, image kind at 10, sound count at 11. The other
  // bytes stay zero.
  std::string header(12, '\0');
  header.replace(0, 5, "ABMP7");
  header[8] = static_cast<char>(desc.Motions.size());
  header[10] = static_cast<char>(desc.ImageKind);
  header[11] = static_cast<char>(desc.Sounds.size());
  o.Bytes(header);
  o.U32(static_cast<uint32_t>(packed.size()));
  o.Bytes(packed);
  // The one shared image follows the compressed motions as a u32 length and its bytes. Then each
  // sound follows as a 32-byte name, a u32 length and its data.
  o.U32(static_cast<uint32_t>(desc.Image.size()));
  o.Bytes(desc.Image);
  for (const auto& sound : desc.Sounds) {
    o.ShortString(sound.Name);
    o.U32(static_cast<uint32_t>(sound.Data.size()));
    o.Bytes(sound.Data);
  }
  return std::move(o.str());
}

// For PNG, width and height are the big-endian words at 16 and 20, inside IHDR. For BMP, they are
// the little-endian words at 18 and 22.
bool ProbeImageSize(std::string_view data, int32_t& width, int32_t& height) {
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  if (data.size() >= 24 && data.substr(0, 8) == "\x89PNG\r\n\x1a\n" && data.substr(12, 4) == "IHDR") {
    auto be = [&](size_t at) {
      return static_cast<int32_t>((uint32_t{p[at]} << 24) | (uint32_t{p[at + 1]} << 16) | (uint32_t{p[at + 2]} << 8) |
                                  p[at + 3]);
    };
    width = be(16);
    height = be(20);
    return true;
  }
  if (data.size() >= 26 && data.substr(0, 2) == "BM") {
    width = GetI32(p + 18);
    int32_t h = GetI32(p + 22);
    // A negative BMP height is taken as its absolute value, so -300 gives 300. INT32_MIN has no
    // positive int32, so it gives 0.
    height = h >= 0 ? h : h == INT32_MIN ? 0 : -h;
    return true;
  }
  return false;
}

}  // namespace kel
