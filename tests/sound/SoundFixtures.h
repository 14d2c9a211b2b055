#pragma once
// The test sounds made at build time, and what libvorbisfile itself decodes from them.

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Stream.h"

namespace kel::test {

// Little-endian fields of a hand-made WAVE file.
inline std::string U16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
inline std::string U32(uint32_t v) { return U16(uint16_t(v & 0xFFFF)) + U16(uint16_t(v >> 16)); }

inline std::string FixturePath(const std::string& name) { return std::string(SOUND_FIXTURES) + "/" + name; }

inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(FixturePath(name), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::unique_ptr<Stream> FixtureStream(const std::string& name) {
  return std::make_unique<MemoryStream>(ReadFixture(name));
}

// libvorbisfile reading the file on its own, widened to 44100 Hz stereo by repetition.
class ReferenceDecoder {
 public:
  explicit ReferenceDecoder(const std::string& name) {
    ok_ = ov_fopen(FixturePath(name).c_str(), &vf_) == 0;
    if (ok_) {
      channels_ = ov_info(&vf_, -1)->channels;
      rate_ = static_cast<int>(ov_info(&vf_, -1)->rate);
    }
  }
  ~ReferenceDecoder() {
    if (ok_) ov_clear(&vf_);
  }
  bool ok() const { return ok_; }
  int rate() const { return rate_; }

  // The source frame where a loop ending at `end` seconds cuts the stream.
  int64_t EndFrame(float end) const {
    const int64_t outFrame = std::llround(double(end) * 176400.0) / 4;
    return outFrame * rate_ / 44100;
  }
  void Seek(float seconds) { ov_time_seek(&vf_, double(seconds)); }
  void SeekSample(int64_t sample) { ov_pcm_seek(&vf_, sample); }
  // Decodes up to the source frame `until` (or the end with -1) and appends it widened.
  void DecodeTo(int64_t until, std::vector<int32_t>& out) {
    char buffer[4096];
    int section = 0;
    for (;;) {
      int want = sizeof buffer;
      if (until >= 0) {
        const int64_t left = (until - ov_pcm_tell(&vf_)) * 2 * channels_;
        if (left <= 0) break;
        want = static_cast<int>(std::min<int64_t>(want, left));
      }
      const long n = ov_read(&vf_, buffer, want, 0, 2, 1, &section);
      if (n <= 0) break;
      const auto* s = reinterpret_cast<const int16_t*>(buffer);
      const int repeat = 44100 / rate_;
      for (long f = 0; f < n / 2 / channels_; ++f) {
        for (int r = 0; r < repeat; ++r) {
          out.push_back(s[f * channels_]);
          out.push_back(s[f * channels_ + (channels_ - 1)]);
        }
      }
    }
  }

 private:
  OggVorbis_File vf_{};
  bool ok_ = false;
  int channels_ = 0;
  int rate_ = 0;
};

}  // namespace kel::test
