/*
 * Drives ReadAnimationFile on files built by WriteAnimationFile and WriteOldAnimationFile, with a
 * real TMotionDataManager and a FakeMedia that records the image and sound lists it receives. Each
 * file is read from a memory stream, with filler before it and "tail" after, so the tests check
 * where reading stops. The tests cover round trips of each motion-data, layer and entry version,
 * and the normalisation of older keys. They also cover sharing and skipping of cached motion data,
 * and failures on bad tags, cut files and lying counts. Every successful read holds a lock on its
 * data, so each test releases what it loaded.
 */
#include "animation/ABMPFile.h"

#include <gtest/gtest.h>

#include <map>

#include "animation/MotionDataManager.h"
#include "foundation/ErrorLog.h"
#include "tests/support/TempDir.h"
#include "tools/AnimationWriter.h"

namespace kel {
namespace {

// Image and sound lists that keep what they are given; picture sizes come from a table.
class FakeMedia : public TABMPMedia {
 public:
  struct Image {
    TABMPImageRecord record;
    std::string data;
  };
  struct Sound {
    TABMPSoundRecord record;
    std::string data;
  };

  bool LoadImages(const std::vector<TABMPImageRecord>& images) override {
    this->images.clear();
    // Keeps its own copy of each entry's bytes alongside the record.
    for (const auto& r : images) this->images.push_back({r, std::string(r.Data)});
    // acceptImages lets a test make the image step fail after the motion data is loaded.
    return acceptImages;
  }
  bool LoadSounds(const std::vector<TABMPSoundRecord>& sounds) override {
    this->sounds.clear();
    for (const auto& r : sounds) this->sounds.push_back({r, std::string(r.Data)});
    return true;
  }
  void GetImageSize(size_t index, int32_t& width, int32_t& height) override {
    auto it = sizes.find(index);
    // width and height are left unchanged when the table has no size or the index is past the
    // loaded images.
    if (it != sizes.end() && index < images.size()) std::tie(width, height) = it->second;
  }

  std::vector<Image> images;
  std::vector<Sound> sounds;
  std::map<size_t, std::pair<int32_t, int32_t>> sizes;
  bool acceptImages = true;
};

// The error log goes to a folder of the test's own.
class ABMPFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test logs into its own temporary folder and starts with an empty log. TearDown undoes
    // both so later tests see no lines.
    SetErrorLogFolder(dir_.path());
    ClearErrorLog();
  }
  void TearDown() override {
    SetErrorLogFolder({});
    ClearErrorLog();
  }
  const std::filesystem::path& Folder() const { return dir_.path(); }

 private:
  test::TempDir dir_;
};

struct Loaded {
  bool ok = false;
  TABMPLoadResult result;
  int64_t position = 0;
};

Loaded Read(TMotionDataManager& cache, FakeMedia& media, const std::string& bytes, const std::string& name = "a\\anim.b",
            size_t at = 0) {
  // The filler before the file and "tail" after it show that reading starts at `at` and stops at
  // the file's end.
  MemoryStream stream(std::string(at, 'z') + bytes + "tail");
  stream.Seek(static_cast<int64_t>(at), SeekOrigin::Begin);
  Loaded l;
  l.ok = ReadAnimationFile(stream, name, cache, media, l.result);
  l.position = stream.Position();
  return l;
}

// Motion data of one motion with one layer of the given keys.
std::unique_ptr<TABMPData10> OneLayer(std::vector<TABMPKey> keys, int32_t layerVersion = 17, uint8_t groupMode = 0) {
  // The default data already has motion 0 with layer 0, so it can be filled directly.
  auto data = std::make_unique<TABMPData10>();
  TABMPLayer10& layer = data->Motion(0).Layer(0);
  layer.Keys = std::move(keys);
  layer.Version = layerVersion;
  layer.GroupMode = groupMode;
  return data;
}

