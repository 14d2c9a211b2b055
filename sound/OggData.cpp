/*
 * Decodes one Ogg Vorbis stream through the shared vorbisfile library and renders it as 44100 Hz
 * stereo, in 16-bit or 32-bit samples, for the mixer. Open reads the comment list and takes loop
 * points from the first COMMENT entry. Play, Stop and Pause only set flags that rendering reads.
 * Each render cuts its output into pieces: ReadWithLoops, PlainRead and ConvertingRead fill the
 * 16-bit work buffer, widening the source and jumping at loop ends, then the FFT equaliser, the
 * gain control and OutputStage apply band gains, volume and pan. Most public methods take lock_,
 * and the *Locked helpers expect it to be held already.
 */
#include "sound/OggData.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "foundation/TextToInteger.h"

namespace kel {

namespace {

// Fixed-point 1.0 for volume and pan; UpdateFactors divides by 2^32, so 1.0 becomes 256.
constexpr int64_t kOne = int64_t{1} << 40;
// Converts seconds to bytes of the 16-bit work stream when ReadWithLoops checks loop ends.
constexpr double kBytesPerSecond16 = 176400.0;  // 44100 Hz 16-bit stereo
// Converts seconds to bytes of the 32-bit render buffer for position and level estimates.
constexpr double kBytesPerSecond32 = 352800.0;  // 44100 Hz 32-bit stereo
// Largest slice RenderLocked passes to RenderPiece. With wide output only half of it is decoded,
// so 4096 output bytes need 2048 work bytes (512 frames).
constexpr uint32_t kPieceBytes = 4096;
// Sizes raw_ and work_, so ConvertingRead never decodes more than 16384 bytes at once.
constexpr size_t kWorkSamples = 8192;

// A byte in these ranges is kept together with the byte after it in SplitTagLine.
bool IsLeadByte(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || c >= 0xE0; }

// One loop-tag line: fields split at ",", blanks dropped, "//" ends it, at least five fields.
std::vector<std::string> SplitTagLine(std::string_view line) {
  // Starts with one empty field, so text before the first comma lands in field 0 and an empty line
  // yields one empty field.
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<uint8_t>(line[i]);
    // The pair is copied as it stands and never goes through the separator and blank checks. A
    // lead byte in the last position has no partner and falls through to the checks below.
    if (IsLeadByte(c) && i + 1 < line.size()) {
      fields.back() += line.substr(i, 2);
      ++i;
    } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
      break;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c != ' ' && c != '\t') {
      fields.back() += static_cast<char>(c);
    }
  }
  // Padding lets callers index f[0] to f[4] without checking. A missing field is an empty string,
  // which ToFloat turns into its fallback.
  if (fields.size() < 5) fields.resize(5);
  return fields;
}

// The whole text must parse as a finite number: "12.5" gives 12.5, while "12.5s" (ptr stops short
// of end) and "inf" (not finite) give the fallback.
double ToFloat(const std::string& text, double fallback) {
  double v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return fallback;
  return v;
}

// Only A–Z are lowered, by adding 32, so bytes outside ASCII must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

// Output bytes per source byte, and output bytes per source frame; 0 for a format not played.
struct Widening {
  int factor = 0;
  int granule = 0;
};
// Any other rate or channel count gets {0, 0}. ConvertingRead then answers -1 and PlainRead stops
// playback.
Widening WideningOf(int rate, int channels) {
  if (rate == 44100 && channels == 2) return {1, 4};
  if (rate == 44100 && channels == 1) return {2, 4};
  if (rate == 22050 && channels == 2) return {2, 8};
  if (rate == 22050 && channels == 1) return {4, 8};
  return {};
}

// Per-frame step at 44100 frames per second. Example: fading from 0 to kOne (2^40) over 1 s gives
// 2^40 / 44100, about 24932236 per frame.
int64_t Ramp(int64_t current, int64_t target, double seconds) {
  int64_t step = static_cast<int64_t>(static_cast<double>(target - current) / (seconds * 44100.0));
  // A ramp too slow for one unit per frame still moves.
  if (step == 0 && target != current) step = target > current ? 1 : -1;
  return step;
}

}  // namespace

// renderBuffer_ gets halfBytes / 2 int32 values, the same number of frames as the 16-bit half
// buffer. Example: 17640 bytes give 8820 values, 4410 frames and 35280 bytes.
TOggData::TOggData(uint32_t halfBytes, platform::Clock& clock)
    : clock_(clock), renderBuffer_(halfBytes / 2), raw_(kWorkSamples), work_(kWorkSamples) {
  // Close runs before the fields below are set because it resets the decoder, the loops and the
  // AGC defaults. It leaves volume, pan, group gain and the equaliser as they are.
  Close();
  volume_ = volumeTarget_ = kOne;
  UpdateFactors();
}

TOggData::~TOggData() { Close(); }

// --- opening and closing ---

