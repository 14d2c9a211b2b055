// Movies against the bare libraries on the same files, in the same run:
// - Theora 720p: the library's decode with the conversion to ARGB against th_decode_ycbcr_out
//   alone, and the conversion alone (target: conversion under half the decode);
// - "show" 720p: a frame through the movie decoder against a bare libavcodec decode plus
//   swscale to 32 bits (target 1.2x or less);
// - ".m" kind 2: a frame decoded by the movie against the two bare JPEG decodes of its data
//   (target 1.1x or less).

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include <cstdio>
#include <jpeglib.h>
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "animation/ARGB8888Theora.h"
#include "animation/MotionMovie.h"
#include "animation/TheoraLib.h"
#include "graphics/ALSGBitmap.h"
#include "graphics/JpegCodec.h"
#include "platform/MovieDecoder.h"
#include "tools/FfmpegMovieWriter.h"
#include "tools/MotionMovieWriter.h"
#include "tools/TheoraMovieWriter.h"

namespace {

// The frame count shared by the Theora writer and both Theora benchmarks.
constexpr int kFrames = 16;

const std::string& TheoraFile() {
  static const std::string file = [] {
    kel::tools::TheoraMovieSettings settings;
    settings.width = 1280;
    settings.height = 720;
    settings.frames = kFrames;
    // An interval of 64 is longer than the 16 frames written.
    settings.keyframeInterval = 64;
    settings.withSound = false;
    return kel::tools::WriteTheoraMovie(settings);
  }();
  return file;
}

// Every frame of the file through the bound library: decode and conversion.
void BM_TheoraDecodeConvert(benchmark::State& state) {
  kel::MemoryStream stream(TheoraFile());
  kel::TALSGBitmap target;
  const kel::TTheoraLibDLL& lib = *kel::TheoraLib();
  void* h = lib.theoralib_m_create();
  lib.theoralib_m_setvrevers(h, 1);
  // Binds the stream and the target bitmap through the callbacks, so decoded frames are converted
  // into target.
  lib.theoralib_m_load(h, &stream, kel::theora_callbacks::Read, kel::theora_callbacks::Size, &target,
                       kel::theora_callbacks::BitmapRow, kel::theora_callbacks::ResizeBitmap, 0);
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) lib.theoralib_m_decodeframe(h, f);
    lib.theoralib_m_decodeframe(h, kFrames / 2);  // back to the key frame for the next round
  }
  lib.theoralib_m_free(h);
  // Counts the 16 frames plus the 9 decoded to reach frame 8, so both Theora benchmarks report 25
  // a round.
  state.SetItemsProcessed(state.iterations() * (kFrames + kFrames / 2 + 1));
}
BENCHMARK(BM_TheoraDecodeConvert)->Unit(benchmark::kMillisecond);

// The same packets through libtheora alone, each frame fetched with th_decode_ycbcr_out.
void BM_TheoraDecodeBare(benchmark::State& state) {
  const std::string& file = TheoraFile();
  std::vector<std::vector<unsigned char>> packets;
  th_info info;
  th_comment comment;
  th_info_init(&info);
  th_comment_init(&comment);
  th_setup_info* setup = nullptr;
  {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole file goes into one sync buffer, so every page is available to pageout without
    // further reads.
    char* buf = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::memcpy(buf, file.data(), file.size());
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    ogg_stream_state os;
    bool started = false;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1) {
      // The first page's serial number picks the stream; the file is written without sound, so one
      // stream is expected.
      if (!started) {
        ogg_stream_init(&os, ogg_page_serialno(&page));
        started = true;
      }
      ogg_stream_pagein(&os, &page);
      ogg_packet p;
      while (ogg_stream_packetout(&os, &p) == 1) {
        // A positive result means a header packet was consumed; anything else is stored as frame
        // data.
        if (th_decode_headerin(&info, &comment, &setup, &p) > 0) continue;
        packets.emplace_back(p.packet, p.packet + p.bytes);
      }
    }
    ogg_stream_clear(&os);
    ogg_sync_clear(&sync);
  }
  // Allocated once from the parsed headers and reused across rounds.
  th_dec_ctx* dec = th_decode_alloc(&info, setup);
  for (auto _ : state) {
    int done = 0;
    auto run = [&](size_t from, size_t to) {
      for (size_t i = from; i < to; ++i) {
        ogg_packet p{};
        p.packet = packets[i].data();
        p.bytes = static_cast<long>(packets[i].size());
        // Theora's three header packets take numbers 0 to 2, so data packet i is numbered i + 3.
        p.packetno = static_cast<ogg_int64_t>(i + 3);
        th_decode_packetin(dec, &p, nullptr);
        th_ycbcr_buffer b;
        th_decode_ycbcr_out(dec, b);
        benchmark::DoNotOptimize(b[0].data);
        ++done;
      }
    };
    run(0, packets.size());
    // 16 / 2 + 1 = 9 packets, the frames 0 to 8.
    run(0, packets.size() / 2 + 1);  // as the library's seek back decodes forward again
  }
  th_decode_free(dec);
  th_setup_free(setup);
  th_comment_clear(&comment);
  th_info_clear(&info);
  state.SetItemsProcessed(state.iterations() * (kFrames + kFrames / 2 + 1));
}
BENCHMARK(BM_TheoraDecodeBare)->Unit(benchmark::kMillisecond);

