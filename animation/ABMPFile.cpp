/*
 * Reads ".b" animation files into a TABMPData10 plus image and sound records. ReadAnimationFile
 * takes the bytes from the stream, chooses the family from the leading tag, and dispatches to
 * ReadNewFamily or ReadOldFamily with a Load that carries the cache, the media, the animation name
 * and the cache key. Both families look up the motion-data cache before decoding any motion bytes.
 * On a hit they skip those bytes; otherwise they build the data. Both then hand the image and
 * sound records to the media, normalise freshly built data and publish it. On failure
 * Load::Abandon drops the lock or the partial data, and the stream returns to its start.
 */
#include "animation/ABMPFile.h"

#include <algorithm>
#include <cstring>

#include "animation/ABMPNormalise.h"
#include "animation/MotionDataManager.h"
#include "foundation/Compressor.h"
#include "foundation/ErrorLog.h"

namespace kel {

namespace {

constexpr size_t kTagSize = 16;
constexpr size_t kShortStringSize = 32;
constexpr size_t kOldHeaderSize = 12;
constexpr size_t kOldKeysPerLayer = 32;
// Each old layer is a 32-byte short-string name followed by 32 fixed-size keys.
constexpr size_t kOldLayerSize = kShortStringSize + kOldKeysPerLayer * kOldKeySize;  // 1056

// A 16-byte tag as text: up to its first zero byte.
std::string_view TagText(std::string_view field) {
  // Tags are zero-padded, so the text ends at the first zero byte.
  size_t end = field.find('\0');
  return end == std::string_view::npos ? field : field.substr(0, end);
}

std::string_view ReadTag(ByteReader& r) { return TagText(r.Bytes(kTagSize)); }

// The number after a tag's prefix when the tag is prefix + one of [low, high]; else -1.
int TagVersion(std::string_view tag, std::string_view prefix, int low, int high) {
  // Accepts exactly two digits after the prefix. "ablayer14" with range 10..17 gives 14;
  // "ablayer9", "ablayer1x" and "ablayer18" give -1.
  if (tag.substr(0, prefix.size()) != prefix) return -1;
  std::string_view digits = tag.substr(prefix.size());
  if (digits.size() != 2 || digits[0] < '0' || digits[0] > '9' || digits[1] < '0' || digits[1] > '9') return -1;
  int v = (digits[0] - '0') * 10 + (digits[1] - '0');
  return v >= low && v <= high ? v : -1;
}

// One length byte and up to 31 characters in a 32-byte field.
std::string ReadShortString(ByteReader& r) {
  std::string_view field = r.Bytes(kShortStringSize);
  // An empty view means nothing was read, so field[0] is never touched.
  if (field.empty()) return {};
  // The length byte is capped at 31 so the text stays inside the field: a length byte of 200
  // yields 31 characters.
  size_t n = std::min<size_t>(static_cast<uint8_t>(field[0]), kShortStringSize - 1);
  return std::string(field.substr(1, n));
}

// Stored key size by layer version: 57 bytes up to 13, 92 for 14 and 15, 145 for 16, and
// kKeyRecordSize for 17. WidenKeyRecord brings the shorter records up to the current layout.
size_t KeyRecordSize(int layerVersion) {
  if (layerVersion <= 13) return 57;
  if (layerVersion <= 15) return 92;
  if (layerVersion == 16) return 145;
  return kKeyRecordSize;
}

bool ReadLayer(ByteReader& r, TABMPLayer10& layer) {
  int v = TagVersion(ReadTag(r), "ablayer", 10, 17);
  if (v < 0 || !r.ok()) return false;
  layer.Version = v;
  layer.LayerName = r.StreamString();
  // Field order is: name, visibility (version 15 on), key count, group mode (version 11 on).
  layer.Visible = v >= 15 ? r.U8() : 1;
  size_t count = r.U8();
  layer.GroupMode = v >= 11 ? r.U8() : 0;
  size_t size = KeyRecordSize(v);
  // The whole key array must remain in the input before anything is reserved, so a bogus count
  // fails here.
  if (!r.HasItems(count, size)) return false;
  layer.Keys.clear();
  layer.Keys.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::string_view bytes = r.Bytes(size);
    TABMPKey key = DecodeKey(WidenKeyRecord(reinterpret_cast<const uint8_t*>(bytes.data()), size));
    if (v <= 11) {
      // For version 11 and below, kinds 4 and 5 shift up by one. The else keeps a 4 that became 5
      // from being shifted again to 6.
      if (key.Kind == 4) {
        key.Kind = 5;
      } else if (key.Kind == 5) {
        key.Kind = 6;
      }
    }
    layer.Keys.push_back(key);
  }
  // Records shorter than 145 bytes carry no group sizes, so defaults are filled in.
  if (size < 145) DefaultGroupSizes(layer);
  return r.ok();
}

bool ReadMotion(ByteReader& r, TABMPMotion10& motion) {
  if (ReadTag(r) != "abmotion10" || !r.ok()) return false;
  motion.Version = 10;
  motion.MotionName = r.StreamString();
  size_t count = r.U8();
  motion.Layers.clear();
  // The loop stops once the reader has failed, and the final r.ok() then reports that failure.
  for (size_t i = 0; i < count && r.ok(); ++i) {
    motion.Layers.push_back(std::make_unique<TABMPLayer10>(&motion, motion.Shared));
    if (!ReadLayer(r, *motion.Layers.back())) return false;
  }
  return r.ok();
}

bool ReadMotionData(ByteReader& m, int version, TABMPData10& data) {
  data.Version = version;
  data.DataName = m.StreamString();
  // Only version 13 stores a sub-version, and the time step is present only when that sub-version
  // is at least 1.
  uint32_t sub = version == 13 ? m.U32() : 0;
  data.Width = m.U32();
  data.Height = m.U32();
  data.Length = version >= 11 ? m.U32() : 0;
  data.LoopStart = version >= 12 ? m.U32() : 0;
  data.TimeStep = version == 13 && sub >= 1 ? m.U32() : 1;
  data.Comment = version >= 11 ? m.StreamString() : std::string();
  size_t count = m.U8();
  data.Motions.clear();
  for (size_t i = 0; i < count && m.ok(); ++i) {
    data.Motions.push_back(std::make_unique<TABMPMotion10>(&data, data.Shared));
    if (!ReadMotion(m, *data.Motions.back())) return false;
  }
  return m.ok();
}

bool ReadOldMotions(ByteReader& m, size_t motionCount, TABMPData10& data) {
  data.Version = 7;
  data.Motions.clear();
  for (size_t i = 0; i < motionCount && m.ok(); ++i) {
    auto motion = std::make_unique<TABMPMotion10>(&data, data.Shared);
    motion->Version = 7;
    motion->MotionName = ReadShortString(m);
    uint32_t layers = m.U32();
    // The layer count is a u32, so the full 1056-byte run per layer is checked before any layer is
    // built.
    if (!m.HasItems(layers, kOldLayerSize)) return false;
    motion->Layers.clear();
    for (uint32_t l = 0; l < layers; ++l) {
      auto layer = std::make_unique<TABMPLayer10>(motion.get(), data.Shared);
      layer->Version = 7;
      layer->LayerName = ReadShortString(m);
      // In the old family the first layer of each motion opens a group.
      if (l == 0) layer->GroupMode = 1;
      std::string_view keys = m.Bytes(kOldKeysPerLayer * kOldKeySize);
      if (!m.ok()) return false;
      const uint8_t* p = reinterpret_cast<const uint8_t*>(keys.data());
      layer->Keys.resize(kOldKeysPerLayer);
      // The first key is widened against itself, since it has no predecessor.
      TABMPOldKey previous = DecodeOldKey(p);
      for (size_t k = 0; k < kOldKeysPerLayer; ++k) {
        TABMPOldKey old = DecodeOldKey(p + k * kOldKeySize);
        // Each key is widened against the raw values of the key before it, not against the widened
        // result.
        layer->Keys[k] = WidenOldKey(old, previous);
        previous = old;
      }
      motion->Layers.push_back(std::move(layer));
    }
    data.Motions.push_back(std::move(motion));
  }
  return m.ok();
}

std::string EntryLoadName(std::string_view fileName, std::string_view defaultName, std::string_view list,
                          std::string_view animationName, std::string_view extension) {
  if (!fileName.empty()) return std::string(fileName);
  // For example, "ImgDat2", "Image", "dir/walk" and ".png" give "ImgDat2_Image_dir/walk.png".
  return std::string(defaultName) + "_" + std::string(list) + "_" + std::string(animationName) + std::string(extension);
}

bool ReadImageList(ByteReader& r, std::string_view animationName, std::vector<TABMPImageRecord>& out) {
  if (ReadTag(r) != "abimage10" || !r.ok()) return false;
  size_t count = r.U8();
  out.clear();
  for (size_t i = 0; i < count; ++i) {
    TABMPImageRecord rec;
    rec.Version = TagVersion(ReadTag(r), "abimgdat", 10, 13);
    if (rec.Version < 0 || !r.ok()) return false;
    rec.Name = r.StreamString();
    if (rec.Version >= 11) rec.FileName = r.StreamString();
    rec.Kind = r.U8();
    if (rec.Version >= 12) {
      rec.OriginX = r.I32();
      rec.OriginY = r.I32();
    }
    if (rec.Version >= 13) rec.OriginZ = r.I32();
    // Data is a view into the buffer being read, so it is valid only while that buffer lives.
    rec.Data = r.Bytes(r.U32());
    if (!r.ok()) return false;
    // The index in the default name keeps entries without a file name from sharing one load name.
    if (!rec.Data.empty()) {
      rec.LoadName = EntryLoadName(rec.FileName, "ImgDat" + std::to_string(i), "Image", animationName,
                                   ImageKindExtension(rec.Kind));
    }
    out.push_back(std::move(rec));
  }
  return r.ok();
}

bool ReadSoundList(ByteReader& r, std::string_view animationName, std::vector<TABMPSoundRecord>& out) {
  if (ReadTag(r) != "absound10" || !r.ok()) return false;
  size_t count = r.U8();
  out.clear();
  for (size_t i = 0; i < count; ++i) {
    TABMPSoundRecord rec;
    rec.Version = TagVersion(ReadTag(r), "absnddat", 10, 11);
    if (rec.Version < 0 || !r.ok()) return false;
    rec.Name = r.StreamString();
    if (rec.Version >= 11) rec.FileName = r.StreamString();
    rec.Kind = r.U8();
    rec.Data = r.Bytes(r.U32());
    if (!r.ok()) return false;
    if (!rec.Data.empty()) {
      rec.LoadName = EntryLoadName(rec.FileName, "SndDat" + std::to_string(i), "Sound", animationName,
                                   SoundKindExtension(rec.Kind));
    }
    out.push_back(std::move(rec));
  }
  return r.ok();
}

// What one read is building; released as a whole when the read fails.
struct Load {
  TMotionDataManager& cache;
  TABMPMedia& media;
  std::string name;  // the animation's name
  std::string key;   // its motion-data cache name
  std::shared_ptr<TABMPData10> data;
  bool fromCache = false;
  std::string failure;

