#pragma once
// The "eff" object (screen transitions, the background colour and the captured picture,
// through the script's graphic object) and the "cam" object (the script's scene camera;
// scripts speak degrees and percent, the camera keeps turns and thousandths).

#include <cstdint>

#include "engine/interpreter/ObjectCommandTable.h"

namespace kel {

constexpr uint8_t kEffectObjectType = 10;
constexpr uint8_t kCameraObjectType = 14;

bool EffectObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);
bool CameraObjectCommand(TKelScript& script, uint32_t code, ScriptParams& params, TKelObjectDataCustom& object);

namespace effect_messages {
// \sc:範囲外のチャンネルを指定しました
inline constexpr const char* kStreamChannelOutOfRange =
    "\\sc:\x94\xCD\x88\xCD\x8A\x4F\x82\xCC\x83\x60\x83\x83\x83\x93\x83\x6C\x83\x8B\x82\xF0\x8E\x77\x92\xE8\x82\xB5"
    "\x82\xDC\x82\xB5\x82\xBD";
// \dc:範囲外のチャンネルを指定しました
inline constexpr const char* kEffectChannelOutOfRange =
    "\\dc:\x94\xCD\x88\xCD\x8A\x4F\x82\xCC\x83\x60\x83\x83\x83\x93\x83\x6C\x83\x8B\x82\xF0\x8E\x77\x92\xE8\x82\xB5"
    "\x82\xDC\x82\xB5\x82\xBD";
}  // namespace effect_messages

}  // namespace kel
