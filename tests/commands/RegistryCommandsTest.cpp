// The "reg" object through scripts on a store in a temporary folder: every code, root
// names compared exactly, key and value lists into "list" objects, and the answers of a
// context without a store.

#include "commands/RegistryCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/posix/FileRegistryStore.h"
#include "scene/ScriptObjectClasses.h"
#include "tests/commands/CommandRig.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

using Objects = std::vector<std::pair<std::string, std::string>>;

struct RegistryRig : test::CommandRig {
  explicit RegistryRig(bool withStore = true)
      : test::CommandRig(Objects{{"reg", "r"}, {"list", "names"}, {"math", "m"}}),
        store(dir.path() / "registry.txt",
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\tInstallDir\tSZ\tC:\\Game\n"
              "HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\tVersion\tDWORD\t3\n") {
    // With withStore false the registry service is left as the base rig set it, which is what the
    // no-store test relies on.
    if (withStore) h.services.registry = &store;
  }
  // Members are built in declaration order, so dir must stay above store: the store's constructor
  // already uses dir.path().
  test::TempDir dir;
  platform::FileRegistryStore store;
};

// Reads the lines that the key-list and value-list commands fill in the "names" list object.
std::vector<std::string>& Lines(test::CommandRig& rig) {
  return dynamic_cast<TKelObjectDataStringList*>(rig.Object("names"))->Lines;
}

TEST(RegistryCommands, EveryCodeAnswersThroughTheStore) {
  const char* u = "\"HKEY_CURRENT_USER\",\"Software\\Kel\"";
  const std::string user = u;
  // Each row pairs one script line with its expected answer. A leading "s:" compares ResultStr[0];
  // anything else is parsed with stoi and compared with ResultInt[0]. For example, "Score" written
  // as 1200 and read back as "score" answers 1200, because value names match without regard to
  // case.
  const std::string rows[][2] = {
      {"\\?k," + user, "0"},
      {"\\k," + user + "\\?k," + user, "1"},
      {"\\vi," + user + ",\"Score\",1200\\?v," + user + ",\"score\"", "1200"},
      {"\\vi," + user + ",\"Neg\",-5\\?v," + user + ",\"neg\"", "-5"},
      {"\\vs," + user + ",\"Name\",\"kel\"\\?v," + user + ",\"NAME\"", "s:kel"},
      {"\\?v," + user + ",\"none\"", "0"},
      {"\\?v,\"HKEY_CURRENT_USER\",\"No\\Such\",\"x\"", "0"},
      {"\\vi," + user + ",\"a\",1\\dv," + user + ",\"a\"\\?v," + user + ",\"a\"", "0"},
      {"\\dv," + user + ",\"never\"", "0"},
      {"\\k,\"HKEY_CURRENT_USER\",\"Software\\Kel\\A\\B\"\\dk," + user + "\\?k,\"HKEY_CURRENT_USER\",\"Software\\Kel\\A\"", "0"},
      {"\\dk," + user, "0"},
      // A root name in other letters is HKEY_LOCAL_MACHINE.
      {"\\?v,\"hkey_current_user\",\"SOFTWARE\\Maker\\Game\",\"Version\"", "3"},
      {"\\?v,\"HKEY_LOCAL_MACHINE\",\"software\\maker\\game\",\"InstallDir\"", "s:C:\\Game"},
      {"\\dk,\"HKEY_LOCAL_MACHINE\",\"SOFTWARE\\Maker\"", "0"},  // the game's entries stay
      {"\\k,\"HKEY_PERFORMANCE_DATA\",\"x\"", "0"},
      {"\\vi,\"HKEY_DYN_DATA\",\"x\",\"v\",1", "0"},
  };
  for (const auto& [line, expected] : rows) {
    // A new rig for every row, so keys or values one row writes never show up in the next.
    RegistryRig rig;
    rig.Exec("r", line);
    EXPECT_EQ(rig.h.FirstError(), "") << line;
    // For "s:kel" the part after the two-character prefix, "kel", is the expected text.
    if (expected.starts_with("s:")) {
      EXPECT_EQ(rig.h.Str("ResultStr[0]"), expected.substr(2)) << line;
    } else {
      EXPECT_EQ(rig.h.Int("ResultInt[0]"), std::stoi(expected)) << line;
    }
  }
}

TEST(RegistryCommands, ListsFillAListObject) {
  RegistryRig rig;
  rig.Exec("r", "\\k,\"HKEY_CURRENT_USER\",\"S\\B\"\\k,\"HKEY_CURRENT_USER\",\"S\\a\"\\vi,\"HKEY_CURRENT_USER\",\"S\",\"v1\",1"
                "\\vs,\"HKEY_CURRENT_USER\",\"S\",\"v2\",\"x\"");
  // The key is asked for as "s" but was made as "S", so key names also match without regard to
  // case.
  rig.Exec("r", "\\?kl,\"HKEY_CURRENT_USER\",\"s\",names");
  EXPECT_EQ(rig.h.Int("ResultInt[0]"), 1);
  // "a" comes before "B", so the sub-key names are ordered without regard to case.
  EXPECT_EQ(Lines(rig), (std::vector<std::string>{"a", "B"}));
  rig.Exec("r", "\\?vl,\"HKEY_CURRENT_USER\",\"S\",names");
  EXPECT_EQ(Lines(rig), (std::vector<std::string>{"v1", "v2"}));
  // No such key, or an object that is not a list: 0 and the list as it was.
  rig.Exec("r", "\\?kl,\"HKEY_CURRENT_USER\",\"none\",names");
  EXPECT_EQ(rig.h.Int("ResultInt[0]"), 0);
  // "m" is a math object, not a list, so the query answers 0 and leaves the value names from the
  // previous query in place.
  rig.Exec("r", "\\?kl,\"HKEY_CURRENT_USER\",\"S\",m");
  EXPECT_EQ(rig.h.Int("ResultInt[0]"), 0);
  EXPECT_EQ(Lines(rig), (std::vector<std::string>{"v1", "v2"}));
  EXPECT_EQ(rig.h.FirstError(), "");
}

TEST(RegistryCommands, WithoutAStoreEverythingFails) {
  RegistryRig rig(false);
  // Each line answers 0 without a store: creating a key, testing a key with an empty path, and
  // reading a value that the seeded file holds.
  for (const char* line : {"\\k,\"HKEY_CURRENT_USER\",\"x\"", "\\?k,\"HKEY_CURRENT_USER\",\"\"",
                           "\\?v,\"HKEY_LOCAL_MACHINE\",\"SOFTWARE\\Maker\\Game\",\"Version\""}) {
    rig.Exec("r", line);
    EXPECT_EQ(rig.h.Int("ResultInt[0]"), 0) << line;
  }
  // A missing store is not a script error, so nothing is logged.
  EXPECT_EQ(rig.h.FirstError(), "");
}

}  // namespace
}  // namespace kel
