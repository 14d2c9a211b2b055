/*
 * Writes an Ogg file holding a Theora video of the test pattern and, optionally, a Vorbis stream
 * of a synthesised tone. EncodeVideo and EncodeSound each fill a list of header pages and a list
 * of data pages tagged with times in seconds. EncodeVideo must run first, because EncodeSound
 * places its first header page behind the video's. WriteTheoraMovie writes all the headers, then
 * the two data lists merged by time.
 */
#include "tools/TheoraMovieWriter.h"

#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "graphics/ALSGBitmap.h"
#include "tools/MotionMovieWriter.h"

namespace kel::tools {

namespace {

// One finished Ogg page and the time it is sorted by; header pages use 0.
struct TimedPage {
  double time;
  std::string bytes;
};

// An ogg_page points into the stream's own buffers, which later calls reuse, so its bytes are
// copied out at once.
std::string Bytes(const ogg_page& page) {
  std::string out(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
  out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
  return out;
}

uint8_t Clamp(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The pattern's frame in Y'CbCr (video range, BT.601), chroma averaged over its block.
void FillPlanes(const TALSGBitmap& p, const TheoraMovieSettings& settings, int32_t fw, int32_t fh,
                std::vector<uint8_t> (&planes)[3], th_ycbcr_buffer buffer) {
  // Chroma shifts: 4:4:4 uses none, 4:2:2 halves the width, 4:2:0 halves width and height.
  const int xs = settings.pixelFormat == TH_PF_444 ? 0 : 1, ys = settings.pixelFormat == TH_PF_420 ? 1 : 0;
  const int32_t cw = fw >> xs, ch = fh >> ys;
  // The frame outside the picture is video-range black: luma 16 and neutral chroma 128.
  planes[0].assign(static_cast<size_t>(fw) * fh, 16);
  planes[1].assign(static_cast<size_t>(cw) * ch, 128);
  planes[2].assign(static_cast<size_t>(cw) * ch, 128);
  std::vector<int> sumU(planes[1].size()), sumV(planes[1].size()), count(planes[1].size());
  for (int32_t y = 0; y < settings.height; ++y) {
    for (int32_t x = 0; x < settings.width; ++x) {
      const uint32_t c = p.Rows[y][x];
      const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      const int fx = x + settings.picX, fy = y + settings.picY;
      // BT.601 studio-range luma; e.g. white (255, 255, 255) gives 219 + 16 = 235, with both
      // chroma sums adding 128.
      planes[0][static_cast<size_t>(fy) * fw + fx] = Clamp(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
      // Each chroma sample sums the picture pixels of its block, so a block cut by the picture's
      // edge averages only the pixels it has.
      const size_t ci = static_cast<size_t>(fy >> ys) * cw + (fx >> xs);
      sumU[ci] += ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128;
      sumV[ci] += ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128;
      ++count[ci];
    }
  }
  for (size_t i = 0; i < count.size(); ++i) {
    // Blocks with no picture pixels keep their 128.
    if (count[i] == 0) continue;
    planes[1][i] = Clamp(sumU[i] / count[i]);
    planes[2][i] = Clamp(sumV[i] / count[i]);
  }
  for (int i = 0; i < 3; ++i) {
    buffer[i].width = i == 0 ? fw : cw;
    buffer[i].height = i == 0 ? fh : ch;
    buffer[i].stride = buffer[i].width;
    // The buffer points into planes, which must not change until the encoder has taken the frame.
    buffer[i].data = planes[i].data();
  }
}

void EncodeVideo(const TheoraMovieSettings& settings, std::vector<TimedPage>& headers, std::vector<TimedPage>& pages) {
  th_info info;
  th_info_init(&info);
  // The frame covers the picture plus its offset, rounded up to a multiple of 16; e.g. width 100
  // at picX 0 gives 112.
  info.frame_width = static_cast<ogg_uint32_t>((settings.width + settings.picX + 15) & ~15);
  info.frame_height = static_cast<ogg_uint32_t>((settings.height + settings.picY + 15) & ~15);
  info.pic_width = static_cast<ogg_uint32_t>(settings.width);
  info.pic_height = static_cast<ogg_uint32_t>(settings.height);
  info.pic_x = static_cast<ogg_uint32_t>(settings.picX);
  info.pic_y = static_cast<ogg_uint32_t>(settings.picY);
  info.fps_numerator = static_cast<ogg_uint32_t>(settings.fpsNumerator);
  info.fps_denominator = static_cast<ogg_uint32_t>(settings.fpsDenominator);
  info.aspect_numerator = info.aspect_denominator = 1;
  info.colorspace = TH_CS_UNSPECIFIED;
  info.pixel_fmt = static_cast<th_pixel_fmt>(settings.pixelFormat);
  info.quality = settings.quality;
  info.target_bitrate = 0;
  // Granule positions keep 6 bits for the frame count since the last keyframe.
  info.keyframe_granule_shift = 6;
  th_enc_ctx* enc = th_encode_alloc(&info);
  if (enc == nullptr) {
    th_info_clear(&info);
    throw std::runtime_error("the Theora encoder refuses the movie's settings");
  }
  int keyint = std::max(settings.keyframeInterval, 1);
  // Keyframes are forced at the given interval, raised to at least 1.
  th_encode_ctl(enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyint, sizeof keyint);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x5eed);
  th_comment comment;
  th_comment_init(&comment);
  th_comment_add_tag(&comment, const_cast<char*>("ENCODER"), const_cast<char*>("kelmovie"));
  ogg_packet packet;
  ogg_page page;
  bool first = true;
  // The first header packet gets a page of its own, inserted at the very front of headers; the
  // rest of the header packets go onto pages pushed behind it.
  while (th_encode_flushheader(enc, &comment, &packet) > 0) {
    ogg_stream_packetin(&os, &packet);
    if (first) {  // the first header alone on its page, ahead of every other stream's
      while (ogg_stream_flush(&os, &page) != 0) headers.insert(headers.begin(), {0, Bytes(page)});
      first = false;
    }
  }
  while (ogg_stream_flush(&os, &page) != 0) headers.push_back({0, Bytes(page)});

  // The planes follow the padded frame size, not the picture size.
  const int32_t fw = static_cast<int32_t>(info.frame_width), fh = static_cast<int32_t>(info.frame_height);
  TALSGBitmap picture;
  std::vector<uint8_t> planes[3];
  th_ycbcr_buffer buffer;
  for (int32_t f = 0; f < settings.frames; ++f) {
    // The same pattern as the motion movies, without alpha.
    DrawMoviePattern(picture, settings.width, settings.height, f, false);
    FillPlanes(picture, settings, fw, fh, planes, buffer);
    th_encode_ycbcr_in(enc, buffer);
    // The last-frame flag lets the encoder mark the end of the stream on the final packet.
    while (th_encode_packetout(enc, f + 1 == settings.frames, &packet) > 0) {
      ogg_stream_packetin(&os, &packet);
      // Page times come from the encoder's conversion of granule positions to seconds.
      while (ogg_stream_pageout(&os, &page) != 0)
        pages.push_back({th_granule_time(enc, ogg_page_granulepos(&page)), Bytes(page)});
    }
  }
  // Pages still held after the last frame are flushed.
  while (ogg_stream_flush(&os, &page) != 0)
    pages.push_back({th_granule_time(enc, ogg_page_granulepos(&page)), Bytes(page)});
  ogg_stream_clear(&os);
  th_comment_clear(&comment);
  th_encode_free(enc);
  th_info_clear(&info);
}

void EncodeSound(const TheoraMovieSettings& settings, std::vector<TimedPage>& headers, std::vector<TimedPage>& pages) {
  ToneDesc desc = settings.sound;
  const std::vector<int16_t> pcm = SynthesiseTone(desc);
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, desc.channels, desc.rate, static_cast<float>(desc.quality)) != 0) {
    vorbis_info_clear(&info);
    throw std::runtime_error("the Vorbis encoder refuses the sound's settings");
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x50d);
  ogg_packet h1, h2, h3;
  vorbis_analysis_headerout(&dsp, &comment, &h1, &h2, &h3);
  ogg_page page;
  // The first Vorbis header goes alone onto a page inserted at index 1, right after the video's
  // first header, so headers must already hold that page.
  ogg_stream_packetin(&os, &h1);
  while (ogg_stream_flush(&os, &page) != 0) headers.insert(headers.begin() + 1, {0, Bytes(page)});
  ogg_stream_packetin(&os, &h2);
  ogg_stream_packetin(&os, &h3);
  while (ogg_stream_flush(&os, &page) != 0) headers.push_back({0, Bytes(page)});

  const double rate = desc.rate;
  // With flush false only full pages come out; with flush true the partly filled page does too. A
  // page's time is its granule position, a sample count, divided by the rate.
  auto take = [&](bool flush) {
    while (flush ? ogg_stream_flush(&os, &page) != 0 : ogg_stream_pageout(&os, &page) != 0)
      pages.push_back({static_cast<double>(ogg_page_granulepos(&page)) / rate, Bytes(page)});
  };
  int64_t done = 0;
  for (bool end = false; !end;) {
    const int64_t n = std::min<int64_t>(1024, desc.frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (int64_t i = 0; i < n; ++i)
        for (int c = 0; c < desc.channels; ++c)
          buffer[c][i] = pcm[static_cast<size_t>((done + i) * desc.channels + c)] / 32768.0f;
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      done += n;
    } else {
      // Zero frames signal the end of input; the loop drains the last blocks once more and stops.
      vorbis_analysis_wrote(&dsp, 0);
      end = true;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&os, &packet);
        take(false);
      }
    }
  }
  // Any audio pages still held are flushed.
  take(true);
  ogg_stream_clear(&os);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
}

}  // namespace

std::string WriteTheoraMovie(const TheoraMovieSettings& settings) {
  // A zero size, frame count or frame rate is refused before any encoding starts.
  if (settings.width < 1 || settings.height < 1 || settings.frames < 1 || settings.fpsNumerator < 1 || settings.fpsDenominator < 1)
    throw std::runtime_error("a movie needs a size, frames and a frame rate");
  std::vector<TimedPage> headers, video, sound;
  EncodeVideo(settings, headers, video);
  if (settings.withSound) EncodeSound(settings, headers, sound);
  // Data pages in the order of their times, the picture's first on a tie.
  std::vector<TimedPage> data;
  // std::merge expects each list to be sorted by time already and keeps each list's own order.
  std::merge(video.begin(), video.end(), sound.begin(), sound.end(), std::back_inserter(data),
             [](const TimedPage& a, const TimedPage& b) { return a.time < b.time; });
  std::string out;
  // Every header page comes before any data page.
  for (const TimedPage& p : headers) out += p.bytes;
  for (const TimedPage& p : data) out += p.bytes;
  return out;
}

}  // namespace kel::tools
