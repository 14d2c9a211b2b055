// Script objects as the interpreter sees them: the factory and the predeclared objects,
// swaps, the system-button rules and clicks, message and button waits.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/bindings/KelDLLCustomObject.h"
#include "engine/interpreter/ScriptMessages.h"
#include "foundation/SystemData.h"
#include "scene/ButtonLib.h"
#include "scene/KelObjectManager.h"
#include "scene/MessageLib.h"
#include "tests/engine/ScriptHarness.h"

namespace kel {
namespace {

namespace msg = script_messages;

// A button hit wherever it is clicked when `hittable`. Its action, target and label are
// its first three user texts, its custom lock and check masks its first two user integers.
class TestButtonObject : public TKelObjectDataCustom {
 public:
  // Four user integers and texts are set so that button-wait results can be checked by index. For
  // example, ResultBtnInt[3] reads 13 and ResultBtnStr[2] reads "r2". The first two texts stay
  // empty until a test sets an action or target.
  TestButtonObject(std::string_view name, uint8_t code, uint8_t category) : TKelObjectDataCustom(name, code, category) {
    button.UserInts = {10, 11, 12, 13};
    button.UserStrs = {"", "", "r2", "r3"};
  }
  TButtonLib* Button() override { return &button; }
  // The click position is ignored: whether a click hits depends only on hittable.
  bool Click(uint32_t, int, int) override { return hittable; }
  TButtonLib button;
  bool hittable = true;
};

// A message window the test drives itself: the manager's frames leave it alone.
class TestMessageObject : public TKelObjectDataCustom {
 public:
  explicit TestMessageObject(std::string_view name) : TKelObjectDataCustom(name, 7, 2) {}
  TMessageLib* Message() override { return &message; }
  TMessageLib message;
};

// Checks each listed keyword against the type code the factory gives it. Starting a script also
// predeclares sys and sound channels named "0_<name>,<index>", with index 15 present and 16
// absent.
TEST(ObjectFactory, MakesEveryKeywordAndOwnsPredeclaredObjects) {
  test::ScriptHarness h;
  ASSERT_TRUE(h.RunScript("@@top\n"));
  TKelScript& s = h.Script();
  const std::pair<const char*, int> kinds[] = {{"SYS", 1}, {"img", 6}, {"sbtn", 20}, {"theora", 38}, {"ext", 39}};
  for (const auto& [keyword, code] : kinds) {
    auto object = s.CreateObject(keyword, "o");
    ASSERT_TRUE(object) << keyword;
    EXPECT_EQ(object->TypeCode(), code) << keyword;
  }
  // An unknown keyword gives an empty result instead of throwing.
  EXPECT_FALSE(s.CreateObject("nothing", "o"));
  EXPECT_TRUE(s.ObjectManager().FindObject("0_sys,0"));
  EXPECT_TRUE(s.ObjectManager().FindObject("0_snd,15"));
  EXPECT_FALSE(s.ObjectManager().FindObject("0_snd,16"));
  // The index comes from the object's name, so "0_snd,15" gives 15.
  EXPECT_EQ(TKelScript::GetObjectNameIndex(*s.ObjectManager().FindObject("0_snd,15")), 15);
}

// Two entries load the same library as "Counter" and "COUNTER". The script's "CounTer" still finds
// a class, the name is shown folded as "counter", and the object gets type code 35.
TEST(ObjectFactory, PluginClassesMatchFoldedAndAreMadeOnce) {
  test::ScriptHarness h;
  std::filesystem::create_directories(h.dir / "DLL");
  std::filesystem::copy_file(TEST_PLUGIN_PATH, h.dir / "DLL" / "Counter.so");
  std::string error;
  const std::vector<std::string> paths = {"DLL\\Counter.dll", "DLL\\Counter.dll"};
  const std::vector<std::string> names = {"Counter", "COUNTER"};
  auto registry = TKelDLLCustomObject::Create(h.files, paths, names, error);
  ASSERT_NE(registry, nullptr) << error;
  // The registry is installed in the services before the run, so \gvar can see its classes.
  h.services.plugins = registry.get();
  ASSERT_TRUE(h.RunScript("@@top\n\\gvar,CounTer,c\n\\scp,c\n\\zz\n"));
  TKelObjectDataCustom* object = h.Script().ObjectManager().FindObject("0_c,0");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->TypeCode(), 35);
  // The harness installs no object commands: the command is reported with the class name.
  EXPECT_EQ(h.FirstError(), std::string(msg::kUndefinedCommand) + "0_c,0(counter).\\zz");
  h.Stop();  // plug-in objects go before their libraries
}

// A plug-in class named like a keyword is made instead of the built-in type; plug-in
// objects swap their instances, and a type whose payload is not exchanged reports failure.
TEST(ObjectFactory, APluginClassBeatsAKeywordAndSwapsItsInstance) {
  test::ScriptHarness h;
  std::filesystem::create_directories(h.dir / "DLL");
  std::filesystem::copy_file(TEST_PLUGIN_PATH, h.dir / "DLL" / "Counter.so");
  std::string error;
  const std::vector<std::string> paths = {"DLL\\Counter.dll"};
  const std::vector<std::string> names = {"IMG"};
  auto registry = TKelDLLCustomObject::Create(h.files, paths, names, error);
  ASSERT_NE(registry, nullptr) << error;
  h.services.plugins = registry.get();
  // Because the class "IMG" is registered, \gvar,img makes plug-in objects here. The ext objects
  // stay built-in and serve as the pair that cannot be swapped.
  ASSERT_TRUE(h.RunScript("@@top\n\\gvar,img,a,b\n\\gvar,ext,c,d\n\\swap,a,b\n"));
  EXPECT_EQ(h.FirstError(), "");
  TKelObjectDataCustom* a = h.Script().ObjectManager().FindObject("0_a,0");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->TypeCode(), 35);
  EXPECT_TRUE(h.Script().SwapObjects("0_a,0", "0_b,0"));
  // Ext objects (code 39) have nothing to exchange, so SwapObjects returns false for them.
  EXPECT_FALSE(h.Script().SwapObjects("0_c,0", "0_d,0"));
  h.Stop();
}

