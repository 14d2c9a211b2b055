/*
 * Checks TARGB8888Manager, which decodes an image from a byte range of a stream and shares it by
 * name regardless of case. GetImage adds a holder and Release drops one. Entries no longer held
 * stay only while the total decoded size fits the bound from SetMaxSize. Framed puts each picture
 * after three leading bytes and before trailing ones. This lets each test check that the stream
 * ends just past the picture, whether it was decoded, found, bypassed or refused.
 */
#include "animation/ARGB8888Manager.h"

#include <gtest/gtest.h>

#include "graphics/ALSGBitmap.h"
#include "tests/support/SolidBmp.h"

namespace kel {
namespace {

// The picture at offset 3 of a stream with trailing bytes.
struct Framed {
  explicit Framed(const std::string& picture) : stream("abc" + picture + "tail"), length(picture.size()) {
    stream.Seek(3, SeekOrigin::Begin);
  }
  MemoryStream stream;
  int64_t length;
};

TEST(ARGB8888ManagerTest, SharesByLowerCasedNameAndSkipsTheBytes) {
  TARGB8888Manager cache;
  Framed a(test::SolidBmp(3, 2, 0xFF102030)), b(test::SolidBmp(3, 2, 0xFF000000));
  auto first = cache.GetImage(&a.stream, a.length, "owner", "Pic\\A.BMP");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(a.stream.Position(), 3 + a.length);
  EXPECT_EQ(first->GetPixel(1, 1), 0xFF102030u);
  auto second = cache.GetImage(&b.stream, b.length, "owner", "pic\\a.bmp");
  EXPECT_EQ(second.get(), first.get());  // a hit: no decode of the other bytes
  EXPECT_EQ(b.stream.Position(), 3 + b.length);
  EXPECT_EQ(cache.Count(), 1u);
  // The recorded size is width × height × 4 bytes, 24 here.
  EXPECT_EQ(cache.Entry(0).Size, 3u * 2 * 4);
  cache.Release(first);
  EXPECT_EQ(cache.Count(), 1u);
  cache.Release(second);
  EXPECT_EQ(cache.Count(), 0u);  // size bound 0: evicted at the last release
}

// The 10 × 10 image (400 bytes) stays after release under a bound of 1000. Adding a 10 × 20 one
// (800 bytes) makes 1200, so the older one is dropped. The name a.png.bmp still decodes as BMP
// data.
TEST(ARGB8888ManagerTest, KeptWithinTheBound) {
  TARGB8888Manager cache;
  cache.SetMaxSize(1000);
  Framed a(test::SolidBmp(10, 10, 0xFF000000));
  auto image = cache.GetImage(&a.stream, a.length, "", "a.png.bmp");
  ASSERT_NE(image, nullptr);
  cache.Release(image);
  EXPECT_EQ(cache.Count(), 1u);
  Framed b(test::SolidBmp(10, 20, 0xFF000000));
  auto big = cache.GetImage(&b.stream, b.length, "", "b.bmp");
  cache.Release(big);
  ASSERT_EQ(cache.Count(), 1u);  // 400 + 800 bytes: the older goes
  EXPECT_EQ(cache.Entry(0).Name, "b.bmp");
}

// This name is never cached: each request decodes anew, the count stays 0, and Release drops the
// last hold so the image is freed.
TEST(ARGB8888ManagerTest, BypassMakesFreshImages) {
  TARGB8888Manager cache;
  Framed a(test::SolidBmp(2, 2, 0xFF000000)), b(test::SolidBmp(2, 2, 0xFF000000));
  auto x = cache.GetImage(&a.stream, a.length, "", "cap$$$.bmp");
  auto y = cache.GetImage(&b.stream, b.length, "", "cap$$$.bmp");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  EXPECT_NE(x.get(), y.get());
  EXPECT_EQ(cache.Count(), 0u);
  std::weak_ptr<TARGB8888> watch = x;
  cache.Release(x);
  EXPECT_TRUE(watch.expired());
}

// Corrupt data and unsupported or missing extensions return null, yet the stream still moves past
// the whole length.
TEST(ARGB8888ManagerTest, FailuresYieldNothingAndStillSkip) {
  TARGB8888Manager cache;
  struct Case {
    std::string name, bytes;
  } cases[] = {{"bad.jpg", std::string(5000, '\x11')},
               {"bad.png", std::string(300, '\x22')},
               {"bad.bmp", "BM" + std::string(100, '\0')},
               {"pic.gif", test::SolidBmp(2, 2, 0xFF000000)},
               {"noext", test::SolidBmp(2, 2, 0xFF000000)}};
  for (const auto& c : cases) {
    Framed f(c.bytes);
    EXPECT_EQ(cache.GetImage(&f.stream, f.length, "", c.name), nullptr) << c.name;
    EXPECT_EQ(f.stream.Position(), 3 + f.length) << c.name;
  }
  EXPECT_EQ(cache.Count(), 0u);
  // A length beyond the stream stops at its end.
  MemoryStream short_("xy");
  EXPECT_EQ(cache.GetImage(&short_, 100, "", "s.bmp"), nullptr);
  EXPECT_EQ(short_.Position(), 2);
}

}  // namespace
}  // namespace kel
