// The scancode table against the Windows virtual-key numbers that scripts hard-code.

#include "platform/sdl/SdlKeyMap.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace kel::platform {
namespace {

TEST(SdlKeyMap, KeysScriptsName) {
  struct Row {
    int scancode;
    int vk;
  };
  // The mapping is many-to-one: main Enter and keypad Enter both give 13.
  const Row rows[] = {
      {SDL_SCANCODE_A, 65},          {SDL_SCANCODE_Z, 90},          {SDL_SCANCODE_0, 48},
      {SDL_SCANCODE_1, 49},          {SDL_SCANCODE_9, 57},          {SDL_SCANCODE_RETURN, 13},
      {SDL_SCANCODE_KP_ENTER, 13},   {SDL_SCANCODE_ESCAPE, 27},     {SDL_SCANCODE_SPACE, 32},
      {SDL_SCANCODE_BACKSPACE, 8},   {SDL_SCANCODE_TAB, 9},         {SDL_SCANCODE_PAGEUP, 33},
      {SDL_SCANCODE_PAGEDOWN, 34},   {SDL_SCANCODE_END, 35},        {SDL_SCANCODE_HOME, 36},
      {SDL_SCANCODE_LEFT, 37},       {SDL_SCANCODE_UP, 38},         {SDL_SCANCODE_RIGHT, 39},
      {SDL_SCANCODE_DOWN, 40},       {SDL_SCANCODE_INSERT, 45},     {SDL_SCANCODE_DELETE, 46},
      {SDL_SCANCODE_F1, 112},        {SDL_SCANCODE_F10, 121},       {SDL_SCANCODE_F12, 123},
      {SDL_SCANCODE_F13, 124},       {SDL_SCANCODE_F24, 135},       {SDL_SCANCODE_KP_0, 96},
      {SDL_SCANCODE_KP_9, 105},      {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_PLUS, 107},
      {SDL_SCANCODE_KP_MINUS, 109},  {SDL_SCANCODE_KP_PERIOD, 110}, {SDL_SCANCODE_KP_DIVIDE, 111},
      {SDL_SCANCODE_LSHIFT, 160},    {SDL_SCANCODE_RSHIFT, 161},    {SDL_SCANCODE_LCTRL, 162},
      {SDL_SCANCODE_RCTRL, 163},     {SDL_SCANCODE_LALT, 164},      {SDL_SCANCODE_RALT, 165},
      {SDL_SCANCODE_LGUI, 91},       {SDL_SCANCODE_RGUI, 92},       {SDL_SCANCODE_APPLICATION, 93},
      {SDL_SCANCODE_PAUSE, 19},      {SDL_SCANCODE_CAPSLOCK, 20},   {SDL_SCANCODE_PRINTSCREEN, 44},
      {SDL_SCANCODE_NUMLOCKCLEAR, 144}, {SDL_SCANCODE_SCROLLLOCK, 145},
      // The Japanese layout's punctuation.
      {SDL_SCANCODE_MINUS, 189},     {SDL_SCANCODE_EQUALS, 222},    {SDL_SCANCODE_LEFTBRACKET, 192},
      {SDL_SCANCODE_RIGHTBRACKET, 219}, {SDL_SCANCODE_BACKSLASH, 221}, {SDL_SCANCODE_SEMICOLON, 187},
      {SDL_SCANCODE_APOSTROPHE, 186}, {SDL_SCANCODE_COMMA, 188},    {SDL_SCANCODE_PERIOD, 190},
      {SDL_SCANCODE_SLASH, 191},     {SDL_SCANCODE_INTERNATIONAL1, 226}, {SDL_SCANCODE_INTERNATIONAL3, 220},
      {SDL_SCANCODE_INTERNATIONAL4, 28}, {SDL_SCANCODE_INTERNATIONAL5, 29},
      {SDL_SCANCODE_VOLUMEUP, 175},  {SDL_SCANCODE_AUDIOPLAY, 179}, {SDL_SCANCODE_AC_BACK, 166},
      {SDL_SCANCODE_CALCULATOR, 183},
  };
  // A failure names the scancode through SDL rather than by its number.
  for (const Row& row : rows) EXPECT_EQ(ScancodeToVirtualKey(row.scancode), row.vk) << SDL_GetScancodeName(SDL_Scancode(row.scancode));
}

// With false as the second argument the keypad acts with Num Lock off: digits give navigation keys
// and period gives 46, while Enter and letters are unchanged.
TEST(SdlKeyMap, KeypadWithoutNumLock) {
  // Indexed by digit: 0 gives Insert's 45, 1 End, 2 Down, 3 Page Down, 4 Left, 5 gives 12, 6
  // Right, 7 Home, 8 Up and 9 Page Up, by the table above.
  const int expected[] = {45, 35, 40, 34, 37, 12, 39, 36, 38, 33};
  EXPECT_EQ(ScancodeToVirtualKey(SDL_SCANCODE_KP_0, false), expected[0]);
  // The loop relies on SDL's keypad 1 to 9 scancodes being consecutive.
  for (int d = 1; d <= 9; ++d) EXPECT_EQ(ScancodeToVirtualKey(SDL_SCANCODE_KP_1 + d - 1, false), expected[d]) << d;
  EXPECT_EQ(ScancodeToVirtualKey(SDL_SCANCODE_KP_PERIOD, false), 46);
  EXPECT_EQ(ScancodeToVirtualKey(SDL_SCANCODE_KP_ENTER, false), 13);
  EXPECT_EQ(ScancodeToVirtualKey(SDL_SCANCODE_A, false), 65);
}

TEST(SdlKeyMap, NeverTheWheelOrTheCommonModifiers) {
  // 240 and 241 stand for the wheel; 16..18 are derived from the sided keys.
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const int v = ScancodeToVirtualKey(sc);
    EXPECT_LT(v, 240) << sc;
    EXPECT_TRUE(v < 16 || v > 18) << sc;
    // Values 1 to 6 are kept for mouse buttons; the input device test sees X1 arrive as 5.
    EXPECT_TRUE(v < 1 || v > 6) << sc;  // mouse buttons
  }
}

}  // namespace
}  // namespace kel::platform
