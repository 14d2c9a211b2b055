/*
 * Shows a MessageBoxRequest as an SDL message box. The CP932 texts become UTF-8 with CRLF reduced
 * to LF, and buttons are numbered by their position in the request. The result is the index of the
 * pressed button, or -1. When SDL cannot show a box, the caption and text go to stderr.
 */
#include "platform/sdl/SdlMessageBoxes.h"

#include <SDL.h>

#include <cstdio>

#include "platform/Cp932.h"

namespace kel::platform {

namespace {

// SDL draws "\r" as a glyph on some back ends; lines are split at "\n" alone.
std::string ToSdlText(std::string_view cp932) {
  std::string utf8 = Cp932ToUtf8(cp932);
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    // Only the "\r" of a "\r\n" pair is dropped: "A\r\nB" becomes "A\nB", while a lone "\r" is
    // kept.
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    out += utf8[i];
  }
  return out;
}

}  // namespace

int SdlMessageBoxes::Show(const MessageBoxRequest& box) {
  std::string caption = ToSdlText(box.caption);
  std::string text = ToSdlText(box.text);
  std::vector<std::string> captions;
  std::vector<SDL_MessageBoxButtonData> buttons;
  captions.reserve(box.buttons.size());
  // All captions are stored before any c_str() is taken; otherwise growing the vector could move
  // short strings and leave the pointers dangling. The strings must outlive SDL_ShowMessageBox.
  for (const MessageBoxButton& button : box.buttons) captions.push_back(ToSdlText(button.caption));
  for (size_t i = 0; i < box.buttons.size(); ++i) {
    SDL_MessageBoxButtonData data{};
    // The id is the position in box.buttons, so the pressed id can be returned as an index.
    data.buttonid = static_cast<int>(i);
    data.text = captions[i].c_str();
    // A defaultButton outside the list, such as -1, marks no button for Return.
    if (static_cast<int>(i) == box.defaultButton) data.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    buttons.push_back(data);
  }

  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.window = owner_;
  data.title = caption.c_str();
  data.message = text.c_str();
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();

  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) {
    // Without a display the player must still say why it stops.
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
    return -1;
  }
  // pressed starts at -1 and keeps any id SDL leaves outside the list, for example when the box is
  // closed without a button; all such ids give -1.
  if (pressed < 0 || static_cast<size_t>(pressed) >= box.buttons.size()) return -1;
  return pressed;
}

}  // namespace kel::platform
