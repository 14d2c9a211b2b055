// The image commands driven by scripts, one line per row: the results each leaves and
// the error text it logs.

#include "commands/ImageCommands.h"

#include <gtest/gtest.h>

#include "commands/ObjectCommandSets.h"
#include "engine/interpreter/KelScript.h"
#include "foundation/SystemData.h"
#include "scene/KelObjectManager.h"
#include "scene/ScriptObjectClasses.h"
#include "tests/commands/CommandRows.h"
#include "tests/engine/ScriptHarness.h"
#include "tests/scene/FakeAnimation.h"

namespace kel {
namespace {

// A running script with an image object "pic" over a recording animation and a list "lst".
struct Rig {
  Rig() {
    InstallObjectCommands(h.Script().ObjectCommands());
    h.AddScript("StartUp.s", "@@top\n\\gvar,list,lst\n\\gvar,img,pic\n\\wait,999999\n");
    h.AddScript("a.b", "x");
    h.AddScript("b.png", "x");
    EXPECT_TRUE(h.Start());
    h.Run(1);
    auto a = std::make_unique<test::FakeAnimation>();
    anim = a.get();
    ImageFiles files;
    files.resolve = [](std::string_view n) { return std::string(n); };
    files.read = [](std::string_view n, std::string& bytes) {
      bytes.assign(n);
      return true;
    };
    auto image = std::make_unique<TImageLib>(nullptr, std::move(a), files);
    img = image.get();
    // The script's "pic" made by the factory, given an animation that records.
    TKelObjectManager& objects = h.Script().ObjectManager();
    std::string name;
    for (int i = 0; i < objects.Count(); ++i)
      if (objects.At(i)->Name().ends_with("_pic,0")) name = objects.At(i)->Name();
    EXPECT_TRUE(objects.DeleteObject(name));
    EXPECT_TRUE(objects.AddObject(std::make_unique<TKelObjectDataImage>(name, 6, 1, std::move(image))));
  }
  void Exec(std::string_view lines) { h.Script().ExecCommandText(std::string("\\scp,pic\\") + std::string(lines)); }
  test::ScriptHarness h;
  test::FakeAnimation* anim = nullptr;
  TImageLib* img = nullptr;
};

using Row = test::CommandRow;

void Check(const Row& row) { test::CheckRow<Rig>(row); }

TEST(ImageCommands, SettersAndTheirQueries) {
  const Row rows[] = {
      {"\\p,10,20,30,0\\?p2,0,0", {10, 20, 30, 2000, 2000}, {}},
      {"\\p2,10,20,30,50,200,0\\?p3,0,0", {10, 20, 30, 1000, 4000, 0}, {}},
      {"\\p3,1,2,3,100,100,7,0\\?p3,0,0", {1, 2, 3, 2000, 2000, 7}, {}},
      {"\\p2,1,2,3,50,50,0\\p,5,6,7,0\\?p2,0,0", {5, 6, 7, 2000, 2000}, {}},  // "p" resets the scales
      {"\\p,4,5,6,0\\gx,0", {4}, {}},
      {"\\p,4,5,6,0\\gy,0", {5}, {}},
      {"\\p,4,5,6,0\\gz", {6}, {}},
      {"\\mm,3,\\?mm", {3, 100}, {}},
      {"\\mm,2,300\\?mm", {2, 200}, {}},
      {"\\alg,1,2\\?alg", {1, 2}, {}},
      {"\\sp,3,4\\?sp", {3, 4}, {}},
      {"\\a,100,0\\?a", {100}, {}},
      {"\\in,0\\?in", {0}, {}},
      {"\\in,0\\in,\\?in", {255}, {}},
      {"\\out,3\\?out", {3}, {}},
      {"\\bm,4\\?bm", {4}, {}},
      {"\\tf,2\\?tf", {2}, {}},
      {"\\alr,257\\?alr", {1}, {}},
      {"\\tmp,1\\?tmp", {1}, {}},
      {"\\tmp,2\\?tmp", {0}, {}},
      {"\\mi,1\\?mi", {1}, {}},
      {"\\tab,12\\?tab", {12}, {}},
      {"\\ui,1,,3,4\\ui,,2\\?ui", {1, 2, 3, 4}, {}},
      {"\\us,\"a\",,\"c\"\\?us", {}, {"a", "", "c", ""}},
      {"\\wim,-5\\?wim", {0}, {}},
      {"\\ps,250\\?ps", {250}, {}},
      {"\\ps,99999\\?ps", {10000}, {}},
      {"\\lst,3,40\\?lst,3", {40}, {}},
      {"\\lsk,-1,9\\?lsk,300", {9}, {}},  // every layer; the query clamps to 255
      {"\\lv,7,1\\?lv,7", {1}, {}},
      {"\\lv,7,0\\?lv,7", {0}, {}},
      {"\\gfs,5,3\\?gfs,5", {1}, {}},
      {"\\gfk,5,300\\?gfk,5", {255}, {}},
      {"\\gfk,5,-1\\?gfk,5", {255}, {}},
      {"\\gfk,5,17\\?gfk,5", {17}, {}},
      {"\\ost,1,10,20\\?ost", {1, 10, 20}, {}},
      {"\\v,100\\?v", {100}, {}},
      {"\\vtn,5\\?vtn", {5}, {}},
      {"\\fo,3,\"blur\"\\?fo,3", {}, {"blur"}},
      {"\\flt,15,\"x\"\\?flt,15", {}, {"x"}},
      {"\\flt,16,\"x\"\\?flt,16", {}, {""}},
      {"\\e,1\\?e", {1}, {}},
      {"\\e,1\\ge", {1}, {"Enable"}},
      {"\\ge", {0}, {"Disable"}},
      {"\\?wh", {0, 0}, {}},
      {"\\l,\"a.b\"\\?wh", {200, 100}, {}},
      {"\\l,\"a.b\",\"b.png\"\\?l", {}, {"a.b", "b.png", "", "", ""}},
      {"\\l,\"a.b\"\\gf", {1}, {"a.b"}},
      {"\\gf", {0}, {""}},
      {"\\fr,0,0,10,20,$FF00FF00\\gf", {1}, {"rect,0,0,10,20,$ff00ff00"}},
      {"\\m,2\\?m", {2}, {"*OffMouse"}},
      {"\\m,\"*OffMouse\"\\gm", {2}, {"*OffMouse"}},
  };
  for (const Row& row : rows) Check(row);
}

TEST(ImageCommands, RangeErrors) {
  const Row rows[] = {
      {"\\?li,32", {}, {}, "\\?li\x81" "F"},
      {"\\?ls,-1", {}, {}, "\\?ls\x81" "F"},
      {"\\fo,40,\"x\"", {}, {}, "\\fo\x81" "F"},
      {"\\?fo,32", {}, {}, "\\?fo\x81" "F"},
      {"\\gfs,0,1", {}, {}, "\\gfs\x81" "F"},
      {"\\?gfs,32", {}, {}, "\\?gfs\x81" "F"},
      {"\\gfk,32,1", {}, {}, "\\gfk\x81" "F"},
      {"\\?gfk,0", {}, {}, "\\?gfk\x81" "F"},
      {"\\sc,99", {}, {}, "\\sc:"},
      {"\\dc,-1", {}, {}, "\\dc:"},
      {"\\mem,pic", {}, {""}, "\\mem:"},
      {"\\li,0,\"nothere.png\"", {}, {}, "FileIO"},  // the search path reports the missing file
      {"\\?lv,300", {}, {}, ""},
  };
  for (const Row& row : rows) Check(row);
}

TEST(ImageCommands, LayerQueryLeavesResultsEmpty) {
  Rig r;
  r.Exec("\\?a\\lv,4,0\\?lv,4");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 0);  // the alpha answer is gone
}

TEST(ImageCommands, MemFillsTheList) {
  Rig r;
  r.anim->comment = "one\r\ntwo";
  r.Exec("\\mem,lst");
  EXPECT_EQ(r.h.FirstError(), "");
  EXPECT_EQ(r.h.Str("ResultStr[0]"), "one\r\ntwo");
  TKelObjectManager& objects = r.h.Script().ObjectManager();
  TKelObjectDataStringList* list = nullptr;
  for (int i = 0; i < objects.Count(); ++i)
    if (objects.At(i)->Name().ends_with("_lst,0")) list = dynamic_cast<TKelObjectDataStringList*>(objects.At(i));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Lines, (std::vector<std::string>{"one", "two"}));
}

