/*
 * Checks TValue, the script's variable table. Each variable has a case-folded name, a signed
 * 16-bit key, up to four dimensions, a value kind, read/write flags and, for object variables,
 * objects created and freed through callbacks. FakeObjects supplies those callbacks over a map of
 * object names to saved state and logs each call, so the tests can check the order of creations,
 * frees and loads. The tests cover lookup and the index through deletes, range and permission
 * checks with their messages, the array-size cap and the exact stream layout. They also check that
 * a load either succeeds whole or leaves the table, its objects and the stream position as they
 * were.
 */
#include "engine/interpreter/Value.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "foundation/StreamString.h"
#include "foundation/TextRoutines.h"
#include "tests/engine/ScriptErrors.h"

namespace kel {
namespace {

using Messages = std::vector<std::string>;

// Stands in for the object manager the script context keeps: names to saved state.
struct FakeObjects {
  // Object name to saved state; a newly created object starts with an empty state.
  std::map<std::string, std::string> objects;
  std::vector<std::string> events;
  // When set, every create reports failure.
  bool failCreate = false;
  std::string failLoadOf;  // the object whose load fails

  ObjectVarCallbacksPtr Callbacks() {
    auto cb = std::make_shared<TObjectVarCallbacks>();
    // A create fails when failCreate is set or the name is already in the map, so a duplicate
    // object is refused.
    cb->ObjectCreateCallback = [this](const std::string& type, const std::string& var, const std::string& name) {
      events.push_back("create " + type + " " + var + " " + name);
      return !failCreate && objects.emplace(name, "").second;
    };
    // A free succeeds only for a name that is in the map, so freeing an empty or never-created
    // name fails.
    cb->ObjectFreeCallback = [this](const std::string&, const std::string&, const std::string& name) {
      events.push_back("free " + name);
      return objects.erase(name) == 1;
    };
    // Writes the state as a stream string; an unknown name fails the save.
    cb->ObjectSaveCallback = [this](Stream& s, const std::string&, const std::string&, const std::string& name) {
      auto it = objects.find(name);
      if (it == objects.end()) return false;
      WriteStreamString(&s, it->second);
      return true;
    };
    // The state string is read before the name is checked, so the stream moves on even for
    // failLoadOf. The load then fails for that name or for a name that already exists.
    cb->ObjectLoadCallback = [this](Stream& s, const std::string&, const std::string&, const std::string& name) {
      events.push_back("load " + name);
      std::string state;
      if (!ReadStreamString(s, state) || name == failLoadOf) return false;
      return objects.emplace(name, state).second;
    };
    return cb;
  }
};

class ValueTest : public test::ErrorLogFixture {
 protected:
  std::string Save(TValue& table) {
    MemoryStream s;
    EXPECT_TRUE(table.SaveToStream(s));
    return s.TakeBytes();
  }
  // The read passes force, so write-only variables can be read too; a missing name gives index -1
  // and a failed read.
  TReturnValue Read(const TValue& table, std::string_view name, int32_t i0 = 0, int key = 0) {
    TReturnValue v;
    table.GetValue(table.Find(name, key), i0, 0, 0, 0, v, true);
    return v;
  }

