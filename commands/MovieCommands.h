#pragma once
// The movie objects: "theora" (an owned Theora movie per object), "show" (the script's one
// full-format movie player) and "flash" (the script's one vector-movie object).

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kShowObjectType = 17;
constexpr uint8_t kFlashObjectType = 18;
constexpr uint8_t kTheoraObjectType = 38;

bool TheoraObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool ShowObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool FlashObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

namespace movie_messages {
// \l:Theoraファイルのロードに失敗：
inline constexpr const char* kTheoraLoadFailed = "\\l:Theora\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s\x81" "F";
// \sc:範囲外のチャンネルを指定しました
inline constexpr const char* kChannelOutOfRange = "\\sc:\x94\xCD\x88\xCD\x8AO\x82\xCC\x83`\x83\x83\x83\x93\x83l\x83\x8B\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// \l:ムービーファイルのロードに失敗：
inline constexpr const char* kMovieLoadFailed = "\\l:\x83\x80\x81[\x83r\x81[\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s\x81" "F";
// \l:フラッシュファイルのロードに失敗：
inline constexpr const char* kFlashLoadFailed = "\\l:\x83t\x83\x89\x83" "b\x83V\x83\x85\x83t\x83@\x83" "C\x83\x8B\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s\x81" "F";
}  // namespace movie_messages

}  // namespace kel
