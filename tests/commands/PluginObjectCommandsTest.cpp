// Commands on objects of a plug-in class, through the test plug-in (one counter each).

#include "commands/PluginObjectCommands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "commands/ObjectCommandSets.h"
#include "engine/bindings/KelDLLCustomObject.h"
#include "engine/interpreter/ScriptMessages.h"
#include "tests/engine/ScriptHarness.h"

namespace kel {
namespace {

struct PluginRig {
  PluginRig() {
    std::filesystem::create_directories(h.dir / "DLL");
    std::filesystem::copy_file(TEST_PLUGIN_PATH, h.dir / "DLL" / "Counter.so");
    std::string error;
    const std::vector<std::string> paths = {"DLL\\Counter.dll"}, names = {"counter"};
    registry = TKelDLLCustomObject::Create(h.files, paths, names, error);
    EXPECT_NE(registry, nullptr) << error;
    h.services.plugins = registry.get();
    InstallObjectCommands(h.Script().ObjectCommands());
  }
  ~PluginRig() { h.Stop(); }  // plug-in objects go before their library
  test::ScriptHarness h;
  std::unique_ptr<TKelDLLCustomObject> registry;
};

TEST(PluginObjectCommands, PassParametersAndCopyResultsBack) {
  PluginRig r;
  ASSERT_TRUE(r.h.RunScript(
      "@@top\n\\gvar,counter,c\n\\gvar,int,n\n\\cal,n=3\n\\scp,c\n\\add,5\n\\add,n*2\n"
      "\\cal,ResultStr[5]=\"old\"\n\\get\n"));
  EXPECT_EQ(r.h.FirstError(), "");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 11);
  EXPECT_EQ(r.h.Str("ResultStr[0]"), "value=11");
  EXPECT_EQ(r.h.Str("ResultStr[5]"), "");  // results cleared before the copy
}

TEST(PluginObjectCommands, EchoAndCutTexts) {
  PluginRig r;
  // "measure" answers the text lengths in Int[1..7]; what it leaves keeps the parameters.
  const std::string line = "\\measure,\"ab\",7,,\"" + std::string(300, 'x') + "\"\n";
  ASSERT_TRUE(r.h.RunScript("@@top\n\\gvar,counter,c\n\\scp,c\n" + line));
  EXPECT_EQ(r.h.FirstError(), "");
  EXPECT_EQ(r.h.Str("ResultStr[0]"), "ab");
  EXPECT_EQ(r.h.Int("ResultInt[0]"), 0);  // a text without a number
  EXPECT_EQ(r.h.Int("ResultInt[1]"), 2);
  EXPECT_EQ(r.h.Int("ResultInt[2]"), 1);
  EXPECT_EQ(r.h.Str("ResultStr[1]"), "7");
  EXPECT_EQ(r.h.Int("ResultInt[3]"), 0);  // an empty field stays empty
  EXPECT_EQ(r.h.Str("ResultStr[2]"), "");
  EXPECT_EQ(r.h.Int("ResultInt[4]"), 255);
  EXPECT_EQ(r.h.Str("ResultStr[3]").size(), 255u);
}

TEST(PluginObjectCommands, UnknownCommandIsReportedWithTheClassName) {
  PluginRig r;
  ASSERT_TRUE(r.h.RunScript("@@top\n\\gvar,counter,c\n\\scp,c\n\\zz,1\n"));
  EXPECT_EQ(r.h.FirstError(), std::string(script_messages::kUndefinedCommand) + "0_c,0(counter).\\zz,1");
}

}  // namespace
}  // namespace kel
