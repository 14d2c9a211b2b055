/*
 * Keeps each buffer in its device's registry from construction to destruction. Under the device's
 * one mutex, engine calls change a buffer's PCM, cursor and settings while Mix walks the registry
 * in chunks. Each buffer steps a 16.16 frame cursor by its frequency over 44100 and takes the
 * source frame under the cursor, without interpolation. It scales that frame by per-side 16.16
 * gains from volume and pan and adds it to 32-bit sums, which are then saturated to 16 bits. When
 * the card does not open, a null sink on the clock takes its place.
 */
#include "platform/AudioDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/headless/NullAudioSink.h"

namespace kel::platform {

namespace {

constexpr int32_t kSilentDb = -10000;
// Mix's two stack accumulators hold this many stereo frames, so longer requests are mixed in
// chunks.
constexpr size_t kMixChunkFrames = 512;

// 16.16 gain of an attenuation in hundredths of a decibel; exactly 1.0 at 0, 0 at -10000.
int32_t GainOf(int32_t hundredthsDb) {
  if (hundredthsDb >= 0) return 65536;
  if (hundredthsDb <= kSilentDb) return 0;
  // Amplitude 10^(dB/20) with dB = hundredths / 100: -600 (-6 dB) gives 65536 × 0.501 ≈ 32846.
  return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredthsDb / 2000.0)));
}

}  // namespace

AudioBuffer::AudioBuffer(AudioDevice& device, std::shared_ptr<std::vector<int16_t>> pcm, int channels, uint32_t rate)
    : device_(device),
      pcm_(std::move(pcm)),
      channels_(channels),
      bytes_(static_cast<uint32_t>(pcm_->size() * 2)),
      rate_(rate),
      frequency_(rate) {
  // Registration takes the device lock, so buffers_ never changes while Mix walks it; the
  // destructor removes the buffer the same way, so Mix never reaches a destroyed one.
  std::lock_guard lock(device_.mutex_);
  device_.buffers_.push_back(this);
}

AudioBuffer::~AudioBuffer() {
  std::lock_guard lock(device_.mutex_);
  std::erase(device_.buffers_, this);
}

bool AudioBuffer::Write(uint32_t offset, const void* data, uint32_t bytes) {
  if (offset >= bytes_ || bytes > bytes_) return false;
  std::lock_guard lock(device_.mutex_);
  auto* dst = reinterpret_cast<uint8_t*>(pcm_->data());
  const auto* src = static_cast<const uint8_t*>(data);
  // Example: a 1000-byte buffer, offset 900, 300 bytes: 100 go to 900..999 and 200 to 0..199.
  // bytes ≤ bytes_ keeps the wrapped part below offset.
  const uint32_t first = std::min(bytes, bytes_ - offset);
  std::memcpy(dst + offset, src, first);
  std::memcpy(dst, src + first, bytes - first);
  return true;
}

void AudioBuffer::Play(bool looping) {
  std::lock_guard lock(device_.mutex_);
  // The cursor is left where it is, so Play after Stop resumes rather than restarting.
  playing_ = true;
  looping_ = looping;
}

void AudioBuffer::Stop() {
  std::lock_guard lock(device_.mutex_);
  playing_ = false;
  looping_ = false;
}

uint32_t AudioBuffer::Status() const {
  std::lock_guard lock(device_.mutex_);
  if (!playing_) return 0;
  return kAudioStatusPlaying | (looping_ ? kAudioStatusLooping : 0);
}

bool AudioBuffer::SetPosition(uint32_t bytes) {
  if (bytes > bytes_) return false;
  const uint32_t frameBytes = 2u * static_cast<uint32_t>(channels_);
  std::lock_guard lock(device_.mutex_);
  // Rounded down to whole frames: with stereo's 4-byte frames, 10 bytes lands on frame 2. The end
  // itself wraps to the start.
  position_ = static_cast<uint64_t>(bytes / frameBytes) << 16;
  if (bytes == bytes_) position_ = 0;
  return true;
}

void AudioBuffer::GetPositions(uint32_t& play, uint32_t& write) const {
  const uint32_t frameBytes = 2u * static_cast<uint32_t>(channels_);
  std::lock_guard lock(device_.mutex_);
  play = static_cast<uint32_t>(position_ >> 16) * frameBytes;
  // The write cursor is the play cursor plus the device's lead, wrapped at the buffer's end.
  write = static_cast<uint32_t>((play + static_cast<uint64_t>(device_.writeLeadFrames_) * frameBytes) % bytes_);
}

void AudioBuffer::SetVolume(int32_t hundredthsDb) {
  std::lock_guard lock(device_.mutex_);
  volume_ = std::clamp(hundredthsDb, kSilentDb, 0);
  UpdateGains();
}

void AudioBuffer::SetPan(int32_t pan) {
  std::lock_guard lock(device_.mutex_);
  pan_ = std::clamp(pan, -10000, 10000);
  UpdateGains();
}

void AudioBuffer::SetFrequency(uint32_t rate) {
  std::lock_guard lock(device_.mutex_);
  frequency_ = std::clamp<uint32_t>(rate, 100, 200000);
}

