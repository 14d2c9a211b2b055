// The display object's saved state: the block's length and field offsets, the 0 <-> -1
// encodings, a full round trip, engine-made pictures carried as JPEG copies, older
// records, and streams that end early or claim more than they hold.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/LittleEndian.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888CellDraw.h"
#include "scene/ImageAnimationBMP.h"
#include "foundation/RecordBlock.h"
#include "foundation/StreamString.h"
#include "scene/ButtonLib.h"
#include "scene/ImageLib.h"
#include "scene/MessageLib.h"
#include "tests/scene/FakeAnimation.h"
#include "tests/support/SolidBmp.h"

namespace kel {
namespace {

using test::FakeAnimation;

// A fresh object's stream: the block, 16 empty filters, 32 entries without copies (name
// and zero count), 32 sound names, 32 filters and the 256 layer bytes.
constexpr size_t kFreshStreamSize = 4776 + 16 * 2 + 32 * 6 + 32 * 2 + 32 * 2 + 256;

std::string Saved(TImageLib& image) {
  MemoryStream out;
  EXPECT_TRUE(image.SaveToStream(out));
  return out.Bytes();
}

int32_t I32At(const std::string& bytes, size_t offset) {
  return GetI32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

void PutI32At(std::string& bytes, size_t offset, int32_t v) {
  PutU32(reinterpret_cast<uint8_t*>(bytes.data()) + offset, static_cast<uint32_t>(v));
}

class ImagePersistenceTest : public ::testing::Test {
 protected:
  void SetUp() override { InitSystemConfig(); }
  void TearDown() override { InitSystemConfig(); }

  // An object over a recording animation whose files are their own names.
  std::unique_ptr<TImageLib> Make(FakeAnimation** out = nullptr) {
    auto a = std::make_unique<FakeAnimation>();
    if (out) *out = a.get();
    ImageFiles files;
    files.resolve = [](std::string_view n) { return std::string(n); };
    files.read = [](std::string_view n, std::string& bytes) {
      bytes.assign(n);
      return true;
    };
    return std::make_unique<TImageLib>(nullptr, std::move(a), files);
  }
};

TEST_F(ImagePersistenceTest, FreshObjectHasTheBlockLayout) {
  auto image = Make();
  const std::string bytes = Saved(*image);
  ASSERT_EQ(bytes.size(), kFreshStreamSize);
  struct Field {
    size_t offset;
    int32_t value;
    const char* what;
  };
  const Field fields[] = {
      {2, 256, "volume"},
      {2354, -10000, "mouse x"},
      {2707, 255, "mouse mask"},
      {2711, 255, "output mask"},
      {3120, 100, "percentage"},
      {3133, 100, "speed"},
      {3142, 3, "volume type + 1"},
      {3146, 100, "strength"},
      {3150, 2000, "x scale"},
      {3170, 2000, "y scale target"},
  };
  for (const Field& f : fields) EXPECT_EQ(I32At(bytes, f.offset), f.value) << f.what;
  EXPECT_EQ(bytes[2426], 1) << "move mode";
  EXPECT_EQ(bytes[3570], 1) << "format flag";
  EXPECT_EQ(bytes[3571], 2) << "version";
  EXPECT_EQ(bytes[3653], 1) << "pixel snap";
  // The local matrix at 3577 is the identity of an unmoved object.
  EXPECT_EQ(std::bit_cast<float>(static_cast<uint32_t>(I32At(bytes, 3577))), 1.0f);
  EXPECT_EQ(std::bit_cast<float>(static_cast<uint32_t>(I32At(bytes, 3577 + 4 * 15))), 1.0f);
}

TEST_F(ImagePersistenceTest, ZeroIsWrittenAsMinusOneAndOldZerosLoadAsDefaults) {
  auto image = Make();
  image->MoveTo(0, 0, 0, 0, 0, 0, 0);
  image->SetMoveMode(3, 0);
  const std::string bytes = Saved(*image);
  for (size_t offset : {3146u, 3150u, 3154u, 3158u, 3162u, 3166u, 3170u}) EXPECT_EQ(I32At(bytes, offset), -1) << offset;
  auto back = Make();
  MemoryStream in(bytes);
  ASSERT_TRUE(back->LoadFromStream(in));
  EXPECT_EQ(back->TargetScaleX(), 0);
  EXPECT_EQ(back->TargetScaleY(), 0);
  EXPECT_EQ(back->MoveStrength(), 0);

  // A record from before these fields: zeros give 100 %, strength 100 and volume type 2.
  std::string old = bytes;
  for (size_t offset : {3120u, 3142u, 3146u, 3150u, 3154u, 3158u, 3162u, 3166u, 3170u}) PutI32At(old, offset, 0);
  MemoryStream oldIn(old);
  ASSERT_TRUE(back->LoadFromStream(oldIn));
  EXPECT_EQ(back->TargetScaleX(), 2000);
  EXPECT_EQ(back->TargetScaleY(), 2000);
  EXPECT_EQ(back->MoveStrength(), 100);
  EXPECT_EQ(back->VolumeType(), 2);
}

TEST_F(ImagePersistenceTest, EverySavedFieldComesBack) {
  FakeAnimation* anim = nullptr;
  auto image = Make(&anim);
  anim->motions = {"idle", "walk", "*Enable"};
  ASSERT_TRUE(image->LoadImages(TImageLib::LayerNames{"a.b", "l1.png", "", "", "", "", "", "l7.png"}, true, false));
  image->LoadImageEntry(3, "entry.png", false);
  image->LoadSoundEntry(5, "voice.ogg", false);
  image->SetImageFilter(3, "blur");
  image->DefaultFilters[15] = "grey";
  image->Enable();
  image->SetMotion(1, true);
  image->MoveTo(10, -20, 30, 50, 150, 7, 400);
  image->SetMoveMode(4, 60);
  image->SetAlpha(100, 300);
  image->Update(nullptr, 255, 100);
  image->SetAlign(1, 2);
  image->SetHitSize(1, 2, 3, 4);
  image->SetDisplayRect(5, 6, 7, 8);
  image->SetSelectPoint(9, 11);
  image->MouseMask = 3;
  image->OutputMask = 12;
  image->BlendMode = 5;
  image->DrawFilter = 2;
  image->PixelSnap = 0;
  image->Paused = true;
  image->UserInts = {1, -2, 3, 0x7FFFFFFF};
  image->UserStrs = {"one", "", "三", std::string(80, 'x')};
  image->SetSpeed(250);
  image->SetVolume(77);
  image->SetVolumeType(0);
  image->SetSoundChannel(4);
  image->SetEffectChannel(9);
  image->SetSoundSync(true, 120, 3000);
  anim->times[2] = 123.4f;
  anim->delays[3] = 55;
  anim->layerVisible[7] = true;
  anim->guards[5] = true;
  anim->targets[6] = 17;
  const std::string first = Saved(*image);

  FakeAnimation* other = nullptr;
  auto back = Make(&other);
  other->motions = anim->motions;
  MemoryStream in(first);
  ASSERT_TRUE(back->LoadFromStream(in));
  EXPECT_EQ(back->Names()[0], "a.b");
  EXPECT_EQ(back->Names()[7], "l7.png");
  EXPECT_EQ(back->GetImageEntryName(3), "entry.png");
  EXPECT_EQ(back->GetSoundEntryName(5), "voice.ogg");
  EXPECT_EQ(back->GetImageFilter(3), "blur");
  EXPECT_EQ(back->DefaultFilters[15], "grey");
  EXPECT_TRUE(back->Visible());
  EXPECT_TRUE(back->GetEnabled());
  EXPECT_EQ(back->GetMotionIndex(), 1);
  EXPECT_EQ(back->CurrentX(), image->CurrentX());
  EXPECT_EQ(back->CurrentY(), image->CurrentY());
  EXPECT_EQ(back->GetZ(), 30);
  EXPECT_EQ(back->TargetScaleY(), 3000);
  EXPECT_EQ(back->TargetDepth(), 7);
  EXPECT_EQ(back->Alpha(), image->Alpha());
  EXPECT_EQ(back->TargetAlpha(), 100);
  EXPECT_EQ(back->MoveMode(), 4);
  EXPECT_EQ(back->MoveStrength(), 60);
  EXPECT_EQ(back->AlignX(), 1);
  EXPECT_EQ(back->SelectY(), 11);
  EXPECT_EQ(back->MouseMask, 3u);
  EXPECT_EQ(back->BlendMode, 5);
  EXPECT_EQ(back->DrawFilter, 2);
  EXPECT_EQ(back->PixelSnap, 0);
  EXPECT_TRUE(back->Paused);
  EXPECT_EQ(back->UserInts, image->UserInts);
  EXPECT_EQ(back->UserStrs[2], "三");
  EXPECT_EQ(back->UserStrs[3], std::string(63, 'x'));  // a 64-byte field
  EXPECT_EQ(back->Speed(), 250);
  EXPECT_EQ(back->Volume(), 77);
  EXPECT_EQ(back->VolumeType(), 0);
  EXPECT_EQ(back->EffectChannel(), 9);
  EXPECT_EQ(back->SoundSyncLoop(), 3000);
  EXPECT_FLOAT_EQ(other->speed, 2.5f);
  EXPECT_FLOAT_EQ(other->times[2], 123.0f);  // rounded in the block
  EXPECT_FLOAT_EQ(other->delays[3], 55.0f);
  EXPECT_TRUE(other->layerVisible[7]);
  EXPECT_TRUE(other->guards[5]);
  EXPECT_EQ(other->targets[6], 17);
  // Halfway through the move the object goes on from where it was.
  image->Update(nullptr, 255, 100);
  back->Update(nullptr, 255, 100);
  EXPECT_EQ(back->CurrentX(), image->CurrentX());
  EXPECT_EQ(back->Alpha(), image->Alpha());

  MemoryStream again(first);
  ASSERT_TRUE(back->LoadFromStream(again));
  EXPECT_EQ(Saved(*back), first);
}

TEST_F(ImagePersistenceTest, OlderVersionsGiveTheJumpFlagsTheirDefaults) {
  FakeAnimation* anim = nullptr;
  auto image = Make(&anim);
  anim->guards[1] = true;
  anim->targets[1] = 3;
  std::string bytes = Saved(*image);
  bytes[3571] = 1;
  FakeAnimation* other = nullptr;
  auto back = Make(&other);
  MemoryStream in(bytes);
  ASSERT_TRUE(back->LoadFromStream(in));
  EXPECT_FALSE(other->guards[1]);
  EXPECT_EQ(other->targets[1], 255);
}

TEST_F(ImagePersistenceTest, ShortOrOverlongStreamsChangeNothing) {
  auto image = Make();
  image->LoadImages(TImageLib::LayerNames{"a.b"}, true, false);
  image->LoadImageEntry(0, "e.png", false);
  const std::string bytes = Saved(*image);

  auto target = Make();
  target->MoveTo(5, 6, 7, 100, 100, 0, 0);
  const std::string before = Saved(*target);
  for (size_t cut : {size_t{0}, size_t{100}, size_t{4775}, size_t{4776}, size_t{4800}, bytes.size() - 257,
                     bytes.size() - 1}) {
    MemoryStream in(bytes.substr(0, cut));
    EXPECT_FALSE(target->LoadFromStream(in)) << cut;
    EXPECT_EQ(Saved(*target), before) << cut;
  }
  // An entry that claims four gigabytes of picture: refused without reading or allocating it.
  std::string huge = bytes;
  const size_t firstEntryCount = 4776 + 16 * 2 + 2 + 5;  // after the name "e.png"
  ASSERT_EQ(huge.substr(firstEntryCount - 5, 5), "e.png");
  PutI32At(huge, firstEntryCount, -1);
  MemoryStream in(huge);
  EXPECT_FALSE(target->LoadFromStream(in));
  EXPECT_EQ(Saved(*target), before);
}

// Engine-made pictures over the real animation.
class EngineMadePictureTest : public ImagePersistenceTest {
 protected:
  // An object whose files know the "$$$" picture only while `available`.
  std::unique_ptr<TImageLib> MakeReal(bool available) {
    ImageFiles files;
    files.resolve = [available](std::string_view n) { return available ? std::string(n) : std::string(); };
    files.read = [available](std::string_view, std::string& bytes) {
      if (!available) return false;
      bytes = test::SolidBmp(40, 30, 0xFF3366CC);
      return true;
    };
    return std::make_unique<TImageLib>(nullptr, std::make_unique<TImageAnimationBMP>(), files);
  }
  static TARGB8888* Shown(TImageLib& image) {
    auto* animation = static_cast<TImageAnimationBMP*>(image.Animation());
    TABMPImageData10* entry = animation->Animation().Images().Entry(0);
    return entry ? entry->Picture() : nullptr;
  }
};

TEST_F(EngineMadePictureTest, SurvivesAsAJpegCopyAndSavesAgainUnchanged) {
  const std::string name = "$$$gamethreadimage.bmp";
  auto image = MakeReal(true);
  ASSERT_TRUE(image->LoadImages(TImageLib::LayerNames{name}, true, false));
  ASSERT_TRUE(image->LoadImageEntry(2, name, false));
  image->Show();
  const std::string first = Saved(*image);
  EXPECT_EQ(first[3112], 1) << "the main layer's copy flag";
  // After the block and the filters: the copy under its ".jpg" name, then a JPEG.
  const size_t copyAt = 4776 + 16 * 2;
  const std::string jpgName = "$$$gamethreadimage.jpg";
  EXPECT_EQ(first.substr(copyAt + 2, jpgName.size()), jpgName);
  const size_t jpegAt = copyAt + 2 + jpgName.size() + 4;
  EXPECT_EQ(static_cast<uint8_t>(first[jpegAt]), 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(first[jpegAt + 1]), 0xD8);

  // A later game knows no such file: the picture comes from the save alone.
  auto back = MakeReal(false);
  MemoryStream in(first);
  ASSERT_TRUE(back->LoadFromStream(in));
  EXPECT_EQ(back->Names()[0], name);
  EXPECT_EQ(back->GetImageEntryName(2), name);
  EXPECT_EQ(back->GetWidth(), 40);
  TARGB8888* shown = Shown(*back);
  ASSERT_NE(shown, nullptr);
  const uint32_t pixel = shown->GetPixel(20, 15);
  auto near = [](uint32_t a, uint32_t b, int shift) {
    return std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) <= 2;
  };
  for (int shift : {0, 8, 16}) EXPECT_TRUE(near(pixel, 0xFF3366CC, shift)) << std::hex << pixel;
  // The JPEG is kept as it came: saving again writes the very same bytes.
  EXPECT_EQ(Saved(*back), first);
  // And a remember/restore keeps it too.
  back->RememberState();
  back->RestoreState();
  EXPECT_EQ(back->GetWidth(), 40);
}

// A damaged (or hand-made) record's opacities are brought into 0..255, so drawing the loaded
// object scales its layers within range.
TEST_F(EngineMadePictureTest, OpacitiesBeyondTheRangeLoadWithinIt) {
  auto image = MakeReal(true);
  ASSERT_TRUE(image->LoadImages("still.bmp"));
  image->Show();
  std::string bytes = Saved(*image);
  for (size_t offset : {2070u, 2410u, 2414u}) PutI32At(bytes, offset, 0x7FFFFFFF);  // alpha, fade from, fade to
  auto back = MakeReal(true);
  MemoryStream in(bytes);
  ASSERT_TRUE(back->LoadFromStream(in));
  EXPECT_EQ(back->Alpha(), 255);
  EXPECT_EQ(back->TargetAlpha(), 255);
  SystemConfig().ScreenWidth = 64;
  SystemConfig().ScreenHeight = 48;
  TARGB8888CellDraw target;
  target.SetSize(64, 48);
  back->Update(&target, 255, 16);
  back->Draw(&target, 255);
  ASSERT_EQ(target.FrameLog().Count(), 1u);
  EXPECT_EQ(target.FrameLog().Get(0).Alpha, 255);
}

// The derived objects add their blocks after the display object's own stream, in order and
// nothing else: the message window its 668 bytes and four strings, the button then its 132.
TEST(DerivedPersistence, BlocksFollowTheDisplayObjectsStream) {
  InitSystemConfig();
  struct Row {
    const char* what;
    std::unique_ptr<TImageLib> object;
    bool button;
  };
  Row rows[] = {{"message window", std::make_unique<TMessageLib>(), false},
                {"button", std::make_unique<TButtonLib>(), true}};
  for (Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.object->MoveTo(7, 8, 9, 100, 100, 0, 0);
    MemoryStream out;
    ASSERT_TRUE(row.object->SaveToStream(out));
    MemoryStream in(out.Bytes());
    // The display object's part, read by a display object.
    TImageLib image(nullptr, std::make_unique<FakeAnimation>(), {});
    ASSERT_TRUE(image.LoadFromStream(in));
    EXPECT_EQ(image.CurrentX(), 7);
    RecordBlock message(668);
    ASSERT_TRUE(message.ReadFrom(in));
    EXPECT_EQ(message.U8(541), 1) << "the line-break sets follow";
    EXPECT_EQ(message.U8(543), 2) << "version";
    std::string text;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(ReadStreamString(in, text)) << i;
    if (row.button) {
      RecordBlock button(132);
      ASSERT_TRUE(button.ReadFrom(in));
    }
    EXPECT_EQ(in.Remaining(), 0);
  }
}

}  // namespace
}  // namespace kel