bool TOggData::Open(std::unique_ptr<Stream> stream) {
  // A null stream is rejected before Close, so whatever is currently open keeps playing.
  if (!stream) return false;
  // Close and Stop take lock_ themselves and std::mutex is not recursive, so Close has to run
  // before the guard below.
  Close();
  std::lock_guard lock(lock_);
  dll_ = VorbisFileDLL();
  sourceSize_ = stream->Size();
  // The decoder reads from the stream's current position, so the stream is rewound first.
  stream->Seek(0, SeekOrigin::Begin);
  vf_ = {};
  // When the decoder fails to open, vf_ is cleared and decoderOpen_ stays false, so CloseDecoder
  // never calls Clear on it.
  if (dll_->OpenCallbacks(stream, &vf_) < 0) {
    // Not logged here: the caller knows the file's name and reports the failure with it.
    vf_ = {};
    return false;
  }
  decoderOpen_ = true;
  vorbis_comment* comment = dll_->Comment(&vf_);
  if (comment) {
    if (comment->vendor) comments_.emplace_back(comment->vendor);
    for (int i = 0; i < comment->comments; ++i) {
      // Each comment is copied by its given length, and a negative length is taken as 0.
      comments_.emplace_back(comment->user_comments[i], static_cast<size_t>(std::max(comment->comment_lengths[i], 0)));
    }
  }
  // If Info returns null, channels_ and rate_ keep the zeros Close gave them. WideningOf then
  // rejects the format and every read fails.
  if (vorbis_info* info = dll_->Info(&vf_)) {
    channels_ = info->channels;
    rate_ = static_cast<int>(info->rate);
  }
  // Total frames times 4 bytes. ReadWithLoops divides this by 4 again to cap a sample-based loop
  // start. A negative (error) total becomes 0.
  pcmBytes_ = std::max<int64_t>(dll_->PcmTotal(&vf_), 0) * 4;
  length_ = std::max(dll_->TimeTotal(&vf_), 0.0);
  // Has to run after rate_ is set, because *loopsample values are divided by rate_.
  ParseLoopTags();
  // Readies the decoder here, on the opening thread: otherwise the first render on the audio
  // thread sets it up (its codebooks), which costs as much as a fifth of a refill per stream.
  if (dll_->Seekable(&vf_)) dll_->TimeSeek(&vf_, 0);
  opened_ = true;
  return true;
}

void TOggData::ParseLoopTags() {
  for (const std::string& entry : comments_) {
    const size_t eq = entry.find('=');
    // Only keys equal to COMMENT in any letter case are used. Entries without '=' are skipped.
    if (eq == std::string::npos || !EqualsNoCase(std::string_view(entry).substr(0, eq), "COMMENT")) continue;
    const std::string_view value = std::string_view(entry).substr(eq + 1);
    // Lines are split only at CRLF. The <= test also reads the last line after a trailing CRLF.
    // Example: "a\r\nb" yields "a", then at becomes 3 and yields "b".
    for (size_t at = 0; at <= value.size();) {
      size_t next = value.find("\r\n", at);
      const std::string_view line = value.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
      const std::vector<std::string> f = SplitTagLine(line);
      double scale = 0;
      // Field 0 is matched case-sensitively. Example: "*loopsample,0,30000,441000,-1" at 44100 Hz
      // sets loop 0 to start ≈0.6803 s and end 10 s, with count -1 (endless) and startSample
      // 30000.
      if (f[0] == "*looptime") {
        scale = 1.0;
      } else if (f[0] == "*loopsample" && rate_ > 0) {
        scale = 1.0 / rate_;
      }
      if (scale != 0) {
        const int32_t index = TextToInt(f[1], 0);
        // Indices outside 0..15 are ignored. A later line with the same index overwrites the
        // earlier one.
        if (index >= 0 && index < kLoops) {
          loops_[index].start = static_cast<float>(ToFloat(f[2], 0) * scale);
          loops_[index].end = static_cast<float>(ToFloat(f[3], 0) * scale);
          // Uses -1 as TextToInt's fallback for the count.
          loops_[index].count = TextToInt(f[4], -1);
          const double sample = ToFloat(f[2], 0);
          // The clamp keeps llround within range for negative or huge values. ToFloat has already
          // ruled out NaN.
          loops_[index].startSample =
              f[0] == "*loopsample" ? static_cast<int64_t>(std::llround(std::clamp(sample, 0.0, 1e15))) : -1;
        }
      }
      if (next == std::string_view::npos) break;
      at = next + 2;
    }
    // Only the first COMMENT entry is read, even if it holds no loop tag.
    break;  // the first "COMMENT" holds the tags
  }
}

void TOggData::CloseDecoder() {
  // Clear runs only for a decoder that opened; vf_ is zeroed either way.
  if (decoderOpen_) dll_->Clear(&vf_);
  decoderOpen_ = false;
  vf_ = {};
}

void TOggData::Close() {
  // Stop locks on its own, so it runs outside the block below.
  Stop();
  {
    std::lock_guard lock(lock_);
    comments_.clear();
    passes_.fill(0);
    CloseDecoder();
    // Skips the fill when the buffer is already known to hold only zeros.
    if (!renderBufferSilent_) std::fill(renderBuffer_.begin(), renderBuffer_.end(), 0);
    renderBufferSilent_ = true;
    loops_.fill({});
    opened_ = false;
    channels_ = rate_ = 0;
    length_ = 0;
    pcmBytes_ = 0;
    agc_.ResetAll();
    // These values are the ones ResetAGC(0) passes to SetAGC.
    agc_.limit = 0;  // off
    agc_.quiet = 800;
    agc_.SetStep(0.05);
    agc_.baseGain = 1.0;
    agc_.ResetGain();
  }
}

// --- transport ---

void TOggData::Play(bool looped) {
  // Nothing is seeked here: play resumes from the decoder's position, which Pause keeps and Stop
  // rewinds to 0.
  std::lock_guard lock(lock_);
  playing_ = true;
  looped_ = looped;
}

