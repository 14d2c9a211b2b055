#include "engine/bindings/KelDLLCustomObject.h"
#include "engine/bindings/ScriptObjectDLL.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "foundation/ErrorLog.h"
#include "sdk/kel_plugin.h"
#include "tests/support/TempDir.h"

namespace kel {
namespace {

namespace fs = std::filesystem;

// 関数(ObjectOP)の所得に失敗しました
const std::string kMissingObjectOP =
    "\x8A\xD6\x90\x94(ObjectOP)\x82\xCC\x8F\x8A\x93\xBE\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";

// A game folder with the test plug-ins under "DLL".
class ScriptObjectDLLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetErrorLogFolder(dir_.path());
    ClearErrorLog();
    fs::create_directories(dir_ / "DLL");
    fs::copy_file(TEST_PLUGIN_PATH, dir_ / "DLL" / "Counter.so");
    fs::copy_file(TEST_PLUGIN_BROKEN_PATH, dir_ / "DLL" / "Broken.so");
    // A handle of the test's own keeps the library and its counters alive across registries.
    probe_ = platform::SharedLibrary::Open((dir_ / "DLL" / "Counter.so").string());
    ASSERT_NE(probe_, nullptr);
    counts_ = reinterpret_cast<void (*)(int*, int*, int*)>(probe_->Symbol("TestPluginCounts"));
    ASSERT_NE(counts_, nullptr);
  }
  void TearDown() override {
    SetErrorLogFolder(".");
    ClearErrorLog();
    SetErrorFlag(false);
  }

  struct Counts {
    int initialized, finalized, live;
  };
  Counts Read() const {
    Counts c{};
    counts_(&c.initialized, &c.finalized, &c.live);
    return c;
  }

  std::unique_ptr<TKelDLLCustomObject> Registry(std::vector<std::string> paths, std::vector<std::string> names,
                                                std::string& error) {
    return TKelDLLCustomObject::Create(files_, paths, names, error);
  }

  test::TempDir dir_;
  platform::GameFileSystem files_{dir_.path()};
  std::unique_ptr<platform::SharedLibrary> probe_;
  void (*counts_)(int*, int*, int*) = nullptr;
};

TEST_F(ScriptObjectDLLTest, LoadsCreatesOperatesAndDestroys) {
  std::string error;
  auto registry = Registry({"", "DLL\\Missing.dll", "dll\\counter.DLL"}, {"", "Missing", "My\x83\x41" "Counter"}, error);
  ASSERT_NE(registry, nullptr) << error;
  ASSERT_EQ(registry->Count(), 1u);
  // Lower-cased as a file name: ASCII letters only; ア keeps its trail byte "A".
  EXPECT_EQ(registry->ClassName(0), "my\x83\x41" "counter");
  EXPECT_EQ(registry->FindClass("my\x83\x41" "counter"), &registry->Library(0));
  EXPECT_EQ(registry->FindClass("My\x83\x41" "Counter"), nullptr);
  EXPECT_EQ(registry->FindClass("missing"), nullptr);
  EXPECT_EQ(Read().initialized, 1);

  TScriptObjectDLL& dll = registry->Library(0);
  {
    TScriptObjectClass object(dll);
    EXPECT_NE(object.Handle(), 0);
    EXPECT_EQ(Read().live, 1);
    EXPECT_EQ(object.Init(), 1);

    PluginParameterBlock add;
    add.SetInt(0, 40);
    EXPECT_EQ(object.ObjectOP("add", add), 1);
    add.SetInt(0, 2);
    EXPECT_EQ(object.ObjectOP("add", add), 1);
    PluginParameterBlock get;
    EXPECT_EQ(object.ObjectOP("get", get), 2);
    EXPECT_EQ(get.Int(0), 42);
    EXPECT_EQ(get.Text(0), "value=42");
    EXPECT_EQ(object.ObjectOP("unknown", get), 0);

    // Texts reach the library cut to 255 bytes; the command too.
    PluginParameterBlock texts;
    texts.SetText(0, std::string(300, 'x'));
    texts.SetText(1, "abc");
    EXPECT_EQ(object.ObjectOP("measure", texts), 2);
    EXPECT_EQ(texts.Int(1), 255);
    EXPECT_EQ(texts.Int(2), 3);
    EXPECT_EQ(texts.Int(3), 0);
    PluginParameterBlock command;
    EXPECT_EQ(object.ObjectOP("long" + std::string(400, 'g'), command), 2);
    EXPECT_EQ(command.Int(0), 255);
    // An empty command never reaches the library (it would answer "unknown" with 0 too,
    // but would also have to be called with a handle it might not expect).
    command.SetInt(0, 7);
    EXPECT_EQ(object.ObjectOP("", command), 0);
    EXPECT_EQ(command.Int(0), 7);

    TScriptObjectClass second(dll);
    EXPECT_NE(second.Handle(), object.Handle());
    EXPECT_EQ(second.ObjectOP("get", get), 2);
    EXPECT_EQ(get.Int(0), 0);
    EXPECT_EQ(Read().live, 2);
  }
  EXPECT_EQ(Read().live, 0);
  EXPECT_EQ(Read().finalized, 0);
  registry.reset();
  EXPECT_EQ(Read().finalized, 1);
  EXPECT_TRUE(ErrorLogLines().empty());  // the missing library was skipped silently
}

