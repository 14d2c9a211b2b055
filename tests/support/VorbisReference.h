// The Vorbis file library's own decode of a file held in memory (its Vorbis stream as 16-bit
// interleaved samples): the outside reference that movie and sound tests compare with.
#pragma once

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kel::test {

// Empty when the library cannot open the file.
inline std::vector<int16_t> DecodeVorbis(const std::string& file) {
  struct Source {
    const std::string& bytes;
    size_t at = 0;
  } source{file};
  const ov_callbacks callbacks{
      [](void* p, size_t size, size_t n, void* s) -> size_t {
        auto& src = *static_cast<Source*>(s);
        const size_t bytes = std::min(size * n, src.bytes.size() - src.at);
        std::memcpy(p, src.bytes.data() + src.at, bytes);
        src.at += bytes;
        return size ? bytes / size : 0;
      },
      [](void* s, ogg_int64_t offset, int whence) -> int {
        auto& src = *static_cast<Source*>(s);
        const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(src.at)
                                                                               : static_cast<ogg_int64_t>(src.bytes.size());
        if (base + offset < 0 || base + offset > static_cast<ogg_int64_t>(src.bytes.size())) return -1;
        src.at = static_cast<size_t>(base + offset);
        return 0;
      },
      nullptr, [](void* s) -> long { return static_cast<long>(static_cast<Source*>(s)->at); }};
  std::vector<int16_t> out;
  OggVorbis_File vf;
  if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) != 0) return out;
  char chunk[4096];
  int section = 0;
  for (long n; (n = ov_read(&vf, chunk, sizeof chunk, 0, 2, 1, &section)) != 0;) {
    if (n == OV_HOLE) continue;  // where the granule positions leave one: the samples go on
    if (n < 0) break;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(n) / 2);
    std::memcpy(out.data() + at, chunk, static_cast<size_t>(n));
  }
  ov_clear(&vf);
  return out;
}

}  // namespace kel::test