TEST(SwapObjects, BySoundChannelsPayloadsOrNotAtAll) {
  test::ScriptHarness h;
  // A non-zero status on stream channel 1 lets the swap be seen moving to channel 4, leaving
  // channel 1 at 0.
  h.sound.StreamChannels().At(1)->status = 3;
  ASSERT_TRUE(h.RunScript("@@top\n\\swap,snd[1],snd[4]\n"));
  EXPECT_EQ(h.FirstError(), "");
  EXPECT_EQ(h.sound.StreamChannels().At(4)->status, 3);
  EXPECT_EQ(h.sound.StreamChannels().At(1)->status, 0);

  // Image objects exchange their display objects.
  test::ScriptHarness i;
  // A fresh harness keeps the image case apart from the sound channels changed above.
  ASSERT_TRUE(i.RunScript("@@top\n\\gvar,img,a,b\n"));
  TKelObjectDataCustom* a = i.Script().ObjectManager().FindObject("0_a,0");
  TKelObjectDataCustom* b = i.Script().ObjectManager().FindObject("0_b,0");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  TImageLib* shownByA = a->Display();
  TImageLib* shownByB = b->Display();
  EXPECT_TRUE(i.Script().SwapObjects("0_a,0", "0_b,0"));
  EXPECT_EQ(a->Display(), shownByB);
  EXPECT_EQ(b->Display(), shownByA);
  i.Stop();

  test::ScriptHarness g;
  // Swapping sys with dat fails, and the error names both objects joined by "/".
  ASSERT_TRUE(g.RunScript("@@top\n\\swap,sys,dat\n"));
  EXPECT_EQ(g.FirstError(), std::string(msg::kSwapObjectsFailed) + "sys/dat");
}

// Buttons are classed by their action text, so "VIEW" still acts as the view button.
// UpdateSystemButtons recomputes locked and checked states from the lock flags, the play mode and
// the custom masks. The second call shows that earlier locks are lifted again.
TEST(SystemButtons, FollowLocksAndPlayModes) {
  test::ScriptHarness h;
  ASSERT_TRUE(h.RunScript("@@top\n\\wait,999\n"));
  TKelScript& s = h.Script();
  auto add = [&](const char* name, const char* action) {
    // 20 is the code the factory gives sbtn in the first test.
    auto object = std::make_unique<TestButtonObject>(name, 20, 8);
    object->button.UserStrs[0] = action;
    TButtonLib* button = &object->button;
    s.ObjectManager().AddObject(std::move(object));
    return button;
  };
  TButtonLib* view = add("v", "VIEW");
  TButtonLib* exit = add("e", "exit");
  TButtonLib* custom = add("c", "custom");
  TButtonLib* quickload = add("q", "quickload");
  // With lock mask 4 and check mask 2, the custom button is unlocked under a state lock mask of 0
  // and checked under check mask 2. Setting the lock mask to 4 later locks it.
  custom->UserInts[0] = 4;
  custom->UserInts[1] = 2;
  s.State().SetLockFlags(kLockView | kLockReset);
  s.State().SetPlayMode(kPlayView);
  s.State().SetCustomLockMask(0);
  s.State().SetCustomCheckMask(2);
  s.UpdateSystemButtons();
  EXPECT_TRUE(view->IsLocked());
  EXPECT_FALSE(view->IsChecked());
  EXPECT_TRUE(exit->IsLocked());
  EXPECT_FALSE(custom->IsLocked());
  EXPECT_TRUE(custom->IsChecked());
  EXPECT_FALSE(quickload->IsLocked());
  // Only the load lock remains: the view button unlocks and quickload locks.
  s.State().SetLockFlags(kLockLoad);
  s.State().SetCustomLockMask(4);
  s.UpdateSystemButtons();
  EXPECT_FALSE(view->IsLocked());
  EXPECT_TRUE(view->IsChecked());
  EXPECT_TRUE(custom->IsLocked());
  EXPECT_TRUE(quickload->IsLocked());
}

