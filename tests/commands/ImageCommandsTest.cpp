// The image commands driven by scripts, one line per row: the results each leaves and
// the error text it logs.

#include "commands/ImageCommands.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/interpreter/KelScript.h"
#include "foundation/MiscMath.h"
#include "foundation/SystemData.h"
#include "scene/ImageLib.h"
#include "scene/KelObjectManager.h"
#include "scene/ScriptObjectClasses.h"
#include "tests/commands/CommandRig.h"

namespace kel {
namespace {

// Makes a fresh rig with a string list "lst" and an image object "pic", plus two data files. The
// rows below expect "a.b" to load at 200 x 100.
std::unique_ptr<test::CommandRig> MakeImageRig() {
  return std::make_unique<test::CommandRig>(std::vector<std::pair<std::string, std::string>>{{"list", "lst"}, {"img", "pic"}},
                                            std::vector<std::pair<std::string, std::string>>{{"a.b", "x"}, {"b.png", "x"}});
}

// Every row runs against "pic" in a fresh image rig.
void Check(std::span<const test::CommandRow> rows) { test::CheckRows(MakeImageRig, "pic", rows); }

TEST(ImageCommands, SettersAndTheirQueries) {
  // The scale queries answer 20 units per percent: 50 percent reads back as 1000, 200 percent as
  // 4000, and the default 100 as 2000. The setters clamp their values, for example speed 99999 to
  // 10000, strength 300 to 200, negative \wim to 0, and \gfk outside its range to 255. An empty
  // argument takes a default: strength 100, \in 255.
  const test::CommandRow rows[] = {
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
      {"\\m,2\\m,\"nope\"\\?m", {2}, {"*OffMouse"}},  // a state without a motion changes nothing
      {"\\l,\"a.b\"\\e,\\gm", {3}, {"*Enable"}},
      {"\\p,1,2,3,0\\a,5,0\\in,0\\i\\?p,0,0", {0, 0, 0}, {}},
      {"\\p,1,2,3,0\\a,5,0\\in,0\\i\\?a", {255}, {}},
      {"\\in,0\\i\\?in", {255}, {}},
      {"\\mm,4\\?mm", {4, 100}, {}},
      {"\\lsk,3,40\\?lsk,3", {40}, {}},
      {"\\li,3,\"b.png\"\\?li,3", {}, {"b.png"}},
      {"\\li,3,\"b.png\"\\li,3,\"\"\\?li,3", {}, {""}},  // an empty name clears the entry
      {"\\ls,31,\"b.png\"\\?ls,31", {}, {"b.png"}},
      {"\\sc,5\\?sc", {5}, {}},
      {"\\dc,15\\?dc", {15}, {}},
      {"\\?sc", {14}, {}},  // the defaults: stream count - 2, effect count - 4
      {"\\?dc", {12}, {}},
      {"\\?wh,0", {0, 0}, {}},  // no such entry: nothing set
  };
  Check(rows);
}

// Each expected error is matched only by its start, which begins with the command's own code.
// Other rows show that \sc,16 keeps the default channel 14 and that \?lv,300 logs nothing.
TEST(ImageCommands, RangeErrors) {
  const test::CommandRow rows[] = {
      {"\\?li,32", {}, {}, "\\?li\x81" "F"},
      {"\\?ls,-1", {}, {}, "\\?ls\x81" "F"},
      {"\\fo,40,\"x\"", {}, {}, "\\fo\x81" "F"},
      {"\\?fo,32", {}, {}, "\\?fo\x81" "F"},
      {"\\gfs,0,1", {}, {}, "\\gfs\x81" "F"},
      {"\\?gfs,32", {}, {}, "\\?gfs\x81" "F"},
      {"\\gfk,32,1", {}, {}, "\\gfk\x81" "F"},
      {"\\?gfk,0", {}, {}, "\\?gfk\x81" "F"},
      {"\\sc,99", {}, {}, "\\sc:"},
      {"\\sc,16\\?sc", {14}, {}, "\\sc:"},  // the channel stays
      {"\\dc,16", {}, {}, "\\dc:"},
      {"\\dc,-1", {}, {}, "\\dc:"},
      {"\\mem,pic", {}, {""}, "\\mem:"},
      {"\\li,0,\"nothere.png\"", {}, {}, "FileIO"},  // the search path reports the missing file
      {"\\?lv,300", {}, {}, ""},
  };
  Check(rows);
}

// With refuse set, the fake animation fails every load. The errors name all the files joined by
// ':' and, for entries, the entry number, and the queries afterwards answer empty names.
TEST(ImageCommands, LoadFailuresNameTheFiles) {
  const test::CommandRow rows[] = {
      {"\\l,\"a.b\",\"b.png\"\\?l", {}, {"", ""},
       "\\l\x81" "F\x89\xE6\x91\x9C\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s\x81" "Fa.b:b.png"},
      {"\\li,3,\"b.png\"\\?li,3", {}, {""},
       "\\li\x81" "F\x89\xE6\x91\x9C\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s\x81" "FNo3:b.png"},
      {"\\ls,7,\"a.b\"", {}, {},
       "\\ls\x81" "F\x83T\x83" "E\x83\x93\x83h\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s\x81" "FNo7:a.b"},
  };
  // A lambda is used as the factory so that each row's fresh rig refuses loads before its line
  // runs.
  test::CheckRows(
      [] {
        auto r = MakeImageRig();
        r->Animation("pic")->refuse = true;
        return r;
      },
      "pic", rows);
}

TEST(ImageCommands, AnimationFacts) {
  auto r = MakeImageRig();
  test::FakeAnimation& anim = *r->Animation("pic");
  anim.length = 1234;
  anim.speed = 0.5f;
  r->Exec("pic", "\\?tt");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 1234);
  r->Exec("pic", "\\?ps");
  // The speed of 0.5 is answered as a percentage, 50.
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 50);
  // Entry 0 answers 30 x 40. The entry with a negative width answers 0 x 0, as do indexes past the
  // table, a negative index and a missing index. Each line first puts 7 into ResultInt[0] with
  // \?a, so the expected zeros also show that this earlier answer is not left behind.
  anim.entrySizes = {{30, 40}, {-1, 0}};
  const std::pair<const char*, std::vector<int>> sizes[] = {
      {"\\?wh,0", {30, 40}}, {"\\?wh,1", {0, 0}}, {"\\?wh,2", {0, 0}}, {"\\?wh,-1", {0, 0}}, {"\\?wh", {0, 0}}};
  for (const auto& [line, wh] : sizes) {
    r->Exec("pic", "\\a,7,0\\?a" + std::string(line));
    EXPECT_EQ(r->h.Int("ResultInt[0]"), wh[0]) << line;
    EXPECT_EQ(r->h.Int("ResultInt[1]"), wh[1]) << line;
  }
  EXPECT_EQ(r->h.FirstError(), "");
}