void TOggData::Stop() {
  std::lock_guard lock(lock_);
  playing_ = looped_ = false;
  // A zero renderDecoderTime_ makes GetPosition return 0 until the next render.
  renderDecoderTime_ = 0;
  lastPosition_ = 0;
  // Rewinds when a decoder is open. Clearing passes_ lets counted loops play their full count
  // again.
  SetPositionLocked(0);
  passes_.fill(0);
  if (!renderBufferSilent_) std::fill(renderBuffer_.begin(), renderBuffer_.end(), 0);
  renderBufferSilent_ = true;
}

void TOggData::Pause() {
  std::lock_guard lock(lock_);
  // Keeps the position, the loop counts and the render buffer, so Play continues where it stopped.
  playing_ = looped_ = false;
}

int TOggData::StatusLocked() const {
  if (!opened_) return 0;
  if (!playing_) return 1;
  return looped_ ? 3 : 2;
}

int TOggData::GetStatus() {
  std::lock_guard lock(lock_);
  return StatusLocked();
}

int TOggData::GetBufferedStatus() {
  std::lock_guard lock(lock_);
  // lastStatus_ is stored before RenderLocked can clear playing_. After a stream ends or fades out
  // by itself, this reports the status the last render started with.
  return playing_ ? StatusLocked() : lastStatus_;
}

void TOggData::SetPositionLocked(double seconds) {
  if (!opened_ || !decoderOpen_) return;
  // NaN becomes 0. Other values are clamped to 0..length_.
  seconds = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, length_);
  // No seek happens when the decoder is already at that time or the stream cannot seek.
  if (seconds != dll_->TimeTell(&vf_) && dll_->Seekable(&vf_)) dll_->TimeSeek(&vf_, seconds);
  // Clearing lastPosition_ keeps GetPosition's no-step-back rule from holding the old position
  // after a backward seek.
  lastPosition_ = 0;
}

void TOggData::SetPosition(bool lock, double seconds) {
  if (lock) {
    std::lock_guard guard(lock_);
    SetPositionLocked(seconds);
  } else {
    SetPositionLocked(seconds);
  }
}

double TOggData::GetDecodePosition(bool lock) {
  if (lock) {
    std::lock_guard guard(lock_);
    return decoderOpen_ ? dll_->TimeTell(&vf_) : 0;
  }
  return decoderOpen_ ? dll_->TimeTell(&vf_) : 0;
}

double TOggData::GetPosition() {
  std::lock_guard lock(lock_);
  // Before the first render, or when no decoder is open, there is no time to base the estimate on.
  if (renderDecoderTime_ == 0 || !decoderOpen_) return 0;
  const double b = RenderBufferBytes() / kBytesPerSecond32;
  // The unsigned difference is cast to int32, so a stamp slightly ahead of now gives a small
  // negative value, which the clamp below turns into 0.
  const double elapsed = static_cast<int32_t>(clock_.NowMs() - renderStamp_) / 1000.0;
  const double e = std::clamp(elapsed, 0.0, b);
  // renderDecoderTime_ is the decoder time before the last render. Example: with b = 0.1 s and 30
  // ms elapsed, the position is T − (0.05 − 0.03) = T − 0.02.
  double position = renderDecoderTime_ - (b / 2 - e);
  const double tell = dll_->TimeTell(&vf_);
  position = std::min({position, length_, tell});
  // The result is kept within one buffer below the decoder's current time, and at or below both
  // the length and that time.
  position = std::max(position, tell - b);
  // The position does not step back by small amounts.
  if (position < lastPosition_ && lastPosition_ - position < b) position = lastPosition_;
  lastPosition_ = position;
  return position;
}

double TOggData::Length() {
  std::lock_guard lock(lock_);
  return length_;
}

// --- volume, pan, equaliser, gain control ---

void TOggData::SetVolume(double volume, double fadeSeconds) {
  std::lock_guard lock(lock_);
  // The 0..64 range bounds the fixed-point volume at 64 × 2^40 = 2^46.
  volume = std::isnan(volume) ? 0 : std::clamp(volume, 0.0, 64.0);
  volumeTarget_ = std::llround(volume * static_cast<double>(kOne));
  // Written as a negation so a NaN fade time also applies at once.
  if (!(fadeSeconds > 0.01)) {
    volume_ = volumeTarget_;
    volumeStep_ = 0;
  } else {
    // The ramp starts from the current volume_, so a fade begun during another fade continues from
    // the level being heard.
    volumeStep_ = Ramp(volume_, volumeTarget_, fadeSeconds);
  }
  UpdateFactors();
}

double TOggData::GetVolume() {
  std::lock_guard lock(lock_);
  return static_cast<double>(volumeTarget_) / kOne;
}

double TOggData::GetCurrentVolume() {
  std::lock_guard lock(lock_);
  return static_cast<double>(volume_) / kOne;
}

void TOggData::SetPan(double pan, double fadeSeconds) {
  std::lock_guard lock(lock_);
  pan = std::isnan(pan) ? 0 : std::clamp(pan, -1.0, 1.0);
  panTarget_ = std::llround(pan * static_cast<double>(kOne));
  if (!(fadeSeconds > 0.01)) {
    pan_ = panTarget_;
    panStep_ = 0;
  } else {
    panStep_ = Ramp(pan_, panTarget_, fadeSeconds);
  }
  UpdateFactors();
}