// A "Menu" click posts SystemRequest 4 with the third user text as its argument. With the target
// "SELF", the label in the third user text is called inside the running script instead, and no
// request is posted.
TEST(SystemButtons, ClicksPostTheirRequestOrCallTheirLabel) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\n\\gvar,int,n\n\\wait,999\n@@mine\n\\cal,n=7\n\\ret\n");
  ASSERT_TRUE(h.Start());
  h.Run(1);
  TKelScript& s = h.Script();
  auto object = std::make_unique<TestButtonObject>("b", 20, 8);
  TButtonLib& button = object->button;
  s.ObjectManager().AddObject(std::move(object));
  button.UserStrs[0] = "Menu";
  button.UserStrs[2] = "@@m";
  s.Click(5, 5, 0, false);
  EXPECT_EQ(s.SystemRequest, 4);
  EXPECT_EQ(s.SystemRequestArg, "@@m");
  // Cleared so that the second click can be shown to post nothing.
  s.SystemRequest = 0;
  button.UserStrs[1] = "SELF";
  button.UserStrs[2] = "@@mine";
  s.Click(5, 5, 2, false);
  EXPECT_EQ(s.SystemRequest, 0);
  // No frame runs after the click, so the called label has already run to \ret inside Click
  // itself.
  EXPECT_EQ(h.Int("n"), 7);
}

// The routine's wait kind follows the window's state: page wait, then typing wait. Once the window
// is done, the next frame runs \cal,n=1.
TEST(Waits, MessageWindowsDecideTheMessageWait) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\n\\gvar,int,n\n\\msg\n\\cal,n=1\n\\wait,999\n");
  ASSERT_TRUE(h.Start());
  auto object = std::make_unique<TestMessageObject>("m");
  TMessageLib& message = object->message;
  h.Script().ObjectManager().AddObject(std::move(object));
  message.SetWindowRect(0, 0, 64, 32);  // one line
  message.DefaultSpeed = 10;
  message.AddText("a[n]b");
  // The assertion confirms the window reached its page wait before any script frame runs.
  message.Update(nullptr, 0xFFFFFFFFu, 1000);
  ASSERT_EQ(message.GetState(), TMessageLib::kWaitingForPage);
  h.Run(2);
  EXPECT_EQ(h.Script().CurrentRoutine().WaitKind, kWaitMessagePage);
  // Advancing the page puts the window back into typing.
  message.Advance(1, true);
  ASSERT_EQ(message.GetState(), TMessageLib::kTyping);
  h.Run(1);
  EXPECT_EQ(h.Script().CurrentRoutine().WaitKind, kWaitMessageTyping);
  message.FinishTyping();
  ASSERT_EQ(message.GetState(), TMessageLib::kDone);
  h.Run(1);
  EXPECT_EQ(h.Int("n"), 1);
}

// A \btn wait ends only on a click that hits a button. The click fills ResultBtn and its Int and
// Str arrays from that button, and the script continues on the next frame. The timed \btn,30 runs
// out within the four 16 ms frames (64 ms) run later.
TEST(Waits, ButtonWaitTakesTheClickedButtonsResults) {
  test::ScriptHarness h;
  h.AddScript("StartUp.s", "@@top\n\\gvar,int,n\n\\btn\n\\cal,n=1\n\\btn,30\n\\cal,n=2\n\\wait,999\n");
  ASSERT_TRUE(h.Start());
  auto object = std::make_unique<TestButtonObject>("choice", 8, 3);
  TestButtonObject& choice = *object;
  h.Script().ObjectManager().AddObject(std::move(object));
  h.Run(1);
  choice.hittable = false;
  h.Script().Click(1, 1, 0, false);  // a click on nothing leaves the wait
  h.Run(1);
  // n is still 0, so the missed click did not end the wait.
  EXPECT_EQ(h.Int("n"), 0);
  choice.hittable = true;
  h.Script().Click(1, 1, 0, false);
  // The results are set by the click itself, before any frame runs.
  EXPECT_EQ(h.Str("ResultBtn"), "choice");
  EXPECT_EQ(h.Int("ResultBtnInt[3]"), 13);
  EXPECT_EQ(h.Str("ResultBtnStr[2]"), "r2");
  h.Run(1);
  EXPECT_EQ(h.Int("n"), 1);
  // A timed button wait that runs out clears the button results.
  h.Run(4);
  EXPECT_EQ(h.Int("n"), 2);
  // The name and the integer array are both reset, not just the name.
  EXPECT_EQ(h.Str("ResultBtn"), "");
  EXPECT_EQ(h.Int("ResultBtnInt[0]"), 0);
}

}  // namespace
}  // namespace kel