TEST(ImageCommands, OldLoadTimeInvalidityDropsTheNextFramesTime) {
  for (const bool on : {false, true}) {
    auto r = MakeImageRig();
    SystemConfig().OldLoadTimeInvalidity = on;
    // Sets up a linear move of x from 0 to 100 over 1000 ms, then loads a picture. With the switch
    // on, the 500 ms frame after the load is dropped and x stays at 0. With it off, x reaches the
    // half-way point, 50.
    r->Exec("pic", "\\p,0,0,0,0\\mm,1\\p,100,0,0,1000\\l,\"a.b\"");
    r->h.Run(1, 500);
    // The global switch is reset before the check, so a failed expectation cannot leave it set for
    // later tests.
    SystemConfig().OldLoadTimeInvalidity = false;
    EXPECT_EQ(r->Display("pic")->CurrentX(), on ? 0 : 50) << on;
  }
}

TEST(ImageCommands, DisplayRectShowsTheObjectOnlyUnderTheMouse) {
  auto r = MakeImageRig();
  r->Exec("pic", "\\l,\"a.b\"\\e,1\\p,100,100,0,0\\ds,0,0,50,20");
  TImageLib& img = *r->Display("pic");
  test::FakeAnimation& anim = *r->Animation("pic");
  // The picture is at (100,100) and its display rect covers x 100..149 and y 100..119. The points
  // are: inside; to the right; below; and the last pixel inside. The drawn count is cumulative, so
  // only the first and last draws add one.
  const std::pair<int, int> points[] = {{110, 110}, {160, 110}, {110, 125}, {149, 119}};
  const size_t drawn[] = {1, 1, 1, 2};
  for (size_t i = 0; i < 4; ++i) {
    img.MouseEvent(1, 0, points[i].first, points[i].second);
    img.Draw(nullptr, 255);
    EXPECT_EQ(anim.drawnAlpha.size(), drawn[i]) << i;
  }
}