TEST_F(ABMPFileTest, RoundTripOfEveryMotionDataVersion) {
  TABMPData10 data;
  data.DataName = "data";
  data.Width = 640;
  data.Height = 480;
  data.Length = 5000;
  data.LoopStart = 1000;
  data.TimeStep = 40;
  data.Comment = "\x82\xa0 comment";
  data.SetCount(2);
  data.Motion(0).MotionName = "first";
  data.Motion(1).MotionName = "second";
  data.Motion(1).SetCount(3);
  data.Motion(1).Layer(2).LayerName = "top";
  data.Motion(1).Layer(2).Visible = 0;
  data.Motion(1).Layer(2).GroupMode = 2;
  data.Motion(1).Layer(2).Version = 17;
  struct Case {
    int32_t version;
    uint32_t sub;
    uint32_t length, loopStart, timeStep;
    bool comment;
  } cases[] = {{10, 0, 0, 0, 1, false},
               {11, 0, 5000, 0, 1, true},
               {12, 0, 5000, 1000, 1, true},
               {13, 0, 5000, 1000, 1, true},
               {13, 1, 5000, 1000, 40, true}};
  for (const Case& c : cases) {
    TMotionDataManager cache;
    FakeMedia media;
    AnimationFileDesc desc;
    desc.DataVersion = c.version;
    desc.SubVersion = c.sub;
    std::string file = WriteAnimationFile(data, desc);
    Loaded l = Read(cache, media, file);
    ASSERT_TRUE(l.ok) << c.version;
    const TABMPData10& d = *l.result.Data;
    EXPECT_EQ(d.Version, c.version);
    EXPECT_EQ(d.DataName, "data");
    EXPECT_EQ(d.Width, 640u);
    EXPECT_EQ(d.Height, 480u);
    EXPECT_EQ(d.Length, c.length);
    EXPECT_EQ(d.LoopStart, c.loopStart);
    EXPECT_EQ(d.TimeStep, c.timeStep);
    EXPECT_EQ(d.Comment, c.comment ? data.Comment : "");
    ASSERT_EQ(d.MotionCount(), 2u);
    EXPECT_EQ(d.Motion(1).MotionName, "second");
    ASSERT_EQ(d.Motion(1).LayerCount(), 3u);
    EXPECT_EQ(d.Motion(1).Layer(2).LayerName, "top");
    EXPECT_EQ(d.Motion(1).Layer(2).Visible, 0);
    EXPECT_EQ(d.Motion(1).Layer(2).GroupMode, 2);
    EXPECT_EQ(d.Motion(1).Layer(2).Keys, data.Motion(1).Layer(2).Keys);
    // The default description writes format version 12, whatever the data's own version.
    EXPECT_EQ(l.result.FormatVersion, 12);
    // Reading stops at the end of the file, before "tail".
    EXPECT_EQ(l.position, static_cast<int64_t>(file.size()));
    cache.Release(l.result.Data);
  }
}

TEST_F(ABMPFileTest, EveryLayerVersionWidensItsKeys) {
  TABMPKey key;
  key.Time = 0;
  key.Kind = 4;
  key.PosX = 3;
  key.ImageAnchorCode = 4;
  key.EffectValue = 9;
  key.OldEventArgs = {1, 2, 3, 4};
  key.Depth = 77;
  key.Controllers[1] = {2, 13, 1, 50, {0, 20, 0, 0}};
  key.Anchors = {10, 20, 30, 40};
  key.Links = {1, 2, 3, 4};
  key.ScaleZ = 300;
  struct Case {
    int32_t layerVersion;
    uint8_t kind;
    bool visibleStored, groupStored;
    uint8_t effect;
    int32_t depth;
    uint8_t controllerWave;
    uint16_t anchor0;
    int16_t link0, scaleZ, eventArg3;
  } cases[] = {
      {10, 5, false, false, 255, 0, 0, 50, -1, 100, 4},  {11, 5, false, true, 255, 0, 0, 50, -1, 100, 4},
      {12, 4, false, true, 255, 0, 0, 50, -1, 100, 4},   {13, 4, false, true, 255, 0, 0, 50, -1, 100, 4},
      {14, 4, false, true, 9, 77, 0, 50, -1, 100, 4},    {15, 4, true, true, 9, 77, 0, 50, -1, 100, 4},
      {16, 4, true, true, 9, 77, 2, 10, -1, 100, 0},     {17, 4, true, true, 9, 77, 2, 10, 1, 300, 0},
  };
  for (const Case& c : cases) {
    TMotionDataManager cache;
    FakeMedia media;
    auto data = OneLayer({key}, c.layerVersion, 1);
    data->Motion(0).Layer(0).Visible = 0;
    std::string file = WriteAnimationFile(*data, {});
    Loaded l = Read(cache, media, file);
    ASSERT_TRUE(l.ok) << c.layerVersion;
    const TABMPLayer10& layer = l.result.Data->Motion(0).Layer(0);
    EXPECT_EQ(layer.Version, c.layerVersion);
    EXPECT_EQ(layer.Visible, c.visibleStored ? 0 : 1);
    EXPECT_EQ(layer.GroupMode, c.groupStored ? 1 : 0);
    ASSERT_EQ(layer.KeyCount(), 1u);
    const TABMPKey& k = layer.Keys[0];
    EXPECT_EQ(k.Kind, c.kind) << c.layerVersion;
    EXPECT_EQ(k.PosX, 3);
    EXPECT_EQ(k.EffectValue, c.effect) << c.layerVersion;
    EXPECT_EQ(k.Depth, c.depth) << c.layerVersion;
    EXPECT_EQ(k.Controllers[1].Wave, c.controllerWave) << c.layerVersion;
    EXPECT_EQ(k.Controllers[1].Strength, c.controllerWave ? 50 : 100) << c.layerVersion;
    EXPECT_EQ(k.Anchors[0], c.anchor0) << c.layerVersion;
    EXPECT_EQ(k.Links[0], c.link0) << c.layerVersion;
    EXPECT_EQ(k.ScaleZ, c.scaleZ) << c.layerVersion;
    EXPECT_EQ(k.EventArgs[3], c.eventArg3) << c.layerVersion;
    cache.Release(l.result.Data);
  }
}

