// Types whose handler needs no command set of its own.

#include "commands/ObjectCommandSets.h"

#include <gtest/gtest.h>

#include "tests/commands/CommandRig.h"

namespace kel {
namespace {

using Objects = std::vector<std::pair<std::string, std::string>>;

// The "tcp" object takes every command, queries included, and does nothing: no error, and
// the results of an earlier query stay as they were.
TEST(ObjectCommandSets, TheTcpObjectTakesEveryCommand) {
  const test::CommandRow rows[] = {
      {"\\open,\"host\",80", {}, {}},
      {"\\zzz", {}, {}},
      {"\\?st", {}, {}},
      {"\\SEND,1,2,3,4,5,6,7,8\\close", {}, {}},
  };
  test::CheckRows([] { return std::make_unique<test::CommandRig>(Objects{{"tcp", "net"}}); }, "net", rows);

  test::CommandRig rig(Objects{{"tcp", "net"}});
  rig.Script().ExecCommandText("\\hlen,\"abc\"");
  rig.Exec("net", "\\?st\\recv");
  EXPECT_EQ(rig.h.FirstError(), "");
  EXPECT_EQ(rig.h.Int("ResultInt[0]"), 3);
}

}  // namespace
}  // namespace kel