double TOggData::GetPan() {
  std::lock_guard lock(lock_);
  return static_cast<double>(pan_) / kOne;
}

void TOggData::SetGroupGain(double factor) {
  std::lock_guard lock(lock_);
  // Stored as 8.8 fixed point: 1.0 becomes 256. The clamp keeps 65536 × 256 within int32. NaN
  // gives 0, which silences the stream.
  groupGain_ = std::isnan(factor) ? 0 : static_cast<int32_t>(std::lround(std::clamp(factor, -65536.0, 65536.0) * 256));
  UpdateFactors();
}

// Computes the per-channel factors applied in OutputFrames, where 256 means unity. Example: volume
// 1.0 (256), gain 256 and pan 0.5 (128) give leftWeight 128, so left is 256·256·128/65536 = 128
// and right is min(384, 256) → 256.
void TOggData::UpdateFactors() {
  const int64_t gain = groupGain_;
  const int64_t volume = volume_ / (int64_t{1} << 32);  // 8.8
  const int64_t pan = pan_ / (int64_t{1} << 32);        // pan x 256
  const int64_t leftWeight = 256 - pan;
  const int64_t left = std::min<int64_t>(leftWeight, 256);
  const int64_t right = std::min<int64_t>(512 - leftWeight, 256);
  leftFactor_ = volume * gain * left / 65536;
  rightFactor_ = volume * gain * right / 65536;
}

void TOggData::SetBandGainLocked(int band, double gain, double fadeSeconds) {
  if (band < 0 || band >= kBands || !std::isfinite(gain)) return;
  Band& b = bands_[static_cast<size_t>(band)];
  // Even an immediate set clears this, because binGains_ is only rebuilt by MoveBands, which
  // Equalise calls while bands are not settled.
  bandsSettled_ = false;
  if (fadeSeconds > 0.001) {
    b.target = static_cast<float>(gain);
    // Step per frame at 44100 Hz. Example: 1.0 to 0.5 over 0.5 s gives −0.5/22050 ≈ −2.27e-5,
    // about −0.0029 per 128-frame block.
    b.step = static_cast<float>((b.target - b.current) / (fadeSeconds * 44100.0));
  } else {
    b.current = b.target = static_cast<float>(gain);
    b.step = 0;
  }
}

void TOggData::SetBandGain(int band, double gain, double fadeSeconds) {
  std::lock_guard lock(lock_);
  SetBandGainLocked(band, gain, fadeSeconds);
}

double TOggData::GetBandGain(int band) {
  std::lock_guard lock(lock_);
  // An out-of-range band reports unity gain.
  if (band < 0 || band >= kBands) return 1.0;
  return bands_[static_cast<size_t>(band)].current;
}

template <size_t N>
void TOggData::SetEqualizer(const std::array<double, N>& p, double fadeSeconds) {
  std::lock_guard lock(lock_);
  const int n = static_cast<int>(N);
  auto at = [&](int i) { return p[static_cast<size_t>(std::clamp(i, 0, n - 1))]; };
  for (int k = 0; k < kBands; ++k) {
    const double x = k * (n - 1) / 255.0;
    const int i = static_cast<int>(x);
    const double t = x - i;
    const double a = at(i - 1), b = at(i), c = at(i + 1), d = at(i + 2);
    double m1 = c - a, m2 = d - b;
    // Between two equal control points the tangents are quartered, which reduces the overshoot
    // between them.
    if (b == c) {
      m1 *= 0.25;
      m2 *= 0.25;
    }
    double value = (t - 1) * (t - 1) * (2 * t + 1) * b + t * t * (3 - 2 * t) * c + (1 - t) * (1 - t) * t * m1 +
                   (t - 1) * t * t * m2;
    // A negative gain is cut to 0.
    if (value < 0) value = 0;
    SetBandGainLocked(k, value, fadeSeconds);
  }
}

void TOggData::SetEqualizer4(const std::array<double, 4>& gains, double fadeSeconds) { SetEqualizer(gains, fadeSeconds); }
void TOggData::SetEqualizer8(const std::array<double, 8>& gains, double fadeSeconds) { SetEqualizer(gains, fadeSeconds); }

void TOggData::SetAGC(int32_t limit, int32_t quiet, double gain, double step) {
  std::lock_guard lock(lock_);
  agc_.limit = limit;
  agc_.quiet = quiet;
  agc_.SetStep(step);
  // A non-finite base gain falls back to 1.0.
  agc_.baseGain = std::isfinite(gain) ? gain : 1.0;
  agc_.ResetGain();
}

void TOggData::ResetAGC(double level) {
  // NaN gives 0 (gain control off). The clamp keeps lround within range. Example: level 1 gives
  // 30000.
  const double limit = std::isnan(level) ? 0 : std::clamp(30000.0 * level, -2e9, 2e9);
  SetAGC(static_cast<int32_t>(std::lround(limit)), 800, 1.0, 0.05);
}

// --- reading ---