TEST_F(ABMPFileTest, GroupLayerOfOldRecordsGetsFullSize) {
  TABMPKey a, b;
  a.SizeX = a.SizeY = 0;
  b.SizeX = b.SizeY = 0;
  b.Time = 1000;
  for (uint8_t group : {0, 1}) {
    TMotionDataManager cache;
    FakeMedia media;
    // Layer version 14 records: only a group layer has its zero sizes raised to 100.
    auto data = OneLayer({a, b}, 14, group);
    Loaded l = Read(cache, media, WriteAnimationFile(*data, {}));
    ASSERT_TRUE(l.ok);
    const TABMPLayer10& layer = l.result.Data->Motion(0).Layer(0);
    EXPECT_EQ(layer.Keys[1].SizeX, group ? 100 : 0);
    EXPECT_EQ(layer.Keys[0].SizeY, group ? 100 : 0);
    cache.Release(l.result.Data);
  }
}

TEST_F(ABMPFileTest, ImageAndSoundEntries) {
  TMotionDataManager cache;
  FakeMedia media;
  TABMPData10 data;
  AnimationFileDesc desc;
  // Entry version 10 drops the file name and the origins. Version 11 keeps the file name but not
  // the origins. Version 12 adds OriginX and OriginY, and 13 adds OriginZ.
  desc.Images = {{10, "first", "ignored", 2, 1, 2, 3, "PNGDATA"},
                 {11, "second", "pics\\b.jpg", 1, 1, 2, 3, "JPG"},
                 {12, "third", "", 5, -4, 5, 6, "ARGB"},
                 {13, "fourth", "", 6, 7, 8, 9, ""}};
  desc.Sounds = {{10, "s0", "ignored", 0, "WAVE"}, {11, "s1", "voice.ogg", 1, "OGG"}, {11, "s2", "", 1, "OGG2"}};
  std::string file = WriteAnimationFile(data, desc);
  Loaded l = Read(cache, media, file, "dir/anim.b");
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(media.images.size(), 4u);
  const auto& i0 = media.images[0].record;
  EXPECT_EQ(i0.Version, 10);
  EXPECT_EQ(i0.Name, "first");
  EXPECT_EQ(i0.FileName, "");
  EXPECT_EQ(i0.OriginX, 0);
  EXPECT_EQ(media.images[0].data, "PNGDATA");
  // Without a file name, the load name is "ImgDat<index>_Image_" plus the animation name without
  // ".b" and the extension of the kind.
  EXPECT_EQ(i0.LoadName, "ImgDat0_Image_dir/anim.png");
  EXPECT_EQ(media.images[1].record.LoadName, "pics\\b.jpg");
  EXPECT_EQ(media.images[1].record.OriginX, 0);
  const auto& i2 = media.images[2].record;
  EXPECT_EQ(i2.OriginX, -4);
  EXPECT_EQ(i2.OriginY, 5);
  EXPECT_EQ(i2.OriginZ, 0);
  EXPECT_EQ(i2.LoadName, "ImgDat2_Image_dir/anim.argb");
  const auto& i3 = media.images[3].record;
  EXPECT_EQ(i3.OriginZ, 9);
  EXPECT_EQ(i3.Kind, 6);
  // A kind-6 entry with no bytes and no file name has no load name.
  EXPECT_EQ(i3.LoadName, "");  // nothing to load
  ASSERT_EQ(media.sounds.size(), 3u);
  // Sound kind 0 gives ".wav" and kind 1 gives ".ogg", named the same way as images.
  EXPECT_EQ(media.sounds[0].record.LoadName, "SndDat0_Sound_dir/anim.wav");
  EXPECT_EQ(media.sounds[0].record.FileName, "");
  EXPECT_EQ(media.sounds[1].record.LoadName, "voice.ogg");
  EXPECT_EQ(media.sounds[2].record.LoadName, "SndDat2_Sound_dir/anim.ogg");
  EXPECT_EQ(media.sounds[2].data, "OGG2");
  cache.Release(l.result.Data);
}

