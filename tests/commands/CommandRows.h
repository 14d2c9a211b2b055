#pragma once
// Table-driven checks of a command set: each row runs command lines on a fresh rig and
// names the results the last query leaves and the start of the first error logged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kel::test {

struct CommandRow {
  const char* lines;  // run on the rig's object; the last one is the query looked at
  std::vector<int> ints = {};
  std::vector<std::string> strs = {};
  const char* error = "";  // the start of the first logged error
};

// Rig: default-constructible, with Exec(lines) and a ScriptHarness h.
template <typename Rig>
void CheckRow(const CommandRow& row) {
  Rig r;
  r.Exec(row.lines);
  EXPECT_TRUE(r.h.FirstError().starts_with(row.error)) << row.lines << " -> " << r.h.FirstError();
  if (!*row.error) {
    EXPECT_EQ(r.h.FirstError(), "") << row.lines;
  }
  for (size_t i = 0; i < row.ints.size(); ++i)
    EXPECT_EQ(r.h.Int("ResultInt[" + std::to_string(i) + "]"), row.ints[i]) << row.lines << " int " << i;
  for (size_t i = 0; i < row.strs.size(); ++i)
    EXPECT_EQ(r.h.Str("ResultStr[" + std::to_string(i) + "]"), row.strs[i]) << row.lines << " str " << i;
}

}  // namespace kel::test
