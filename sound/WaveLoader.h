#pragma once
// Whole sounds decoded for the effect channels: RIFF WAVE and Ogg Vorbis files become one
// block of 44100 Hz, 16-bit signed, stereo, little-endian PCM in a memory stream.

#include <memory>
#include <string_view>

#include "foundation/Stream.h"
#include "platform/AudioDevice.h"

namespace kel {

// Largest decoded block: the largest buffer the device makes; longer sounds are refused.
inline constexpr int64_t kMaxDecodedPcmBytes = platform::kAudioMaxBufferBytes;

// 16-bit PCM, mono or stereo, 44100 or 22050 Hz (widened by repetition). Unknown chunks are
// skipped; a data size past the end is cut to what is there. nullptr on a format violation
// or a sound longer than the largest block.
std::unique_ptr<MemoryStream> LoadWaveToPCM(Stream* stream);
// nullptr without the Vorbis library, a stream, or a decodable file. The block is at least
// 32768 bytes, a multiple of 1024, zero-padded.
std::unique_ptr<MemoryStream> DecodeOggToPCM(Stream* stream);
// ".wav" or ".ogg" by the name's extension (compared exactly); nullptr otherwise.
std::unique_ptr<MemoryStream> LoadSoundByExtension(Stream* stream, std::string_view name);

}  // namespace kel