// The conversion of one 720p 4:2:0 frame alone.
void BM_TheoraConvertOnly(benchmark::State& state) {
  const int w = 1280, h = 720;
  std::vector<uint8_t> y(static_cast<size_t>(w) * h), u(static_cast<size_t>(w / 2) * h / 2, 100),
      v(static_cast<size_t>(w / 2) * h / 2, 150);
  for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  for (auto _ : state) {
    // Row r reads chroma row r / 2, as 4:2:0 shares each chroma row between two luma rows.
    for (int r = 0; r < h; ++r)
      kel::ConvertYCbCrRow(y.data() + static_cast<size_t>(r) * w, u.data() + static_cast<size_t>(r / 2) * (w / 2),
                           v.data() + static_cast<size_t>(r / 2) * (w / 2), 1, out.data() + static_cast<size_t>(r) * w,
                           w);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TheoraConvertOnly)->Unit(benchmark::kMillisecond);

const std::filesystem::path& AviFile() {
  static const std::filesystem::path path = [] {
    // Written once, on first use, to a fixed name in the temp directory: 30 frames at 1280 x 720.
    std::filesystem::path p = std::filesystem::temp_directory_path() / "kel-bench-720p.avi";
    kel::tools::FfmpegMovieSettings settings;
    settings.width = 1280;
    settings.height = 720;
    settings.frames = 30;
    settings.withSound = false;
    std::string error;
    kel::tools::WriteFfmpegMovie(p, settings, error);
    return p;
  }();
  return path;
}

// Every frame in order through the movie decoder, each converted to 32 bits.
void BM_ShowFrames(benchmark::State& state) {
  std::vector<uint32_t> pixels;
  for (auto _ : state) {
    // The file is reopened every round, so opening counts in the time, as it does in the bare
    // benchmark.
    auto video = kel::platform::MovieVideo::Open(AviFile());
    // Asks for f * 1000 / 30 + 1, one past the start of frame f at 30 frames a second: frame 1 at
    // 34, frame 29 at 967.
    for (int f = 0; f < 30; ++f) video->FrameAt(f * 1000 / 30 + 1, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_ShowFrames)->Unit(benchmark::kMillisecond);

// The same through libavformat, libavcodec and swscale directly.
void BM_ShowFramesBare(benchmark::State& state) {
  // One BGRA buffer that every converted frame overwrites.
  std::vector<uint8_t> pixels(1280 * 720 * 4);
  for (auto _ : state) {
    AVFormatContext* f = nullptr;
    avformat_open_input(&f, AviFile().c_str(), nullptr, nullptr);
    avformat_find_stream_info(f, nullptr);
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(f, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(c, f->streams[index]->codecpar);
    // Decoding is held to one thread.
    c->thread_count = 1;
    avcodec_open2(c, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    // Drains every frame the decoder has ready and converts each, at its own size, into BGRA.
    // sws_getCachedContext returns the existing context while the frame's size and format stay the
    // same.
    auto take = [&] {
      while (avcodec_receive_frame(c, frame) == 0) {
        sws = sws_getCachedContext(sws, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                   frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                                   nullptr);
        uint8_t* dst[4] = {pixels.data(), nullptr, nullptr, nullptr};
        int stride[4] = {frame->width * 4, 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
      }
    };
    while (av_read_frame(f, packet) >= 0) {
      // Packets of other streams are dropped, but each packet is unreferenced and the decoder
      // drained after every read.
      if (packet->stream_index == index) avcodec_send_packet(c, packet);
      av_packet_unref(packet);
      take();
    }
    // A null packet puts the decoder into draining mode, so the frames it still holds come out in
    // the last take.
    avcodec_send_packet(c, nullptr);
    take();
    benchmark::DoNotOptimize(pixels.data());
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
    avformat_close_input(&f);
  }
  state.SetItemsProcessed(state.iterations() * 30);
}
BENCHMARK(BM_ShowFramesBare)->Unit(benchmark::kMillisecond);

// The motion file, with each frame's colour and alpha JPEG data cut out so the bare benchmark
// decodes the same bytes.
struct MotionFile {
  std::string file;
  std::vector<std::string> colour, alpha;
};

const MotionFile& Motion() {
  static const MotionFile m = [] {
    MotionFile out;
    kel::tools::MotionMovieSettings settings;
    settings.durationMs = 1000;
    kel::TALSGBitmap p;
    for (int f = 0; f < 8; ++f) {
      // Eight 640 x 480 pattern frames, each encoded as kind 2.
      kel::tools::DrawMoviePattern(p, 640, 480, f, true);
      std::string error;
      std::string data = kel::tools::EncodeMotionFrame(2, p, 90, error);
      uint32_t a = 0;
      // The frame data starts with a 4-byte length a, copied in host byte order. colour takes the
      // a bytes from offset 4, and alpha everything from 8 + a, past 4 more bytes: with a = 1000,
      // colour is bytes 4 to 1003 and alpha starts at 1008.
      std::memcpy(&a, data.data(), 4);
      out.colour.push_back(data.substr(4, a));
      out.alpha.push_back(data.substr(8 + a));
      settings.frames.push_back({2, std::move(data)});
    }
    out.file = kel::tools::WriteMotionMovie(settings);
    return out;
  }();
  return m;
}

void BM_MotionKind2(benchmark::State& state) {
  kel::TMotionMovie movie;
  // The movie takes ownership of the stream.
  movie.Open(std::make_unique<kel::MemoryStream>(Motion().file));
  for (auto _ : state) {
    for (int f = 0; f < 8; ++f) {
      // Each of the 8 frames is sought and then decoded, giving 8 items a round.
      movie.SeekFrame(f);
      benchmark::DoNotOptimize(movie.DecodeCurrentFrame());
    }
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_MotionKind2)->Unit(benchmark::kMillisecond);

// The two JPEG pictures of each frame decoded by libjpeg into rows of their own.
void BM_MotionKind2Bare(benchmark::State& state) {
  const MotionFile& m = Motion();
  for (auto _ : state) {
    for (int f = 0; f < 8; ++f) {
      for (const std::string* jpeg : {&m.colour[f], &m.alpha[f]}) {
        jpeg_decompress_struct c{};
        jpeg_error_mgr err{};
        c.err = jpeg_std_error(&err);
        jpeg_create_decompress(&c);
        jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(jpeg->data()), jpeg->size());
        jpeg_read_header(&c, TRUE);
        // Grayscale JPEGs stay one channel; the rest decode to 3-byte BGR.
        c.out_color_space = c.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_EXT_BGR;
        c.dct_method = JDCT_ISLOW;
        jpeg_start_decompress(&c);
        // A single row buffer, sized width times components, that each scanline overwrites.
        std::vector<unsigned char> row(static_cast<size_t>(c.output_width) * c.output_components);
        unsigned char* r = row.data();
        while (c.output_scanline < c.output_height) jpeg_read_scanlines(&c, &r, 1);
        jpeg_finish_decompress(&c);
        jpeg_destroy_decompress(&c);
        benchmark::DoNotOptimize(row.data());
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_MotionKind2Bare)->Unit(benchmark::kMillisecond);

}  // namespace