TEST_F(ABMPFileTest, CachedMotionDataIsSharedAndItsBlockSkipped) {
  TMotionDataManager cache;
  FakeMedia media;
  auto data = OneLayer({TABMPKey{}}, 17);
  AnimationFileDesc desc;
  desc.Images = {{13, "img", "", 2, 0, 0, 0, "P"}};
  std::string file = WriteAnimationFile(*data, desc);
  Loaded first = Read(cache, media, file, "x\\same.b", 3);
  ASSERT_TRUE(first.ok);
  EXPECT_FALSE(first.result.FromCache);
  // A second file of the same name with a broken motion block: the block is never read.
  std::string other = file;
  // Flips a byte inside the motion-data block, which starts after the file's leading headers.
  other[16 + 20 + 12] ^= 0x55;
  // Upper case and '/' separators give the same cache key as "x\\same.b".
  Loaded second = Read(cache, media, other, "X/SAME.b", 5);
  ASSERT_TRUE(second.ok);
  EXPECT_TRUE(second.result.FromCache);
  EXPECT_EQ(second.result.Data.get(), first.result.Data.get());
  // A cache hit skips the block and still leaves the stream just behind the file.
  EXPECT_EQ(second.position, static_cast<int64_t>(5 + file.size()));
  EXPECT_EQ(media.images.size(), 1u);
  // Another folder: its own data.
  Loaded third = Read(cache, media, file, "y\\same.b");
  ASSERT_TRUE(third.ok);
  EXPECT_NE(third.result.Data.get(), first.result.Data.get());

  std::weak_ptr<TABMPData10> watch = first.result.Data;
  cache.Release(first.result.Data);
  // Two reads shared one data, so it lives until the second release.
  EXPECT_FALSE(watch.expired());
  cache.Release(second.result.Data);
  EXPECT_TRUE(watch.expired());
  cache.Release(third.result.Data);
  EXPECT_EQ(cache.Count(), 0u);
}

TEST_F(ABMPFileTest, WrongTagIsNoAnimationAndNoMessage) {
  TMotionDataManager cache;
  FakeMedia media;
  ClearErrorLog();
  // A lower-case tag, an unknown version, a short tag and an empty stream are each treated as no
  // animation.
  for (std::string bytes : {std::string("abmp13") + std::string(40, '\0'), std::string("ABMP6") + std::string(40, '\0'),
                            std::string("PNG"), std::string()}) {
    Loaded l = Read(cache, media, bytes, "a.b", 2);
    EXPECT_FALSE(l.ok);
    // The stream goes back to where reading began.
    EXPECT_EQ(l.position, 2);
  }
  EXPECT_TRUE(ErrorLogLines().empty());
}

std::string SampleNewFile() {
  // Layer version 16 with a group layer, one image and one sound, so a cut can land in each part.
  auto data = OneLayer({TABMPKey{}, TABMPKey{}}, 16, 1);
  data->Motion(0).Layer(0).Keys[1].Time = 1000;
  AnimationFileDesc desc;
  desc.FileVersion = 11;
  desc.Images = {{13, "img", "", 2, 0, 0, 0, "PICTURE"}};
  desc.Sounds = {{11, "snd", "", 1, "SOUND"}};
  return WriteAnimationFile(*data, desc);
}

std::string SampleOldFile() {
  OldAnimationDesc desc;
  desc.Motions.resize(2);
  desc.Motions[1].Layers.resize(2);
  desc.Image = "PICTURE";
  desc.Sounds = {{"a", "S1"}, {"b", "S2"}};
  return WriteOldAnimationFile(desc);
}

TEST_F(ABMPFileTest, EveryTruncationFailsWithALineAndKeepsNothing) {
  // Only the lines in memory are looked at: no file to rewrite for every cut.
  SetErrorLogFolder(Folder() / "absent");
  for (const std::string& file : {SampleNewFile(), SampleOldFile()}) {
    // Cuts shorter than 8 bytes are not tried.
    for (size_t n = 8; n < file.size(); ++n) {
      TMotionDataManager cache;
      FakeMedia media;
      ClearErrorLog();
      MemoryStream stream(file.substr(0, n));
      TABMPLoadResult result;
      ASSERT_FALSE(ReadAnimationFile(stream, "cut.b", cache, media, result)) << n;
      // A failed read leaves the stream at its start, holds no data and caches nothing.
      EXPECT_EQ(stream.Position(), 0);
      EXPECT_EQ(result.Data, nullptr);
      EXPECT_EQ(cache.Count(), 0u);
      if (n >= 16) {
        // From 16 bytes on, each failure writes exactly one log line.
        EXPECT_EQ(ErrorLogLines().size(), 1u) << n;
      }
    }
  }
}