TEST(ImageCommands, LayerQueryLeavesResultsEmpty) {
  auto r = MakeImageRig();
  // The layer query clears the integer results, so the 77 written by \?a does not survive it.
  r->Exec("pic", "\\a,77,0\\?a\\lv,4,0\\?lv,4");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 0);  // the alpha answer is gone
}

TEST(ImageCommands, MemFillsTheList) {
  auto r = MakeImageRig();
  // The comment's CRLF splits it into two lines of "lst", while ResultStr[0] keeps the raw text.
  r->Animation("pic")->comment = "one\r\ntwo";
  r->Exec("pic", "\\mem,lst");
  EXPECT_EQ(r->h.FirstError(), "");
  EXPECT_EQ(r->h.Str("ResultStr[0]"), "one\r\ntwo");
  auto* list = dynamic_cast<TKelObjectDataStringList*>(r->Object("lst"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Lines, (std::vector<std::string>{"one", "two"}));
}

TEST(ImageCommands, EnableAndDisablePlayStatesOnlyForZero) {
  auto r = MakeImageRig();
  test::FakeAnimation& anim = *r->Animation("pic");
  TImageLib& img = *r->Display("pic");
  // With a picture loaded, \e,0 plays "*Enable". After \d,1, \e,1 shows the picture without
  // playing it again. \d with an empty argument hides the picture because there is no "*Disable"
  // motion.
  r->Exec("pic", "\\l,\"a.b\"\\e,0");
  EXPECT_EQ(anim.motion, 3);  // "*Enable"
  r->Exec("pic", "\\d,1\\e,1");
  EXPECT_TRUE(img.Visible());
  EXPECT_EQ(anim.motion, 3);
  r->Exec("pic", "\\d,");
  EXPECT_FALSE(img.Visible());  // no "*Disable": hidden
}

TEST(ImageCommands, UnknownCodesFallThrough) {
  auto r = MakeImageRig();
  ScriptParams params = {"\\zzz"};
  // Called directly, the set returns false for an unknown code, so the caller can pass the code
  // on. 0x7A7A7A holds the three letters of "zzz", one byte each, just as 0x70 holds "p" further
  // down.
  EXPECT_FALSE(ScriptImageCommand(r->Script(), 0x7A7A7A, params, *r->Display("pic")));
  r->Exec("pic", "\\zzz");
  // Run through the script, the code that falls through is logged with the object's class,
  // "(img)".
  EXPECT_TRUE(r->h.FirstError().find("(img).") != std::string::npos) << r->h.FirstError();
}

TEST(ImageCommands, AFieldPastTheEndIsAScriptErrorOfTheLine) {
  // Engine code may hand a set a line shorter than the interpreter's nine fields.
  auto r = MakeImageRig();
  TImageLib& img = *r->Display("pic");
  // Putting z at 7 first means an unchanged z shows that the short line applied nothing.
  img.MoveTo(5, 6, 7, 100, 100, 0, 0);
  // The line has only three fields, so \p's read of index 3 fails, and the error reports that
  // index.
  ScriptParams params = {"\\p", "1", "2"};
  EXPECT_TRUE(ScriptImageCommand(r->Script(), 0x70, params, img));
  EXPECT_EQ(r->h.FirstError(), "\\p:List index out of bounds (3)");
  EXPECT_EQ(img.GetZ(), 7);  // nothing changed
}

TEST(ImageCommands, CursorObjectsDriveTheRootCursorImages) {
  auto r = MakeImageRig();
  // \gvar makes the cursor objects "c" and "s". \scp then moves the scope to each in turn, so each
  // \p lands on the cursor image in scope: z 9 for the cursor, z 3 for the system cursor.
  r->Exec("pic", "\\gvar,csr,c\\gvar,scsr,s\\scp,c\\p,7,8,9,0\\scp,s\\p,1,2,3,0");
  EXPECT_EQ(r->h.FirstError(), "");
  EXPECT_EQ(r->Script().CursorImage().GetZ(), 9);
  EXPECT_EQ(r->Script().SystemCursorImage().GetZ(), 3);
  // The cursor object "c" rejects the hit query, and its error names the class "(csr)".
  r->Exec("c", "\\?hit,0,0");  // cursors take the image set only
  EXPECT_TRUE(r->h.FirstError().find("(csr).") != std::string::npos) << r->h.FirstError();
}

TEST(ImageCommands, HitQueryFollowsTheScenesInputRouting) {
  test::CommandRig r({{"img", "back"}, {"img", "front"}}, {{"a.b", "x"}});
  // Two 200 x 100 pictures; the front one at z 5 covers the right half of the back one.
  r.Exec("back", "\\l,\"a.b\"\\e,1\\p,0,0,0,0");
  r.Exec("front", "\\l,\"a.b\"\\e,1\\p,100,0,5,0");
  r.h.Run(1);
  struct Row {
    const char* object;
    const char* lines;
    int32_t result;
  };
  // Where the two pictures overlap, both report a hit. Front misses at x 50 and back misses at x
  // 250. Once front blocks, back gets no hit under it. In the last row, the first query has no y
  // and so asks the mouse; the second query's answer replaces it.
  const Row rows[] = {
      {"back", "\\?hit,150,50", 1},
      {"front", "\\?hit,150,50", 1},
      {"back", "\\?hit,50,50", 1},
      {"front", "\\?hit,50,50", 0},
      {"back", "\\?hit,250,50", 0},
      {"front", "\\mi,1\\scp,back\\?hit,150,50", 0},  // under a blocking object
      {"back", "\\?hit,50,50", 1},
      {"back", "\\?hit,50,\\?hit,50,50", 1},
  };
  for (const Row& row : rows) {
    r.Exec(row.object, row.lines);
    EXPECT_EQ(r.h.Int("ResultInt[0]"), row.result) << row.object << " " << row.lines;
  }
  EXPECT_EQ(r.h.FirstError(), "");
  // With a coordinate missing, the mouse position is asked.
  r.h.input.SetMousePos(250, 50);
  // The mouse position is only taken after the input's start-up frames have passed.
  r.h.Run(10);  // past the input's start-up mute
  EXPECT_EQ(r.h.input.MouseX(), 250);
  r.Exec("front", "\\?hit,150,");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 1);
  r.h.input.SetMousePos(0, 500);
  r.h.Run(1);
  // The missing x comes from the mouse at 0, which lies outside front's span of 100..300.
  r.Exec("front", "\\?hit,,50");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 0);
}

