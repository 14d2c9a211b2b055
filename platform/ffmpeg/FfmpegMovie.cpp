// The movie decoder on FFmpeg: libavformat reads the file, libavcodec decodes, libswscale
// turns pictures into 32-bit pixels and libswresample sound into 44100 Hz 16-bit stereo.
// The libraries (and the hundred codec libraries behind them) are opened on the first movie,
// not when the program starts: a game without movies starts as fast as without them.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <string>

#include "platform/MovieDecoder.h"

namespace kel::platform {

namespace {

// Output sample rate. Seek turns milliseconds into output frames with it: 1500 ms becomes 1500 *
// 44100 / 1000 = 66150 frames.
constexpr int kOutRate = 44100;

// The entries used, bound from the libraries of the versions the headers describe.
struct Api {
  decltype(&::avformat_open_input) avformat_open_input = nullptr;
  decltype(&::avformat_close_input) avformat_close_input = nullptr;
  decltype(&::avformat_find_stream_info) avformat_find_stream_info = nullptr;
  decltype(&::av_find_best_stream) av_find_best_stream = nullptr;
  decltype(&::av_read_frame) av_read_frame = nullptr;
  decltype(&::av_seek_frame) av_seek_frame = nullptr;
  decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
  decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
  decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context = nullptr;
  decltype(&::avcodec_open2) avcodec_open2 = nullptr;
  decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
  decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
  decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
  decltype(&::av_packet_free) av_packet_free = nullptr;
  decltype(&::av_packet_unref) av_packet_unref = nullptr;
  decltype(&::avcodec_flush_buffers) avcodec_flush_buffers = nullptr;
  decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
  decltype(&::av_frame_free) av_frame_free = nullptr;
  decltype(&::av_frame_get_buffer) av_frame_get_buffer = nullptr;
  decltype(&::av_rescale_q) av_rescale_q = nullptr;
  decltype(&::av_log_set_level) av_log_set_level = nullptr;
  decltype(&::sws_getCachedContext) sws_getCachedContext = nullptr;
  decltype(&::sws_scale) sws_scale = nullptr;
  decltype(&::sws_freeContext) sws_freeContext = nullptr;
  decltype(&::swr_alloc_set_opts2) swr_alloc_set_opts2 = nullptr;
  decltype(&::swr_init) swr_init = nullptr;
  decltype(&::swr_free) swr_free = nullptr;
  decltype(&::swr_get_out_samples) swr_get_out_samples = nullptr;
  decltype(&::swr_convert) swr_convert = nullptr;
  // Set only when every library opened and every entry was found. Both Open functions check it
  // before building anything that calls an entry.
  bool ok = false;
};

// Binds the entries on the first call. The function-local static is initialised once, even when
// first calls run at the same time. A failed result is kept too, so later calls do not look for
// the libraries again.
const Api& Ffmpeg() {
  static const Api api = [] {
    Api a;
    // Builds lib<name>.so.<major> from the major version the headers were compiled with, so only a
    // library of that major version is opened.
    auto open = [](const char* name, int major) {
      // RTLD_NOW resolves every symbol while loading, so a broken library fails here rather than
      // at a later call. RTLD_LOCAL keeps its symbols out of the global namespace.
      return dlopen((std::string("lib") + name + ".so." + std::to_string(major)).c_str(), RTLD_NOW | RTLD_LOCAL);
    };
    void* format = open("avformat", LIBAVFORMAT_VERSION_MAJOR);
    void* codec = open("avcodec", LIBAVCODEC_VERSION_MAJOR);
    void* util = open("avutil", LIBAVUTIL_VERSION_MAJOR);
    void* scale = open("swscale", LIBSWSCALE_VERSION_MAJOR);
    void* resample = open("swresample", LIBSWRESAMPLE_VERSION_MAJOR);
    if (!format || !codec || !util || !scale || !resample) return a;
    bool all = true;
    // Casts dlsym's void* to the field's own pointer type, deduced from the field. The first
    // missing symbol clears `all`, but the remaining names are still looked up.
    auto bind = [&all](void* library, auto& field, const char* name) {
      field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(dlsym(library, name));
      all = all && field != nullptr;
    };
    bind(format, a.avformat_open_input, "avformat_open_input");
    bind(format, a.avformat_close_input, "avformat_close_input");
    bind(format, a.avformat_find_stream_info, "avformat_find_stream_info");
    bind(format, a.av_find_best_stream, "av_find_best_stream");
    bind(format, a.av_read_frame, "av_read_frame");
    bind(format, a.av_seek_frame, "av_seek_frame");
    bind(codec, a.avcodec_alloc_context3, "avcodec_alloc_context3");
    bind(codec, a.avcodec_free_context, "avcodec_free_context");
    bind(codec, a.avcodec_parameters_to_context, "avcodec_parameters_to_context");
    bind(codec, a.avcodec_open2, "avcodec_open2");
    bind(codec, a.avcodec_receive_frame, "avcodec_receive_frame");
    bind(codec, a.avcodec_send_packet, "avcodec_send_packet");
    bind(codec, a.av_packet_alloc, "av_packet_alloc");
    bind(codec, a.av_packet_free, "av_packet_free");
    bind(codec, a.av_packet_unref, "av_packet_unref");
    bind(codec, a.avcodec_flush_buffers, "avcodec_flush_buffers");
    bind(util, a.av_frame_alloc, "av_frame_alloc");
    bind(util, a.av_frame_free, "av_frame_free");
    bind(util, a.av_frame_get_buffer, "av_frame_get_buffer");
    bind(util, a.av_rescale_q, "av_rescale_q");
    bind(util, a.av_log_set_level, "av_log_set_level");
    bind(scale, a.sws_getCachedContext, "sws_getCachedContext");
    bind(scale, a.sws_scale, "sws_scale");
    bind(scale, a.sws_freeContext, "sws_freeContext");
    bind(resample, a.swr_alloc_set_opts2, "swr_alloc_set_opts2");
    bind(resample, a.swr_init, "swr_init");
    bind(resample, a.swr_free, "swr_free");
    bind(resample, a.swr_get_out_samples, "swr_get_out_samples");
    bind(resample, a.swr_convert, "swr_convert");
    a.ok = all;
    // Logging is silenced only after binding, because av_log_set_level is itself one of the bound
    // entries.
    if (a.ok) a.av_log_set_level(AV_LOG_QUIET);
    return a;
  }();
  return api;
}


// Deleters for the unique_ptr aliases below. Each passes the address of its own copy, because
// these free functions take a pointer to the pointer.
struct FormatCloser {
  void operator()(AVFormatContext* c) const { Ffmpeg().avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { Ffmpeg().avcodec_free_context(&c); }
};
struct FrameCloser {
  void operator()(AVFrame* f) const { Ffmpeg().av_frame_free(&f); }
};
struct PacketCloser {
  void operator()(AVPacket* p) const { Ffmpeg().av_packet_free(&p); }
};
using Format = std::unique_ptr<AVFormatContext, FormatCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;
using Frame = std::unique_ptr<AVFrame, FrameCloser>;
using Packet = std::unique_ptr<AVPacket, PacketCloser>;

// Times unknown to the file, or beyond what 64 bits hold.
constexpr int64_t kUnknown = INT64_MIN;

// One stream of a file with its decoder. Its times are on the file's time line: from the
// start of the earliest stream, so that a sound that begins after the picture stays after it.
struct Track {
  // Each Track opens the file by itself, so the video and the audio of one movie read and seek
  // independently.
  Format format;
  Codec codec;
  // Stream chosen by av_find_best_stream; -1 until Open finds one.
  int index = -1;
  int64_t origin = 0;  // the file's start, in the stream's time base
  // Reused for every read and unreferenced after each one.
  Packet packet{Ffmpeg().av_packet_alloc()};
  // Set once the file is exhausted and the decoder has been sent the flush packet. SeekTo clears
  // it.
  bool drained = false;