TEST_F(ABMPFileTest, LyingCountsFail) {
  std::string file = SampleNewFile();
  // The image list's count, then an entry's length, raised past the bytes there are.
  size_t images = file.find("abimage10");
  ASSERT_NE(images, std::string::npos);
  // The first offset is the image count. The second adds the widths of one image entry's header
  // fields to reach that entry's data length.
  for (size_t at : {images + 16, images + 17 + 16 + 2 + 3 + 2 + 1 + 12}) {
    std::string bad = file;
    // 0xF0 claims far more than the bytes that follow.
    bad[at] = static_cast<char>(0xF0);
    TMotionDataManager cache;
    FakeMedia media;
    Loaded l = Read(cache, media, bad);
    EXPECT_FALSE(l.ok) << at;
    EXPECT_EQ(cache.Count(), 0u);
  }
  // A cached motion data is given back when a later part fails.
  TMotionDataManager cache;
  FakeMedia media;
  Loaded good = Read(cache, media, file);
  ASSERT_TRUE(good.ok);
  media.acceptImages = false;
  Loaded failed = Read(cache, media, file);
  EXPECT_FALSE(failed.ok);
  // The failed read gives back its own lock, leaving only the successful read's one.
  EXPECT_EQ(cache.Entry(0).Locks, 1);
  cache.Release(good.result.Data);
}

// ---- normalisation of older files ----

const TABMPLayer10& FirstLayer(const Loaded& l) { return l.result.Data->Motion(0).Layer(0); }

TEST_F(ABMPFileTest, CornerRectanglesWidenBelowLayerVersion13) {
  // Kind by kind, with the previous key's kind and curves.
  struct Case {
    uint8_t prevKind, prevRectCurve, prevPlaceCurve, kind;
    bool rect, position;
  } cases[] = {
      {0, 0, 0, 1, true, true},  {0, 0, 0, 3, true, true},  {0, 0, 0, 6, true, true},   {0, 0, 0, 8, true, true},
      {0, 0, 0, 2, true, false}, {1, 0, 1, 2, true, true},  {2, 0, 1, 2, true, false},  {0, 0, 0, 4, true, false},
      {0, 0, 0, 5, false, false}, {0, 0, 0, 9, false, false}, {4, 1, 0, 0, true, false}, {4, 0, 1, 0, false, false},
      {2, 1, 1, 0, true, true},  {8, 0, 1, 0, false, true},  {7, 1, 1, 0, false, false},
  };
  for (const Case& c : cases) {
    TABMPKey prev, k;
    prev.Kind = c.prevKind;
    prev.RectCurve = c.prevRectCurve;
    prev.PlaceCurve = c.prevPlaceCurve;
    prev.RectA = {0, 0, 50, 50};
    prev.PosX = 0;
    prev.SizeX = prev.SizeY = 50;
    k.Time = 1000;
    k.Kind = c.kind;
    // As corners, this gives width 100 and height 50.
    k.RectA = {10, 20, 110, 70};
    k.PosX = 30;
    k.PosY = 40;
    k.SizeX = 130;
    // Position corners give height 20 - 40, which is negative and becomes 0.
    k.SizeY = 20;  // below y: cut to 0 when widened
    k.RectStrength = k.PlaceStrength = 7;
    TMotionDataManager cache;
    FakeMedia media;
    auto data = OneLayer({prev, k}, 12);
    AnimationFileDesc desc;
    desc.FileVersion = 11;
    Loaded l = Read(cache, media, WriteAnimationFile(*data, desc));
    ASSERT_TRUE(l.ok);
    const TABMPKey& got = FirstLayer(l).Keys[1];
    EXPECT_EQ(got.RectA[2], c.rect ? 100 : 110) << int(c.prevKind) << "->" << int(c.kind);
    EXPECT_EQ(got.RectA[3], c.rect ? 50 : 70) << int(c.prevKind) << "->" << int(c.kind);
    EXPECT_EQ(got.SizeY, c.position ? 0 : 20) << int(c.prevKind) << "->" << int(c.kind);
    // Both strengths are reset to 100 whatever the file holds.
    EXPECT_EQ(got.RectStrength, 100);
    EXPECT_EQ(got.PlaceStrength, 100);
    cache.Release(l.result.Data);
  }
}

TEST_F(ABMPFileTest, BlendShiftOnlyForOldLayerVersions) {
  struct Case {
    int32_t fileVersion, layerVersion;
    uint8_t blend;
  } cases[] = {{10, 10, 3}, {10, 12, 3}, {11, 12, 3}, {11, 13, 2}, {11, 17, 2}, {12, 10, 2}};
  for (const Case& c : cases) {
    TABMPKey k;
    k.Kind = 5;
    k.Blend = 2;
    TMotionDataManager cache;
    FakeMedia media;
    auto data = OneLayer({k}, c.layerVersion);
    AnimationFileDesc desc;
    desc.FileVersion = c.fileVersion;
    Loaded l = Read(cache, media, WriteAnimationFile(*data, desc));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(FirstLayer(l).Keys[0].Blend, c.blend) << c.fileVersion << "/" << c.layerVersion;
    EXPECT_EQ(l.result.FormatVersion, c.fileVersion);
    cache.Release(l.result.Data);
  }
}