TEST_F(ScriptObjectDLLTest, EachEntryLoadsItsOwnBinding) {
  std::string error;
  auto registry = Registry({"DLL\\Counter.dll", "DLL\\Counter.dll"}, {"A", "B"}, error);
  ASSERT_NE(registry, nullptr) << error;
  EXPECT_EQ(registry->Count(), 2u);
  EXPECT_EQ(Read().initialized, 2);
  registry.reset();
  EXPECT_EQ(Read().finalized, 2);
}

TEST_F(ScriptObjectDLLTest, OnlySixteenEntriesAreRead) {
  std::vector<std::string> paths(17, ""), names(17, "c");
  paths[16] = "DLL\\Counter.dll";
  std::string error;
  auto registry = Registry(paths, names, error);
  ASSERT_NE(registry, nullptr);
  EXPECT_EQ(registry->Count(), 0u);
}

TEST_F(ScriptObjectDLLTest, MissingEntryPointGivesTheMessage) {
  std::string error;
  auto registry = Registry({"DLL\\Counter.dll", "DLL\\Broken.dll"}, {"counter", "broken"}, error);
  EXPECT_EQ(registry, nullptr);
  EXPECT_EQ(error, kMissingObjectOP);
  // The library loaded before the failure was finalised and freed; the broken one was
  // never initialised.
  Counts c = Read();
  EXPECT_EQ(c.initialized, 1);
  EXPECT_EQ(c.finalized, 1);
}

TEST_F(ScriptObjectDLLTest, UnloadableLibraryGivesTheMessage) {
  dir_.Write("DLL/Junk.so", "not a library");
  std::string error;
  auto registry = Registry({"DLL\\Junk.dll"}, {"junk"}, error);
  EXPECT_EQ(registry, nullptr);
  std::string path = fs::absolute(dir_ / "DLL" / "Junk.so").string();
  EXPECT_EQ(error, "Not Found ObjectDLL \r\n(" + path + ")");
  EXPECT_EQ(ErrorLogLines().size(), 1u);  // with the loader's reason
}

TEST(PluginParameterBlockTest, Layout) {
  PluginParameterBlock block;
  block.SetInt(0, -1);
  block.SetInt(7, 0x01020304);
  block.SetText(0, "ab");
  block.SetText(7, std::string(256, 'z'));
  block.SetInt(8, 5);  // past the end: ignored
  block.SetText(8, "x");
  const uint8_t* bytes = block.data();
  int32_t first, last;
  std::memcpy(&first, bytes, 4);
  std::memcpy(&last, bytes + 28, 4);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(last, 0x01020304);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 32), 3), std::string("ab\0", 3));
  EXPECT_EQ(bytes[32 + 7 * 256 + 254], 'z');
  EXPECT_EQ(bytes[32 + 7 * 256 + 255], 0);
  EXPECT_EQ(block.Text(7), std::string(255, 'z'));
  // A shorter text replaces a longer one whole.
  block.SetText(7, "q");
  EXPECT_EQ(block.Text(7), "q");
  EXPECT_EQ(block.Int(8), 0);
  EXPECT_EQ(block.Text(8), "");
  // The authors' header describes the same block.
  static_assert(PluginParameterBlock::kSize == 2080 && sizeof(KelObjectParams) == 2080);
  static_assert(offsetof(KelObjectParams, Str) == 32 && sizeof(KelObjectParams::Str[0]) == 256);
}

}  // namespace
}  // namespace kel