int64_t TOggData::ConvertingRead(int16_t* out, int64_t bytes) {
  const Widening w = WideningOf(rate_, channels_);
  if (w.factor == 0) return -1;
  // Whole output granules are converted back to source bytes. Example: 22050 Hz mono with 4096
  // bytes gives 512 granules × 2 = 1024 source bytes, which become 4096 output bytes.
  int64_t source = bytes / w.granule * (w.granule / w.factor);
  source = std::min<int64_t>(source, static_cast<int64_t>(raw_.size() * 2));
  // A request smaller than one granule returns 0, which PlainRead would read as end of stream, so
  // PlainRead stops asking before that happens.
  if (source <= 0) return 0;
  int section = 0;
  // Read can return fewer bytes than asked. A negative return is a decoder error, which the caller
  // treats as fatal.
  const long n = dll_->Read(&vf_, reinterpret_cast<char*>(raw_.data()), static_cast<int>(source), &section);
  if (n <= 0) return n;
  const int16_t* in = raw_.data();
  const size_t samples = static_cast<size_t>(n) / 2;
  // granule·4 + factor tells the four formats apart. Only {8, 4} reaches the default branch.
  switch (w.granule * 4 + w.factor) {
    case 4 * 4 + 1:  // 44100 Hz stereo
      std::memcpy(out, in, static_cast<size_t>(n));
      break;
    case 4 * 4 + 2:  // 44100 Hz mono: each sample left and right
      for (size_t i = 0; i < samples; ++i) out[2 * i] = out[2 * i + 1] = in[i];
      break;
    case 8 * 4 + 2:  // 22050 Hz stereo: each frame twice
      for (size_t i = 0; i < samples / 2; ++i) {
        out[4 * i] = out[4 * i + 2] = in[2 * i];
        out[4 * i + 1] = out[4 * i + 3] = in[2 * i + 1];
      }
      break;
    default:  // 22050 Hz mono: each sample four times
      for (size_t i = 0; i < samples; ++i) out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = out[4 * i + 3] = in[i];
      break;
  }
  // Output bytes written: source bytes times factor.
  return static_cast<int64_t>(n) * w.factor;
}

int64_t TOggData::PlainRead(int16_t* out, int64_t bytes) {
  const Widening w = WideningOf(rate_, channels_);
  int64_t filled = 0;
  bool endAgain = false;
  while (filled < bytes) {
    // What is left is less than one source frame: the caller's next read takes it.
    if (w.granule != 0 && bytes - filled < w.granule) break;
    const int64_t n = ConvertingRead(out + filled / 2, bytes - filled);
    if (n < 0) {
      playing_ = looped_ = false;
      return n;
    }
    // At the end of the data the decoder is rewound even when not looped, so the next Play starts
    // from the beginning.
    if (n == 0) {
      dll_->TimeSeek(&vf_, 0);
      // An empty stream must not spin when looped.
      if (!looped_ || endAgain) {
        playing_ = looped_ = false;
        return filled;
      }
      endAgain = true;
      continue;
    }
    endAgain = false;
    filled += n;
  }
  return filled;
}

int64_t TOggData::ReadWithLoops(int16_t* out, int64_t bytes, double t) {
  for (int i = 0; i < kLoops; ++i) {
    const LoopRecord& loop = loops_[static_cast<size_t>(i)];
    int32_t& passes = passes_[static_cast<size_t>(i)];
    // A record with count 0, including an all-default record, never fires. A count of -1 fires
    // without limit.
    if (loop.count < 0 || passes < loop.count) {
      // Fires when this read would reach loop.end. Example: t = 9.99 and 4096 bytes cover up to
      // 10.0132 s, so an end at 10 gives toEnd = 1764 bytes read before the jump and 2332 bytes
      // read from the loop start.
      if (t + bytes / kBytesPerSecond16 >= loop.end && t <= loop.end) {
        if (loop.count >= 0) ++passes;
        int64_t toEnd = std::llround((loop.end - t) * kBytesPerSecond16);
        // Rounded down to whole 4-byte frames and kept within the request.
        toEnd = std::clamp<int64_t>(toEnd - toEnd % 4, 0, bytes);
        const int64_t head = toEnd > 0 ? PlainRead(out, toEnd) : 0;
        if (head < 0) return head;
        // The head read may have reached the end of the data and stopped playback; in that case no
        // jump is made.
        if (!playing_) return head;
        // A sample start is capped at the total frame count. A start in seconds is clamped to
        // 0..length_.
        if (loop.startSample >= 0)
          dll_->PcmSeek(&vf_, std::min(loop.startSample, pcmBytes_ / 4));
        else
          dll_->TimeSeek(&vf_, std::clamp(static_cast<double>(loop.start), 0.0, length_));
        const int64_t rest = PlainRead(out + head / 2, bytes - head);
        return rest < 0 ? rest : head + rest;
      }
    }
    // Once playback is past a loop's end, its pass count starts again, so the loop plays its
    // passes again when the stream later rewinds to before it.
    if (loop.end < t) passes = 0;
  }
  return PlainRead(out, bytes);
}

// --- rendering ---

uint32_t TOggData::Render(void* out, uint32_t bytes, uint32_t delayMs, bool wide) {
  std::lock_guard lock(lock_);
  return RenderLocked(out, bytes, delayMs, wide);
}