  // Returns false so callers can write return load.Fail(...).
  bool Fail(std::string what) {
    failure = std::move(what);
    return false;
  }

  // Takes the cached motion data, if any, with one lock.
  void FindCached() {
    data = cache.Find(key, true, true);
    fromCache = data != nullptr;
  }

  ImageSizeFunction ImageSizes() {
    // Captures this, so the function must not outlive the Load. Sizes are zeroed first so an entry
    // the media does not fill reads as 0 x 0.
    return [this](size_t index, int32_t& w, int32_t& h) {
      w = h = 0;
      media.GetImageSize(index, w, h);
    };
  }

  // The built data enters the cache only when whole.
  void Publish() {
    // Data taken from the cache is already registered, so only built data is added.
    if (!fromCache) cache.Add(data, key, name);
  }

  void Abandon() {
    // Only a lock taken by FindCached is given back; built data was never added and is simply
    // dropped.
    if (fromCache) cache.Release(data);
    data.reset();
    fromCache = false;
  }
};

bool ReadNewFamily(ByteReader& r, int version, Load& load) {
  // Motion data: the block is skipped whole when the cache has it.
  size_t blockStart = r.pos();
  r.Skip(kTagSize);
  uint32_t length = r.U32();
  // The block's bounds are checked before the cache is consulted, so a truncated file fails
  // without taking a lock.
  if (!r.ok() || !r.Has(length)) return load.Fail("motion data block beyond the end of the file");
  load.FindCached();
  if (load.fromCache) {
    // length counts the bytes after the u32, so skipping it lands on the image list.
    r.Skip(length);
  } else {
    // Rewinds so ReadMotionDataBlock reads the tag and length itself.
    r.Seek(blockStart);
    load.data = std::make_shared<TABMPData10>(nullptr, load.key);
    if (!ReadMotionDataBlock(r, *load.data)) return load.Fail("broken motion data");
  }
  std::vector<TABMPImageRecord> images;
  std::vector<TABMPSoundRecord> sounds;
  // Both lists are parsed completely before the media loads anything, so a broken list loads no
  // entry.
  if (!ReadImageList(r, load.name, images)) return load.Fail("broken image list");
  if (!ReadSoundList(r, load.name, sounds)) return load.Fail("broken sound list");
  if (!load.media.LoadImages(images)) return load.Fail("an image entry did not load");
  if (!load.media.LoadSounds(sounds)) return load.Fail("a sound entry did not load");
  // Opening the first layers' groups is idempotent, so it is safe on shared data; the other
  // passes change values and run once, on the data this read built.
  if (version == 10) OpenFirstLayerGroups(*load.data);
  // Cached data was normalised when it was first built.
  if (!load.fromCache) NormaliseOlderData(*load.data, version, load.ImageSizes());
  // Publishing comes last, so a failure in any earlier step never leaves partial data in the
  // cache.
  load.Publish();
  return true;
}

bool ReadOldFamily(ByteReader& r, Load& load) {
  std::string_view header = r.Bytes(kOldHeaderSize);
  // The caller takes this path only when the input holds at least 12 bytes, so bytes 8, 10 and 11
  // exist: motion count, image kind and sound count.
  size_t motionCount = static_cast<uint8_t>(header[8]);
  uint8_t imageKind = static_cast<uint8_t>(header[10]);
  size_t soundCount = static_cast<uint8_t>(header[11]);

  // The packed bytes are read even on a cache hit, which moves the reader past them.
  std::string_view packed = r.Bytes(r.U32());
  if (!r.ok()) return load.Fail("packed motions beyond the end of the file");
  load.FindCached();
  if (!load.fromCache) {
    std::string plain;
    if (!DecompressBytes(packed, true, plain)) return load.Fail("broken packed motions");
    load.data = std::make_shared<TABMPData10>(nullptr, load.key);
    ByteReader m(plain);
    if (!ReadOldMotions(m, motionCount, *load.data)) return load.Fail("broken packed motions");
  }

  std::vector<TABMPImageRecord> images;
  // A zero length means the file has no picture.
  std::string_view picture = r.Bytes(r.U32());
  if (!r.ok()) return load.Fail("image beyond the end of the file");
  if (!picture.empty()) {
    TABMPImageRecord rec;
    rec.Version = 7;
    rec.Name = "NoName";
    rec.Kind = imageKind;
    rec.Data = picture;
    // The picture loads under the animation name plus the kind's extension: kind 1 for "dir/walk"
    // gives "dir/walk.jpg".
    rec.LoadName = load.name + std::string(ImageKindExtension(imageKind));
    images.push_back(std::move(rec));
  }
  std::vector<TABMPSoundRecord> sounds;
  for (size_t i = 0; i < soundCount; ++i) {
    TABMPSoundRecord rec;
    rec.Version = 7;
    rec.Name = ReadShortString(r);
    // Old-family sounds are always kind 1 (".ogg").
    rec.Kind = 1;
    rec.Data = r.Bytes(r.U32());
    if (!r.ok()) return load.Fail("sound beyond the end of the file");
    // Each sound under a name of its own: a shared name would give every entry the first's wave.
    if (!rec.Data.empty()) rec.LoadName = EntryLoadName({}, "SndDat" + std::to_string(i), "Sound", load.name, ".ogg");
    sounds.push_back(std::move(rec));
  }
  if (!load.media.LoadImages(images)) return load.Fail("the image did not load");
  if (!load.media.LoadSounds(sounds)) return load.Fail("a sound did not load");
  if (!load.fromCache) NormaliseOlderData(*load.data, 7, load.ImageSizes());
  load.Publish();
  return true;
}

}  // namespace