TEST_F(ABMPFileTest, FirstLayersOpenGroupsInVersion10Only) {
  for (int32_t fileVersion : {10, 11, 12}) {
    TMotionDataManager cache;
    FakeMedia media;
    auto data = OneLayer({TABMPKey{}}, 17);
    data->SetCount(2);
    data->Motion(1).SetCount(2);
    AnimationFileDesc desc;
    desc.FileVersion = fileVersion;
    Loaded l = Read(cache, media, WriteAnimationFile(*data, desc));
    ASSERT_TRUE(l.ok);
    // Version 10 files turn the first layer of each motion into a group layer. Later layers stay
    // untouched.
    EXPECT_EQ(l.result.Data->Motion(1).Layer(0).GroupMode, fileVersion == 10 ? 1 : 0);
    EXPECT_EQ(l.result.Data->Motion(1).Layer(1).GroupMode, 0);
    cache.Release(l.result.Data);
  }
}

TEST_F(ABMPFileTest, AnchorConversionAndSizeDefaults) {
  // A kind-4 key showing a 41 x 30 picture from anchor code c (whole records keep the code).
  struct Case {
    uint8_t code;
    int16_t sizeX, sizeY;
    int16_t posX, posY;
    int16_t outSizeX;
  } cases[] = {
      {0, 0, 0, 120, 115, 100},     // top left: half the picture added; no size: 100 %
      {4, 0, 0, 100, 100, 100},     // centre: nothing
      {8, 0, 0, 80, 85, 100},       // bottom right: subtracted
      {2, 200, 50, 59, 107, 200},   // scaled to 82 x 15 first
      {0, 200, 0, 120, 115, 200},   // one size 0: unscaled picture
  };
  for (const Case& c : cases) {
    TABMPKey k;
    k.Kind = 4;
    k.ImageA = 1;
    k.PlaceAnchorCode = c.code;
    k.SizeX = c.sizeX;
    k.SizeY = c.sizeY;
    k.PosX = 100;
    k.PosY = 100;
    TMotionDataManager cache;
    FakeMedia media;
    // Only image 1 has a size, and that is the image the key shows.
    media.sizes[1] = {41, 30};
    auto data = OneLayer({k}, 17);
    AnimationFileDesc desc;
    desc.FileVersion = 11;
    desc.Images = {{13, "a", "", 2, 0, 0, 0, "A"}, {13, "b", "", 2, 0, 0, 0, "B"}};
    Loaded l = Read(cache, media, WriteAnimationFile(*data, desc));
    ASSERT_TRUE(l.ok);
    const TABMPKey& got = FirstLayer(l).Keys[0];
    EXPECT_EQ(got.PosX, c.posX) << int(c.code);
    EXPECT_EQ(got.PosY, c.posY) << int(c.code);
    EXPECT_EQ(got.SizeX, c.outSizeX) << int(c.code);
    EXPECT_EQ(got.Anchors[2], (c.code % 3) * 50);
    EXPECT_EQ(got.Anchors[3], (c.code / 3) * 50);
    cache.Release(l.result.Data);
  }
}

TEST_F(ABMPFileTest, AnchorConversionFromAMovingPreviousKey) {
  // Key 1 (kind 0) follows a moving kind-4 key: converted with key 0 as source.
  TABMPKey a, b;
  a.Kind = 4;
  a.ImageA = 0;
  a.PlaceCurve = 1;
  a.PlaceAnchorCode = 0;
  a.PosX = a.PosY = 0;
  b.Time = 1000;
  b.Kind = 0;
  b.PosX = b.PosY = 10;
  b.SizeX = b.SizeY = 0;
  TMotionDataManager cache;
  FakeMedia media;
  media.sizes[0] = {20, 40};
  auto data = OneLayer({a, b}, 17);
  AnimationFileDesc desc;
  desc.FileVersion = 11;
  desc.Images = {{13, "a", "", 2, 0, 0, 0, "A"}};
  Loaded l = Read(cache, media, WriteAnimationFile(*data, desc));
  ASSERT_TRUE(l.ok);
  const TABMPKey& got = FirstLayer(l).Keys[1];
  EXPECT_EQ(got.PosX, 20);
  EXPECT_EQ(got.PosY, 30);
  EXPECT_EQ(got.SizeX, 100);  // follows a moving kind-4 key
  cache.Release(l.result.Data);
}