TEST(ImageCommands, CodesAndScopes) {
  test::CommandRig r({{"img", "a"}, {"img", "b"}}, {});
  struct Row {
    const char* lines;
    int32_t result;
  };
  // Lines run with no object in front, so \scp picks the target. With two objects in scope, a
  // query answers from the last one listed: "a,b" answers b's 9 and "b,a" answers a's 7.
  const Row rows[] = {
      {"\\scp,a\\P,1,2,3,0\\GZ", 3},        // capitals pack alike
      {"\\scp,a\\tab,4\\?TABLE", 4},        // longer names go by their first four letters
      {"\\scp,a,b\\p,0,0,7,0\\scp,b\\gz", 7},  // two objects in scope: both move
      {"\\scp,b\\p,0,0,9,0\\scp,a,b\\gz", 9},  // a query leaves the last object's answer
      {"\\scp,b,a\\gz", 7},
  };
  for (const Row& row : rows) {
    r.h.Script().ExecCommandText(std::string("\\") + row.lines);
    EXPECT_EQ(r.h.Int("ResultInt[0]"), row.result) << row.lines;
  }
  EXPECT_EQ(r.h.FirstError(), "");
}

TEST(ImageCommands, AmongEqualDepthsTheLaterObjectIsInFront) {
  // Input walks equal priorities from the end of the object list: of two blocking objects
  // at one depth, the one made later hides the other.
  test::CommandRig r({{"img", "first"}, {"img", "second"}, {"img", "third"}}, {{"a.b", "x"}});
  // All three pictures are made blocking at the same depth 5 before third is moved behind the
  // others.
  for (const char* name : {"first", "second", "third"}) r.Exec(name, "\\l,\"a.b\"\\e,1\\p,0,0,5,0\\mi,1");
  r.Exec("third", "\\p,0,0,4,0");  // behind the others
  r.h.Run(1);
  // Second, the later of the two at depth 5, hides first. Third sits behind both and is not hit.
  const std::pair<const char*, int32_t> rows[] = {{"first", 0}, {"second", 1}, {"third", 0}};
  for (const auto& [name, hit] : rows) {
    r.Exec(name, "\\?hit,10,10");
    EXPECT_EQ(r.h.Int("ResultInt[0]"), hit) << name;
  }
  r.Exec("second", "\\mi,0");  // no longer blocking: the next in the walk is hit too
  // Once second no longer blocks, first is hit too. First still blocks, so third stays unhit.
  for (const auto& [name, hit] : {std::pair{"first", 1}, std::pair{"second", 1}, std::pair{"third", 0}}) {
    r.Exec(name, "\\?hit,10,10");
    EXPECT_EQ(r.h.Int("ResultInt[0]"), hit) << name;
  }
  EXPECT_EQ(r.h.FirstError(), "");
}

