// The Ogg stream's open and read path: the input's first byte picks the mode. Mode 0 hands
// the rest to the decoder as a file; otherwise the rest becomes the "COMMENT" comment (loop
// tags) of a small valid stream, which is then played, looped, sought and rendered.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless/VirtualClock.h"
#include "sound/OggData.h"

namespace {

struct Packets {
  std::vector<std::string> bytes;  // identification, (comment placeholder), setup, audio...
  std::vector<int64_t> granules;
  std::vector<bool> ends;
};

// A 0.2 s mono 22050 Hz tone, encoded once; its comment packet is replaced per input.
const Packets& Tone() {
  static const Packets packets = [] {
    Packets p;
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_encode_init_vbr(&info, 1, 22050, 0.1f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_packet h0, h1, h2;
    vorbis_analysis_headerout(&dsp, &comment, &h0, &h1, &h2);
    for (ogg_packet* h : {&h0, &h1, &h2}) {
      p.bytes.emplace_back(reinterpret_cast<const char*>(h->packet), static_cast<size_t>(h->bytes));
      p.granules.push_back(0);
      p.ends.push_back(false);
    }
    const int frames = 4410;
    float** buffer = vorbis_analysis_buffer(&dsp, frames);
    for (int i = 0; i < frames; ++i) buffer[0][i] = 0.5f * std::sin(i * 0.1f);
    vorbis_analysis_wrote(&dsp, frames);
    vorbis_analysis_wrote(&dsp, 0);
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        p.bytes.emplace_back(reinterpret_cast<const char*>(packet.packet), static_cast<size_t>(packet.bytes));
        p.granules.push_back(packet.granulepos);
        p.ends.push_back(packet.e_o_s != 0);
      }
    }
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return p;
  }();
  return packets;
}

std::string WithComment(const std::string& value) {
  const Packets& tone = Tone();
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  const std::string line = "COMMENT=" + value;
  vorbis_comment_add(&comment, line.c_str());
  ogg_packet header;
  vorbis_commentheader_out(&comment, &header);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  std::string out;
  auto flush = [&](bool force) {
    ogg_page page;
    while (force ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
      out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
      out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
    }
  };
  for (size_t i = 0; i < tone.bytes.size(); ++i) {
    ogg_packet packet{};
    if (i == 1) {
      packet = header;
    } else {
      packet.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(tone.bytes[i].data()));
      packet.bytes = static_cast<long>(tone.bytes[i].size());
      packet.b_o_s = i == 0;
      packet.e_o_s = tone.ends[i];
      packet.granulepos = tone.granules[i];
      packet.packetno = static_cast<ogg_int64_t>(i);
    }
    ogg_stream_packetin(&stream, &packet);
    if (i == 2) flush(true);
  }
  flush(true);
  ogg_stream_clear(&stream);
  vorbis_comment_clear(&comment);
  ogg_packet_clear(&header);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  if (size == 0 || size > 65536) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string file = data[0] == 0 ? rest : WithComment(rest);
  platform::VirtualClock clock(100);
  TOggData ogg(4096, clock);
  if (!ogg.Open(std::make_unique<MemoryStream>(file))) {
    if (data[0] != 0) std::abort();  // a valid stream must open whatever its comment says
    return 0;
  }
  ogg.Play(data[0] % 2 == 1);
  if (data[0] % 4 == 1) ogg.SetEqualizer4({1.0, 0.5, 0.0, 2.0}, 0.05);
  ogg.ResetAGC(0.8);
  // Bounded: a looping stream renders as long as it is asked.
  for (int i = 0; i < 12; ++i) {
    ogg.RenderBlock(static_cast<uint32_t>(i));
    clock.Advance(20);
    ogg.GetPosition();
    ogg.GetLevel(i % 3);
  }
  ogg.SetPosition(true, 0.1);
  ogg.SetSkipSilence(50);
  ogg.Stop();
  return 0;
}