TEST_F(ABMPFileTest, CachedDataIsNotNormalisedTwice) {
  TABMPKey k;
  k.Kind = 4;
  k.PosX = 100;
  k.Blend = 1;
  k.RectA = {10, 10, 50, 50};
  TMotionDataManager cache;
  FakeMedia media;
  media.sizes[0] = {40, 40};
  // Layer version 12 in a file of version 10: corners to sizes, a blend shift and anchor widening
  // all apply on the first read.
  auto data = OneLayer({k}, 12);
  AnimationFileDesc desc;
  desc.FileVersion = 10;
  desc.Images = {{13, "a", "", 2, 0, 0, 0, "A"}};
  std::string file = WriteAnimationFile(*data, desc);
  Loaded first = Read(cache, media, file);
  ASSERT_TRUE(first.ok);
  TABMPKey once = FirstLayer(first).Keys[0];
  EXPECT_EQ(once.PosX, 100);  // widening sets the centre anchor: no offset
  // Corners {10, 10, 50, 50} give width 40.
  EXPECT_EQ(once.RectA[2], 40);
  EXPECT_EQ(once.Blend, 2);
  Loaded second = Read(cache, media, file);
  ASSERT_TRUE(second.ok);
  EXPECT_TRUE(second.result.FromCache);
  // The cached copy equals the once-normalised key, so a hit converts nothing again.
  EXPECT_EQ(FirstLayer(second).Keys[0], once);
  cache.Release(first.result.Data);
  cache.Release(second.result.Data);
}

// ---- the old family ----

TEST_F(ABMPFileTest, OldFamilyRoundTrip) {
  OldAnimationDesc desc;
  desc.Motions.resize(2);
  desc.Motions[0].Name = "idle";
  desc.Motions[1].Name = "walk";
  desc.Motions[1].Layers.resize(2);
  OldLayerDesc& layer = desc.Motions[1].Layers[1];
  layer.Name = "body";
  // Old-family layers hold 32 keys each.
  for (size_t i = 0; i < 32; ++i) layer.Keys[i].Time = static_cast<int32_t>(i * 100);
  // Type 13 becomes kind 3 with blend 1, and its rectangle and position corners become sizes.
  layer.Keys[1].Type = 13;
  layer.Keys[1].Rect = {10, 20, 50, 60};
  layer.Keys[1].Position = {5, 6, 25, 36};
  layer.Keys[1].Color = 0x40123456;
  layer.Keys[2].Type = 5;
  layer.Keys[2].Color = 0x80ABCDEF;
  layer.Keys[3].Type = 19;
  desc.ImageKind = 1;
  desc.Image = "JPEGDATA";
  desc.Sounds = {{"voice", "OGG1"}, {"", ""}, {"step", "OGG2"}};
  TMotionDataManager cache;
  FakeMedia media;
  std::string file = WriteOldAnimationFile(desc);
  Loaded l = Read(cache, media, file, "old\\chara.b", 7);
  ASSERT_TRUE(l.ok);
  // The old family reports format version 7.
  EXPECT_EQ(l.result.FormatVersion, 7);
  EXPECT_EQ(l.position, static_cast<int64_t>(7 + file.size()));
  const TABMPData10& d = *l.result.Data;
  EXPECT_EQ(d.Version, 7);
  ASSERT_EQ(d.MotionCount(), 2u);
  EXPECT_EQ(d.Motion(0).LayerCount(), 0u);
  EXPECT_EQ(d.Motion(1).MotionName, "walk");
  ASSERT_EQ(d.Motion(1).LayerCount(), 2u);
  const TABMPLayer10& l0 = d.Motion(1).Layer(0);
  const TABMPLayer10& l1 = d.Motion(1).Layer(1);
  // The first layer of each motion becomes a group layer.
  EXPECT_EQ(l0.GroupMode, 1);
  EXPECT_EQ(l1.GroupMode, 0);
  EXPECT_EQ(l1.Version, 7);
  EXPECT_EQ(l1.LayerName, "body");
  ASSERT_EQ(l1.KeyCount(), 32u);
  const TABMPKey& k1 = l1.Keys[1];
  EXPECT_EQ(k1.Kind, 3);
  EXPECT_EQ(k1.Blend, 1);  // no blend shift in the old family
  EXPECT_EQ(k1.RectA, (std::array<int16_t, 4>{10, 20, 40, 40}));
  EXPECT_EQ(k1.SizeX, 20);
  EXPECT_EQ(k1.SizeY, 30);
  EXPECT_EQ(k1.Opacity, 0x40);
  EXPECT_EQ(l1.Keys[2].AddColor, 0xABCDEFu);
  EXPECT_EQ(l1.Keys[2].MulColor, 0xFFFFFFu);
  EXPECT_EQ(l1.Keys[2].Opacity, 0x80);
  EXPECT_EQ(l1.Keys[3].Kind, 6);
  EXPECT_EQ(l1.Keys[31].Time, 3100);

  ASSERT_EQ(media.images.size(), 1u);
  // The single image of the old family gets the default name, and its load name comes from the
  // animation name and kind 1's ".jpg".
  EXPECT_EQ(media.images[0].record.Name, "NoName");
  EXPECT_EQ(media.images[0].record.LoadName, "old\\chara.jpg");
  EXPECT_EQ(media.images[0].data, "JPEGDATA");
  ASSERT_EQ(media.sounds.size(), 3u);
  EXPECT_EQ(media.sounds[0].record.Name, "voice");
  // A sound with no bytes gets no load name.
  EXPECT_EQ(media.sounds[1].record.LoadName, "");
  // Each sound has a cache identity of its own.
  EXPECT_EQ(media.sounds[0].record.LoadName, "SndDat0_Sound_old\\chara.ogg");
  EXPECT_EQ(media.sounds[2].record.LoadName, "SndDat2_Sound_old\\chara.ogg");
  EXPECT_EQ(media.sounds[2].data, "OGG2");

  // A hit with different case shares the first read's data.
  Loaded again = Read(cache, media, file, "OLD\\Chara.b");
  ASSERT_TRUE(again.ok);
  EXPECT_TRUE(again.result.FromCache);
  EXPECT_EQ(again.result.Data.get(), l.result.Data.get());
  EXPECT_EQ(again.result.Data->Motion(1).Layer(1).Keys[1].RectA[2], 40);  // not widened twice
  cache.Release(l.result.Data);
  cache.Release(again.result.Data);
}

