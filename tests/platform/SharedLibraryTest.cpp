/*
 * Checks that NativeLibraryName turns Windows-style library names into .so names, and that
 * SharedLibrary opens a system library, resolves symbols and reports a failed open with a message.
 */
#include "platform/SharedLibrary.h"

#include <gtest/gtest.h>

namespace kel::platform {
namespace {

TEST(SharedLibraryTest, NativeNames) {
  // Only a final .dll, in any case, is replaced; a dot in a directory is not an extension, so .so
  // is appended there, and backslashes are kept.
  EXPECT_EQ(NativeLibraryName("DLL\\SCRREP.dll"), "DLL\\SCRREP.so");
  EXPECT_EQ(NativeLibraryName("DLL\\plug.in\\obj"), "DLL\\plug.in\\obj.so");
  EXPECT_EQ(NativeLibraryName("a.DLL"), "a.so");
}

TEST(SharedLibraryTest, OpensSystemLibraryAndReportsMissing) {
  auto libm = SharedLibrary::Open("libm.so.6");
  ASSERT_NE(libm, nullptr);
  EXPECT_NE(libm->Symbol("cos"), nullptr);
  // A missing symbol gives null rather than failing the library.
  EXPECT_EQ(libm->Symbol("no_such_symbol_here"), nullptr);
  std::string error;
  EXPECT_EQ(SharedLibrary::Open("/nonexistent/lib.so", &error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace kel::platform
