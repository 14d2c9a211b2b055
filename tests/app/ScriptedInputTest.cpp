/*
 * Checks how ScriptedInput turns key names into key numbers and parses a text script of timed
 * input items into a tick-ordered event list, reporting the first bad item by its own text.
 */
#include "app/ScriptedInput.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

using platform::EventKind;

TEST(ScriptedInput, KeyNames) {
  // Letters match in either case, F1 to F24 and named keys resolve, and decimal or 0x numbers up
  // to 255 pass through; anything else, including an empty name, gives 0.
  const std::pair<const char*, int> rows[] = {
      {"a", 65},     {"Z", 90},       {"0", 48},      {"9", 57},       {"F1", 112},    {"f24", 135},
      {"Enter", 13}, {"ESC", 27},     {"space", 32},  {"Ctrl", 162},   {"RAlt", 165},  {"PageDown", 34},
      {"0x1B", 27},  {"13", 13},      {"255", 255},   {"256", 0},      {"F25", 0},     {"F0", 0},
      {"", 0},       {"nothing", 0},  {"0x", 0},      {"-5", 0},
  };
  for (const auto& [name, key] : rows) EXPECT_EQ(ScriptedInput::KeyNumber(name), key) << name;
}

TEST(ScriptedInput, ItemsBecomeTimedEvents) {
  // Items split on spaces or semicolons. Ctrl+S presses at tick 3 and releases at tick 4, in
  // reverse order; the click at tick 2 moves and presses then, and releases at tick 3.
  const auto input = ScriptedInput::Parse(" key:Ctrl+S@3;click:10,-2@2  wheel:+3@1 down:A@5 up:a@9 move:1,2@4 close@6");
  ASSERT_TRUE(input);
  struct Row {
    int tick;
    EventKind kind;
    int key, x, y, wheel;
  };
  // By tick, in list order within a tick.
  const Row expected[] = {
      {1, EventKind::Wheel, 0, 0, 0, 3},        {2, EventKind::MouseMove, 0, 10, -2, 0},
      {2, EventKind::MouseDown, 1, 10, -2, 0},  {3, EventKind::KeyDown, 162, 0, 0, 0},
      {3, EventKind::KeyDown, 'S', 0, 0, 0},    {3, EventKind::MouseUp, 1, 10, -2, 0},
      {4, EventKind::KeyUp, 'S', 0, 0, 0},      {4, EventKind::KeyUp, 162, 0, 0, 0},
      {4, EventKind::MouseMove, 0, 1, 2, 0},    {5, EventKind::KeyDown, 'A', 0, 0, 0},
      {6, EventKind::CloseRequest, 0, 0, 0, 0}, {9, EventKind::KeyUp, 'A', 0, 0, 0},
  };
  ASSERT_EQ(input->Items().size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const auto& item = input->Items()[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(item.tick, expected[i].tick);
    EXPECT_EQ(item.event.kind, expected[i].kind);
    EXPECT_EQ(item.event.key, expected[i].key);
    EXPECT_EQ(item.event.x, expected[i].x);
    EXPECT_EQ(item.event.y, expected[i].y);
    EXPECT_EQ(item.event.wheel, expected[i].wheel);
  }
}

TEST(ScriptedInput, BadItemsAreNamed) {
  const char* bad[] = {"click:1@2:3x", "click:1@2", "click:1,2",  "click:1,2@0", "key:Hyper@3",
                       "key:Ctrl+@3",  "wheel:0@1", "wheel:x@1",  "tap:1,2@3",  "key:A@99999999999",
                       "move:1,2,3@4", "@5",        "key:A@-1",  "close:now@2", "close@0"};
  for (const char* item : bad) {
    std::string error;
    // A valid item goes first, so the error must name only the failing item, not the whole script.
    EXPECT_FALSE(ScriptedInput::Parse(std::string("key:A@1 ") + item, &error)) << item;
    EXPECT_EQ(error, item);
  }
  // An empty script, or one holding only separators, still parses.
  EXPECT_TRUE(ScriptedInput::Parse(""));
  EXPECT_TRUE(ScriptedInput::Parse(" ; "));
}

}  // namespace
}  // namespace kel