TEST(ImageCommands, EnableAndDisablePlayStatesOnlyForZero) {
  Rig r;
  r.Exec("\\l,\"a.b\"\\e,0");
  EXPECT_EQ(r.anim->motion, 3);  // "*Enable"
  r.Exec("\\d,1\\e,1");
  EXPECT_TRUE(r.img->Visible());
  EXPECT_EQ(r.anim->motion, 3);
  r.Exec("\\d,");
  EXPECT_FALSE(r.img->Visible());  // no "*Disable": hidden
}

TEST(ImageCommands, UnknownCodesFallThrough) {
  Rig r;
  uint32_t code = 0;
  ScriptParams params = {"\\zzz"};
  EXPECT_FALSE(ScriptImageCommand(r.h.Script(), code, params, *r.img));
  r.Exec("\\zzz");
  EXPECT_TRUE(r.h.FirstError().find("(img).") != std::string::npos) << r.h.FirstError();
}

TEST(ImageCommands, CursorObjectsDriveTheRootCursorImages) {
  Rig r;
  r.Exec("\\gvar,csr,c\\gvar,scsr,s\\scp,c\\p,7,8,9,0\\scp,s\\p,1,2,3,0");
  EXPECT_EQ(r.h.FirstError(), "");
  EXPECT_EQ(r.h.Script().CursorImage().GetZ(), 9);
  EXPECT_EQ(r.h.Script().SystemCursorImage().GetZ(), 3);
}

}  // namespace
}  // namespace kel
