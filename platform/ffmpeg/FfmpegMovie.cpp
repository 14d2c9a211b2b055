// The movie decoder on FFmpeg: libavformat reads the file, libavcodec decodes, libswscale
// turns pictures into 32-bit pixels and libswresample sound into 44100 Hz 16-bit stereo.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

#include "platform/MovieDecoder.h"

namespace kel::platform {

namespace {

constexpr int kOutRate = 44100;

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using Format = std::unique_ptr<AVFormatContext, FormatCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;
using Frame = std::unique_ptr<AVFrame, FrameCloser>;
using Packet = std::unique_ptr<AVPacket, PacketCloser>;

// One stream of a file with its decoder.
struct Track {
  Format format;
  Codec codec;
  int index = -1;
  Packet packet{av_packet_alloc()};
  bool drained = false;

  bool Open(const std::filesystem::path& path, AVMediaType type) {
    AVFormatContext* f = nullptr;
    if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return false;
    format.reset(f);
    if (avformat_find_stream_info(f, nullptr) < 0) return false;
    const AVCodec* decoder = nullptr;
    index = av_find_best_stream(f, type, -1, -1, &decoder, 0);
    if (index < 0 || decoder == nullptr) return false;
    codec.reset(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), f->streams[index]->codecpar) < 0) return false;
    codec->thread_count = 1;
    for (unsigned i = 0; i < f->nb_streams; ++i)
      if (static_cast<int>(i) != index) f->streams[i]->discard = AVDISCARD_ALL;
    return avcodec_open2(codec.get(), decoder, nullptr) >= 0;
  }

  AVStream* Stream() const { return format->streams[index]; }

  // The next decoded frame; false at the end of the stream.
  bool Next(AVFrame* frame) {
    for (;;) {
      const int r = avcodec_receive_frame(codec.get(), frame);
      if (r == 0) return true;
      if (r != AVERROR(EAGAIN)) return false;
      if (drained) return false;
      const int read = av_read_frame(format.get(), packet.get());
      if (read < 0) {
        drained = true;
        avcodec_send_packet(codec.get(), nullptr);
        continue;
      }
      if (packet->stream_index == index) avcodec_send_packet(codec.get(), packet.get());
      av_packet_unref(packet.get());
    }
  }

  void SeekTo(int64_t ms) {
    const AVRational tb = Stream()->time_base;
    const int64_t ts = av_rescale_q(std::max<int64_t>(ms, 0), AVRational{1, 1000}, tb);
    av_seek_frame(format.get(), index, ts, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec.get());
    drained = false;
  }

  int64_t Ms(int64_t pts) const {
    if (pts == AV_NOPTS_VALUE) return -1;
    const int64_t start = Stream()->start_time == AV_NOPTS_VALUE ? 0 : Stream()->start_time;
    return av_rescale_q(pts - start, Stream()->time_base, AVRational{1, 1000});
  }
};

class FfmpegVideo : public MovieVideo {
 public:
  ~FfmpegVideo() override { sws_freeContext(sws_); }

  bool Init(const std::filesystem::path& path) {
    if (!track_.Open(path, AVMEDIA_TYPE_VIDEO)) return false;
    const AVCodecContext* c = track_.codec.get();
    if (c->width < 1 || c->height < 1 || c->width > kMaxSide || c->height > kMaxSide) return false;
    width_ = c->width;
    height_ = c->height;
    const AVFormatContext* f = track_.format.get();
    if (f->duration != AV_NOPTS_VALUE && f->duration > 0) duration_ = f->duration / (AV_TIME_BASE / 1000);
    return current_ && pending_;
  }

  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  int64_t DurationMs() const override { return duration_; }
  int64_t FrameTime() const override { return shownTime_; }

  bool FrameAt(int64_t ms, std::vector<uint32_t>& pixels) override {
    // Backwards, or far ahead: from the key frame before the time.
    if ((haveCurrent_ && ms < currentTime_) || (haveCurrent_ && ms > currentTime_ + 3000) ||
        (!haveCurrent_ && started_)) {
      track_.SeekTo(ms);
      haveCurrent_ = havePending_ = false;
    }
    started_ = true;
    for (;;) {
      if (!havePending_) {
        havePending_ = track_.Next(pending_.get());
        if (!havePending_) break;
        pendingTime_ = track_.Ms(pending_->best_effort_timestamp);
        if (pendingTime_ < 0) pendingTime_ = haveCurrent_ ? currentTime_ + 1 : 0;
      }
      if (haveCurrent_ && pendingTime_ > ms) break;
      std::swap(current_, pending_);
      currentTime_ = pendingTime_;
      haveCurrent_ = true;
      havePending_ = false;
    }
    if (!haveCurrent_) return false;
    if (shownTime_ != currentTime_ || pixels.size() != static_cast<size_t>(width_) * height_) {
      if (!Convert(pixels)) return false;
      shownTime_ = currentTime_;
    }
    return true;
  }

