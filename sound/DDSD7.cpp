/*
 * Carries out the sound component: each channel holds either its own duplicate of a static wave's
 * buffer or a streaming wave's one shared buffer. A streaming wave's watcher follows the play and
 * write cursors, on its own thread or at PollStreams, and calls the wave's routine to refill the
 * half just left. Waves and channels track each other through players_ and attached_, so
 * destroying either side detaches it. Device failures go through ReportError to DebugReport, which
 * writes the report and then halts or throws as the debug options say.
 */
#include "sound/DDSD7.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Cp932.h"

namespace kel {

namespace {

// サウンドバッファの作成に失敗しました
const char kCreateFailed[] =
    "\x83T\x83" "E\x83\x93\x83h\x83o\x83" "b\x83t\x83@\x82\xCC\x8D\xEC\x90\xAC\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC"
    "\x82\xB5\x82\xBD";
// DirectSoundBufferのロックに失敗しました
const char kLockFailed[] =
    "DirectSoundBuffer\x82\xCC\x83\x8D\x83" "b\x83N\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// setWaveData サウンドバッファの複製に失敗しました
const char kDuplicateFailed[] =
    "setWaveData \x83T\x83" "E\x83\x93\x83h\x83o\x83" "b\x83t\x83@\x82\xCC\x95\xA1\x90\xBB\x82\xC9\x8E\xB8\x94s\x82"
    "\xB5\x82\xDC\x82\xB5\x82\xBD";
// プライマリ・バッファのフォーマットの設定に失敗しました
const char kPrimaryFormatFailed[] =
    "\x83v\x83\x89\x83" "C\x83}\x83\x8A\x81" "E\x83o\x83" "b\x83t\x83@\x82\xCC\x83t\x83H\x81[\x83}\x83" "b\x83g\x82\xCC"
    "\x90\xDD\x92\xE8\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";
// チャンネル番号%dは無効です、%d～%dの範囲で指定してください
const char kBadChannel[] =
    "\x83`\x83\x83\x83\x93\x83l\x83\x8B\x94\xD4\x8D\x86%d\x82\xCD\x96\xB3\x8C\xF8\x82\xC5\x82\xB7\x81" "A%d\x81`%d\x82"
    "\xCC\x94\xCD\x88\xCD\x82\xC5\x8Ew\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2";

// The device's error codes, as the debug report shows them.
constexpr uint32_t kInvalidParam = 0x80070057;
constexpr uint32_t kBadFormat = 0x88780064;

// The watch interval, on a thread and when polled by the owner alike.
constexpr uint32_t kPollMs = 5;

}  // namespace

// --- notification thread ---

TDDSDNotifyThread::TDDSDNotifyThread(TDDSDGenWave& wave) : wave_(wave) {
  TDDSD7& component = wave.component_;
  // When polled by the owner there is no thread: the watcher joins the component's list, and its
  // first poll is due at the next PollStreams.
  if (component.PolledByOwner()) {
    nextPollMs_ = component.Clock().NowMs();
    component.polled_.push_back(this);
    return;
  }
  // The poll runs under the lock and the sleep outside it, so Pause, Resume and a change of
  // routine or attachment wait at most one poll. paused_ starts true, so nothing is refilled
  // before a channel plays.
  thread_ = std::thread([this, &clock = component.Clock()] {
    while (!terminated_) {
      {
        std::lock_guard lock(lock_);
        if (!terminated_ && !paused_) Poll();
      }
      clock.SleepMs(kPollMs);
    }
  });
}

TDDSDNotifyThread::~TDDSDNotifyThread() {
  // Setting terminated_ and then joining lets the thread's last poll end before the wave goes. The
  // erase removes the watcher from the owner's list and does nothing when there is a thread.
  terminated_ = true;
  if (thread_.joinable()) thread_.join();
  std::erase(wave_.component_.polled_, this);
}

void TDDSDNotifyThread::PollIfDue(uint32_t nowMs) {
  // The signed difference keeps working when the millisecond count wraps: with a poll due at
  // 4294967294, a call at 3 gives 5 and polls.
  if (static_cast<int32_t>(nowMs - nextPollMs_) < 0) return;
  {
    std::lock_guard lock(lock_);
    if (!paused_) Poll();
  }
  nextPollMs_ = nowMs + kPollMs;
}

void TDDSDNotifyThread::Pause() {
  std::lock_guard lock(lock_);
  paused_ = true;
}

void TDDSDNotifyThread::Resume() {
  std::lock_guard lock(lock_);
  paused_ = false;
}

// Runs with the lock held, so the routine must not attach or detach a channel of this wave or set
// its routine, since those take the same lock.
void TDDSDNotifyThread::Poll() {
  platform::AudioBuffer* buffer = wave_.buffer_.get();
  if (!buffer || !(buffer->Status() & platform::kAudioStatusPlaying)) return;
  uint32_t play = 0, write = 0;
  buffer->GetPositions(play, write);
  // Nothing while the cursors straddle the end of the buffer.
  if (play > write) return;
  const uint32_t half = wave_.halfSize_;
  uint32_t offset, bytes;
  // A refill waits for both cursors to be in the other half. With 88200 bytes, play 1000 and write
  // 3000 turn half_ to 1 and refill 44100 bytes from 44100; both cursors must then pass 44100
  // before the first half is refilled. An odd size gives the second region the extra byte.
  if (half_ == 0) {
    if (play >= half || write >= half) return;
    half_ = 1;
    offset = half;
    bytes = wave_.size_ - half;
  } else {
    if (play <= half || write <= half) return;
    half_ = 0;
    offset = 0;
    bytes = half;
  }
  // half_ has already turned, so without a routine the region is left as it was and the watch
  // moves on.
  if (!wave_.routine_) return;
  try {
    wave_.routine_(wave_, wave_.attached_, offset, bytes);
  } catch (const std::exception&) {
    // A device error raised by the refill has been reported already; the thread goes on.
  }
}

// --- waves ---

TDDSDGenWave::TDDSDGenWave(TDDSD7& component, uint32_t rate, int bits, bool stereo, uint32_t bytes, bool stream)
    : component_(component), rate_(rate), bits_(bits), channels_(stereo ? 2 : 1), size_(bytes), stream_(stream) {
  platform::AudioDevice* device = component.Device();
  // Without a device neither a buffer nor a watcher is made, and every later Write does nothing.
  if (!device) return;
  if (bits != 16) {
    component.ReportError(kCreateFailed, kBadFormat);
    return;
  }
  buffer_ = device->CreateBuffer(channels_, rate, bytes);
  if (!buffer_) {
    component.ReportError(kCreateFailed, kInvalidParam);
    return;
  }
  // Without sticky focus the buffer falls silent while the window is in the background.
  buffer_->SetFocusBound(!component.StickyFocus);
  // A watcher is made only for a stream whose buffer exists; halfSize_ stays 0 for static waves.
  if (stream) {
    halfSize_ = bytes / 2;
    thread_ = std::make_unique<TDDSDNotifyThread>(*this);
  }
  buffer_->SetFrequency(rate);
}

TDDSDGenWave::~TDDSDGenWave() {
  // The watcher goes first, so no poll runs during teardown. Each Detach erases its channel from
  // players_, so the loop ends when every channel has let go.
  thread_.reset();
  while (!players_.empty()) players_.back()->Detach();
}

void TDDSDGenWave::Write(uint32_t offset, const void* data, uint32_t bytes) {
  if (!buffer_) return;
  if (!buffer_->Write(offset, data, bytes)) component_.ReportError(kLockFailed, kInvalidParam);
}

void TDDSDGenWave::SetNotifyRoutine(NotifyRoutine routine) {
  // With a watcher, the routine is swapped under its lock, so a poll never sees it half-assigned.
  if (thread_) {
    std::lock_guard lock(thread_->Lock());
    routine_ = std::move(routine);
  } else {
    routine_ = std::move(routine);
  }
}

std::unique_ptr<TDDSDWaveData> TDDSDWaveData::Create(TDDSD7& component, uint32_t rate, int bits, bool stereo,
                                                     uint32_t bytes) {
  return std::unique_ptr<TDDSDWaveData>(new TDDSDWaveData(component, rate, bits, stereo, bytes, false));
}

std::unique_ptr<TDDSDWaveData> TDDSDWaveData::CreateStream(TDDSD7& component, uint32_t rate, int bits, bool stereo,
                                                           uint32_t bytes) {
  return std::unique_ptr<TDDSDWaveData>(new TDDSDWaveData(component, rate, bits, stereo, bytes, true));
}

// --- channels ---

TDDSDChannel::~TDDSDChannel() { Detach(); }

void TDDSDChannel::Detach() {
  // Stops a playing buffer first; for a stream this is the wave's shared buffer, so the stream
  // stops too. The attachment is cleared under the watcher's lock, so a running refill ends with
  // the channel still valid.
  if (buffer_ && (buffer_->Status() & platform::kAudioStatusPlaying)) buffer_->Stop();
  if (wave_) {
    if (wave_->thread_) {
      std::lock_guard lock(wave_->thread_->Lock());
      if (wave_->attached_ == this) wave_->attached_ = nullptr;
    } else if (wave_->attached_ == this) {
      wave_->attached_ = nullptr;
    }
    std::erase(wave_->players_, this);
  }
  duplicate_.reset();
  buffer_ = nullptr;
  wave_ = nullptr;
}

void TDDSDChannel::SetWaveData(TDDSDGenWave* wave) {
  if (!component_.Initialized() || wave == wave_) return;
  Detach();
  if (!wave) return;
  // A stream's buffer is shared, and the last channel to attach becomes the one passed to the
  // routine. A static wave is duplicated per channel; a failed duplicate leaves buffer_ null, so
  // play and stop do nothing.
  if (wave->stream_) {
    buffer_ = wave->buffer_.get();
    if (wave->thread_) {
      std::lock_guard lock(wave->thread_->Lock());
      wave->attached_ = this;
    } else {
      wave->attached_ = this;
    }
  } else if (wave->buffer_) {
    duplicate_ = component_.Device()->Duplicate(*wave->buffer_);
    if (!duplicate_) component_.ReportError(kDuplicateFailed, kInvalidParam);
    buffer_ = duplicate_.get();
  }
  wave_ = wave;
  wave->players_.push_back(this);
  sharesBuffer_ = wave->stream_;
  is3D_ = 0;
  frequency_ = wave->rate_;
}

void TDDSDChannel::Play(uint32_t startOffset, bool looped) {
  if (!component_.Initialized() || !buffer_) return;
  if (wave_ && wave_->thread_) wave_->thread_->Resume();
  buffer_->SetPosition(startOffset);
  buffer_->Play(looped);
}

void TDDSDChannel::PlayOnce(uint32_t startOffset) { Play(startOffset, false); }
void TDDSDChannel::PlayLooped(uint32_t startOffset) { Play(startOffset, true); }

void TDDSDChannel::Stop() {
  if (!component_.Initialized() || !buffer_) return;
  if (buffer_->Status() & platform::kAudioStatusPlaying) buffer_->Stop();
  if (wave_ && wave_->thread_) wave_->thread_->Pause();
}

void TDDSDChannel::SetVolume(int32_t hundredthsDb) {
  if (!component_.Initialized()) return;
  volume_ = hundredthsDb;
  if (buffer_) buffer_->SetVolume(hundredthsDb);
}

void TDDSDChannel::SetPan(int32_t pan) {
  if (!component_.Initialized()) return;
  pan_ = pan;
  if (buffer_ && !is3D_) buffer_->SetPan(pan);
}

uint32_t TDDSDChannel::GetStatus() const { return buffer_ ? buffer_->Status() : 0; }

uint32_t TDDSDChannel::GetPosition() const {
  uint32_t play = 0, write = 0;
  GetPositions(play, write);
  return play;
}

bool TDDSDChannel::GetPositions(uint32_t& play, uint32_t& write) const {
  play = write = 0;
  if (!buffer_) return false;
  buffer_->GetPositions(play, write);
  return true;
}

// --- component ---

TDDSD7::TDDSD7(platform::AudioDevice* device, platform::Clock& clock) : device_(device), clock_(clock) {}

TDDSD7::~TDDSD7() = default;

void TDDSD7::PollStreams() {
  // By index: a refill may make or free a wave.
  for (size_t i = 0; i < polled_.size(); ++i) polled_[i]->PollIfDue(clock_.NowMs());
}

bool TDDSD7::Initialize() {
  channels_.clear();
  // Channels are made even when the device cannot be opened, so GetChannel answers and their calls
  // return at the Initialized check. A negative ChannelCount gives no channels.
  for (int i = 0; i < std::max(ChannelCount, 0); ++i) channels_.push_back(std::make_unique<TDDSDChannel>(*this));
  if (!device_ || !device_->Open()) {
    initialized_ = 0;
    return false;
  }
  initialized_ = 1;
  SetPrimaryFormat(platform::kAudioRate, 16, true);
  return true;
}

void TDDSD7::PlayPrimary() {
  if (initialized_ && device_ && !device_->IsOpen()) device_->Open();
}

void TDDSD7::SetFocused(bool focused) {
  if (device_) device_->SetFocused(focused);
}

void TDDSD7::SetPrimaryFormat(uint32_t rate, int bits, bool stereo) {
  if (!initialized_) return;
  if (rate != platform::kAudioRate || bits != 16 || !stereo) ReportError(kPrimaryFormatFailed, kBadFormat);
}

TDDSDChannel* TDDSD7::GetChannel(int index) {
  if (index < 0 || index >= static_cast<int>(channels_.size())) {
    char text[256];
    std::snprintf(text, sizeof text, kBadChannel, index, 0, static_cast<int>(channels_.size()) - 1);
    DebugReport(text);
    return nullptr;
  }
  return channels_[static_cast<size_t>(index)].get();
}

void TDDSD7::ReportError(const std::string& message, uint32_t code) {
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "(Error Code(%x))", code);
  DebugReport(message + suffix);
}

void TDDSD7::DebugReport(const std::string& text) {
  if (debugOption_ & dsoDebugMessage) {
    ++debugLine_;
    std::filesystem::path path = std::filesystem::path(debugFolder_.empty() ? "." : debugFolder_) / "ddsd.debug";
    std::ofstream out(path, debugLine_ == 1 ? std::ios::binary | std::ios::trunc : std::ios::binary | std::ios::app);
    char head[32];
    std::snprintf(head, sizeof head, "debug#%.5d ... ", debugLine_);
    out << head << text << "\r\n";
  }
  // A halt handler that returns lets the report go on to the throw check.
  if (debugOption_ & dsoHaltOnError) {
    if (halt_) {
      halt_(text);
    } else {
      // The program ends here, without its shutdown: say why first.
      std::fprintf(stderr, "kel: sound device error, ending: %s\n", platform::Cp932ToUtf8(text).c_str());
      std::fflush(stderr);
      std::_Exit(1);
    }
  }
  if (debugOption_ & dsoExceptOnError) throw EDDSD(text);
}

}  // namespace kel
