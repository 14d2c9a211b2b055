#pragma once
// Windows virtual-key numbers: the engine's key identity on every platform.

#include <cstdint>

namespace kel::vk {

constexpr uint16_t LButton = 0x01, RButton = 0x02, Cancel = 0x03, MButton = 0x04;
constexpr uint16_t Back = 0x08, Tab = 0x09, Clear = 0x0C, Return = 0x0D;
constexpr uint16_t Shift = 0x10, Control = 0x11, Menu = 0x12, Pause = 0x13, Capital = 0x14;
constexpr uint16_t Kana = 0x15, Kanji = 0x19, Escape = 0x1B, Convert = 0x1C, NonConvert = 0x1D;
constexpr uint16_t Space = 0x20, Prior = 0x21, Next = 0x22, End = 0x23, Home = 0x24;
constexpr uint16_t Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
constexpr uint16_t Select = 0x29, Print = 0x2A, Execute = 0x2B, Snapshot = 0x2C, Insert = 0x2D, Delete = 0x2E,
                   Help = 0x2F;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
constexpr uint16_t LWin = 0x5B, RWin = 0x5C, Apps = 0x5D, Sleep = 0x5F;
constexpr uint16_t Numpad0 = 0x60, Multiply = 0x6A, Add = 0x6B, Separator = 0x6C, Subtract = 0x6D,
                   Decimal = 0x6E, Divide = 0x6F;
constexpr uint16_t F1 = 0x70, F10 = 0x79, F12 = 0x7B, F24 = 0x87;
constexpr uint16_t NumLock = 0x90, Scroll = 0x91;
constexpr uint16_t LShift = 0xA0, RShift = 0xA1, LControl = 0xA2, RControl = 0xA3, LMenu = 0xA4, RMenu = 0xA5;
// Browser keys 0xA6..0xAC (back, forward, refresh, stop, search, favourites, home), volume
// 0xAD..0xAF (mute, down, up), media 0xB0..0xB3 (next, previous, stop, play), launch keys
// 0xB4..0xB7 (mail, media, application 1 and 2).
constexpr uint16_t BrowserBack = 0xA6, VolumeMute = 0xAD, MediaNextTrack = 0xB0, LaunchMail = 0xB4;
constexpr uint16_t Oem1 = 0xBA, OemPlus = 0xBB, OemComma = 0xBC, OemMinus = 0xBD, OemPeriod = 0xBE, Oem2 = 0xBF,
                   Oem3 = 0xC0, Oem4 = 0xDB, Oem5 = 0xDC, Oem6 = 0xDD, Oem7 = 0xDE, Oem102 = 0xE2;

}  // namespace kel::vk