TEST_F(ABMPFileTest, OldLayerCountBeyondTheBytesFails) {
  OldAnimationDesc desc;
  desc.Motions.resize(1);
  desc.Motions[0].Layers.resize(1);
  std::string file = WriteOldAnimationFile(desc);
  // Byte 8 holds the motion count.
  file[8] = 2;  // two motions claimed, one stored
  TMotionDataManager cache;
  FakeMedia media;
  ClearErrorLog();
  EXPECT_FALSE(Read(cache, media, file).ok);
  EXPECT_EQ(ErrorLogLines().size(), 1u);
}

TEST_F(ABMPFileTest, NamesAndKeys) {
  // Only a final ".b" is removed, and dots in folder names are kept.
  EXPECT_EQ(AnimationNameOf("a\\b.c\\anim.b"), "a\\b.c\\anim");
  EXPECT_EQ(AnimationNameOf("a.d\\anim"), "a.d\\anim");
  EXPECT_EQ(AnimationNameOf("anim.x.b"), "anim.x");
  // '/' becomes '\\' and "_Data" is appended.
  EXPECT_EQ(MotionDataKey("dir/sub\\anim"), "dir\\sub\\anim_Data");
  EXPECT_EQ(ImageKindExtension(3), ".png");
  EXPECT_EQ(ImageKindExtension(8), ".mdl");
  EXPECT_EQ(ImageKindExtension(9), "");
  EXPECT_EQ(SoundKindExtension(0), ".wav");
}

}  // namespace
}  // namespace kel

namespace kel {
namespace {

// The cache builds a motion data from a block itself and skips the block on a hit.
class LoadingCache : public TMotionDataManager {
 public:
  using TMotionDataManager::Load;
};

// Load reads a motion-data block of the given size at the stream position, names the result after
// the key, and leaves the stream behind the block on a miss, a hit or a failure.
TEST(MotionDataManagerTest, LoadBuildsFromTheBlockOrSkipsIt) {
  auto data = std::make_unique<TABMPData10>();
  data->Motion(0).MotionName = "walk";
  std::string block = WriteMotionDataBlock(*data, 12, 0);
  LoadingCache cache;
  MemoryStream stream("xx" + block + "yy");
  stream.Seek(2, SeekOrigin::Begin);
  auto first = cache.Load(&stream, static_cast<int64_t>(block.size()), "src", "Dir\\A_Data");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Motion(0).MotionName, "walk");
  EXPECT_EQ(first->Name, "Dir\\A_Data");
  EXPECT_EQ(stream.Position(), static_cast<int64_t>(2 + block.size()));
  // Four default keys at 57 each give 228.
  EXPECT_EQ(cache.Entry(0).Size, 4u * 57);
  stream.Seek(2, SeekOrigin::Begin);
  // The key matches case-insensitively, so this is a hit, and the block is skipped rather than
  // read.
  auto second = cache.Load(&stream, static_cast<int64_t>(block.size()), "src", "dir\\a_data");
  EXPECT_EQ(second.get(), first.get());
  EXPECT_EQ(stream.Position(), static_cast<int64_t>(2 + block.size()));
  // A broken block makes nothing and still leaves the stream behind it.
  std::string broken = block;
  broken[20] ^= 0x77;
  MemoryStream bad(broken + "zz");
  EXPECT_EQ(cache.Load(&bad, static_cast<int64_t>(broken.size()), "src", "other"), nullptr);
  // Even a broken block leaves the stream at its end.
  EXPECT_EQ(bad.Position(), static_cast<int64_t>(broken.size()));
  cache.Release(first);
  cache.Release(second);
  EXPECT_EQ(cache.Count(), 0u);
}

}  // namespace
}  // namespace kel
