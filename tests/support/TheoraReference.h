// libtheora's own sequential decode of every frame of a movie held in memory, converted pixel
// by pixel with the BT.601 video-range formula: the outside reference of the Theora tests.
#pragma once

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kel::test {

// Each frame whole (the coded frame, rows top down), opaque ARGB.
inline std::vector<std::vector<uint32_t>> ReferenceFrames(const std::string& file) {
  std::vector<std::vector<uint32_t>> frames;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  // The whole file goes into the sync buffer at once, so every page is available without further
  // reads.
  char* buf = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
  std::memcpy(buf, file.data(), file.size());
  ogg_sync_wrote(&sync, static_cast<long>(file.size()));
  th_info info;
  th_comment comment;
  th_info_init(&info);
  th_comment_init(&comment);
  th_setup_info* setup = nullptr;
  th_dec_ctx* dec = nullptr;
  ogg_stream_state os;
  int serial = -1;
  ogg_page page;
  auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  while (ogg_sync_pageout(&sync, &page) == 1) {
    // Until a stream is chosen, each page starts a stream state; it is kept only if its first
    // packet is a Theora header, and otherwise it is cleared, so at most one stream state stays
    // open.
    if (serial < 0) {
      ogg_stream_init(&os, ogg_page_serialno(&page));
      ogg_stream_pagein(&os, &page);
      ogg_packet p;
      if (ogg_stream_packetout(&os, &p) == 1 && th_decode_headerin(&info, &comment, &setup, &p) > 0) {
        serial = ogg_page_serialno(&page);
      } else {
        ogg_stream_clear(&os);
      }
      continue;
    }
    // Pages from other logical streams, such as audio, are ignored.
    if (ogg_page_serialno(&page) != serial) continue;
    ogg_stream_pagein(&os, &page);
    ogg_packet p;
    while (ogg_stream_packetout(&os, &p) == 1) {
      if (dec == nullptr) {
        // The remaining header packets return a positive value; the first packet that does not is
        // a video packet, so the decoder is made then and that same packet is decoded.
        if (th_decode_headerin(&info, &comment, &setup, &p) > 0) continue;
        dec = th_decode_alloc(&info, setup);
      }
      th_decode_packetin(dec, &p, nullptr);
      th_ycbcr_buffer b;
      th_decode_ycbcr_out(dec, b);
      // The chroma shifts are 0/0 for 4:4:4, 1/0 for 4:2:2 and 1/1 for 4:2:0; e.g. in 4:2:0 the
      // pixel (5, 3) reads chroma sample (2, 1).
      const int xs = info.pixel_fmt == TH_PF_444 ? 0 : 1, ys = info.pixel_fmt == TH_PF_420 ? 1 : 0;
      std::vector<uint32_t> pixels;
      // The loops cover the whole coded frame in the luma plane's size, not just a picture region
      // inside it.
      for (int y = 0; y < b[0].height; ++y) {
        for (int x = 0; x < b[0].width; ++x) {
          const int Y = b[0].data[y * b[0].stride + x] - 16;
          const int U = b[1].data[(y >> ys) * b[1].stride + (x >> xs)] - 128;
          const int V = b[2].data[(y >> ys) * b[2].stride + (x >> xs)] - 128;
          // The coefficients are the video-range factors scaled by 256, with 128 added for
          // rounding; e.g. Y=235 and U=V=128 give 298*219+128 = 65390, and 65390 >> 8 = 255 for
          // all three channels, which is white.
          pixels.push_back(0xFF000000u | clamp((298 * Y + 409 * V + 128) >> 8) << 16 |
                           clamp((298 * Y - 100 * U - 208 * V + 128) >> 8) << 8 | clamp((298 * Y + 516 * U + 128) >> 8));
        }
      }
      frames.push_back(std::move(pixels));
    }
  }
  if (dec) th_decode_free(dec);
  th_setup_free(setup);
  th_comment_clear(&comment);
  th_info_clear(&info);
  // `os` is live only when a stream was chosen, because any rejected stream state was already
  // cleared in the loop.
  if (serial >= 0) ogg_stream_clear(&os);
  ogg_sync_clear(&sync);
  return frames;
}

}  // namespace kel::test