uint32_t TOggData::RenderLocked(void* out, uint32_t bytes, uint32_t delayMs, bool wide, bool silentUntouched) {
  auto* dst = static_cast<uint8_t*>(out);
  // Stored before the checks below, which may stop the stream.
  lastStatus_ = StatusLocked();
  // A finished fade-out stops output.
  if (volume_ <= kOne / 100 && volumeTarget_ <= kOne / 100) playing_ = looped_ = false;
  if (!opened_ || !playing_ || !decoderOpen_) {
    if (!silentUntouched) std::memset(dst, 0, bytes);
    return 0;
  }
  // The time this output starts to sound. GetPosition and PlayOffset measure elapsed time from it.
  renderStamp_ = clock_.NowMs() - delayMs;
  renderDecoderTime_ = dll_->TimeTell(&vf_);
  uint32_t rendered = 0;
  while (rendered < bytes) {
    // RenderPiece returns 0 when playback ends or stops, which ends the loop.
    const uint32_t n = RenderPiece(dst + rendered, std::min(kPieceBytes, bytes - rendered), wide);
    if (n == 0) break;
    rendered += n;
  }
  // Anything not rendered is silenced.
  std::memset(dst + rendered, 0, bytes - rendered);
  return rendered;
}

uint32_t TOggData::RenderBlock(uint32_t delayMs) {
  std::lock_guard lock(lock_);
  const uint32_t bytes = RenderLocked(renderBuffer_.data(), RenderBufferBytes(), delayMs, true);
  renderBufferSilent_ = bytes == 0;
  return bytes;
}

uint32_t TOggData::RenderBlockInto(uint32_t delayMs, int32_t* mix, uint32_t frames) {
  std::lock_guard lock(lock_);
  // A stopped stream is rendered at every refill: its block is cleared once, not each time.
  const uint32_t bytes = RenderLocked(renderBuffer_.data(), RenderBufferBytes(), delayMs, true, renderBufferSilent_);
  renderBufferSilent_ = bytes == 0;
  if (bytes == 0) return 0;
  // The whole block is rendered, but at most frames frames are added, and never more than the
  // buffer holds (two ints per frame).
  const uint32_t n = std::min<uint32_t>(frames, static_cast<uint32_t>(renderBuffer_.size() / 2));
  const int32_t* block = renderBuffer_.data();
  for (uint32_t i = 0; i < 2 * n; ++i) {
    // A saturating add, written so that it runs in vector lanes.
    const int32_t a = mix[i], b = block[i];
    // Unsigned addition wraps without the undefined behaviour of signed overflow.
    const auto sum = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    const int32_t overflow = ((a ^ sum) & (b ^ sum)) >> 31;  // all ones when the signs say so
    // A negative a gives INT32_MIN and a non-negative a gives INT32_MAX. Example: 2e9 + 2e9 wraps
    // negative, so overflow is all ones and the result is INT32_MAX.
    const int32_t saturated = (a >> 31) ^ INT32_MAX;
    mix[i] = (sum & ~overflow) | (saturated & overflow);
  }
  return bytes;
}

uint32_t TOggData::RenderPiece(uint8_t* out, uint32_t bytes, bool wide) {
  if (!opened_ || !playing_) return 0;
  // Wide output has 8-byte frames made from 4-byte work frames, so half as many bytes are decoded;
  // the count is rounded down to whole frames. Example: 4096 wide bytes read 2048 bytes (512
  // frames) and return 4096.
  const int64_t want = (wide ? bytes / 2 : bytes) & ~int64_t{3};
  std::fill_n(work_.begin(), want / 2, 0);
  // Loop points are checked against the decoder's own time at each piece, so that a jump
  // earlier in the same block cannot make a later piece look past the loop's end.
  const double t = dll_->TimeTell(&vf_);
  const int64_t n = ReadWithLoops(work_.data(), want, t);
  // Zero or a read error ends the caller's render loop.
  if (n <= 0) return 0;
  const int frames = static_cast<int>(n / 4);
  // The transform is skipped while every band is at and heading to about 1.
  if (!EqualiserFlat()) Equalise(work_.data(), frames);
  agc_.Process(work_.data(), static_cast<size_t>(n));
  OutputStage(work_.data(), out, frames, wide);
  return static_cast<uint32_t>(wide ? n * 2 : n);
}

void TOggData::OutputStage(const int16_t* in, uint8_t* out, int frames, bool wide) {
  int f = 0;
  // While a ramp runs, frames are output one at a time with factors recomputed each frame. Once
  // both steps are 0, the remaining frames go through in one batch below.
  for (; f < frames && (volumeStep_ != 0 || panStep_ != 0); ++f) {
    if (volumeStep_ != 0) {
      // Within one step of the target, the value snaps to it and the ramp ends, so it never
      // overshoots.
      if (std::llabs(volumeTarget_ - volume_) < std::llabs(volumeStep_)) {
        volume_ = volumeTarget_;
        volumeStep_ = 0;
      } else {
        volume_ += volumeStep_;
      }
    }
    if (panStep_ != 0) {
      if (std::llabs(panTarget_ - pan_) < std::llabs(panStep_)) {
        pan_ = panTarget_;
        panStep_ = 0;
      } else {
        pan_ += panStep_;
      }
    }
    UpdateFactors();
    OutputFrames(in + 2 * f, out + (wide ? 8 : 4) * f, 1, wide);
  }
  OutputFrames(in + 2 * f, out + (wide ? 8 : 4) * f, frames - f, wide);
}