TEST(ImageCommands, EveryVisualHandlerTakesTheHitQuery) {
  // One object of each visual kind: each takes \?hit without an error. For "s", the \?p query puts
  // z into ResultInt[2].
  test::CommandRig r({{"simg", "s"}, {"msg", "m"}, {"btn", "b"}, {"sbtn", "sb"}});
  for (const char* object : {"s", "m", "b", "sb"}) {
    r.Exec(object, "\\?hit,0,0");
    EXPECT_EQ(r.h.FirstError(), "") << object;
  }
  r.Exec("s", "\\p,1,2,3,0\\?p,0,0");
  EXPECT_EQ(r.h.Int("ResultInt[2]"), 3);
  EXPECT_EQ(r.h.FirstError(), "");
}

// The curve of a move mode as the display object's Part tables it, over the easing
// functions of the math routines.
float Curve(int mode, float s, float e, float t, float f) {
  // Modes 3 and 6 share ease-out; the test checks mode 6 only loosely, because it shakes. Modes 2
  // and 5 repeat each endpoint as the control point. Any other mode, 0 or 9 here, jumps straight
  // to the end value.
  switch (mode) {
    case 1: return TweenLinear(s, e, t, f);
    case 2: return TweenBSpline(s, s, e, e, t, f);
    case 3: case 6: return TweenEaseOut(s, e, t, f);
    case 4: return TweenEaseIn(s, e, t, f);
    case 5: return TweenHermite(s, s, e, e, t, 1, 1, f);
    case 7: return TweenEaseOutIn(s, e, t, f);
    case 8: return TweenEaseInOut(s, e, t, f);
    default: return e;
  }
}

