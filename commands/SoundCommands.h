#pragma once
// The "snd" objects (a streamed channel: music, voices, long sounds) and the "dsnd" objects
// (an effect channel). Each object stands for the channel its name gives after the ",".

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kSoundObjectType = 4;
constexpr uint8_t kDirectSoundObjectType = 5;

bool SoundObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool DirectSoundObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

namespace sound_messages {
// \l：サウンドデータのロードに失敗：
inline constexpr const char* kStreamLoadFailed =
    "\\l\x81" "F\x83T\x83" "E\x83\x93\x83h\x83" "f\x81[\x83^\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s\x81" "F";
// \l:サウンドデータのロードに失敗：
inline constexpr const char* kEffectLoadFailed =
    "\\l:\x83T\x83" "E\x83\x93\x83h\x83" "f\x81[\x83^\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s\x81" "F";
}  // namespace sound_messages

}  // namespace kel