void TOggData::OutputFrames(const int16_t* in, uint8_t* out, int frames, bool wide) const {
  const int64_t lf = leftFactor_, rf = rightFactor_;
  // Factors below 32768 fit in 16-bit lanes, which _mm_mullo_epi16 and _mm_mulhi_epi16 need.
  if (wide && std::llabs(lf) < 32768 && std::llabs(rf) < 32768) {
    // Every product fits 31 bits: the same truncating arithmetic in 32-bit lanes.
    const auto l32 = static_cast<int32_t>(lf), r32 = static_cast<int32_t>(rf);
    // Products of 16-bit halves, taken whole from their low and high parts.
    const __m128i factors = _mm_set_epi16(static_cast<int16_t>(r32), static_cast<int16_t>(l32), static_cast<int16_t>(r32),
                                          static_cast<int16_t>(l32), static_cast<int16_t>(r32), static_cast<int16_t>(l32),
                                          static_cast<int16_t>(r32), static_cast<int16_t>(l32));
    // Adding 255 to negative values before the arithmetic shift truncates like C++ division.
    // Example: −1 becomes (−1 + 255) >> 8 = 0.
    const auto divide = [](__m128i v) {  // by 256, toward zero
      return _mm_srai_epi32(_mm_add_epi32(v, _mm_and_si128(_mm_srai_epi32(v, 31), _mm_set1_epi32(255))), 8);
    };
    int f = 0;
    // Four frames per pass: 16 bytes in and 32 bytes out. The scalar loop below handles any
    // leftover frames.
    for (; f + 4 <= frames; f += 4) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * f));
      const __m128i low = _mm_mullo_epi16(x, factors), high = _mm_mulhi_epi16(x, factors);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * f), divide(_mm_unpacklo_epi16(low, high)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * f + 16), divide(_mm_unpackhi_epi16(low, high)));
    }
    for (; f < frames; ++f) {
      const int32_t pair[2] = {in[2 * f] * l32 / 256, in[2 * f + 1] * r32 / 256};
      std::memcpy(out + 8 * f, pair, 8);
    }
    return;
  }
  // Taken for 16-bit output or when a factor is too large for 16-bit lanes.
  for (int f = 0; f < frames; ++f) {
    const int64_t left = in[2 * f] * lf / 256;
    const int64_t right = in[2 * f + 1] * rf / 256;
    if (wide) {
      const int32_t pair[2] = {static_cast<int32_t>(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX)),
                               static_cast<int32_t>(std::clamp<int64_t>(right, INT32_MIN, INT32_MAX))};
      std::memcpy(out + 8 * f, pair, 8);
    } else {
      // 16-bit output is clamped to ±32767, so −32768 is never written.
      const int16_t pair[2] = {static_cast<int16_t>(std::clamp<int64_t>(left, -32767, 32767)),
                               static_cast<int16_t>(std::clamp<int64_t>(right, -32767, 32767))};
      std::memcpy(out + 4 * f, pair, 4);
    }
  }
}

bool TOggData::EqualiserFlat() const {
  for (const Band& b : bands_) {
    // Adds each band's distance from 1 for both current and target, so a band ramping away from 1
    // counts as not flat.
    if (std::fabs(b.current - 1.0f) + std::fabs(b.target - 1.0f) > 0.01f) return false;
  }
  return true;
}

void TOggData::MoveBands(int frames) {
  for (Band& b : bands_) {
    if (b.current == b.target) continue;
    const float move = frames * b.step;
    // Snaps to the target when the remaining distance is within this block's move.
    if (std::fabs(b.target - b.current) <= std::fabs(move)) {
      b.current = b.target;
      b.step = 0;
    } else {
      b.current += move;
    }
  }
  bandsSettled_ = true;
  for (int k = 0; k < kBands; ++k) {
    const Band& b = bands_[static_cast<size_t>(k)];
    // Even band k goes to bin k/2 and odd band k to bin 255 − k/2. Example: bands 0, 1, 2 and 3 go
    // to bins 0, 255, 1 and 254, and band 255 goes to bin 128.
    binGains_[static_cast<size_t>((k % 2 == 0) ? k / 2 : 255 - k / 2)] = b.current;
    if (b.current != b.target) bandsSettled_ = false;
  }
}