void AudioBuffer::SetFocusBound(bool bound) {
  std::lock_guard lock(device_.mutex_);
  focusBound_ = bound;
}

void AudioBuffer::UpdateGains() {
  // A positive pan attenuates only the left side and a negative pan only the right: volume -500
  // with pan 1000 gives left GainOf(-1500) and right GainOf(-500). Callers hold the lock.
  gainLeft_ = GainOf(volume_ - std::max(pan_, 0));
  gainRight_ = GainOf(volume_ + std::min(pan_, 0));
}

void AudioBuffer::MixInto(int32_t* accum, size_t frames) {
  const int16_t* pcm = pcm_->data();
  const uint64_t frameCount = pcm_->size() / static_cast<size_t>(channels_);
  const uint64_t end = frameCount << 16;
  // Source frames per output frame in 16.16: 22050 Hz gives 32768, half a source frame per step.
  const uint64_t step = (static_cast<uint64_t>(frequency_) << 16) / kAudioRate;
  // The loop ends once a non-looping buffer runs out; the rest of the accumulator is left
  // untouched.
  for (size_t i = 0; i < frames && playing_; ++i) {
    const size_t f = static_cast<size_t>(position_ >> 16);
    const int32_t left = channels_ == 2 ? pcm[2 * f] : pcm[f];
    const int32_t right = channels_ == 2 ? pcm[2 * f + 1] : pcm[f];
    // A 16-bit sample times a gain of at most 65536 fits in 32 bits.
    accum[2 * i] += (left * gainLeft_) >> 16;
    accum[2 * i + 1] += (right * gainRight_) >> 16;
    position_ += step;
    if (position_ >= end) {
      if (looping_) {
        // The modulo keeps the overshoot past the end, so the loop point does not drift.
        position_ %= end;
      } else {
        // A buffer that ends rewinds to 0, so the next Play starts from the beginning.
        playing_ = false;
        position_ = 0;
      }
    }
  }
}

AudioDevice::AudioDevice() = default;
AudioDevice::~AudioDevice() = default;

std::unique_ptr<AudioBuffer> AudioDevice::CreateBuffer(int channels, uint32_t rate, uint32_t bytes) {
  if (channels != 1 && channels != 2) return nullptr;
  if (bytes == 0 || bytes > kAudioMaxBufferBytes || bytes % (2u * static_cast<uint32_t>(channels)) != 0) return nullptr;
  if (rate < 100 || rate > 200000) return nullptr;
  auto pcm = std::make_shared<std::vector<int16_t>>(bytes / 2);
  return std::unique_ptr<AudioBuffer>(new AudioBuffer(*this, std::move(pcm), channels, rate));
}

std::unique_ptr<AudioBuffer> AudioDevice::Duplicate(const AudioBuffer& source) {
  // The buffer is made before this lock is taken because its constructor locks the same
  // non-recursive mutex. Only PCM and settings carry over; the copy starts stopped at position 0.
  std::unique_ptr<AudioBuffer> copy(new AudioBuffer(*this, source.pcm_, source.channels_, source.rate_));
  std::lock_guard lock(mutex_);
  copy->frequency_ = source.frequency_;
  copy->volume_ = source.volume_;
  copy->pan_ = source.pan_;
  copy->focusBound_ = source.focusBound_;
  copy->UpdateGains();
  return copy;
}

void AudioDevice::SetFocused(bool focused) {
  std::lock_guard lock(mutex_);
  focused_ = focused;
}

void AudioDevice::Mix(int16_t* out, size_t frames) {
  int32_t accum[2 * kMixChunkFrames];
  int32_t unheard[2 * kMixChunkFrames];
  // The lock is held for the whole mix, so engine calls on any buffer wait until it finishes.
  std::lock_guard lock(mutex_);
  while (frames > 0) {
    const size_t n = std::min(frames, kMixChunkFrames);
    std::fill_n(accum, 2 * n, 0);
    for (AudioBuffer* buffer : buffers_) {
      if (!buffer->playing_) continue;
      // While unfocused, focus-bound buffers mix into a scratch accumulator that is thrown away,
      // so their cursors still advance and they end on time.
      if (focused_ || !buffer->focusBound_) {
        buffer->MixInto(accum, n);
      } else {
        std::fill_n(unheard, 2 * n, 0);
        buffer->MixInto(unheard, n);
      }
    }
    // The 32-bit sums saturate to 16 bits; out is interleaved left/right.
    for (size_t i = 0; i < 2 * n; ++i) out[i] = static_cast<int16_t>(std::clamp(accum[i], -32768, 32767));
    out += 2 * n;
    frames -= n;
  }
}

void AudioDevice::SetWriteLead(uint32_t frames) {
  std::lock_guard lock(mutex_);
  writeLeadFrames_ = frames;
}

std::unique_ptr<AudioDevice> OpenAudioOrSilence(std::unique_ptr<AudioDevice> card, Clock& clock,
                                                const std::function<void()>& noCard) {
  if (card && card->Open()) return card;
  card.reset();
  auto sink = std::make_unique<NullAudioSink>(clock);
  sink->Open();
  // noCard is told only after the sink is open.
  if (noCard) noCard();
  return sink;
}

}  // namespace kel::platform
