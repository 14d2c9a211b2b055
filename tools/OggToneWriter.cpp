/*
 * Makes test sounds. SynthesiseTone renders a desc into interleaved 16-bit samples. EncodeToneOgg
 * synthesises the same desc, feeds those samples to libvorbis in blocks of up to 1024 frames and
 * collects the Ogg pages into one string.
 */
#include "tools/OggToneWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace kel::tools {

std::vector<int16_t> SynthesiseTone(const ToneDesc& desc) {
  // frames * channels samples, all starting at zero.
  std::vector<int16_t> out(static_cast<size_t>(desc.frames * desc.channels));
  std::mt19937 random(desc.seed);
  std::uniform_real_distribution<double> white(-1.0, 1.0);
  // The tones share the amplitude equally, so their sum peaks at amplitude; e.g. 0.5 with one tone
  // peaks near 16384 on channel 0.
  const double perTone = desc.tones.empty() ? 0 : desc.amplitude / static_cast<double>(desc.tones.size());
  std::vector<double> phase(desc.tones.size(), 0.0);
  const auto silent = static_cast<int64_t>(desc.leadSilence * desc.rate);
  for (int64_t f = 0; f < desc.frames; ++f) {
    // Silent frames stay zero, and neither the phases nor the noise generator advance during them,
    // so the tones start at phase 0 after the lead silence.
    if (f < silent) continue;
    double v = 0;
    for (size_t t = 0; t < desc.tones.size(); ++t) {
      double hz = desc.tones[t];
      // The first tone's frequency moves linearly from its set value at frame 0 towards sweepTo at
      // the last frame; because phase accumulates, the glide has no jumps.
      if (t == 0 && desc.sweepTo != 0) hz += (desc.sweepTo - hz) * static_cast<double>(f) / static_cast<double>(desc.frames);
      phase[t] += 2 * M_PI * hz / desc.rate;
      v += perTone * std::sin(phase[t]);
    }
    for (int c = 0; c < desc.channels; ++c) {
      // The right channel is a little quieter, so that the two can be told apart.
      const double s = (v * (c == 0 ? 1.0 : 0.8) + desc.noise * white(random)) * 32767.0;
      // lrint rounds to the nearest integer, and the clamp keeps tones plus noise within 16 bits.
      out[static_cast<size_t>(f * desc.channels + c)] = static_cast<int16_t>(std::clamp(std::lrint(s), -32768L, 32767L));
    }
  }
  return out;
}

namespace {

void Append(std::string& out, const ogg_page& page) {
  out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
  out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
}

}  // namespace

std::string EncodeToneOgg(const ToneDesc& desc) {
  const std::vector<int16_t> pcm = SynthesiseTone(desc);
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, desc.channels, desc.rate, static_cast<float>(desc.quality)) != 0) {
    vorbis_info_clear(&info);
    throw std::runtime_error("the encoder refuses this rate, channel count or quality");
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "kelogg");
  for (const std::string& line : desc.comments) vorbis_comment_add(&comment, line.c_str());

  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  // The seed also serves as the stream's serial number.
  ogg_stream_init(&stream, static_cast<int>(desc.seed));

  std::string out;
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  // The three header packets are flushed onto their own pages before any audio.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) Append(out, page);

  const int64_t chunk = 1024;
  int64_t done = 0;
  bool eos = false;
  while (!eos) {
    const int64_t n = std::min(chunk, desc.frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (int64_t i = 0; i < n; ++i) {
        for (int c = 0; c < desc.channels; ++c) {
          // Samples go back to floats in -1..1, one array per channel, as libvorbis takes them.
          buffer[c][i] = pcm[static_cast<size_t>((done + i) * desc.channels + c)] / 32768.0f;
        }
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      done += n;
    } else {
      // Writing zero frames tells libvorbis the input is over, so the last blocks and the
      // end-of-stream packet follow.
      vorbis_analysis_wrote(&dsp, 0);
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        // Page output stops at the page marked end-of-stream.
        while (!eos && ogg_stream_pageout(&stream, &page) != 0) {
          Append(out, page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
    // If the input is done but no end-of-stream page has come out, the remaining pages are flushed
    // and the loop ends anyway.
    if (n <= 0 && !eos) {
      while (ogg_stream_flush(&stream, &page) != 0) {
        Append(out, page);
        if (ogg_page_eos(&page)) eos = true;
      }
      eos = true;
    }
  }
  // Cleanup runs in reverse order of setup.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace kel::tools