void TOggData::Equalise(int16_t* s, int count) {
  // One 256-point complex transform holds 64 frames of history and then the new frames: left in
  // the real parts, right in the imaginary parts.
  float* re = fft_.real.data();
  float* im = fft_.imag.data();
  for (int p = 0; p < count;) {
    const int remaining = count - p;
    // A full block produces 128 frames but reads 192, the extra 64 as lookahead. A shorter
    // remainder is done as one block. Example: 300 frames are split as 128, then 172.
    const bool full = remaining >= 192;
    const int blockFrames = full ? 128 : remaining;
    // Bands move by the frames this block produces.
    if (!bandsSettled_) MoveBands(blockFrames);
    std::copy(historyLeft_.begin(), historyLeft_.end(), re);
    std::copy(historyRight_.begin(), historyRight_.end(), im);
    const int read = full ? 192 : remaining;
    const int16_t* in = s + 2 * p;
    int i = 0;
    for (; i + 4 <= read; i += 4) {  // left from the low halves of the pairs, right from the high
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
      // Each 32-bit lane is a left/right pair. Shifting left 16 and then arithmetically right 16
      // sign-extends the left sample; the plain arithmetic shift gives the right sample.
      _mm_storeu_ps(re + 64 + i, _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(x, 16), 16)));
      _mm_storeu_ps(im + 64 + i, _mm_cvtepi32_ps(_mm_srai_epi32(x, 16)));
    }
    for (; i < read; ++i) {
      re[64 + i] = in[2 * i];
      im[64 + i] = in[2 * i + 1];
    }
    // A short block repeats its last frame.
    std::fill(re + 64 + read, re + 256, re[64 + read - 1]);
    std::fill(im + 64 + read, im + 256, im[64 + read - 1]);
    // The 64 frames before the next block's first new frame.
    const int keep = full ? 128 : remaining;
    std::copy(re + keep, re + keep + 64, historyLeft_.begin());
    std::copy(im + keep, im + keep + 64, historyRight_.begin());
    fft_.ApplyWindow();
    fft_.Forward();
    // All 256 bins are scaled, through the per-bin layout MoveBands built.
    for (int bin = 0; bin < kBands; ++bin) {
      re[bin] *= binGains_[static_cast<size_t>(bin)];
      im[bin] *= binGains_[static_cast<size_t>(bin)];
    }
    fft_.Inverse();
    // Only the block's own frames are kept.
    fft_.RemoveWindow(64, blockFrames);
    fft_.ClampArrays(64, blockFrames);
    // Rounded half to even (the rounding mode in force); a value beyond 16 bits keeps its low
    // 16 bits, as a plain conversion does.
    int16_t* out = s + 2 * p;
    i = 0;
    for (; i + 4 <= blockFrames; i += 4) {
      const __m128i left = _mm_cvtps_epi32(_mm_loadu_ps(re + 64 + i));
      const __m128i right = _mm_cvtps_epi32(_mm_loadu_ps(im + 64 + i));
      // Low 16 bits of each: left in the low half of each 32-bit pair, right in the high half.
      const __m128i pairs = _mm_or_si128(_mm_and_si128(left, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(right, 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), pairs);
    }
    for (; i < blockFrames; ++i) {
      out[2 * i] = static_cast<int16_t>(_mm_cvtsi128_si32(_mm_cvtps_epi32(_mm_set_ss(re[64 + i]))));
      out[2 * i + 1] = static_cast<int16_t>(_mm_cvtsi128_si32(_mm_cvtps_epi32(_mm_set_ss(im[64 + i]))));
    }
    // Advances by the frames produced, not the frames read, so the lookahead frames are processed
    // again in the next block.
    p += blockFrames;
  }
}

// --- levels and silence ---

int64_t TOggData::PlayOffset() const {
  // Byte offset in the render buffer that is sounding now, rounded down to an 8-byte frame.
  // Example: 20 ms gives 7056 bytes, which is frame 882.
  const uint32_t bytes = RenderBufferBytes();
  if (bytes == 0) return -1;
  // A stamp ahead of now, or more than one buffer in the past, gives -1.
  const double elapsed = static_cast<int32_t>(clock_.NowMs() - renderStamp_) / 1000.0;
  if (elapsed < 0 || elapsed > bytes / kBytesPerSecond32) return -1;
  int64_t offset = std::llround(elapsed * kBytesPerSecond32);
  offset -= offset % 8;
  return offset % bytes;
}

double TOggData::GetLevel(int which) {
  std::lock_guard lock(lock_);
  const int64_t offset = PlayOffset();
  if (offset < 0) return 0;
  const size_t frames = renderBuffer_.size() / 2;
  const size_t first = static_cast<size_t>(offset / 8);
  int64_t sum = 0;
  // 256 frames from the play position, wrapping around the end of the buffer.
  for (size_t i = 0; i < 256; ++i) {
    const size_t f = (first + i) % frames;
    const int64_t left = std::llabs(renderBuffer_[2 * f]);
    const int64_t right = std::llabs(renderBuffer_[2 * f + 1]);
    sum += which == 0 ? left : which == 1 ? right : left + right;
  }
  // Divided by 32767, so scaled output can exceed 1, and the sum of both channels can reach about
  // twice that.
  return static_cast<double>(sum) / 256.0 / 32767.0;
}

void TOggData::SetSkipSilence(int32_t threshold) {
  std::lock_guard lock(lock_);
  if (!opened_ || !decoderOpen_) return;
  double position = dll_->TimeTell(&vf_);
  // Probes a short stretch of decoded audio every 0.2 s until its mean absolute level is above
  // threshold.
  for (;;) {
    std::fill_n(work_.begin(), 256, 0);
    // The data may end long before the length the stream claims: nothing loud was found.
    if (ConvertingRead(work_.data(), 256) <= 0) {
      position = length_;
      break;
    }
    int64_t sum = 0;
    for (int i = 0; i < 256; ++i) sum += std::abs(work_[static_cast<size_t>(i)]);
    if (sum / 256.0 > threshold) break;
    position += 0.2;
    if (position >= length_) break;
    dll_->TimeSeek(&vf_, position);
  }
  // When sound is found only in the last 0.2 s, or not at all, playback starts from 0.
  if (position > length_ - 0.2) position = 0;
  // Backs up 0.2 s, but not below 0, so the start of the sound is kept. Example: sound at 1.4 s
  // gives a seek to 1.2 s.
  position = std::max(position - 0.2, 0.0);
  dll_->TimeSeek(&vf_, position);
}

// --- inspection ---

std::vector<std::string> TOggData::Comments() {
  std::lock_guard lock(lock_);
  // Returned by value, so the caller can use the copy without holding the lock.
  return comments_;
}

std::array<TOggData::LoopRecord, TOggData::kLoops> TOggData::Loops() {
  std::lock_guard lock(lock_);
  return loops_;
}

int TOggData::Channels() {
  std::lock_guard lock(lock_);
  return channels_;
}

int TOggData::Rate() {
  std::lock_guard lock(lock_);
  return rate_;
}

}  // namespace kel