  // Returns false at the first failing step. Whatever was already opened is freed by the
  // unique_ptrs. Example origin: a start_time of 1400000 µs with a stream time base of 1/90000
  // gives 126000.
  bool Open(const std::filesystem::path& path, AVMediaType type) {
    AVFormatContext* f = nullptr;
    if (Ffmpeg().avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return false;
    // Owned before stream probing, so a failure from here on still closes the input.
    format.reset(f);
    if (Ffmpeg().avformat_find_stream_info(f, nullptr) < 0) return false;
    const AVCodec* decoder = nullptr;
    index = Ffmpeg().av_find_best_stream(f, type, -1, -1, &decoder, 0);
    if (index < 0 || decoder == nullptr) return false;
    if (f->start_time != AV_NOPTS_VALUE)
      origin = Ffmpeg().av_rescale_q(f->start_time, AVRational{1, AV_TIME_BASE}, f->streams[index]->time_base);
    codec.reset(Ffmpeg().avcodec_alloc_context3(decoder));
    if (!codec || Ffmpeg().avcodec_parameters_to_context(codec.get(), f->streams[index]->codecpar) < 0) return false;
    // No decoder worker threads: frames are decoded on the calling thread.
    codec->thread_count = 1;
    // The demuxer is told to drop the other streams' packets. Next still filters on stream_index.
    for (unsigned i = 0; i < f->nb_streams; ++i)
      if (static_cast<int>(i) != index) f->streams[i]->discard = AVDISCARD_ALL;
    return Ffmpeg().avcodec_open2(codec.get(), decoder, nullptr) >= 0;
  }

  // Valid only after Open has succeeded.
  AVStream* Stream() const { return format->streams[index]; }

  // The next decoded frame; false at the end of the stream.
  bool Next(AVFrame* frame) {
    // Receive comes first, so frames the decoder already holds are taken before more input is
    // read. EAGAIN means the decoder needs another packet. Any other error, including the end of
    // draining, ends the stream.
    for (;;) {
      const int r = Ffmpeg().avcodec_receive_frame(codec.get(), frame);
      if (r == 0) return true;
      if (r != AVERROR(EAGAIN)) return false;
      // Once drained, no more input can be fed, so EAGAIN here ends the stream instead of looping.
      if (drained) return false;
      const int read = Ffmpeg().av_read_frame(format.get(), packet.get());
      if (read < 0) {
        drained = true;
        // The null packet puts the decoder into draining, so it hands out the frames it still
        // holds before reporting the end.
        Ffmpeg().avcodec_send_packet(codec.get(), nullptr);
        continue;
      }
      if (packet->stream_index == index) Ffmpeg().avcodec_send_packet(codec.get(), packet.get());
      Ffmpeg().av_packet_unref(packet.get());
    }
  }

  // Example: 2000 ms with time base 1/90000 is 180000, plus origin 126000 gives 306000. The
  // backward flag lands on the key frame at or before that stamp. The flush drops frames decoded
  // before the seek.
  void SeekTo(int64_t ms) {
    const AVRational tb = Stream()->time_base;
    int64_t ts = Ffmpeg().av_rescale_q(std::max<int64_t>(ms, 0), AVRational{1, 1000}, tb);
    // A sum past 64 bits saturates, which seeks to the end.
    if (__builtin_add_overflow(ts, origin, &ts)) ts = INT64_MAX;
    Ffmpeg().av_seek_frame(format.get(), index, ts, AVSEEK_FLAG_BACKWARD);
    Ffmpeg().avcodec_flush_buffers(codec.get());
    drained = false;
  }

  // A time stamp of the stream in units of 1/rate s on the file's time line; kUnknown for none.
  int64_t At(int64_t pts, int rate) const {
    int64_t since = 0;
    if (pts == AV_NOPTS_VALUE || __builtin_sub_overflow(pts, origin, &since)) return kUnknown;
    // Example: pts 306000, origin 126000, time base 1/90000, rate 1000 gives 180000 / 90 = 2000
    // ms. Stamps before the origin come out negative.
    return Ffmpeg().av_rescale_q(since, Stream()->time_base, AVRational{1, rate});
  }
  // -1 for none (and for times before the file's start).
  int64_t Ms(int64_t pts) const {
    const int64_t ms = At(pts, 1000);
    // Callers treat any negative value as no time.
    return ms == kUnknown ? -1 : ms;
  }

  // The length of the file: to the end of its longest stream (0 when unknown).
  int64_t DurationMs() const {
    const AVFormatContext* f = format.get();
    // The duration is in AV_TIME_BASE units (microseconds), so 90500000 becomes 90500 ms.
    return f->duration != AV_NOPTS_VALUE && f->duration > 0 ? f->duration / (AV_TIME_BASE / 1000) : 0;
  }
};

// Keeps two decoded frames: current, the latest at or before the asked time, and pending, the next
// one read ahead. FrameAt moves pending into current until pending lies past the asked time.
class FfmpegVideo : public MovieVideo {
 public:
  ~FfmpegVideo() override { Ffmpeg().sws_freeContext(sws_); }