 private:
  bool Convert(std::vector<uint32_t>& pixels) {
    AVFrame* f = current_.get();
    if (f->width != width_ || f->height != height_) return false;
    sws_ = sws_getCachedContext(sws_, f->width, f->height, static_cast<AVPixelFormat>(f->format), width_, height_,
                                AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (sws_ == nullptr) return false;
    pixels.resize(static_cast<size_t>(width_) * height_);
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
    int stride[4] = {width_ * 4, 0, 0, 0};
    sws_scale(sws_, f->data, f->linesize, 0, f->height, dst, stride);
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    return true;
  }

  Track track_;
  Frame current_{av_frame_alloc()}, pending_{av_frame_alloc()};
  bool haveCurrent_ = false, havePending_ = false, started_ = false;
  int64_t currentTime_ = -1, pendingTime_ = -1, shownTime_ = -1;
  int32_t width_ = 0, height_ = 0;
  int64_t duration_ = 0;
  SwsContext* sws_ = nullptr;
};

class FfmpegAudio : public MovieAudio {
 public:
  ~FfmpegAudio() override { swr_free(&swr_); }

  bool Init(const std::filesystem::path& path) {
    if (!track_.Open(path, AVMEDIA_TYPE_AUDIO) || !frame_) return false;
    AVCodecContext* c = track_.codec.get();
    if (c->sample_rate < 1 || c->ch_layout.nb_channels < 1) return false;
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, kOutRate, &c->ch_layout, c->sample_fmt, c->sample_rate, 0,
                            nullptr) < 0 ||
        swr_init(swr_) < 0)
      return false;
    return true;
  }

  void Seek(int64_t ms) override {
    track_.SeekTo(ms);
    swr_init(swr_);
    fifo_.clear();
    readAt_ = 0;
    skipTo_ = std::max<int64_t>(ms, 0) * kOutRate / 1000;
    position_ = -1;
  }

  int32_t Read(int16_t* out, int32_t frames) override {
    int32_t written = 0;
    while (written < frames) {
      size_t have = (fifo_.size() - readAt_) / 2;
      if (have == 0) {
        fifo_.clear();
        readAt_ = 0;
        if (!Decode()) break;
        continue;
      }
      const int32_t take = static_cast<int32_t>(std::min<size_t>(have, static_cast<size_t>(frames - written)));
      std::memcpy(out + static_cast<ptrdiff_t>(written) * 2, fifo_.data() + readAt_, static_cast<size_t>(take) * 4);
      readAt_ += static_cast<size_t>(take) * 2;
      written += take;
    }
    return written;
  }

 private:
  // Decodes one frame into the queue, dropping what lies before a seek's target.
  bool Decode() {
    if (!track_.Next(frame_.get())) return false;
    const int64_t ms = track_.Ms(frame_->best_effort_timestamp);
    if (position_ < 0) position_ = ms >= 0 ? ms * kOutRate / 1000 : skipTo_;
    const int room = swr_get_out_samples(swr_, frame_->nb_samples);
    if (room <= 0) return true;
    std::vector<int16_t> chunk(static_cast<size_t>(room) * 2);
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(chunk.data())};
    const int n = swr_convert(swr_, dst, room, const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
    if (n <= 0) return true;
    int64_t drop = std::clamp<int64_t>(skipTo_ - position_, 0, n);
    position_ += n;
    fifo_.insert(fifo_.end(), chunk.begin() + drop * 2, chunk.begin() + n * 2);
    return true;
  }

  Track track_;
  Frame frame_{av_frame_alloc()};
  SwrContext* swr_ = nullptr;
  std::vector<int16_t> fifo_;
  size_t readAt_ = 0;
  int64_t skipTo_ = 0;
  int64_t position_ = 0;
};

}  // namespace

std::unique_ptr<MovieVideo> MovieVideo::Open(const std::filesystem::path& path) {
  av_log_set_level(AV_LOG_QUIET);
  auto video = std::make_unique<FfmpegVideo>();
  if (!video->Init(path)) return nullptr;
  return video;
}

std::unique_ptr<MovieAudio> MovieAudio::Open(const std::filesystem::path& path) {
  av_log_set_level(AV_LOG_QUIET);
  auto audio = std::make_unique<FfmpegAudio>();
  if (!audio->Init(path)) return nullptr;
  return audio;
}

}  // namespace kel::platform