TEST(ImageCommands, MovesAndFadesFollowTheirCurvesOnTheClock) {
  struct Row {
    int mode, strength;
  };
  const Row rows[] = {{0, 100}, {1, 100}, {1, 40}, {2, 100}, {3, 100}, {3, 200}, {4, 100},
                      {5, 100}, {6, 100}, {7, 100}, {8, 100}, {8, 0}, {9, 100}};
  const int duration = 1000, step = 90;
  // Each mode runs in a fresh rig. The picture starts at (-200,40,10) with alpha 0. It then moves
  // to (800,-360,1010) over 1000 ms with scales 300 and 50 and angle 30, and fades to 255 over 500
  // ms.
  for (const Row& row : rows) {
    auto r = MakeImageRig();
    TImageLib& img = *r->Display("pic");
    r->Exec("pic", "\\p3,-200,40,10,100,100,0,0\\a,0,0");
    r->Exec("pic", "\\mm," + std::to_string(row.mode) + "," + std::to_string(row.strength) +
                       "\\p3,800,-360,1010,300,50,30," + std::to_string(duration) + "\\a,255,500");
    const float f = static_cast<float>(row.strength) * 0.01f;
    // Steps of 90 ms run up to 1080 ms, so the last step is past the end. Progress is counted in
    // 1024ths: at 450 ms, 550 ms are left, 550*1024/1000 gives 563, so p is 461 and t is about
    // 0.45. Once p reaches 1024, the target itself is expected.
    for (int elapsed = step; elapsed <= duration + step; elapsed += step) {
      r->h.Run(1, step);
      const int left = std::max(0, duration - elapsed);
      const int p = 1024 - left * 1024 / duration;
      const float t = static_cast<float>(p) / 1024.0f;
      auto at = [&](float s, float e) {
        return static_cast<int>(RoundHalfAway(p >= 1024 ? e : Curve(row.mode, s, e, t, f)));
      };
      const std::string when = "mode " + std::to_string(row.mode) + "," + std::to_string(row.strength) + " at " +
                               std::to_string(elapsed);
      EXPECT_EQ(img.CurrentZ(), at(10, 1010)) << when;
      if (row.mode != 6) {
        EXPECT_EQ(img.CurrentX(), at(-200, 800)) << when;
        EXPECT_EQ(img.CurrentY(), at(40, -360)) << when;
      } else {
        // x and y shake about the curve, less and less towards the end.
        EXPECT_LE(std::abs(img.CurrentX() - at(-200, 800)), static_cast<int>(20 * f * (1 - t)) + 1) << when;
      }
      // The fade is linear whatever the move mode.
      const int fadeLeft = std::max(0, 500 - elapsed);
      // At 90 ms, 410 ms of the fade are left, 410*1024/500 gives 839, so t is 185/1024 and alpha
      // rounds to 46.
      const float ft = static_cast<float>(1024 - fadeLeft * 1024 / 500) / 1024.0f;
      EXPECT_EQ(img.Alpha(), static_cast<int>(RoundHalfAway(TweenLinear(0, 255, ft, 1)))) << when;
    }
    // The queries answer the targets all along.
    r->Exec("pic", "\\?p3,0,0");
    // The target scales read back at 20 units per percent: 300 percent gives 6000 and 50 gives
    // 1000. The angle gives 30.
    EXPECT_EQ(r->h.Int("ResultInt[3]"), 6000);
    EXPECT_EQ(r->h.Int("ResultInt[4]"), 1000);
    EXPECT_EQ(r->h.Int("ResultInt[5]"), 30);
    EXPECT_EQ(r->h.FirstError(), "");
  }
}

TEST(ImageCommands, HalfWayAtHalfTime) {
  auto r = MakeImageRig();
  r->Exec("pic", "\\p,0,0,0,0\\a,0,0\\mm,1\\p,100,-50,8,1000\\a,200,1000\\?p,0,0");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 100);  // queries answer the targets at once
  r->h.Run(1, 500);
  TImageLib& img = *r->Display("pic");
  // Half-way through a linear move the values are halves: 100 gives 50, -50 gives -25, 8 gives 4,
  // and alpha 200 gives 100.
  EXPECT_EQ(img.CurrentX(), 50);
  EXPECT_EQ(img.CurrentY(), -25);
  EXPECT_EQ(img.CurrentZ(), 4);
  EXPECT_EQ(img.Alpha(), 100);
  r->h.Run(1, 500);
  EXPECT_EQ(img.CurrentX(), 100);
  EXPECT_EQ(img.Alpha(), 200);
}