std::string AnimationNameOf(std::string_view fileName) {
  size_t dot = fileName.rfind('.');
  size_t sep = fileName.find_last_of("\\/:");
  // Only a dot after the last separator starts an extension: "dir.v2/walk" stays whole, while
  // "dir/walk.b" gives "dir/walk".
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return std::string(fileName);
  return std::string(fileName.substr(0, dot));
}

std::string MotionDataKey(std::string_view animationName) {
  std::string key(animationName);
  // "dir/walk" gives "dir\walk_Data".
  std::replace(key.begin(), key.end(), '/', '\\');
  return key + "_Data";
}

std::string_view ImageKindExtension(uint8_t kind) {
  static constexpr std::string_view kExtensions[] = {".bmp", ".jpg", ".png", ".png", ".m",
                                                      ".argb", ".b",   ".ogv", ".mdl"};
  // Kinds 9 and above give an empty extension.
  return kind < std::size(kExtensions) ? kExtensions[kind] : std::string_view();
}

std::string_view SoundKindExtension(uint8_t kind) {
  if (kind == 0) return ".wav";
  if (kind == 1) return ".ogg";
  return {};
}

bool ReadMotionDataBlock(ByteReader& r, TABMPData10& data) {
  int version = TagVersion(ReadTag(r), "abdata", 10, 13);
  std::string_view packed = r.Bytes(r.U32());
  // The length is read before the version is checked, so the reader has already moved past the
  // block when the tag is rejected.
  if (version < 0 || !r.ok()) return false;
  std::string plain;
  if (!DecompressBytes(packed, true, plain)) return false;
  ByteReader m(plain);
  return ReadMotionData(m, version, data);
}