  bool Init(const std::filesystem::path& path) {
    if (!track_.Open(path, AVMEDIA_TYPE_VIDEO)) return false;
    const AVCodecContext* c = track_.codec.get();
    // Sizes outside 1..kMaxSide reject the file.
    if (c->width < 1 || c->height < 1 || c->width > kMaxSide || c->height > kMaxSide) return false;
    width_ = c->width;
    height_ = c->height;
    duration_ = track_.DurationMs();
    // Both frames are allocated by member initialisers, and a failed allocation is caught here.
    return current_ && pending_;
  }

  int32_t Width() const override { return width_; }
  int32_t Height() const override { return height_; }
  int64_t DurationMs() const override { return duration_; }
  int64_t FrameTime() const override { return shownTime_; }

  // Example: with the current frame at 1000 ms, asking for 3500 ms decodes forward. Asking for
  // 5000 ms (beyond 1000 + 3000) or for 500 ms seeks. After the end of the stream there is no
  // current frame, so any further call seeks.
  bool FrameAt(int64_t ms, std::vector<uint32_t>& pixels) override {
    // Backwards, or far ahead: from the key frame before the time.
    if ((haveCurrent_ && ms < currentTime_) || (haveCurrent_ && ms > currentTime_ + 3000) ||
        (!haveCurrent_ && started_)) {
      track_.SeekTo(ms);
      haveCurrent_ = havePending_ = false;
    }
    // The first call reads from the file's start without seeking.
    started_ = true;
    for (;;) {
      if (!havePending_) {
        havePending_ = track_.Next(pending_.get());
        if (!havePending_) break;
        pendingTime_ = track_.Ms(pending_->best_effort_timestamp);
        // A frame without a time is placed 1 ms after the current one, or at 0 if it is the first,
        // so times keep rising.
        if (pendingTime_ < 0) pendingTime_ = haveCurrent_ ? currentTime_ + 1 : 0;
      }
      // The first frame is always taken, even when it lies past ms, so there is something to show.
      // A pending frame past ms is kept for the next call.
      if (haveCurrent_ && pendingTime_ > ms) break;
      std::swap(current_, pending_);
      currentTime_ = pendingTime_;
      haveCurrent_ = true;
      havePending_ = false;
    }
    if (!haveCurrent_) return false;
    // Converts again only when the frame changed or the caller's buffer has the wrong size.
    // Repeated calls for one frame leave pixels as they are.
    if (shownTime_ != currentTime_ || pixels.size() != static_cast<size_t>(width_) * height_) {
      if (!Convert(pixels)) return false;
      shownTime_ = currentTime_;
    }
    return true;
  }

