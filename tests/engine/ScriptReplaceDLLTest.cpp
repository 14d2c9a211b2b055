/*
 * Tests the script-replace library: loading one global binding by its game path, refusing a
 * library that lacks the SRReplace entry, and passing lines through its buffer. Install copies a
 * test library to "Dll/scrrep.so", and the load request "DLL\\SCRREP.dll" still finds it.
 */
#include "engine/bindings/ScriptReplaceDLL.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempDir.h"

namespace kel {
namespace {

struct ScriptReplaceDLLTest : ::testing::Test {
  void Install(const char* library) {
    std::filesystem::create_directories(dir / "Dll");
    std::filesystem::copy_file(library, dir / "Dll" / "scrrep.so");
  }
  // Drops the global binding after each test, so the next test starts with none loaded.
  void TearDown() override { FreeScriptReplaceDLL(); }

  test::TempDir dir;
  platform::GameFileSystem files{dir.path()};
};

TEST_F(ScriptReplaceDLLTest, AbsentLibraryLeavesNoBinding) {
  EXPECT_FALSE(LoadScriptReplaceDLL("DLL\\SCRREP.dll", files));
  EXPECT_EQ(ScriptReplaceDLL(), nullptr);
}

TEST_F(ScriptReplaceDLLTest, LibraryWithoutTheEntryIsRefused) {
  Install(SCRREP_NOENTRY_TEST_LIBRARY);
  EXPECT_FALSE(LoadScriptReplaceDLL("DLL\\SCRREP.dll", files));
  EXPECT_EQ(ScriptReplaceDLL(), nullptr);
  try {
    TScriptReplaceDLL direct((dir / "Dll" / "scrrep.so").string());
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(e.what(), MissingEntryMessage("SRReplace"));
  }
}

TEST_F(ScriptReplaceDLLTest, RewritesLinesThroughTheBuffer) {
  Install(SCRREP_TEST_LIBRARY);
  ASSERT_TRUE(LoadScriptReplaceDLL("DLL\\SCRREP.dll", files));
  const TScriptReplaceDLL* lib = ScriptReplaceDLL();
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->Replace("banana"), "bAnAnA");
  EXPECT_EQ(lib->Replace("aCUTaaa"), "ACUT");
  // Only 1023 bytes reach the library, and a buffer without a zero byte stays bounded.
  EXPECT_EQ(lib->Replace(std::string(2000, 'a')), std::string(1023, 'A'));
  EXPECT_EQ(lib->Replace("FILL"), std::string(1024, 'x'));
  // The zero byte ends the line early, so only the first "a" reaches the library.
  EXPECT_EQ(lib->Replace(std::string("a\0a", 3)), "A");
}

}  // namespace
}  // namespace kel
