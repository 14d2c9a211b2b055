/*
 * Moves text between the engine's CP932 strings and SDL's UTF-8 clipboard.
 */
#include "platform/sdl/SdlClipboard.h"

#include <SDL.h>

#include "platform/Cp932.h"

namespace kel::platform {

bool SdlClipboard::HasText() { return SDL_HasClipboardText() == SDL_TRUE; }

std::string SdlClipboard::Text() {
  char* utf8 = SDL_GetClipboardText();
  // With no text, or if SDL fails, the result is an empty string.
  if (!utf8) return {};
  std::string text = Utf8ToCp932(utf8);
  // The string comes from SDL's allocator and is freed with SDL_free once the conversion has
  // copied it.
  SDL_free(utf8);
  return text;
}

void SdlClipboard::SetText(std::string_view cp932) { SDL_SetClipboardText(Cp932ToUtf8(cp932).c_str()); }

}  // namespace kel::platform
