/*
 * Turns a RIFF WAVE or Ogg Vorbis stream into one block of 44100 Hz stereo 16-bit PCM.
 * LoadSoundByExtension picks the loader from the name. The WAVE path walks the chunks, takes the
 * format from "fmt " and converts the first "data" chunk with ConvertData. ConvertData doubles
 * 22050 Hz frames and copies mono samples into both channels. The Ogg path copies the whole input
 * into memory, opens it in a TOggData driven by a StillClock and renders its full length in one
 * call. Both paths refuse a result larger than kMaxDecodedPcmBytes.
 */
#include "sound/WaveLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/LittleEndian.h"
#include "platform/Clock.h"
#include "sound/OggData.h"
#include "sound/VorbisFileDLL.h"

namespace kel {
namespace {

bool IdIs(const char id[4], const char* want) { return SameTextAnsi(std::string_view(id, 4), want); }

struct WaveFormat {
  uint16_t channels = 0;
  uint32_t rate = 0;
};

// Skips a chunk of `size` bytes and its pad byte; false past the end of the input.
bool SkipChunk(Stream& in, int64_t start, uint32_t size) {
  // The pad byte keeps chunks at even offsets: start 20 and size 5 give end 26.
  const int64_t end = start + int64_t{size} + (size & 1);
  if (end > in.Size()) return false;
  in.Seek(end, SeekOrigin::Begin);
  return true;
}

void ConvertData(Stream& in, uint32_t size, const WaveFormat& format, MemoryStream& out) {
  const uint32_t frameBytes = 2u * format.channels;
  // A trailing partial frame is dropped. Mono at 22050 Hz with size 10 gives 5 frames and a block
  // of 5 * 4 * 2 = 40 bytes.
  const uint32_t frames = size / frameBytes;
  const int repeat = format.rate == 22050 ? 2 : 1;
  std::string& dst = out.Bytes();
  dst.assign(size_t{frames} * 4 * repeat, '\0');
  std::vector<uint8_t> src(size_t{frames} * frameBytes);
  const int64_t dataStart = in.Position();
  if (!src.empty()) in.Read(src.data(), src.size());
  if (src.empty()) {
    // No whole frame: an empty block.
  } else if (format.channels == 2 && repeat == 1) {
    std::memcpy(dst.data(), src.data(), src.size());
  } else {
    auto* o = reinterpret_cast<uint8_t*>(dst.data());
    for (uint32_t f = 0; f < frames; ++f) {
      const uint8_t* s = src.data() + size_t{f} * frameBytes;
      // For mono, frameBytes is 2, so both halves of the output frame take the same sample. For
      // stereo, they take the left and right samples.
      uint8_t frame[4] = {s[0], s[1], s[frameBytes - 2], s[frameBytes - 1]};
      for (int r = 0; r < repeat; ++r, o += 4) std::memcpy(o, frame, 4);
    }
  }
  // Leaves the input behind the chunk and its pad byte, clamped to the end when the pad is
  // missing.
  in.Seek(dataStart + size + (size & 1), SeekOrigin::Begin);
  if (in.Position() > in.Size()) in.Seek(0, SeekOrigin::End);
  out.Seek(0, SeekOrigin::Begin);
}

// Time for the decoding stream object: it only stamps its renders.
class StillClock : public platform::Clock {
 public:
  uint32_t NowMs() override { return 0; }
  // SleepMs returns at once and the time never moves, so rendering never waits on real time.
  void SleepMs(uint32_t) override {}
};

}  // namespace

std::unique_ptr<MemoryStream> LoadWaveToPCM(Stream* stream) {
  if (!stream) return nullptr;
  Stream& in = *stream;
  in.Seek(0, SeekOrigin::Begin);
  auto out = std::make_unique<MemoryStream>();
  bool haveFormat = false;
  WaveFormat format;
  char id[4];
  while (in.Remaining() >= 4 && in.ReadExact(id, 4)) {
    uint32_t size = 0;
    if (!in.ReadU32(size)) return nullptr;
    const int64_t start = in.Position();
    // The RIFF chunk's size is not skipped. After its "WAVE" form, the loop goes on to read the
    // nested chunks.
    if (IdIs(id, "RIFF")) {
      char form[4];
      if (!in.ReadExact(form, 4) || !IdIs(form, "WAVE")) return nullptr;
    } else if (IdIs(id, "fmt ")) {
      uint16_t tag = 0, channels = 0, align = 0, bits = 0;
      uint32_t rate = 0, byteRate = 0;
      if (size < 16 || !in.ReadU16(tag) || !in.ReadU16(channels) || !in.ReadU32(rate) || !in.ReadU32(byteRate) ||
          !in.ReadU16(align) || !in.ReadU16(bits))
        return nullptr;
      if (tag != 1 || (channels != 1 && channels != 2) || (rate != 44100 && rate != 22050) || bits != 16)
        return nullptr;
      format = {channels, rate};
      haveFormat = true;
      // Measured from the chunk start, so any format bytes past the 16 read here are skipped too.
      if (!SkipChunk(in, start, size)) return nullptr;
    } else if (IdIs(id, "data")) {
      if (!haveFormat) return nullptr;
      const int64_t bytes = std::min<int64_t>(size, in.Remaining());
      // Uses the same arithmetic as ConvertData's output size. For example, 1000 stereo 44100 Hz
      // bytes give 250 frames and 1000 bytes out.
      if (bytes / (2 * format.channels) * 4 * (format.rate == 22050 ? 2 : 1) > kMaxDecodedPcmBytes) {
        LogWarning("LoadWaveToPCM", "sound too long to decode whole");
        return nullptr;
      }
      ConvertData(in, static_cast<uint32_t>(bytes), format, *out);
      return out;
    } else {
      // "fact", "LIST" and any other chunk carry nothing the samples need.
      if (!SkipChunk(in, start, size)) break;
    }
  }
  // Reached when there is no data chunk, or when a chunk runs past the end. The result is an empty
  // block, not nullptr.
  return out;
}

std::unique_ptr<MemoryStream> DecodeOggToPCM(Stream* stream) {
  if (!stream || !VorbisFileDLL()) return nullptr;
  stream->Seek(0, SeekOrigin::Begin);
  auto copy = std::make_unique<MemoryStream>();
  if (!copy->CopyFrom(*stream, stream->Size())) return nullptr;
  copy->Seek(0, SeekOrigin::Begin);
  StillClock clock;
  TOggData ogg(44100, clock);
  if (!ogg.Open(std::move(copy))) return nullptr;
  ogg.SetVolume(1.0, 0);
  ogg.Play(false);
  // Sized at the output rate whatever the source rate.
  const int64_t total = std::llround(ogg.Length() * 44100.0) * 4;
  if (total > kMaxDecodedPcmBytes) {
    LogWarning("DecodeOggToPCM", "sound too long to decode whole");
    return nullptr;
  }
  // At least 32768 bytes, rounded up to a multiple of 1024. For example, total 40000 gives 40960.
  // The bytes past total stay zero, because Render is asked for total only.
  const int64_t size = (std::max<int64_t>(total, 32768) + 1023) / 1024 * 1024;
  auto out = std::make_unique<MemoryStream>();
  out->Bytes().assign(static_cast<size_t>(size), '\0');
  ogg.Render(out->Bytes().data(), static_cast<uint32_t>(total), 0, false);
  return out;
}

std::unique_ptr<MemoryStream> LoadSoundByExtension(Stream* stream, std::string_view name) {
  // The extension starts at the last dot anywhere in the name, so a dot in a folder name with none
  // in the file name yields an extension that matches neither case.
  const size_t dot = name.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
  if (ext == ".wav") return LoadWaveToPCM(stream);
  if (ext == ".ogg") return DecodeOggToPCM(stream);
  return nullptr;
}

}  // namespace kel
