/*
 * Checks the Linux system-information readers in two layers. First come pure parsers fed fixed
 * text in the formats of cpuinfo, meminfo, the mount table, os-release and cache-size strings.
 * Then PosixSystemInfo and SdlSystemInfo are queried on the machine running the test. The parser
 * cases fix the edge behaviour: only the first processor is read, missing fields give -1 or empty,
 * kB become bytes with saturation, and mount points have their octal escapes undone. The live
 * tests only assert relations that hold on any machine, such as available memory never exceeding
 * total memory.
 */
#include "platform/posix/PosixSystemInfo.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/sdl/SdlSystemInfo.h"

namespace kel::platform {
namespace {

TEST(PosixSystemInfoTest, ReadsTheFirstProcessorOfCpuInfo) {
  const char* text =
      "processor\t: 0\n"
      "vendor_id\t: GenuineIntel\n"
      "cpu family\t: 6\n"
      "model\t\t: 158\n"
      "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
      "stepping\t: 10\n"
      "cpu MHz\t\t: 3192.001\n"
      "flags\t\t: fpu mmx sse sse2 ht lm sse4_1\n"
      "\n"
      "processor\t: 1\n"
      "vendor_id\t: OtherVendor\n"
      "flags\t\t: 3dnow\n";
  // Only the block before the first blank line counts, so the second processor's vendor and flags
  // must not reach the result; cpu MHz 3192.001 comes back truncated to 3192.
  CpuFacts cpu = ParseCpuInfo(text);
  EXPECT_EQ(cpu.vendor, "GenuineIntel");
  EXPECT_EQ(cpu.name, "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
  EXPECT_EQ(cpu.family, 6);
  EXPECT_EQ(cpu.model, 158);
  EXPECT_EQ(cpu.stepping, 10);
  EXPECT_EQ(cpu.mhz, 3192);
  EXPECT_TRUE(cpu.mmx && cpu.sse && cpu.sse2 && cpu.htt && cpu.x8664);
  EXPECT_FALSE(cpu.amd3dnow);  // the second processor's flags are not read
  // The text has no cache line, so the cache size keeps its not-known value of -1.
  EXPECT_EQ(cpu.l1KB, -1);

  // An ARM-style block has no vendor_id, cpu family or x86 flags, so those fields stay at their
  // not-known values.
  CpuFacts arm = ParseCpuInfo("processor : 0\nBogoMIPS : 50.00\nFeatures : fp asimd\n\n");
  EXPECT_EQ(arm.family, -1);
  EXPECT_TRUE(arm.vendor.empty());
  EXPECT_FALSE(arm.mmx);
  // A non-numeric family and a model too large for an int both give -1 rather than a partial or
  // wrapped number.
  EXPECT_EQ(ParseCpuInfo("cpu family : x\nmodel : 99999999999999\n").model, -1);
}

TEST(PosixSystemInfoTest, ReadsMemInfoInBytes) {
  MemoryFacts memory = ParseMemInfo(
      "MemTotal:       16000000 kB\nMemFree:  1000 kB\nMemAvailable:    8000000 kB\n"
      "SwapTotal:       2000000 kB\nSwapFree:        1500000 kB\nbroken line\nHuge: x kB\n");
  EXPECT_EQ(memory.totalPhysical, 16000000ull * 1024);
  EXPECT_EQ(memory.availPhysical, 8000000ull * 1024);
  // totalPage is MemTotal plus SwapTotal (16000000 + 2000000 kB) and availPage is MemAvailable
  // plus SwapFree (8000000 + 1500000 kB); the broken lines after them are skipped without failing
  // the parse.
  EXPECT_EQ(memory.totalPage, 18000000ull * 1024);
  EXPECT_EQ(memory.availPage, 9500000ull * 1024);
  // Old kernels have no MemAvailable: MemFree stands in; sums saturate.
  EXPECT_EQ(ParseMemInfo("MemFree: 5 kB\n").availPhysical, 5u * 1024);
  // The largest 64-bit kB count times 1024 plus swap cannot fit, so the page total clamps at
  // UINT64_MAX.
  EXPECT_EQ(ParseMemInfo("MemTotal: 18446744073709551615 kB\nSwapTotal: 9 kB\n").totalPage, UINT64_MAX);
}

TEST(PosixSystemInfoTest, ReadsMountsAndKeepsDrives) {
  auto mounts = ParseMounts(
      "/dev/sda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "/dev/sdb1 /media/My\\040Disk vfat rw 0 0\n"
      "server:/x /net nfs4 rw 0 0\n"
      "/dev/loop3 /snap/core squashfs ro 0 0\n"
      "short\n"
      "/dev/bad /odd\\9 ext4 rw 0 0\n");
  // The one-word line is dropped; the six others, proc and the loop mount included, are kept, and
  // only IsDriveMount filters them.
  ASSERT_EQ(mounts.size(), 6u);
  // \040 is the mount table's octal escape for a space; \9 is not a three-digit escape and is kept
  // as written.
  EXPECT_EQ(mounts[2].mountPoint, "/media/My Disk");
  EXPECT_EQ(mounts[5].mountPoint, "/odd\\9");
  std::vector<bool> drives;
  for (const MountEntry& mount : mounts) drives.push_back(IsDriveMount(mount));
  // proc and the read-only squashfs loop mount are not drives; the network mount is.
  EXPECT_EQ(drives, (std::vector<bool>{true, false, true, true, false, true}));

  struct Case {
    const char* fileSystem;
    const char* type;
  };
  // File systems not named in the type table, such as overlay, default to Fixed.
  for (Case c : {Case{"ext4", "Fixed"}, Case{"nfs", "Network"}, Case{"cifs", "Network"}, Case{"iso9660", "CD-ROM"},
                 Case{"tmpfs", "RAM Disk"}, Case{"overlay", "Fixed"}})
    EXPECT_EQ(DriveTypeOf(c.fileSystem), c.type) << c.fileSystem;
}

TEST(PosixSystemInfoTest, SmallReaders) {
  // PRETTY_NAME is taken with its surrounding quotes removed; other keys are ignored, and an
  // absent PRETTY_NAME gives an empty string.
  EXPECT_EQ(ParseOsRelease("NAME=X\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"), "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(ParseOsRelease("PRETTY_NAME=Plain\n"), "Plain");
  EXPECT_EQ(ParseOsRelease("NAME=X\n"), "");
  struct Case {
    const char* text;
    int kb;
  };
  // Sizes come back in kB: a bare number is already kB and M multiplies by 1024; a G suffix, no
  // digits, a negative value or an M size past the int range all give -1.
  for (Case c : {Case{"32K", 32}, Case{"1M\n", 1024}, Case{"512", 512}, Case{"8G", -1}, Case{"K", -1},
                 Case{"9999999M", -1}, Case{"-1K", -1}})
    EXPECT_EQ(ParseCacheSize(c.text), c.kb) << c.text;
}

TEST(PosixSystemInfoTest, ThisMachine) {
  PosixSystemInfo machine;
  EXPECT_FALSE(machine.Os().build.empty());
  MemoryFacts memory = machine.Memory();
  EXPECT_GT(memory.totalPhysical, 0u);
  EXPECT_LE(memory.availPhysical, memory.totalPhysical);
  // totalPage adds swap to physical memory, so it can never be smaller.
  EXPECT_GE(memory.totalPage, memory.totalPhysical);
  auto drives = machine.Drives();
  EXPECT_NE(std::find(drives.begin(), drives.end(), "/"), drives.end());
  auto root = machine.Drive("/");
  ASSERT_TRUE(root);
  EXPECT_GT(root->total, 0u);
  EXPECT_LE(root->avail, root->total);
  // The file system's name comes from the mount table, which a container may lack.
  EXPECT_TRUE(machine.Drive("/tmp"));
  // A Windows drive name and an empty path give no answer rather than being resolved against the
  // file system.
  EXPECT_FALSE(machine.Drive("C:\\"));
  EXPECT_FALSE(machine.Drive(""));
}

TEST(PosixSystemInfoTest, SdlDisplayAndSoundNeverFail) {
  // Under the dummy drivers the answers may be anything, or nothing; no query may fail hard.
  SdlSystemInfo machine;
  if (auto display = machine.Display(0)) {
    EXPECT_GT(display->width, 0);
  }
  // Indices outside the device list, on either side, must give an empty answer rather than an
  // error.
  EXPECT_FALSE(machine.Display(99));
  EXPECT_FALSE(machine.Display(-1));
  // The result is ignored because device 0 may or may not exist under the dummy driver; the call
  // only must not fail hard.
  machine.SoundDevice(0);
  EXPECT_FALSE(machine.SoundDevice(-1));
}

}  // namespace
}  // namespace kel::platform