bool ReadAnimationFile(Stream& stream, std::string_view fileName, TMotionDataManager& cache, TABMPMedia& media,
                       TABMPLoadResult& result) {
  // Cleared first, so a failed read leaves an empty result.
  result = TABMPLoadResult{};
  int64_t start = stream.Position();
  // A memory stream is read in place; any other stream is read out first.
  std::string copy;
  std::string_view bytes;
  if (auto* memory = dynamic_cast<MemoryStream*>(&stream)) {
    // start is clamped into [0, Size] so substr cannot throw on an out-of-range position.
    bytes = std::string_view(memory->Bytes()).substr(static_cast<size_t>(std::clamp<int64_t>(start, 0, memory->Size())));
  } else {
    int64_t left = std::max<int64_t>(stream.Remaining(), 0);
    copy.resize(static_cast<size_t>(left));
    // Shrinks the copy to the bytes actually read. The seek back keeps the later positioning,
    // start + r.pos(), correct.
    copy.resize(stream.Read(copy.data(), copy.size()));
    stream.Seek(start, SeekOrigin::Begin);
    bytes = copy;
  }

  ByteReader r(bytes);
  std::string_view tag = TagText(bytes.substr(0, kTagSize));
  int version = tag == "abmp12" ? 12 : tag == "abmp11" ? 11 : tag == "abmp10" ? 10 : -1;
  // The old family needs its full 12-byte header and "ABMP7" in the first 8 bytes. Anything else
  // returns false before any seek or log.
  bool old = version < 0 && bytes.size() >= kOldHeaderSize && TagText(bytes.substr(0, 8)) == "ABMP7";
  if (version < 0 && !old) return false;

  Load load{cache, media, AnimationNameOf(fileName), {}, nullptr, false, {}};
  load.key = MotionDataKey(load.name);
  bool ok;
  if (old) {
    ok = ReadOldFamily(r, load);
  } else {
    // Skips the family tag, so ReadNewFamily starts at the motion-data block.
    r.Skip(kTagSize);
    ok = ReadNewFamily(r, version, load);
  }
  if (!ok) {
    load.Abandon();
    stream.Seek(start, SeekOrigin::Begin);
    LogWarning(std::string(fileName) + ": the animation could not be read (" + load.failure + ")");
    return false;
  }
  // r.pos() counts the bytes consumed from start, which leaves the stream just behind the file.
  stream.Seek(start + static_cast<int64_t>(r.pos()), SeekOrigin::Begin);
  // The cache lock taken for this data moves into the result with it.
  result.Data = std::move(load.data);
  result.FormatVersion = old ? 7 : version;
  result.FromCache = load.fromCache;
  return true;
}

}  // namespace kel