  FakeObjects objects_;
};

TEST_F(ValueTest, FindFoldsNamesAndMatchesKeysExactly) {
  TValue table;
  for (int k = 0; k < 10000; ++k) {
    // The last three arguments are kind, flags and a creation switch; with 10000 names the lookup
    // has to go through an index, not a short list.
    ASSERT_TRUE(table.AddVariable("Var" + std::to_string(k), "", 1, 1, 1, 1, 0, kValueInt, 7, 0));
  }
  ASSERT_TRUE(table.AddVariable("Local", "", 1, 1, 1, 1, 2, kValueInt, 7, 0));
  ASSERT_TRUE(table.AddVariable("Neg", "", 1, 1, 1, 1, -1, kValueInt, 7, 0));
  // Names are folded, so "VAR0" finds "Var0"; keys must match exactly.
  EXPECT_EQ(table.Find("VAR0", 0), 0);
  EXPECT_EQ(table.Find("var9999", 0), 9999);
  EXPECT_EQ(table.Find("var10000", 0), -1);
  EXPECT_EQ(table.Find("var5", 1), -1);
  EXPECT_EQ(table.Find("local", 2), 10000);
  EXPECT_EQ(table.Find("local", 1), -1);
  EXPECT_EQ(table.Find("local", 3), -1);
  EXPECT_EQ(table.Find("neg", -1), 10001);
  EXPECT_EQ(table.Find("neg", 65535), -1);  // keys are signed 16-bit
  EXPECT_FALSE(table.AddVariable("VAR17", "", 1, 1, 1, 1, 0, kValueInt, 7, 0));
  EXPECT_FALSE(table.AddVariable("neg", "", 1, 1, 1, 1, 65535, kValueInt, 7, 0));  // stored as -1
  // The hash is taken from the folded name, not from the name as declared.
  EXPECT_EQ(table.Variable(3).NameHash, StringHash("var3"));

  EXPECT_TRUE(table.Delete("var3", 0, false));
  // A delete moves every later index down by one: var4 goes from 4 to 3 and Local from 10000 to
  // 9999.
  EXPECT_EQ(table.Find("var4", 0), 3);  // later variables move up
  EXPECT_EQ(table.Find("local", 2), 9999);
  // Only keys above 1 go, so Local (key 2) is removed while Neg (key -1) moves from 10000 to 9999;
  // 9999 Var entries plus Neg leave 10000.
  table.DeleteAboveKey(1);
  EXPECT_EQ(table.Find("local", 2), -1);
  EXPECT_EQ(table.Find("neg", -1), 9999);
  EXPECT_EQ(table.Count(), 10000);
}

// Declarations and deletes in random order, the same names coming back under other keys:
// every lookup must agree with a plain set of what is declared.
TEST_F(ValueTest, IndexAgreesWithTheDeclarationsThroughDeletes) {
  TValue table;
  std::set<std::pair<std::string, int>> declared;
  // A fixed seed makes the random sequence, and so any failure, repeatable.
  std::mt19937 random(7);
  auto name = [](unsigned n) {
    std::string text(1, 'v');
    return text.append(std::to_string(n));
  };
  for (int step = 0; step < 20000; ++step) {
    const std::string n = name(random() % 400);
    const int key = static_cast<int>(random() % 3);
    // Two steps in three declare and one deletes, so the table grows while names keep coming back.
    if (random() % 3 != 0) {
      const bool added = table.AddVariable(n, "", 1, 1, 1, 1, key, kValueInt, 7, 0);
      EXPECT_EQ(added, declared.emplace(n, key).second) << n << " " << key;
    } else {
      EXPECT_EQ(table.Delete(n, key, false), declared.erase({n, key}) == 1) << n << " " << key;
    }
    // Every 1000 steps, all 400 names under all three keys are checked against the set.
    if (step % 1000 == 999) {
      for (unsigned k = 0; k < 400; ++k) {
        for (int key2 = 0; key2 < 3; ++key2) {
          const int index = table.Find(name(k), key2);
          ASSERT_EQ(index >= 0, declared.count({name(k), key2}) == 1) << name(k) << " " << key2;
          if (index >= 0) {
            EXPECT_EQ(table.Variable(index).Name(), name(k));
          }
        }
      }
      EXPECT_EQ(table.Count(), static_cast<int>(declared.size()));
    }
  }
}

TEST_F(ValueTest, ReadWriteRulesAndFlags) {
  TValue table;
  ASSERT_TRUE(table.AddVariable("a", "", 10, 10, 1, 1, 0, kValueInt, 7, 0));
  ASSERT_TRUE(table.AddVariable("s", "str", 2, 1, 1, 1, 0, kValueString, 7, 0));
  ASSERT_TRUE(table.AddVariable("ro", "", 1, 1, 1, 1, 0, kValueInt, kVarReadable, 0));
  ASSERT_TRUE(table.AddVariable("wo", "", 1, 1, 1, 1, 0, kValueInt, kVarWritable, 0));
  const int a = table.Find("a", 0), s = table.Find("s", 0), ro = table.Find("ro", 0), wo = table.Find("wo", 0);

  // Only the whole position is range-checked: [0,15] of a [10,10] array is element 15.
  EXPECT_TRUE(table.SetValue(a, 15, 0, 0, 0, TReturnValue::Integer(7), false));
  TReturnValue v;
  // [5,1] on a 10-by-10 array is position 5 + 1*10 = 15, the element written above.
  EXPECT_TRUE(table.GetValue(a, 5, 1, 0, 0, v, false));
  // An integer read carries its text as well as its number.
  EXPECT_EQ(v, (TReturnValue{kValueInt, 7, "7"}));
  EXPECT_TRUE(table.SetValue(a, 99, 0, 0, 0, TReturnValue{kValueString, 12, "34"}, false));  // the Int part
  EXPECT_EQ(Read(table, "a", 99).Int, 12);
  // A string written to a string variable keeps its text, and the number is taken from that text:
  // " 34" gives 34.
  EXPECT_TRUE(table.SetValue(s, 1, 0, 0, 0, TReturnValue::String(" 34"), false));
  EXPECT_EQ(Read(table, "s", 1), (TReturnValue{kValueString, 34, " 34"}));
  EXPECT_TRUE(table.SetValue(s, 0, 0, 0, 0, TReturnValue::Integer(5), false));  // Text part: empty
  EXPECT_EQ(Read(table, "s"), (TReturnValue{kValueString, 0, ""}));
  EXPECT_TRUE(TakeMessages().empty());

  v = TReturnValue::Integer(-1);
  // 100 is the first position past the 10*10 elements.
  EXPECT_FALSE(table.GetValue(a, 100, 0, 0, 0, v, false));
  EXPECT_EQ(v, TReturnValue::Integer(-1));  // a failed read leaves the value
  EXPECT_FALSE(table.GetValue(a, -1, 0, 0, 0, v, false));
  // A huge fourth index is refused too.
  EXPECT_FALSE(table.GetValue(a, 0, 0, 0, INT32_MAX, v, false));
  // [0,10] is position 0 + 10*10 = 100, out of range for a write as well.
  EXPECT_FALSE(table.SetValue(a, 0, 10, 0, 0, TReturnValue::Integer(1), false));
  EXPECT_FALSE(table.GetValue(wo, 0, 0, 0, 0, v, false));
  // A locked read sets the value to None, whereas a range failure left it untouched.
  EXPECT_EQ(v, TReturnValue::None());
  EXPECT_FALSE(table.SetValue(ro, 0, 0, 0, 0, TReturnValue::Integer(1), false));
  // With index -1 the message names the variable given as the last argument.
  EXPECT_FALSE(table.SetValue(-1, 0, 0, 0, 0, TReturnValue::Integer(1), false, "gone"));
  EXPECT_FALSE(table.ClearVariable("ro", 0, false));
  EXPECT_FALSE(table.ClearVariable("gone", 0, false));
  // One message for each failed call, in call order.
  EXPECT_EQ(TakeMessages(), (Messages{test::kMsgReadRange + "a", test::kMsgReadRange + "a",
                                      test::kMsgReadRange + "a", test::kMsgWriteRange + "a",
                                      test::kMsgReadLocked + "wo", test::kMsgWriteLocked + "ro",
                                      test::kMsgUndeclared + "gone", test::kMsgWriteLocked + "ro",
                                      test::kMsgUndeclared + "gone"}));

  // Engine writes pass force; messages stay off while ErrorReport is clear.
  EXPECT_TRUE(table.SetInteger("ro", 0, 0, 0, 0, 0, 3, true));
  // Force reads a write-only variable too.
  EXPECT_TRUE(table.GetValue(wo, 0, 0, 0, 0, v, true));
  EXPECT_TRUE(table.ClearVariable("ro", 0, true));
  EXPECT_EQ(Read(table, "ro").Int, 0);
  // With ErrorReport zero, the same failure logs nothing.
  table.ErrorReport = 0;
  EXPECT_FALSE(table.GetValue(wo, 0, 0, 0, 0, v, false));
  EXPECT_TRUE(TakeMessages().empty());

  // A read-only variable needs force to be deleted; once it is gone, a second forced delete fails.
  EXPECT_FALSE(table.Delete("ro", 0, false));
  EXPECT_TRUE(table.Delete("ro", 0, true));
  EXPECT_FALSE(table.Delete("ro", 0, true));
  // An empty name is refused.
  EXPECT_FALSE(table.AddVariable("", "", 1, 1, 1, 1, 0, kValueInt, 7, 0));
  // Kind 3 is refused as a declaration.
  EXPECT_FALSE(table.AddVariable("k", "", 1, 1, 1, 1, 0, 3, 7, 0));
}

TEST_F(ValueTest, ObjectVariablesOwnTheirObjects) {
  TValue table(objects_.Callbacks());
  // One object is created for each element, named from the key, the name as declared and the
  // element index: "0_Pic,0", "0_Pic,1".
  ASSERT_TRUE(table.AddVariable("Pic", "img", 2, 1, 1, 1, 0, kValueObject, 7, 0));
  ASSERT_TRUE(table.AddVariable("pic", "img", 1, 1, 1, 1, 3, kValueObject, 7, 0));
  // The last argument 1 creates no objects; the elements start as empty names.
  ASSERT_TRUE(table.AddVariable("ref", "obj", 2, 1, 1, 1, 0, kValueObject, 7, 1));
  EXPECT_EQ(objects_.events, (Messages{"create img Pic 0_Pic,0", "create img Pic 0_Pic,1", "create img pic 3_pic,0"}));
  // Reading an object element gives its object's name as text.
  EXPECT_EQ(Read(table, "pic", 1), (TReturnValue{kValueObject, 0, "0_Pic,1"}));
  EXPECT_EQ(Read(table, "ref", 1), (TReturnValue{kValueObject, 0, ""}));

  // Clearing empties the names and keeps the objects.
  objects_.events.clear();
  EXPECT_TRUE(table.ClearVariable("pic", 3, false));
  EXPECT_EQ(Read(table, "pic", 0, 3).Text, "");
  EXPECT_EQ(objects_.objects.count("3_pic,0"), 1u);
  EXPECT_TRUE(objects_.events.empty());

  // DeleteAboveKey(0) removes the key-3 variable; its element is empty, so the free gets an empty
  // name, fails and is logged, and "3_pic,0" stays in the map.
  table.DeleteAboveKey(0);  // the emptied element has no object to free
  EXPECT_EQ(objects_.events, Messages{"free "});
  EXPECT_EQ(TakeMessages(), Messages{test::kMsgFreeFailed});
  objects_.events.clear();
  EXPECT_TRUE(table.Delete("pic", 0, false));
  // Deleting "Pic" frees both of its objects in element order.
  EXPECT_EQ(objects_.events, (Messages{"free 0_Pic,0", "free 0_Pic,1"}));

  // Failures are logged whatever ErrorReport says.
  table.ErrorReport = 0;
  objects_.failCreate = true;
  // The declaration still succeeds when creation fails; the failure is logged though ErrorReport
  // is zero.
  EXPECT_TRUE(table.AddVariable("bad", "img", 1, 1, 1, 1, 0, kValueObject, 7, 0));
  EXPECT_EQ(TakeMessages(), Messages{test::kMsgCreateFailed + "0_bad,0"});
  table.Clear();
  // Clear tries to free the object that was never created; the fake has no such name, so the
  // failure is logged.
  EXPECT_EQ(TakeMessages(), Messages{test::kMsgFreeFailed + "0_bad,0"});
}

TEST_F(ValueTest, ArrayCapIsCheckedIn64Bits) {
  TValue table;
  EXPECT_FALSE(table.AddVariable("big", "", 65536, 65536, 1, 1, 0, kValueInt, 7, 0));  // 2^32 wraps to 0 in 32 bits
  // Each dimension at the 32-bit maximum gives a product far past the cap.
  EXPECT_FALSE(table.AddVariable("big", "", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, kValueString, 7, 0));
  EXPECT_EQ(TakeMessages(), (Messages{test::kMsgArrayTooLarge + "big", test::kMsgArrayTooLarge + "big"}));
  EXPECT_TRUE(table.AddVariable("edge", "", 1024, 4096, 1, 1, 0, kValueInt, 7, 0));
  // 1024 * 4096 = 4194304 = 2^22 elements are accepted.
  EXPECT_EQ(table.Variable(0).Array->Count, 1 << 22);
  // Only the accepted declaration is in the table.
  EXPECT_EQ(table.Count(), 1);
}

TEST_F(ValueTest, StreamRecordLayout) {
  TValue table;
  ASSERT_TRUE(table.AddVariable("Ab", "", 2, 1, 1, 1, 0, kValueInt, 7, 0));
  // Element 1 is set to -1 and element 0 to 1, which fixes the last eight bytes of the record.
  table.SetInteger("ab", 0, 1, 0, 0, 0, -1, false);
  table.SetInteger("ab", 0, 0, 0, 0, 0, 1, false);
  const std::string expected(
      "\x01\x00\x00\x00"                                  // one variable
      "\x00\x00\x07\x00\x4A\x02\x00\x00"                  // key, flags, StringHash("ab")
      "\x00\x00\x00\x00\x00\x00"                          // kind, NoCreate, array key
      "\x02\x00" "Ab" "\x00\x00"                          // name, type name
      "\x02\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00"  // dimensions
      "\x02\x00\x00\x00"                                  // count
      "\x01\x00\x00\x00\xFF\xFF\xFF\xFF",
      52);
  EXPECT_EQ(Save(table), expected);
}

TEST_F(ValueTest, StreamRoundTrip) {
  FakeObjects source;
  TValue table(source.Callbacks());
  ASSERT_TRUE(table.AddVariable("n", "", 3, 2, 1, 1, 0, kValueInt, 7, 0));
  ASSERT_TRUE(table.AddVariable("s", "", 2, 1, 1, 1, 0, kValueString, 3, 0));
  // "ref" creates nothing and holds a name; "own" under key 5 creates "5_own,0" and "5_own,1" in
  // source.
  ASSERT_TRUE(table.AddVariable("ref", "obj", 1, 1, 1, 1, 0, kValueObject, 255, 1));
  ASSERT_TRUE(table.AddVariable("own", "img", 2, 1, 1, 1, 5, kValueObject, 253, 0));
  table.SetInteger("n", 0, 1, 1, 0, 0, -7, true);
  table.SetString("s", 0, 1, 0, 0, 0, "\x83\x74\x83\x40\x83" "C\x83\x8B", true);  // ファイル
  // The ref element stores an object's name as plain text.
  table.SetObject("ref", 0, 0, 0, 0, 0, "0_own,1", true);
  // One object gets state, so the load must carry it to the new owner.
  source.objects["5_own,1"] = "state one";
  const std::string bytes = Save(table);

  TValue copy(objects_.Callbacks());
  // The copy starts with a variable that the load must drop.
  ASSERT_TRUE(copy.AddVariable("old", "", 1, 1, 1, 1, 0, kValueInt, 7, 0));
  MemoryStream in(bytes);
  ASSERT_TRUE(copy.LoadFromStream(in));
  EXPECT_EQ(in.Position(), in.Size());
  EXPECT_EQ(copy.Find("old", 0), -1);
  // Element [1,1] of a 3-by-2 array is position 1 + 1*3 = 4.
  EXPECT_EQ(Read(copy, "n", 4).Int, -7);
  EXPECT_EQ(Read(copy, "s", 1).Text, "\x83\x74\x83\x40\x83" "C\x83\x8B");
  EXPECT_EQ(Read(copy, "ref").Text, "0_own,1");
  EXPECT_EQ(copy.Variable(copy.Find("own", 5)).Flags, 253);
  // The copy's callbacks rebuilt both owned objects from the stream; "ref" created none.
  EXPECT_EQ(objects_.objects, (std::map<std::string, std::string>{{"5_own,0", ""}, {"5_own,1", "state one"}}));
  // Saving the copy gives the same bytes.
  EXPECT_EQ(Save(copy), bytes);

  // Loaded objects belong to the new table: freeing it frees them.
  copy.Clear();
  EXPECT_TRUE(objects_.objects.empty());
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(ValueTest, StoredHashesAreRecomputed) {
  TValue table;
  ASSERT_TRUE(table.AddVariable("Name", "", 1, 1, 1, 1, 0, kValueInt, 7, 0));
  std::string bytes = Save(table);
  bytes[8] = '\x55';  // the NameHash field of the first record
  TValue copy;
  MemoryStream in(bytes);
  ASSERT_TRUE(copy.LoadFromStream(in));
  // Lookup works because the hash was taken from the loaded name and not from the stored field.
  EXPECT_EQ(copy.Find("NAME", 0), 0);
  EXPECT_EQ(copy.Variable(0).NameHash, StringHash("name"));
}

// A damaged stream fails and leaves the table, its objects and the stream where they were.
TEST_F(ValueTest, DamagedStreamsLeaveTheTableAlone) {
  TValue table;
  ASSERT_TRUE(table.AddVariable("n", "", 2, 1, 1, 1, 0, kValueInt, 7, 0));
  ASSERT_TRUE(table.AddVariable("s", "", 2, 1, 1, 1, 1, kValueString, 7, 0));
  ASSERT_TRUE(table.AddVariable("r", "obj", 2, 1, 1, 1, 0, kValueObject, 7, 1));
  table.SetString("s", 1, 1, 0, 0, 0, "text", true);
  const std::string good = Save(table);

  // Builds one record: key 0, flags 7, a zero hash, the kind byte, the creation switch set, array
  // key 0, a one-byte name length, the name, an empty type name, then the given shape.
  auto record = [](uint8_t kind, const std::string& name, const std::string& shape) {
    std::string r("\x00\x00\x07\x00\x00\x00\x00\x00", 8);
    r += static_cast<char>(kind);
    r += std::string("\x01\x00\x00\x00\x00", 5);
    r += static_cast<char>(name.size());
    r += '\0';
    r += name;
    r += std::string("\x00\x00", 2);
    return r + shape;
  };
  // Four dimensions of 1.
  const std::string dims1("\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00", 16);
  const std::string one("\x01\x00\x00\x00", 4);
  const std::string two("\x02\x00\x00\x00", 4);
  // One element holding 5.
  const std::string intOne = dims1 + one + std::string("\x05\x00\x00\x00", 4);
  // The sizes 4096 by 4096 give 2^24 elements, which the count matches, so only the cap can refuse
  // that case.
  std::vector<std::pair<const char*, std::string>> bad = {
      {"count beyond the bytes", std::string("\xFF\xFF\xFF\x7F", 4) + record(0, "a", intOne)},
      {"kind 5", one + record(5, "a", intOne)},
      {"empty name", one + record(0, "", intOne)},
      {"count not the product", one + record(0, "a", dims1 + two + std::string(8, '\0'))},
      {"product over the cap",
       one + record(0, "a", std::string("\x00\x10\x00\x00\x00\x10\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00", 16) +
                                std::string("\x00\x00\x00\x01", 4))},
      {"duplicate", two + record(0, "a", intOne) + record(0, "A", intOne)},
      {"elements beyond the bytes",
       one + record(1, "a", std::string("\x00\x01\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00", 16) +
                                std::string("\x00\x01\x00\x00", 4) + "\x01")},
  };
  // Every proper prefix of a good save must fail as well.
  for (size_t cut = 0; cut < good.size(); ++cut) bad.emplace_back("truncated", good.substr(0, cut));

  TValue target;
  ASSERT_TRUE(target.AddVariable("keep", "", 1, 1, 1, 1, 0, kValueInt, 7, 0));
  target.SetInteger("keep", 0, 0, 0, 0, 0, 42, false);
  for (const auto& [what, bytes] : bad) {
    // The six-byte prefix checks that a failed load restores the position to 6, not 0.
    MemoryStream in("prefix" + bytes);
    in.Seek(6, SeekOrigin::Begin);
    EXPECT_FALSE(target.LoadFromStream(in)) << what << " " << bytes.size();
    EXPECT_EQ(in.Position(), 6) << what;
    ASSERT_EQ(target.Count(), 1) << what;
    EXPECT_EQ(Read(target, "keep").Int, 42) << what;
  }

  // A record without values is passed over.
  MemoryStream skip(two + record(3, "gone", "") + record(0, "a", intOne));
  ASSERT_TRUE(target.LoadFromStream(skip));
  EXPECT_EQ(target.Count(), 1);
  EXPECT_EQ(Read(target, "a").Int, 5);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(ValueTest, FailedObjectLoadRollsBack) {
  FakeObjects source;
  TValue writer(source.Callbacks());
  ASSERT_TRUE(writer.AddVariable("a", "img", 2, 1, 1, 1, 0, kValueObject, 7, 0));
  ASSERT_TRUE(writer.AddVariable("b", "img", 1, 1, 1, 1, 0, kValueObject, 7, 0));
  // Only "0_a,0" has state; "0_a,1" and "0_b,0" are saved empty.
  source.objects["0_a,0"] = "new a0";
  const std::string bytes = Save(writer);

  TValue table(objects_.Callbacks());
  // This table owns "0_a,0" with the state "old", and the load must give that back if it fails.
  ASSERT_TRUE(table.AddVariable("a", "img", 1, 1, 1, 1, 0, kValueObject, 7, 0));
  ASSERT_TRUE(table.AddVariable("n", "", 1, 1, 1, 1, 0, kValueInt, 7, 0));
  table.SetInteger("n", 0, 0, 0, 0, 0, 9, false);
  objects_.objects["0_a,0"] = "old";
  objects_.events.clear();

  objects_.failLoadOf = "0_b,0";
  MemoryStream in(bytes);
  EXPECT_FALSE(table.LoadFromStream(in));
  EXPECT_EQ(in.Position(), 0);
  // The table frees its own object, loads until "0_b,0" fails, frees the three loaded objects and
  // reloads the old "0_a,0" from its saved state. "free 0_b,0" fails because that load never added
  // it.
  EXPECT_EQ(objects_.events, (Messages{"free 0_a,0", "load 0_a,0", "load 0_a,1", "load 0_b,0", "free 0_a,0",
                                       "free 0_a,1", "free 0_b,0", "load 0_a,0"}));
  // Only the old object remains, with its old state.
  EXPECT_EQ(objects_.objects, (std::map<std::string, std::string>{{"0_a,0", "old"}}));
  EXPECT_EQ(table.Count(), 2);
  EXPECT_EQ(Read(table, "n").Int, 9);
  EXPECT_EQ(TakeMessages(), Messages{test::kMsgFreeFailed + "0_b,0"});

  // A truncated payload behaves the same; the complete stream then loads.
  MemoryStream cut(bytes.substr(0, bytes.size() - 3));
  // A payload cut short fails the same way and rolls back again.
  EXPECT_FALSE(table.LoadFromStream(cut));
  EXPECT_EQ(objects_.objects, (std::map<std::string, std::string>{{"0_a,0", "old"}}));
  TakeMessages();
  objects_.failLoadOf.clear();
  MemoryStream whole(bytes);
  ASSERT_TRUE(table.LoadFromStream(whole));
  // The complete load replaces the old object with the saved one and adds the other two.
  EXPECT_EQ(objects_.objects,
            (std::map<std::string, std::string>{{"0_a,0", "new a0"}, {"0_a,1", ""}, {"0_b,0", ""}}));
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(ValueTest, OverlongStringRefusesTheSave) {
  TValue table(objects_.Callbacks());
  ASSERT_TRUE(table.AddVariable("long", "", 1, 1, 1, 1, 0, kValueString, 7, 0));
  // 65535 bytes still fit the two-byte length.
  table.SetString("long", 0, 0, 0, 0, 0, std::string(65535, 'x'), false);
  MemoryStream ok;
  EXPECT_TRUE(table.SaveToStream(ok));
  table.SetString("long", 0, 0, 0, 0, 0, std::string(65536, 'x'), false);
  MemoryStream s;
  EXPECT_FALSE(table.SaveToStream(s));
  // A refused save writes nothing to the stream.
  EXPECT_EQ(s.Size(), 0);
  EXPECT_EQ(TakeMessages(), Messages{test::kMsgTextTooLong + "long"});

  // An owned object whose state cannot be written fails the save as well.
  TValue owning(objects_.Callbacks());
  ASSERT_TRUE(owning.AddVariable("o", "img", 1, 1, 1, 1, 0, kValueObject, 7, 0));
  objects_.objects.clear();
  // With the map emptied, the save callback fails for the object of "o".
  EXPECT_FALSE(owning.SaveToStream(s));
  // Clear's free of the missing object fails and logs a message, which TakeMessages then discards.
  owning.Clear();
  TakeMessages();
}

}  // namespace
}  // namespace kel