 private:
  // The scaler writes whole vectors: past the end of a row of 5 to 15 or 16k + 15 pixels. It
  // converts into a picture of the libraries' own row alignment and padding, and the rows are
  // copied out of it.
  bool Convert(std::vector<uint32_t>& pixels) {
    AVFrame* f = current_.get();
    // A frame whose size differs from the stream's first size is refused rather than scaled.
    if (f->width != width_ || f->height != height_) return false;
    // Returns sws_ itself when the parameters are unchanged; otherwise it frees sws_ and makes a
    // new context.
    sws_ = Ffmpeg().sws_getCachedContext(sws_, f->width, f->height, static_cast<AVPixelFormat>(f->format), width_, height_,
                                AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (sws_ == nullptr) return false;
    if (!bgra_ || bgra_->width != width_ || bgra_->height != height_) {
      bgra_.reset(Ffmpeg().av_frame_alloc());
      if (!bgra_) return false;
      bgra_->format = AV_PIX_FMT_BGRA;
      bgra_->width = width_;
      bgra_->height = height_;
      // Alignment 0 lets the library choose, so linesize may exceed width * 4.
      if (Ffmpeg().av_frame_get_buffer(bgra_.get(), 0) < 0) {
        bgra_.reset();
        return false;
      }
    }
    // sws_scale returns the number of output rows; anything but the full height counts as failure.
    if (Ffmpeg().sws_scale(sws_, f->data, f->linesize, 0, f->height, bgra_->data, bgra_->linesize) != height_) return false;
    pixels.resize(static_cast<size_t>(width_) * height_);
    for (int32_t y = 0; y < height_; ++y) {
      // Rows are addressed through linesize because of the padding.
      const auto* row = reinterpret_cast<const uint32_t*>(bgra_->data[0] + static_cast<ptrdiff_t>(y) * bgra_->linesize[0]);
      uint32_t* out = pixels.data() + static_cast<size_t>(y) * width_;
      // On a little-endian machine, BGRA bytes read as 0xAARRGGBB. The OR makes every pixel
      // opaque.
      for (int32_t x = 0; x < width_; ++x) out[x] = row[x] | 0xFF000000u;
    }
    return true;
  }

  Track track_;
  Frame current_{Ffmpeg().av_frame_alloc()}, pending_{Ffmpeg().av_frame_alloc()};
  Frame bgra_;
  // started_ tells the first call, which reads from the start, apart from a later call that finds
  // no current frame and must seek.
  bool haveCurrent_ = false, havePending_ = false, started_ = false;
  // shownTime_ is the time of the frame last converted into the caller's pixels. -1 forces the
  // first conversion.
  int64_t currentTime_ = -1, pendingTime_ = -1, shownTime_ = -1;
  int32_t width_ = 0, height_ = 0;
  int64_t duration_ = 0;
  SwsContext* sws_ = nullptr;
};

// Decodes, resamples to interleaved stereo S16 at kOutRate, and queues the samples in fifo_, from
// which Read copies. Seek resets the queue and the placement, so the next Decode trims to the
// target or pads with silence before it.
class FfmpegAudio : public MovieAudio {
 public:
  ~FfmpegAudio() override { Ffmpeg().swr_free(&swr_); }

