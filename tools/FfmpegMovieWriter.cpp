/*
 * Encodes a synthetic test movie. Each frame is drawn into a TALSGBitmap, converted to YUV 4:2:0
 * by swscale and sent to an MPEG-4 encoder. When sound is asked for, that frame's slice of a
 * stereo sine tone then goes to a 16-bit PCM encoder. Writer owns every libav object, so each
 * early return frees them, and its Drain hands ready packets to the muxer. The order is fixed:
 * open the encoders and add their streams, open the file and write the header, encode frame by
 * frame, flush with null frames, then write the trailer.
 */
#include "tools/FfmpegMovieWriter.h"
#include "tools/ToolOutput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "graphics/ALSGBitmap.h"
#include "tools/MotionMovieWriter.h"

namespace kel::tools {

namespace {

// One output's libav objects; the single frame and packet are reused by both streams in turn.
struct Writer {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = av_packet_alloc();
  SwsContext* sws = nullptr;

  // avio_closep runs only once the file was opened; avformat_free_context also frees the streams.
  ~Writer() {
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // Sends f (null starts draining) and writes each packet the encoder yields, rescaled from the
  // encoder's time base to the stream's, which the muxer may change when writing the header.
  bool Drain(AVCodecContext* c, AVStream* s, AVFrame* f) {
    if (avcodec_send_frame(c, f) < 0) return false;
    while (avcodec_receive_packet(c, packet) == 0) {
      av_packet_rescale_ts(packet, c->time_base, s->time_base);
      packet->stream_index = s->index;
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
    return true;
  }
};

}  // namespace

bool WriteFfmpegMovie(const std::filesystem::path& path, const FfmpegMovieSettings& settings, std::string& error) {
  // This sets libav's log level for the whole process, not only this writer.
  av_log_set_level(AV_LOG_QUIET);
  Writer w;
  if (avformat_alloc_output_context2(&w.format, nullptr, settings.container.c_str(), path.c_str()) < 0) {
    error = "no " + settings.container + " muxer";
    return false;
  }
  const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!mpeg4) {
    error = "no MPEG-4 encoder";
    return false;
  }
  w.video = avcodec_alloc_context3(mpeg4);
  w.video->width = settings.width;
  w.video->height = settings.height;
  w.video->pix_fmt = AV_PIX_FMT_YUV420P;
  w.video->time_base = AVRational{1, settings.fps};
  w.video->framerate = AVRational{settings.fps, 1};
  w.video->gop_size = 12;
  w.video->bit_rate = 400000;
  // Containers that want codec headers up front need this flag set before avcodec_open2 reads it.
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(w.video, mpeg4, nullptr) < 0) {
    error = "the MPEG-4 encoder refuses the settings";
    return false;
  }
  w.videoStream = avformat_new_stream(w.format, nullptr);
  avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
  w.videoStream->time_base = w.video->time_base;

  if (settings.withSound) {
    const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    w.audio = avcodec_alloc_context3(pcm);
    w.audio->sample_fmt = AV_SAMPLE_FMT_S16;
    w.audio->sample_rate = settings.rate;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&w.audio->ch_layout, &stereo);
    w.audio->time_base = AVRational{1, settings.rate};
    if (avcodec_open2(w.audio, pcm, nullptr) < 0) {
      error = "the PCM encoder refuses the settings";
      return false;
    }
    w.audioStream = avformat_new_stream(w.format, nullptr);
    avcodec_parameters_from_context(w.audioStream->codecpar, w.audio);
    w.audioStream->time_base = w.audio->time_base;
  }
  if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(w.format, nullptr) < 0) {
    error = CannotWrite(path);
    return false;
  }

  w.frame = av_frame_alloc();
  TALSGBitmap picture;
  // Example: 44100 Hz at 30 fps gives 1470 samples per frame; a 100 ms delay gives 4410 samples,
  // added to every audio pts.
  const int64_t samplesPerFrame = settings.rate / settings.fps;
  const int64_t soundDelay = static_cast<int64_t>(settings.soundDelayMs) * settings.rate / 1000;
  const auto flash = [&](int64_t frame) {
    return std::find(settings.flashes.begin(), settings.flashes.end(), frame) != settings.flashes.end();
  };
  int64_t sample = 0;
  for (int32_t f = 0; f < settings.frames; ++f) {
    if (settings.flashes.empty()) {
      DrawMoviePattern(picture, w.video->width, w.video->height, f, false);
    } else {
      picture.SetSize(w.video->width, w.video->height);
      picture.FillRect(0, 0, w.video->width, w.video->height, flash(f) ? 0xFFFFFFFFu : 0xFF000000u);
    }
    // The frame is shared with audio, so it is unreferenced and given fresh buffers in video shape
    // each time.
    av_frame_unref(w.frame);
    w.frame->format = w.video->pix_fmt;
    w.frame->width = w.video->width;
    w.frame->height = w.video->height;
    av_frame_get_buffer(w.frame, 0);
    w.sws = sws_getCachedContext(w.sws, w.video->width, w.video->height, AV_PIX_FMT_BGRA, w.video->width,
                                 w.video->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // The bitmap's 32-bit pixels go to swscale as one packed BGRA plane starting at the first row,
    // stepped by its Stride.
    const uint8_t* src[4] = {reinterpret_cast<const uint8_t*>(picture.Rows[0]), nullptr, nullptr, nullptr};
    const int srcStride[4] = {picture.Stride, 0, 0, 0};
    sws_scale(w.sws, src, srcStride, 0, w.video->height, w.frame->data, w.frame->linesize);
    w.frame->pts = f;
    if (!w.Drain(w.video, w.videoStream, w.frame)) {
      error = "the MPEG-4 encoder failed";
      return false;
    }
    if (w.audio) {
      // Each audio slice ends where its video frame does, so every slice holds exactly
      // samplesPerFrame samples.
      const int64_t end = (f + 1) * samplesPerFrame;
      av_frame_unref(w.frame);
      w.frame->format = AV_SAMPLE_FMT_S16;
      w.frame->sample_rate = settings.rate;
      av_channel_layout_copy(&w.frame->ch_layout, &w.audio->ch_layout);
      w.frame->nb_samples = static_cast<int>(end - sample);
      av_frame_get_buffer(w.frame, 0);
      auto* out = reinterpret_cast<int16_t*>(w.frame->data[0]);
      for (int64_t i = 0; i < end - sample; ++i) {
        const double t = static_cast<double>(sample + i) / settings.rate;
        // With flashes, a sample sounds only when its frame, sample / samplesPerFrame, is a flash;
        // the left channel peaks at 12000 and the right gets half of each value.
        const bool heard = settings.flashes.empty() || flash((sample + i) / samplesPerFrame);
        const auto v = heard ? static_cast<int16_t>(std::lrint(std::sin(2 * M_PI * settings.tone * t) * 12000)) : int16_t{0};
        out[i * 2] = v;
        out[i * 2 + 1] = static_cast<int16_t>(v / 2);
      }
      // Audio pts counts samples in the 1/rate time base, so the delay starts the track late
      // without adding silent samples.
      w.frame->pts = soundDelay + sample;
      sample = end;
      if (!w.Drain(w.audio, w.audioStream, w.frame)) {
        error = "the PCM encoder failed";
        return false;
      }
    }
  }
  // Null frames flush both encoders; only the trailer's failure is reported.
  w.Drain(w.video, w.videoStream, nullptr);
  if (w.audio) w.Drain(w.audio, w.audioStream, nullptr);
  if (av_write_trailer(w.format) < 0) {
    error = "cannot finish " + path.string();
    return false;
  }
  return true;
}

}  // namespace kel::tools
