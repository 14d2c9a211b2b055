/*
 * Builds the sound stack either on a real audio device or, when stepped, on a capture sink driven
 * by its own manual clock. Open sets up the device component. Make builds the sound system once
 * from the settings. Pump moves the stepped clock forward in small steps, polling stream refills
 * at each step, and then writes the captured samples into the recording if there is one.
 */
#include "app/SoundRig.h"

#include <algorithm>

#include "foundation/SystemData.h"
#include "sound/WaveDataManager.h"

namespace kel {
namespace {

// The largest clock step Pump takes; each step polls the refills once.
constexpr uint32_t kStepMs = 5;
constexpr uint64_t kMaxWaveCache = 8u << 20;

}  // namespace

SoundRig::SoundRig(std::unique_ptr<platform::AudioDevice> device, platform::Clock& clock)
    : device_(std::move(device)), clock_(clock), ddsd_(device_.get(), clock) {}

SoundRig::SoundRig(uint32_t startMs)
    : steppedClock_(std::make_unique<platform::ManualClock>(startMs)),
      capture_(std::make_unique<platform::CaptureAudioSink>(*steppedClock_)),
      clock_(*steppedClock_),
      ddsd_(capture_.get(), *steppedClock_) {
  // Stepped: the refills run inside Pump, at each step, rather than on a thread woken and
  // waited for every 5 ms.
  ddsd_.SetPolledByOwner(true);
}

SoundRig::~SoundRig() { sound_.reset(); }

bool SoundRig::Open(bool stickyFocus) {
  ddsd_.ChannelCount = 16;
  ddsd_.StickyFocus = stickyFocus;
  ddsd_.SetDebugOption(dsoHaltOnError);
  return ddsd_.Initialize();
}

TSound* SoundRig::Make() {
  if (sound_) return sound_.get();
  const TSystemData& config = SystemConfig();
  // The wave cache gets a sixth of the cache size, with a negative size read as 0, and is capped
  // at 8 MiB: 60 MiB gives 8 MiB, not 10.
  CreateWaveDataManager(std::min<uint64_t>(static_cast<uint64_t>(std::max(config.CacheSize, 0)) / 6, kMaxWaveCache));
  sound_ = std::make_unique<TSoundSystem>(ddsd_, static_cast<uint32_t>(std::max(config.StreamLength, 0)));
  sound_->ApplyConfigVolumes(config);
  return sound_.get();
}

void SoundRig::Pump(uint32_t nowMs) {
  if (!steppedClock_) return;
  // The signed difference survives 32-bit wraparound, and a nowMs behind the clock does nothing;
  // from 100 to 112, the steps are 5, 5 and 2.
  while (static_cast<int32_t>(nowMs - steppedClock_->NowMs()) > 0) {
    steppedClock_->Advance(std::min<uint32_t>(kStepMs, nowMs - steppedClock_->NowMs()));
    ddsd_.PollStreams();
    capture_->Pump();
  }
  const std::vector<int16_t>& out = capture_->Captured();
  if (record_.is_open() && !out.empty()) {
    // Two bytes per 16-bit sample.
    record_.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size() * 2));
    if (!record_) recordFailed_ = true;
  }
  capture_->ClearCaptured();
}

bool SoundRig::RecordTo(const std::string& path) {
  if (!steppedClock_) return false;
  record_.open(path, std::ios::binary | std::ios::trunc);
  return record_.is_open();
}

}  // namespace kel