TEST(ImageCommands, NamesOnlyRecordsAndTheRestoreReplays) {
  auto r = MakeImageRig();
  test::FakeAnimation& anim = *r->Animation("pic");
  TImageLib& img = *r->Display("pic");
  // The guard sets the mode and clears it when destroyed, so reset() can end the mode at a chosen
  // point while the mode is still cleared if the test ends earlier.
  struct NamesOnly {
    NamesOnly() { SystemConfig().NamesOnlyMode = 1; }
    ~NamesOnly() { SystemConfig().NamesOnlyMode = 0; }
  };
  auto namesOnly = std::make_unique<NamesOnly>();
  // While only names are recorded, the load, \e,0, the motion and the entry load run without
  // loading or playing anything, but their names can still be queried.
  r->Exec("pic", "\\l,\"a.b\"\\e,0\\m,\"*OffMouse\"\\li,2,\"b.png\"\\p,5,6,7,0");
  EXPECT_EQ(r->h.FirstError(), "");
  EXPECT_TRUE(anim.loads.empty());  // nothing loaded or played while names are recorded
  EXPECT_EQ(anim.selects, 0);
  EXPECT_TRUE(img.Visible());
  r->Exec("pic", "\\?l\\?li,2");
  EXPECT_EQ(r->h.Str("ResultStr[0]"), "b.png");
  namesOnly.reset();
  // RestoreAll replays what was recorded. The picture is loaded once, as "a.b", and the recorded
  // motion is back in state 2, "*OffMouse".
  r->Script().ObjectManager().RestoreAll();
  EXPECT_EQ(anim.loads, (std::vector<std::string>{"a.b"}));
  EXPECT_TRUE(img.Visible());
  EXPECT_TRUE(img.GetEnabled());
  r->Exec("pic", "\\gm");
  EXPECT_EQ(r->h.Int("ResultInt[0]"), 2);
  EXPECT_EQ(r->h.Str("ResultStr[0]"), "*OffMouse");
  r->Exec("pic", "\\?l");
  EXPECT_EQ(r->h.Str("ResultStr[0]"), "a.b");
  EXPECT_EQ(r->h.FirstError(), "");
}

TEST(ImageCommands, TheKeyboardCursorVisitsSelectPoints) {
  test::CommandRig r({{"img", "a"}, {"img", "b"}, {"img", "c"}}, {{"a.b", "x"}});
  SystemConfig().ScreenWidth = 800;
  SystemConfig().ScreenHeight = 600;
  // Each select point lies 10,10 inside its picture, so the cursor lands at 110,110 on a and
  // 310,110 on b. The tab order is b, a, c.
  r.Exec("a", "\\l,\"a.b\"\\e,1\\p,100,100,0,0\\sp,10,10\\tab,2");
  r.Exec("b", "\\l,\"a.b\"\\e,1\\p,300,100,0,0\\sp,10,10\\tab,1");
  r.Exec("c", "\\l,\"a.b\"\\p,100,300,0,0\\sp,10,10\\tab,3");  // not enabled: no candidate
  r.h.input.SetMousePos(110, 110);
  r.h.Run(10);  // past the input's start-up mute
  // Key actions: 26 left, 27 right, 28 up, 29 down; 30 next and 31 previous in tab order.
  struct Row {
    int action, x, y;
  };
  auto walk = [&](std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
      r.Script().ObjectManager().MoveKeyboardCursor(row.action);
      r.h.Run(1);
      EXPECT_EQ(r.h.input.MouseX(), row.x) << row.action;
      EXPECT_EQ(r.h.input.MouseY(), row.y) << row.action;
    }
  };
  // Tab order b (1), a (2); nothing lies below a.
  walk({{27, 310, 110}, {26, 110, 110}, {29, 110, 110}, {30, 310, 110}, {31, 110, 110}, {31, 310, 110}});
  r.Exec("c", "\\e,1");
  // With c enabled, down from a reaches c and up comes back to a. Next goes from a to c, then
  // wraps from c to b.
  walk({{29, 110, 310}, {28, 110, 110}, {30, 110, 310}, {30, 310, 110}});
  // Out of the mouse mask, b is no candidate either: from where it was, nothing lies to the
  // right, so the cursor goes to the nearest candidate, a; from a, nothing lies either way.
  r.Exec("b", "\\in,0");
  walk({{27, 110, 110}, {27, 110, 110}, {26, 110, 110}});
  EXPECT_EQ(r.h.FirstError(), "");
}

}  // namespace
}  // namespace kel
