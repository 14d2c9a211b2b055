/*
 * Checks TScriptThread, a stack of routines that each hold a stack of blocks plus scope names,
 * wait fields, a mode and an optional result backup. The tests pin the exact saved layout,
 * round-trip every field, and load records that lack the trailing tag. They also check that a
 * damaged stream fails without touching the thread or the stream position, that the depth limits
 * log messages, and that the list lookups work. Fill builds a thread that touches every saved
 * field, and Save returns the bytes written.
 */
#include "engine/interpreter/ScriptThread.h"

#include <gtest/gtest.h>

#include "tests/engine/ScriptErrors.h"

namespace kel {
namespace {

using Messages = std::vector<std::string>;

class ScriptThreadTest : public test::ErrorLogFixture {
 protected:
  // The bytes come back even when the save fails; the EXPECT reports the failure.
  static std::string Save(TScriptThread& thread) {
    MemoryStream s;
    EXPECT_TRUE(thread.SaveToStream(s));
    return s.TakeBytes();
  }
  // A thread exercising every field.
  static void Fill(TScriptThread& thread) {
    // The first routine holds one frame; the second holds a call frame and a loop block, and
    // carries every wait field and a full result backup.
    TScriptRoutine& first = thread.Push();
    TScriptBlock& frame = first.Push();
    frame.Kind = 11;
    frame.FileName = "StartUp.s";
    frame.LabelName = "@@top";
    TScriptRoutine& second = thread.Push();
    TScriptBlock& call = second.Push();
    call.Kind = 11;
    call.FileName = "a.s";
    call.LabelName = "@@Caller";
    call.LineInLabel = 12;
    call.LinePos = 34;
    TScriptBlock& loop = second.Push();
    loop.Kind = 5;
    loop.Value = "i<10";
    loop.Extra = "i=i+1";
    loop.MoreStrings[5] = "six";
    second.ScopeList[0] = "msg";
    second.ScopeList[15] = "last";
    second.WaitKind = 4;
    second.WaitTime = -1;
    second.WaitTime2 = -1;
    second.WaitLabel = "@@w";
    second.WaitChannel = 3;
    second.WaitEventLabel = "@@e";
    second.WaitTag = "tag";
    second.RoutineMode = 7;
    TResultBackup& b = second.CreateResultBackup();
    for (int k = 0; k < 16; ++k) {
      b.ResultStr[k] = std::string("s").append(std::to_string(k));
      b.ResultInt[k] = -k;
      b.ResultObj[k] = std::string("o").append(std::to_string(k));
    }
    b.ResultBtn = "btn";
    b.ResultBtnInt = {1, 2, 3, 4};
    b.ResultBtnStr = {"a", "b", "c", "d"};
    b.ResultClkInt = 5;
    b.ResultStopInt = -6;
  }
};

TEST_F(ScriptThreadTest, OneEmptyRoutineLayout) {
  TScriptThread thread;
  thread.Push();
  // A routine count of 1, then that routine's block count of 0, each as a 32-bit little-endian
  // integer.
  std::string expected("\x01\x00\x00\x00" "\x00\x00\x00\x00", 8);
  // 32 zero bytes: each of the 16 names takes a two-byte length of zero.
  expected += std::string(32, '\0');                              // 16 empty scope names
  expected += std::string(1 + 4 + 4 + 2 + 4 + 2 + 2, '\0');      // the wait fields
  // A four-byte marker, then the default mode 3, then a zero flag saying no result backup follows.
  expected += std::string("\x15\x8A\xF6\xE8" "\x03\x00\x00\x00" "\x00", 9);  // tag, mode 3, no backup
  EXPECT_EQ(Save(thread), expected);
}

TEST_F(ScriptThreadTest, RoundTripKeepsEveryField) {
  TScriptThread thread;
  Fill(thread);
  const std::string bytes = Save(thread);

  TScriptThread copy;
  // The target starts non-empty, so the check also shows that a load replaces and does not append.
  copy.Push().Push();
  MemoryStream in(bytes);
  ASSERT_TRUE(copy.LoadFromStream(in));
  // The load consumed exactly the saved bytes.
  EXPECT_EQ(in.Position(), in.Size());
  ASSERT_EQ(copy.GetCount(), 2);
  // Saving the copy again gives the same bytes, so every field came through.
  EXPECT_EQ(Save(copy), bytes);
  const TScriptRoutine& r = *copy.CurrentRoutine();
  EXPECT_EQ(r.WaitTime, -1);
  EXPECT_EQ(r.RoutineMode, 7u);
  ASSERT_TRUE(r.HasResultBackup());
  EXPECT_EQ(r.ResultBackup->ResultStr[15], "s15");
  EXPECT_EQ(r.ResultBackup->ResultInt[15], -15);
  EXPECT_EQ(r.ResultBackup->ResultStopInt, -6);
  EXPECT_EQ(r.CurrentBlock()->MoreStrings[5], "six");
  // Only the second routine had a backup; the first comes back without one.
  EXPECT_FALSE(copy.GetItem(0)->HasResultBackup());
}

TEST_F(ScriptThreadTest, RoutineWithoutTagKeepsDefaults) {
  TScriptThread thread;
  thread.Push();
  std::string bytes = Save(thread);
  // The nine bytes are the four-byte marker, the four-byte mode and the one-byte backup flag.
  bytes.resize(bytes.size() - 9);  // drop tag, mode and backup flag
  // Something else follows the thread; with no marker there, the loader must stop before these
  // bytes.
  const std::string next("\x2A\x00\x00\x00", 4);
  MemoryStream in(bytes + next);
  TScriptThread copy;
  ASSERT_TRUE(copy.LoadFromStream(in));
  EXPECT_EQ(in.Position(), static_cast<int64_t>(bytes.size()));  // at what follows
  // With no marker, RoutineMode keeps its default of 3.
  EXPECT_EQ(copy.GetItem(0)->RoutineMode, 3u);
  EXPECT_FALSE(copy.GetItem(0)->HasResultBackup());

  MemoryStream atEnd(bytes);  // the stream may also end right there
  ASSERT_TRUE(copy.LoadFromStream(atEnd));
}

TEST_F(ScriptThreadTest, DamagedStreamsFailAndChangeNothing) {
  TScriptThread thread;
  Fill(thread);
  const std::string good = Save(thread);
  std::vector<std::string> bad;
  // Cutting right after the wait fields of the last routine leaves a valid older record
  // (up to three bytes of a tag then belong to whatever follows the thread).
  thread.CurrentRoutine()->FreeResultBackup();
  const size_t olderRecordEnd = Save(thread).size() - 9;
  for (size_t cut = 0; cut < good.size(); ++cut) {
    // Every other cut is bad: cuts before that point, and those from four bytes after it on, where
    // the marker is whole but what follows it is short.
    if (cut < olderRecordEnd || cut > olderRecordEnd + 3) bad.push_back(good.substr(0, cut));
  }
  bad.push_back(std::string("\x01\x04\x00\x00", 4) + good.substr(4));        // 1025 routines
  bad.push_back(good.substr(0, 4) + std::string("\x01\x04\x00\x00", 4) + good.substr(8));  // 1025 blocks
  // A count with every bit set cannot be a valid number of routines.
  bad.push_back(std::string("\xFF\xFF\xFF\xFF", 4));

  TScriptThread target;
  // The marker block shows whether a failed load touched the thread.
  target.Push().Push().LabelName = "@@keep";
  for (const std::string& bytes : bad) {
    // The two leading bytes make the loader restore position 2, not 0, when it fails.
    MemoryStream in(std::string("xy").append(bytes));
    in.Seek(2, SeekOrigin::Begin);
    EXPECT_FALSE(target.LoadFromStream(in)) << bytes.size();
    EXPECT_EQ(in.Position(), 2);
    ASSERT_EQ(target.GetCount(), 1);
    EXPECT_EQ(target.CurrentRoutine()->CurrentBlock()->LabelName, "@@keep");
  }
}

TEST_F(ScriptThreadTest, PushLimitsAreReported) {
  TScriptThread thread;
  TScriptRoutine& routine = thread.Push();
  // The routine takes kMaxScriptStackDepth blocks without a message.
  for (int k = 0; k < kMaxScriptStackDepth; ++k) routine.Push();
  EXPECT_TRUE(TakeMessages().empty());
  routine.Push();
  EXPECT_EQ(routine.GetCount(), kMaxScriptStackDepth + 1);  // the block stays
  EXPECT_EQ(TakeMessages(), Messages{test::kMsgBlockStackFull});
  // The thread already holds one routine, so this loop brings it to the limit without a message.
  for (int k = 1; k < kMaxScriptStackDepth; ++k) thread.Push();
  EXPECT_TRUE(TakeMessages().empty());
  thread.Push();
  EXPECT_EQ(TakeMessages(), Messages{test::kMsgRoutineStackFull});
}

TEST_F(ScriptThreadTest, ListOperations) {
  TScriptThread thread;
  EXPECT_EQ(thread.CurrentRoutine(), nullptr);
  // Truncate fails on an empty thread.
  EXPECT_FALSE(thread.Truncate(0));
  for (const char* label : {"@@main", "@@Sub", "@@other", "@@sub"}) thread.Push().Push().LabelName = label;
  thread.Push();  // a routine without blocks
  // The search ignores case and goes from the top, so "@@sub" at index 3 wins over "@@Sub" at
  // index 1; the routine with no blocks is passed over.
  EXPECT_EQ(thread.FindRoutineByLabel("@@SUB"), 3);
  EXPECT_EQ(thread.FindRoutineByLabel("@@none"), -1);
  EXPECT_EQ(thread.GetItem(5), nullptr);
  EXPECT_EQ(thread.GetItem(-1), nullptr);
  EXPECT_TRUE(thread.DeleteAt(3));
  // After the delete, four routines remain, so index 4 is out of range.
  EXPECT_FALSE(thread.DeleteAt(4));
  EXPECT_EQ(thread.FindRoutineByLabel("@@sub"), 1);
  EXPECT_FALSE(thread.Truncate(4));
  // Truncate(1) keeps routines 0 and 1; an index that is not below the count fails, as Truncate(4)
  // did with four routines.
  EXPECT_TRUE(thread.Truncate(1));
  EXPECT_EQ(thread.GetCount(), 2);

  // The current routine is the top one, index 1, whose only block is "@@Sub"; the three new blocks
  // take indices 1 to 3.
  TScriptRoutine& r = *thread.CurrentRoutine();
  r.Push().Kind = 5;
  r.Push().Kind = 2;
  r.Push().Kind = 5;
  // The search runs from the top block down: 3 first, and 1 once block 3 is popped.
  EXPECT_EQ(r.FindBlockByKind(5), 3);
  EXPECT_EQ(r.FindBlockByKind(9), -1);
  r.Pop();
  EXPECT_EQ(r.FindBlockByKind(5), 1);
  r.RoutineMode = 9;
  r.WaitTime = -1;
  r.ScopeList[3] = "x";
  r.CreateResultBackup();
  r.Clear();
  EXPECT_EQ(r.GetCount(), 0);
  EXPECT_EQ(r.WaitTime, 0);
  EXPECT_EQ(r.ScopeList[3], "");
  EXPECT_FALSE(r.HasResultBackup());
  EXPECT_EQ(r.RoutineMode, 9u);  // Clear leaves the mode
}

TEST_F(ScriptThreadTest, OverlongTextFailsTheSave) {
  TScriptThread thread;
  // 70000 bytes exceed what a two-byte length can hold, so the save fails.
  thread.Push().Push().Value = std::string(70000, 'v');
  MemoryStream s;
  EXPECT_FALSE(thread.SaveToStream(s));
  thread.CurrentRoutine()->CurrentBlock()->Value.clear();
  // The same limit applies to the texts in the result backup.
  thread.CurrentRoutine()->CreateResultBackup().ResultStr[3] = std::string(70000, 'r');
  EXPECT_FALSE(thread.SaveToStream(s));
}

}  // namespace
}  // namespace kel
