/*
 * Keeps the effect channels. Each channel owns one decoded sound in a device wave buffer and plays
 * it once or looped, at a volume from the channel's volume times its group's volume. While
 * names-only mode is on, Load, Play, Stop and the setters only record a request per channel, and
 * ReplayRequests later turns those into real loads and plays. records_ holds what SaveState writes
 * and LoadState reads back. waves_ owns the buffers that device channels point at. lastStart_
 * holds back restarts that come too soon after the last start.
 */
#include "sound/DSoundChannels.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/CaseFold.h"
#include "foundation/SystemData.h"
#include "sound/WaveDataManager.h"

namespace kel {
namespace {

// The configuration is read on every call, so a change of mode applies to the next call.
bool NamesOnly() { return SystemConfig().NamesOnlyMode != 0; }

// 5 s of 44100 Hz 16-bit stereo: a shorter sound that was playing once is not restarted.
constexpr uint32_t kRestartOnceBytes = 882000;

}  // namespace

// Every per-channel vector is sized to count_ here and not resized anywhere in this class, so
// Valid() is the only bound check the methods need.
TDSoundChannels::TDSoundChannels(TDDSD7& component, TSoundDataAccess data)
    : component_(component),
      data_(std::move(data)),
      count_(std::max(component.ChannelCount - 1, 0)),
      requests_(count_),
      applied_(count_, 256),
      lastStart_(count_, 0),
      records_(count_),
      waves_(count_) {
  // 256 is full volume, the same value GroupVolume gives for a group out of range.
  groups_.fill(256);
  ClearAll();
}

TDSoundChannels::~TDSoundChannels() { ClearAll(); }

// This returns null until the component is initialized; callers then skip the device calls but
// still keep their bookkeeping.
TDDSDChannel* TDSoundChannels::Device(int channel) const {
  return component_.Initialized() ? component_.GetChannel(channel) : nullptr;
}

bool TDSoundChannels::Load(int channel, std::string_view name, int32_t group, bool force, int32_t flags) {
  if (!Valid(channel)) return false;
  if (NamesOnly()) {
    Request& r = requests_[channel];
    r.name = std::string(name);
    r.request = 1;
    r.group = group;
    r.flags = flags;
    return true;
  }
  // A name that does not resolve fails before the channel is touched.
  const std::string resolved = data_.resolve ? data_.resolve(name) : std::string();
  if (resolved.empty()) return false;
  TEffectChannelRecord& rec = records_[channel];
  rec.group = group;
  rec.flags = flags;
  // A matching name, compared case-insensitively, keeps the loaded buffer, but group and flags are
  // still updated; names starting with "$$$" are reloaded every time.
  if (!force && CaseFold(rec.name) == CaseFold(resolved) && !resolved.starts_with("$$$")) return true;
  // ClearChannel resets the record, so group and flags are set again below.
  ClearChannel(channel);
  records_[channel].group = group;
  records_[channel].flags = flags;
  if (SystemConfig().ForceDirectSoundMode == 0) {
    std::unique_ptr<MemoryStream> file = data_.open ? data_.open(resolved) : nullptr;
    if (!file) return false;
    // The stream is rewound before the cache reads it.
    file->Seek(0, SeekOrigin::Begin);
    TWaveDataManager& cache = WaveDataManager();
    std::shared_ptr<MemoryStream> pcm = cache.GetWaveData(file.get(), file->Size(), resolved, resolved);
    // Empty data and data larger than a device buffer fail; the cache entry is released in both
    // cases.
    if (!pcm || pcm->Bytes().empty() || pcm->Bytes().size() > platform::kAudioMaxBufferBytes) {
      cache.Release(pcm);
      return false;
    }
    auto wave = TDDSDWaveData::Create(component_, 44100, 16, true, static_cast<uint32_t>(pcm->Bytes().size()));
    wave->Write(0, pcm->Bytes().data(), static_cast<uint32_t>(pcm->Bytes().size()));
    // The wave now holds its own copy, so the cache entry can be released.
    cache.Release(pcm);
    // wave.get() stays valid after the move into waves_, because moving a unique_ptr does not move
    // the buffer.
    if (TDDSDChannel* device = Device(channel)) device->SetWaveData(wave.get());
    waves_[channel] = std::move(wave);
    // The name is set only after a successful load, so a failed load leaves it empty and the next
    // Load of that name loads again.
    records_[channel].name = CutRecordName(resolved);
  }
  // With no last start recorded, the first Play is not held back by the interval.
  lastStart_[channel] = 0;
  return true;
}

bool TDSoundChannels::LoadFromMemory(int channel, const MemoryStream* stream, std::string_view name, int32_t group,
                                     bool force) {
  if (!Valid(channel) || !stream) return false;
  // The identity is the stream's address cut to 32 bits, so only the same stream object counts as
  // the same sound.
  const uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(stream));
  TEffectChannelRecord& rec = records_[channel];
  rec.group = group;
  rec.flags = 0;
  if (!force && rec.fromMemory && rec.memoryId == id && waves_[channel]) return true;
  ClearChannel(channel);
  const std::string& bytes = stream->Bytes();
  if (bytes.size() > platform::kAudioMaxBufferBytes) return false;
  // Empty data still records the name, but with no wave Play does nothing.
  if (SystemConfig().ForceDirectSoundMode == 0 && !bytes.empty()) {
    auto wave = TDDSDWaveData::Create(component_, 44100, 16, true, static_cast<uint32_t>(bytes.size()));
    wave->Write(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (TDDSDChannel* device = Device(channel)) device->SetWaveData(wave.get());
    waves_[channel] = std::move(wave);
  }
  TEffectChannelRecord& r = records_[channel];
  r.group = group;
  r.name = CutRecordName(name);
  r.fromMemory = 1;
  r.memoryId = id;
  lastStart_[channel] = 0;
  return true;
}

void TDSoundChannels::Play(int channel, bool looped, int32_t startMs) {
  if (!Valid(channel)) return;
  if (NamesOnly()) {
    requests_[channel].request = looped ? 3 : 2;
    return;
  }
  if (!waves_[channel]) return;
  const uint32_t now = component_.Clock().NowMs();
  const int32_t interval = std::max(SystemConfig().DirectSoundLockTime, 0);
  // A channel never started has no interval to keep.
  if (lastStart_[channel] != 0 && static_cast<int32_t>(now - lastStart_[channel]) < interval) return;
  const TEffectChannelRecord& rec = records_[channel];
  // The group volume is read again at each start, so a group change is heard from the next Play.
  applied_[channel] = GroupVolume(rec.group);
  // For example, volume 128 in a group at 256 gives 128 * 256 / 256 = 128, so v = 0.5.
  const double v = std::clamp(static_cast<double>(int64_t{rec.volume} * applied_[channel] / 256) / 256.0, 0.0, 1.0);
  // v = 1 gives 0 and v = 0 gives -10000; v = 0.5 gives 0.5^(1/16) ≈ 0.9576, so the result is
  // -424.
  const auto attenuation = static_cast<int32_t>(std::nearbyint(std::pow(v, 0.0625) * 10000.0 - 10000.0));
  TDDSDChannel* device = Device(channel);
  if (device) {
    // A channel that is already playing is stopped first, so the new start position takes effect.
    if (device->GetStatus() & 1) device->Stop();
    device->SetVolume(attenuation);
    device->SetPan(0);
    // The offset is in bytes at 4 bytes per stereo 16-bit frame. For example, 1 ms gives 176.4,
    // which rounds to 176.
    const double offset = std::nearbyint(std::max(startMs, 0) / 1000.0 * 44100.0 * 4.0);
    // The value is capped below 2^32 and rounded down to a whole frame.
    const auto start = static_cast<uint32_t>(std::min(offset, 4294967292.0)) & ~3u;
    if (looped) {
      device->PlayLooped(start);
    } else {
      device->PlayOnce(start);
    }
  }
  // 0 means never started, so a clock reading of 0 is stored as 1.
  lastStart_[channel] = now == 0 ? 1 : now;
}

void TDSoundChannels::Stop(int channel) {
  if (!Valid(channel)) return;
  if (NamesOnly()) {
    // This is the same code as a plain load; ReplayRequests loads the channel and then stops it.
    requests_[channel].request = 1;
    return;
  }
  TDDSDChannel* device = Device(channel);
  if (device && waves_[channel] && (device->GetStatus() & 1)) device->Stop();
}

void TDSoundChannels::SetVolume(int channel, int32_t volume) {
  if (!Valid(channel)) return;
  if (NamesOnly()) requests_[channel].volume = volume;
  records_[channel].volume = volume;
  // Only the bookkeeping changes here; the device volume is set by the next Play.
  applied_[channel] = GroupVolume(records_[channel].group);
}

void TDSoundChannels::SetGroup(int channel, int32_t group) {
  if (!Valid(channel)) return;
  if (NamesOnly()) requests_[channel].group = group;
  records_[channel].group = group;
}

int TDSoundChannels::GetStatus(int channel) const {
  if (!Valid(channel) || !waves_[channel] || NamesOnly()) return 0;
  TDDSDChannel* device = Device(channel);
  const uint32_t bits = device ? device->GetStatus() : 0;
  // Bit 4 is tested first, so it wins when both bits are set. LoadState reads 3 back as looped and
  // 2 as playing once; 1 means loaded but idle, or no device.
  if (bits & 4) return 3;
  if (bits & 1) return 2;
  return 1;
}

int32_t TDSoundChannels::GetVolume(int channel) const { return Valid(channel) ? records_[channel].volume : 256; }

int32_t TDSoundChannels::GetGroup(int channel) const { return Valid(channel) ? records_[channel].group : 0; }

std::string TDSoundChannels::GetFileName(int channel) const { return Valid(channel) ? records_[channel].name : ""; }

uint32_t TDSoundChannels::GetDataSize(int channel) const {
  return Valid(channel) && waves_[channel] ? waves_[channel]->Size() : 0;
}

void TDSoundChannels::ClearChannel(int channel) {
  if (!Valid(channel)) return;
  // The device is stopped and detached before the wave is destroyed, so it never points at a freed
  // buffer.
  if (TDDSDChannel* device = Device(channel)) {
    device->Stop();
    device->SetWaveData(nullptr);
  }
  waves_[channel].reset();
  lastStart_[channel] = 0;
  records_[channel] = TEffectChannelRecord{};
  requests_[channel] = Request{};
}

void TDSoundChannels::ClearAll() {
  for (int c = 0; c < count_; ++c) ClearChannel(c);
}

void TDSoundChannels::StopAll() {
  for (int c = 0; c < count_; ++c) {
    if (GetStatus(c) >= 2) Stop(c);
  }
}

void TDSoundChannels::SetGroupVolume(int group, int32_t volume) {
  // A group out of range is ignored, and the volume is limited to 0..256.
  if (group >= 0 && group < kVolumeGroups) groups_[group] = std::clamp(volume, 0, 256);
}

int32_t TDSoundChannels::GroupVolume(int group) const {
  return group >= 0 && group < kVolumeGroups ? groups_[group] : 256;
}

void TDSoundChannels::ApplyGroupVolumes() {
  // Only applied_ is refreshed; playing devices keep their volume until the next Play.
  for (int c = 0; c < count_; ++c) applied_[c] = GroupVolume(records_[c].group);
}

void TDSoundChannels::SwapChannels(int a, int b) {
  if (!Valid(a) || !Valid(b) || a == b) return;
  // Pending requests stay with their channel numbers; only the loaded state moves.
  std::swap(records_[a], records_[b]);
  std::swap(waves_[a], waves_[b]);
  std::swap(applied_[a], applied_[b]);
  std::swap(lastStart_[a], lastStart_[b]);
  // The device channels stay in place, so each one is pointed at the buffer now in its slot.
  for (int c : {a, b}) {
    if (TDDSDChannel* device = Device(c)) {
      device->SetWaveData(nullptr);
      device->SetWaveData(waves_[c].get());
    }
  }
}

bool TDSoundChannels::SaveState(Stream& stream) {
  for (int c = 0; c < count_; ++c) {
    // The live play state is captured into the record just before the record is written.
    records_[c].status = static_cast<uint8_t>(GetStatus(c));
    if (!records_[c].Write(stream)) return false;
  }
  return true;
}

bool TDSoundChannels::LoadState(Stream& stream) {
  ClearAll();
  for (int c = 0; c < count_; ++c) {
    TEffectChannelRecord rec;
    if (!rec.Read(stream)) return false;
    // A saved address means nothing after a reload.
    rec.memoryId = 0;
    // Sounds an animation handed over are its own; it loads them again itself.
    if (rec.fromMemory) continue;
    records_[c] = rec;
    // The record is reloaded by name with force set, which clears the record, so volume, reserved
    // and group are set again after it.
    if (!rec.name.empty()) Load(c, rec.name, rec.group, true, 0);
    SetVolume(c, rec.volume);
    records_[c].reserved = rec.reserved;
    SetGroup(c, rec.group);
    // Looped sounds always restart from the beginning; a once-only sound restarts only if its data
    // is over 882000 bytes (5 s).
    if ((rec.status == 2 && GetDataSize(c) > kRestartOnceBytes) || rec.status == 3) Play(c, rec.status == 3, 0);
  }
  return true;
}

void TDSoundChannels::ReplayRequests() {
  for (int c = 0; c < count_; ++c) {
    // What was replayed is done: a later skip must not replay it again.
    const Request r = std::exchange(requests_[c], Request{});
    if (r.name.empty() && r.request == 0) continue;
    Load(c, r.name, r.group, true, r.flags);
    // A request with a nonzero group is only loaded, never played or stopped here.
    if (r.group != 0) continue;
    if (r.request == 1) Stop(c);
    if (r.request == 2 || r.request == 3) Play(c, r.request == 3, 0);
  }
}

}  // namespace kel
