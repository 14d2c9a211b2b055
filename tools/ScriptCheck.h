#pragma once
// Checks an author's script before it goes into an archive: the player reads scripts as
// CP932 (Shift-JIS) text, so a file saved as UTF-8 shows as garbage in the game.

#include <string>
#include <string_view>

namespace kel::tools {

// Empty when the bytes read as CP932 text; else where and why not, for a warning
// ("line 3, column 7: 0xE3 0x81 0x82 (\"あ\" in UTF-8): the file looks like UTF-8").
std::string Cp932ScriptFault(std::string_view bytes);

}  // namespace kel::tools
