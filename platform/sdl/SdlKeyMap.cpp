/*
 * Translates SDL scancodes, which are physical key positions, into Windows virtual-key numbers as
 * a Japanese keyboard reports them. A key on another layout therefore gets the code of the
 * Japanese key in the same place. With Num Lock off, the keypad digits and period are taken as
 * navigation keys first. Letters, digits, function keys and keypad digits are then found by
 * contiguous ranges, and everything else by the table. Unknown scancodes give 0.
 */
#include "platform/sdl/SdlKeyMap.h"

#include <SDL.h>

#include "platform/VirtualKeys.h"

namespace kel::platform {

namespace {

// The keypad without Num Lock: the navigation keys printed under the digits.
uint16_t KeypadNavigation(int scancode) {
  // Any scancode outside the keypad digits and period gives 0, which tells the caller to fall
  // through.
  switch (scancode) {
    case SDL_SCANCODE_KP_0: return vk::Insert;
    case SDL_SCANCODE_KP_1: return vk::End;
    case SDL_SCANCODE_KP_2: return vk::Down;
    case SDL_SCANCODE_KP_3: return vk::Next;
    case SDL_SCANCODE_KP_4: return vk::Left;
    case SDL_SCANCODE_KP_5: return vk::Clear;
    case SDL_SCANCODE_KP_6: return vk::Right;
    case SDL_SCANCODE_KP_7: return vk::Home;
    case SDL_SCANCODE_KP_8: return vk::Up;
    case SDL_SCANCODE_KP_9: return vk::Prior;
    case SDL_SCANCODE_KP_PERIOD: return vk::Delete;
    default: return 0;
  }
}

}  // namespace

uint16_t ScancodeToVirtualKey(int scancode, bool numLock) {
  // Only the eleven keypad keys change with Num Lock; keys such as keypad plus map the same either
  // way.
  if (!numLock) {
    if (const uint16_t nav = KeypadNavigation(scancode)) return nav;
  }
  // SDL's letter scancodes are contiguous, and the virtual keys equal the uppercase ASCII letters,
  // so SDL_SCANCODE_C gives 'A'+2='C'.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return static_cast<uint16_t>('A' + scancode - SDL_SCANCODE_A);
  // SDL places 0 after 9 in this range, so 1..9 are computed here and 0 has its own case in the
  // table.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return static_cast<uint16_t>('1' + scancode - SDL_SCANCODE_1);
  // F13..F24 form a separate SDL range and continue from F1+12; for example, F13 gives F1+12.
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return static_cast<uint16_t>(vk::F1 + scancode - SDL_SCANCODE_F1);
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) return static_cast<uint16_t>(vk::F1 + 12 + scancode - SDL_SCANCODE_F13);
  // The same holds as on the main row: KP_1..KP_9 are contiguous and KP_0 follows them, so KP_5
  // gives Numpad0+5.
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return static_cast<uint16_t>(vk::Numpad0 + 1 + scancode - SDL_SCANCODE_KP_1);
  switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_RETURN: return vk::Return;
    case SDL_SCANCODE_ESCAPE: return vk::Escape;
    case SDL_SCANCODE_BACKSPACE: return vk::Back;
    case SDL_SCANCODE_TAB: return vk::Tab;
    case SDL_SCANCODE_SPACE: return vk::Space;
    case SDL_SCANCODE_MINUS: return vk::OemMinus;
    case SDL_SCANCODE_EQUALS: return vk::Oem7;         // ^ on the Japanese layout
    case SDL_SCANCODE_LEFTBRACKET: return vk::Oem3;    // @
    case SDL_SCANCODE_RIGHTBRACKET: return vk::Oem4;   // [
    case SDL_SCANCODE_BACKSLASH: return vk::Oem6;      // ]
    // Both this scancode and BACKSLASH give Oem6, the code of the ] key.
    case SDL_SCANCODE_NONUSHASH: return vk::Oem6;
    case SDL_SCANCODE_SEMICOLON: return vk::OemPlus;   // ;
    case SDL_SCANCODE_APOSTROPHE: return vk::Oem1;     // :
    case SDL_SCANCODE_GRAVE: return vk::Kanji;         // hankaku/zenkaku
    case SDL_SCANCODE_COMMA: return vk::OemComma;
    case SDL_SCANCODE_PERIOD: return vk::OemPeriod;
    case SDL_SCANCODE_SLASH: return vk::Oem2;
    case SDL_SCANCODE_NONUSBACKSLASH: return vk::Oem102;
    // The ro key and the ISO extra key both give Oem102.
    case SDL_SCANCODE_INTERNATIONAL1: return vk::Oem102;  // _ (ro)
    case SDL_SCANCODE_INTERNATIONAL3: return vk::Oem5;    // yen
    case SDL_SCANCODE_INTERNATIONAL2: return vk::Kana;
    case SDL_SCANCODE_INTERNATIONAL4: return vk::Convert;
    case SDL_SCANCODE_INTERNATIONAL5: return vk::NonConvert;
    // The Korean language keys reuse the Japanese Kana and Kanji codes.
    case SDL_SCANCODE_LANG1: return vk::Kana;  // hangul
    case SDL_SCANCODE_LANG2: return vk::Kanji;  // hanja
    case SDL_SCANCODE_CAPSLOCK: return vk::Capital;
    case SDL_SCANCODE_PRINTSCREEN: return vk::Snapshot;
    case SDL_SCANCODE_SCROLLLOCK: return vk::Scroll;
    case SDL_SCANCODE_PAUSE: return vk::Pause;
    case SDL_SCANCODE_INSERT: return vk::Insert;
    case SDL_SCANCODE_HOME: return vk::Home;
    case SDL_SCANCODE_PAGEUP: return vk::Prior;
    case SDL_SCANCODE_DELETE: return vk::Delete;
    case SDL_SCANCODE_END: return vk::End;
    case SDL_SCANCODE_PAGEDOWN: return vk::Next;
    case SDL_SCANCODE_RIGHT: return vk::Right;
    case SDL_SCANCODE_LEFT: return vk::Left;
    case SDL_SCANCODE_DOWN: return vk::Down;
    case SDL_SCANCODE_UP: return vk::Up;
    case SDL_SCANCODE_CLEAR: return vk::Clear;
    case SDL_SCANCODE_SELECT: return vk::Select;
    case SDL_SCANCODE_EXECUTE: return vk::Execute;
    case SDL_SCANCODE_HELP: return vk::Help;
    case SDL_SCANCODE_NUMLOCKCLEAR: return vk::NumLock;
    case SDL_SCANCODE_KP_DIVIDE: return vk::Divide;
    case SDL_SCANCODE_KP_MULTIPLY: return vk::Multiply;
    case SDL_SCANCODE_KP_MINUS: return vk::Subtract;
    case SDL_SCANCODE_KP_PLUS: return vk::Add;
    // Keypad Enter gives the same code as the main Enter, so the two cannot be told apart.
    case SDL_SCANCODE_KP_ENTER: return vk::Return;
    case SDL_SCANCODE_KP_COMMA: return vk::Separator;
    case SDL_SCANCODE_KP_0: return vk::Numpad0;
    case SDL_SCANCODE_KP_PERIOD: return vk::Decimal;
    // Both menu scancodes give Apps.
    case SDL_SCANCODE_APPLICATION:
    case SDL_SCANCODE_MENU: return vk::Apps;
    case SDL_SCANCODE_LCTRL: return vk::LControl;
    case SDL_SCANCODE_RCTRL: return vk::RControl;
    case SDL_SCANCODE_LSHIFT: return vk::LShift;
    case SDL_SCANCODE_RSHIFT: return vk::RShift;
    case SDL_SCANCODE_LALT: return vk::LMenu;
    case SDL_SCANCODE_RALT: return vk::RMenu;
    case SDL_SCANCODE_LGUI: return vk::LWin;
    case SDL_SCANCODE_RGUI: return vk::RWin;
    case SDL_SCANCODE_SLEEP: return vk::Sleep;
    case SDL_SCANCODE_AC_BACK: return vk::BrowserBack;
    // The browser keys rely on consecutive virtual-key numbers after BrowserBack: forward is +1,
    // up to home at +6.
    case SDL_SCANCODE_AC_FORWARD: return vk::BrowserBack + 1;
    case SDL_SCANCODE_AC_REFRESH: return vk::BrowserBack + 2;
    case SDL_SCANCODE_AC_STOP: return vk::BrowserBack + 3;
    case SDL_SCANCODE_AC_SEARCH: return vk::BrowserBack + 4;
    case SDL_SCANCODE_AC_BOOKMARKS: return vk::BrowserBack + 5;
    case SDL_SCANCODE_AC_HOME: return vk::BrowserBack + 6;
    // Both mute scancodes give VolumeMute; the volume and media keys continue by offset in the
    // same way.
    case SDL_SCANCODE_MUTE:
    case SDL_SCANCODE_AUDIOMUTE: return vk::VolumeMute;
    case SDL_SCANCODE_VOLUMEDOWN: return vk::VolumeMute + 1;
    case SDL_SCANCODE_VOLUMEUP: return vk::VolumeMute + 2;
    case SDL_SCANCODE_AUDIONEXT: return vk::MediaNextTrack;
    case SDL_SCANCODE_AUDIOPREV: return vk::MediaNextTrack + 1;
    case SDL_SCANCODE_AUDIOSTOP: return vk::MediaNextTrack + 2;
    case SDL_SCANCODE_AUDIOPLAY: return vk::MediaNextTrack + 3;
    case SDL_SCANCODE_MAIL: return vk::LaunchMail;
    case SDL_SCANCODE_MEDIASELECT: return vk::LaunchMail + 1;
    case SDL_SCANCODE_COMPUTER: return vk::LaunchMail + 2;
    case SDL_SCANCODE_CALCULATOR: return vk::LaunchMail + 3;
    // Unmapped scancodes give 0, and the window's event loop skips those keys.
    default: return 0;
  }
}

}  // namespace kel::platform