  bool Init(const std::filesystem::path& path) {
    if (!track_.Open(path, AVMEDIA_TYPE_AUDIO) || !frame_) return false;
    AVCodecContext* c = track_.codec.get();
    if (c->sample_rate < 1 || c->ch_layout.nb_channels < 1) return false;
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    // swr_alloc_set_opts2 allocates the context into swr_, which is still null here. swr_init must
    // then succeed before any conversion.
    if (Ffmpeg().swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, kOutRate, &c->ch_layout, c->sample_fmt, c->sample_rate, 0,
                            nullptr) < 0 ||
        Ffmpeg().swr_init(swr_) < 0)
      return false;
    return true;
  }

  int64_t DurationMs() const override { return track_.DurationMs(); }

  void Seek(int64_t ms) override {
    track_.SeekTo(ms);
    // Re-initialising drops samples still buffered in the resampler from before the seek.
    Ffmpeg().swr_init(swr_);
    fifo_.clear();
    readAt_ = 0;
    // Example: 1500 ms gives skipTo_ = 66150 frames.
    skipTo_ = std::max<int64_t>(ms, 0) * kOutRate / 1000;
    placed_ = false;
    silence_ = 0;
  }

  // Each frame is two int16 values (4 bytes). Owed silence comes first, then the queue, then a new
  // Decode. It returns fewer than `frames` only when decoding ends.
  int32_t Read(int16_t* out, int32_t frames) override {
    int32_t written = 0;
    while (written < frames) {
      if (silence_ > 0) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(silence_, frames - written));
        std::fill_n(out + static_cast<ptrdiff_t>(written) * 2, static_cast<size_t>(n) * 2, int16_t{0});
        silence_ -= n;
        written += n;
        continue;
      }
      // Frames left in the queue; readAt_ counts int16 values.
      size_t have = (fifo_.size() - readAt_) / 2;
      if (have == 0) {
        // The queue is emptied before refilling, so it holds at most one decoded chunk.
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
  // Decodes one frame into the queue, dropping what lies before a seek's target. A sound
  // that begins after the target is preceded by the silence up to its beginning.
  bool Decode() {
    // False at the end of the stream.
    if (!track_.Next(frame_.get())) return false;
    if (!placed_) {
      // Example: after a seek to 1500 ms (skipTo_ 66150), a first frame at 1.49 s is placed at
      // 65709, and 441 frames are dropped below. A sound that starts at 2 s (88200) instead owes
      // 22050 frames of silence.
      const int64_t at = track_.At(frame_->best_effort_timestamp, kOutRate);
      // Held to some centuries either way, so that the sums below cannot overflow.
      position_ = at == kUnknown ? skipTo_ : std::clamp<int64_t>(at, -(int64_t{1} << 40), int64_t{1} << 40);
      if (position_ > skipTo_) silence_ = position_ - skipTo_;
      placed_ = true;
    }
    // An upper bound on output frames, counting samples the resampler still holds.
    const int room = Ffmpeg().swr_get_out_samples(swr_, frame_->nb_samples);
    if (room <= 0) return true;
    std::vector<int16_t> chunk(static_cast<size_t>(room) * 2);
    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(chunk.data())};
    // Returns the frames actually written, which may be fewer than room.
    const int n = Ffmpeg().swr_convert(swr_, dst, room, const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
    if (n <= 0) return true;
    // position_ advances by every converted frame, kept or dropped, so later chunks keep dropping
    // until the target is passed.
    int64_t drop = std::clamp<int64_t>(skipTo_ - position_, 0, n);
    position_ += n;
    fifo_.insert(fifo_.end(), chunk.begin() + drop * 2, chunk.begin() + n * 2);
    return true;
  }

  Track track_;
  Frame frame_{Ffmpeg().av_frame_alloc()};
  SwrContext* swr_ = nullptr;
  std::vector<int16_t> fifo_;
  size_t readAt_ = 0;
  int64_t skipTo_ = 0;   // output frames on the file's time line
  int64_t position_ = 0;  // of the next decoded frame, once placed
  bool placed_ = false;
  int64_t silence_ = 0;  // frames of silence owed before the queue
};

}  // namespace

// Null when the libraries are unavailable or the file has no usable video stream.
std::unique_ptr<MovieVideo> MovieVideo::Open(const std::filesystem::path& path) {
  if (!Ffmpeg().ok) return nullptr;
  auto video = std::make_unique<FfmpegVideo>();
  if (!video->Init(path)) return nullptr;
  return video;
}

// Null when the libraries are unavailable or the file has no usable audio stream.
std::unique_ptr<MovieAudio> MovieAudio::Open(const std::filesystem::path& path) {
  if (!Ffmpeg().ok) return nullptr;
  auto audio = std::make_unique<FfmpegAudio>();
  if (!audio->Init(path)) return nullptr;
  return audio;
}

}  // namespace kel::platform
