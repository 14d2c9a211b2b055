/*
 * Drives a fixed set of decoded streams through one TOggPlayer into a looping device buffer.
 * Refill is the notify routine: each time the device asks, it mixes the next half, writes it and
 * keeps a 16-bit copy in written_. A channel started since the last refill is rendered ahead into
 * the part already written (from the write cursor to filledEnd_), and that part is rewritten from
 * written_ plus those samples, so the start is heard before the next refill. started_, ahead_,
 * filled_ and filledEnd_ are shared with the notify thread under its lock. In names-only mode
 * play, stop, load and volume calls are only recorded, and ReplayRequests carries them out later.
 * records_ mirrors each channel's settings for SaveState and LoadState.
 */
#include "sound/SSoundChannels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "foundation/SystemData.h"

namespace kel {
namespace {

bool StreamNamesOnly() { return SystemConfig().NamesOnlyMode != 0; }

int32_t Round(double v) { return static_cast<int32_t>(std::lrint(v)); }

// A control gain 0..256 of the equaliser and the gain control; 255 counts as full.
int32_t Full(int32_t v) { return v == 255 ? 256 : v; }

// Safe float from a stored record: not a number or infinite gives the fallback.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

// The buffer is clamped and cut to a multiple of 8, so each half holds whole 4-byte frames.
// written_ holds the whole buffer as 16-bit values, and the stream uses the component's last
// channel.
TSSoundChannels::TSSoundChannels(TDDSD7& component, uint32_t bufferBytes, int channels, TSoundDataAccess data)
    : component_(component),
      data_(std::move(data)),
      count_(std::max(channels, 0)),
      bufferBytes_(std::clamp(bufferBytes, kMinBufferBytes, kMaxBufferBytes) & ~7u),
      streamIndex_(component.ChannelCount - 1),
      requests_(count_),
      records_(count_),
      written_(bufferBytes_ / 2) {
  groups_.fill(256);
  mixer_ = std::make_unique<TOggPlayer>(bufferBytes_, count_, component.Clock());
  mixer_->SetSyncRoutine([this](uint32_t& cursor, uint32_t& size) { GetBufferPosition(cursor, size); });
  for (int c = 0; c < count_; ++c) {
    streams_.push_back(std::make_unique<TOggData>(bufferBytes_ / 2, component.Clock()));
    mixer_->SetChannel(c, streams_.back().get(), true);
    streams_.back()->SetGroupGain(1.0);
  }
  // Without an initialised component no wave exists. StreamChannel then gives null, and every path
  // that needs the device returns early.
  if (component.Initialized()) {
    wave_ = TDDSDWaveData::CreateStream(component, 44100, 16, true, bufferBytes_);
    wave_->SetNotifyRoutine([this](TDDSDGenWave& wave, TDDSDChannel* channel, uint32_t offset, uint32_t bytes) {
      Refill(wave, channel, offset, bytes);
    });
  }
  // SetActive runs before ClearAll, and ClearAll sets the limiter: level 0 is raised to the lower
  // threshold of 32767, and the upper one is 98301.
  SetActive(true);
  ClearAll();
}

// The channel lets go of the wave before the wave is destroyed.
TSSoundChannels::~TSSoundChannels() {
  if (TDDSDChannel* channel = StreamChannel()) {
    channel->Stop();
    channel->SetWaveData(nullptr);
  }
  wave_.reset();
}

TDDSDChannel* TSSoundChannels::StreamChannel() const {
  if (!wave_ || streamIndex_ < 0 || !component_.Initialized()) return nullptr;
  return component_.GetChannel(streamIndex_);
}

void TSSoundChannels::Refill(TDDSDGenWave& wave, TDDSDChannel* channel, uint32_t offset, uint32_t bytes) {
  if (!channel) return;
  // A request larger than the mixer's half is cut to the half.
  bytes = std::min(bytes, mixer_->HalfBytes());
  started_.clear();  // this refill mixes them
  if (!active_) {
    const std::vector<uint8_t> zeros(bytes, 0);
    wave.Write(offset, zeros.data(), bytes);
    return;
  }
  mixer_->FillHalf();
  // What the starts added ahead is part of the buffer now.
  for (const AheadStart& start : ahead_) {
    for (size_t i = 0; i < start.samples.size(); ++i) {
      int16_t& v = written_[(start.offset / 2 + i) % written_.size()];
      v = static_cast<int16_t>(std::clamp<int64_t>(int64_t{v} + start.samples[i], -32767, 32767));
    }
  }
  ahead_.clear();
  filled_ = false;
  uint32_t play = 0, write = 0;
  if (!channel->GetPositions(play, write)) return;
  // Both ends are excluded, so a cursor sitting exactly on the half's start or end does not count
  // as inside.
  const auto inside = [&](uint32_t cursor) { return cursor > offset && cursor < offset + bytes; };
  // A half the cursors already reach is dropped rather than written under them.
  if (write < play || inside(play) || inside(write)) return;
  wave.Write(offset, mixer_->GetFilledHalf(), bytes);
  // Only a frame-aligned half that fits in the buffer is copied to written_. filledEnd_ wraps to 0
  // when the half ends at the buffer's end, and ahead writing stays off until such a copy.
  if (offset % 4 == 0 && offset + bytes <= bufferBytes_) {
    std::memcpy(written_.data() + offset / 2, mixer_->GetFilledHalf(), bytes);
    filledEnd_ = (offset + bytes) % bufferBytes_;
    filled_ = true;
  }
}

// bytes is the circular distance from the write cursor to filledEnd_. With a 16384-byte buffer,
// write 4000 and filledEnd_ 8192, it is 4192. With play 3000 the lead is 1000, and 4192 + 1000 <=
// 16384 passes. A write cursor at filledEnd_ gives 0 and false.
bool TSSoundChannels::AheadRegion(TDDSDChannel& channel, uint32_t& write, uint32_t& bytes) const {
  uint32_t play = 0;
  if (!filled_ || !channel.GetPositions(play, write) || write % 4 != 0 || write >= bufferBytes_) return false;
  bytes = (filledEnd_ + bufferBytes_ - write) % bufferBytes_;
  // The refills keep at most the rest of the half being played and the next one ahead.
  const uint32_t lead = (write + bufferBytes_ - play) % bufferBytes_;
  return bytes > 0 && bytes + lead <= bufferBytes_;
}

// The region is always rebuilt from written_, which holds no ahead samples until Refill folds them
// in. Calling this again therefore never adds a start twice, and a start removed from ahead_
// disappears from the device.
void TSSoundChannels::WriteAhead(TDDSDChannel& channel) {
  uint32_t write = 0, bytes = 0;
  if (!AheadRegion(channel, write, bytes)) return;
  const size_t count = bytes / 2, size = written_.size(), first = write / 2;
  std::vector<int32_t> sum(count);
  for (size_t i = 0; i < count; ++i) sum[i] = written_[(first + i) % size];
  for (const AheadStart& start : ahead_) {
    const size_t from = (start.offset / 2 + size - first) % size;  // where it begins in the region
    // Samples past the region's end, and those of a start placed before the write cursor (whose
    // from wraps to a large value), are left out.
    for (size_t i = 0; i < start.samples.size() && from + i < count; ++i) {
      sum[from + i] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{sum[from + i]} + start.samples[i], INT32_MIN, INT32_MAX));
    }
  }
  std::vector<int16_t> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<int16_t>(std::clamp(sum[i], -32767, 32767));
  wave_->Write(write, out.data(), bytes);
}

// A channel's earlier ahead entry is replaced. Samples are rendered as 32-bit left and right pairs
// sized to the region, then trimmed to rendered / 4 values. The region is rewritten even when
// nothing new was added.
void TSSoundChannels::StartAhead(int channel) {
  TDDSDChannel* device = StreamChannel();
  if (!device || !active_) return;
  std::erase_if(ahead_, [&](const AheadStart& s) { return s.channel == channel; });
  uint32_t write = 0, bytes = 0;
  if (AheadRegion(*device, write, bytes)) {
    AheadStart start{channel, write, std::vector<int32_t>(bytes / 2)};
    const uint32_t rendered = streams_[channel]->Render(start.samples.data(), bytes * 2, 0, true);
    start.samples.resize(rendered / 4);
    if (!start.samples.empty()) ahead_.push_back(std::move(start));
  }
  WriteAhead(*device);
}

// Handles every channel Play has queued since the last refill, under the notify thread's lock,
// then empties the queue.
void TSSoundChannels::MixStarts() {
  TDDSDNotifyThread* thread = wave_ ? wave_->NotifyThread() : nullptr;
  if (!thread) return;
  std::lock_guard lock(thread->Lock());
  for (const int channel : started_) StartAhead(channel);
  started_.clear();
}

// Removes the channel's pending start and its ahead samples. The region is rewritten only when
// samples were removed, so they leave the device buffer.
void TSSoundChannels::TakeBackAhead(int channel) {
  TDDSDChannel* device = StreamChannel();
  TDDSDNotifyThread* thread = wave_ ? wave_->NotifyThread() : nullptr;
  if (!device || !thread) return;
  std::lock_guard lock(thread->Lock());
  std::erase(started_, channel);
  const size_t before = ahead_.size();
  std::erase_if(ahead_, [&](const AheadStart& s) { return s.channel == channel; });
  if (ahead_.size() != before) WriteAhead(*device);
}

bool TSSoundChannels::Load(int channel, std::string_view name, int32_t group, bool force, int32_t flags) {
  if (!Valid(channel)) return false;
  if (StreamNamesOnly()) {
    // In names-only mode the channel records a pending load with request 1 and volume 256, keeping
    // only the earlier AGC limit.
    requests_[channel] = Request{std::string(name), 1, group, flags, 256, requests_[channel].agcLimit, true};
    return true;
  }
  const std::string resolved = data_.resolve ? data_.resolve(name) : std::string();
  // An unresolved name clears the channel but keeps the cut name in the record, so GetFileName
  // still reports it.
  if (resolved.empty()) {
    ClearChannel(channel);
    records_[channel].name = CutRecordName(name);
    return false;
  }
  // Without force, a file whose cut name is already in the record counts as loaded and is not
  // reopened.
  if (!force && records_[channel].name == CutRecordName(resolved)) return true;
  std::unique_ptr<MemoryStream> file = data_.open ? data_.open(resolved) : nullptr;
  if (!file) return false;
  file->Seek(0, SeekOrigin::Begin);
  if (!streams_[channel]->Open(std::move(file))) {
    // The stream is closed now: a name left in the record would make the next load of the
    // same file answer true without opening anything.
    records_[channel].name.clear();
    return false;
  }
  TStreamChannelRecord& rec = records_[channel];
  rec.name = CutRecordName(resolved);
  rec.group = group;
  rec.flags = flags;
  return true;
}

void TSSoundChannels::Play(int channel, bool looped) {
  if (!Valid(channel)) return;
  if (StreamNamesOnly()) {
    // 3 asks for a looped play and 2 for a single one; ReplayRequests decodes them the same way.
    requests_[channel].request = looped ? 3 : 2;
    requests_[channel].any = true;
    return;
  }
  // The group gain is refreshed on every play so a group volume changed since the load takes
  // effect.
  streams_[channel]->SetGroupGain(GroupVolume(records_[channel].group) / 256.0);
  streams_[channel]->Play(looped);
  TDDSDNotifyThread* thread = wave_ ? wave_->NotifyThread() : nullptr;
  if (!thread) return;
  std::lock_guard lock(thread->Lock());
  // A channel is queued at most once; MixStarts renders it ahead.
  if (std::find(started_.begin(), started_.end(), channel) == started_.end()) started_.push_back(channel);
}

void TSSoundChannels::Stop(int channel) {
  if (!Valid(channel)) return;
  if (StreamNamesOnly()) {
    requests_[channel].request = 1;
    requests_[channel].any = true;
    return;
  }
  streams_[channel]->Stop();
  // Samples already rendered ahead for this stream are taken back out of the device buffer.
  TakeBackAhead(channel);
}

void TSSoundChannels::Pause(int channel) {
  if (Valid(channel) && !StreamNamesOnly()) streams_[channel]->Pause();
}

void TSSoundChannels::SetVolume(int channel, int32_t volume, int32_t fadeMs) {
  if (!Valid(channel)) return;
  if (StreamNamesOnly()) {
    requests_[channel].volume = volume;
    requests_[channel].any = true;
    return;
  }
  TStreamChannelRecord& rec = records_[channel];
  streams_[channel]->SetGroupGain(GroupVolume(rec.group) / 256.0);
  rec.volume = volume;
  rec.volumeFadeMs = fadeMs;
  // 256 is unity: volume 128 with a 500 ms fade gives 0.5 over 0.5 s.
  streams_[channel]->SetVolume(volume / 256.0, fadeMs / 1000.0);
}

void TSSoundChannels::SetPan(int channel, int32_t pan, int32_t fadeMs) {
  if (!Valid(channel) || StreamNamesOnly()) return;
  // The clamp to -256..256 maps onto -1.0..1.0.
  pan = std::clamp(pan, -256, 256);
  records_[channel].pan = pan;
  records_[channel].panFadeMs = fadeMs;
  streams_[channel]->SetPan(pan / 256.0, fadeMs / 1000.0);
}

void TSSoundChannels::SetPosition(int channel, int32_t ms) {
  if (!Valid(channel) || StreamNamesOnly()) return;
  records_[channel].positionMs = ms;
  // A negative time seeks to the start, but the record keeps the value as given.
  streams_[channel]->SetPosition(true, std::max(ms, 0) / 1000.0);
}

void TSSoundChannels::SetGroup(int channel, int32_t group) {
  if (!Valid(channel)) return;
  // In names-only mode the group is recorded both in the request and in the record.
  if (StreamNamesOnly()) {
    requests_[channel].group = group;
    requests_[channel].any = true;
  }
  records_[channel].group = group;
}

void TSSoundChannels::SetEqualizer4(int channel, const std::array<int32_t, 4>& gains, int32_t fadeMs) {
  if (!Valid(channel) || StreamNamesOnly()) return;
  std::array<double, 4> g;
  // Through Full, 255 counts as 1.0, and 128 gives 0.5.
  for (size_t i = 0; i < g.size(); ++i) g[i] = Full(gains[i]) / 256.0;
  streams_[channel]->SetEqualizer4(g, fadeMs / 1000.0);
}

void TSSoundChannels::SetEqualizer8(int channel, const std::array<int32_t, 8>& gains, int32_t fadeMs) {
  if (!Valid(channel) || StreamNamesOnly()) return;
  std::array<double, 8> g;
  for (size_t i = 0; i < g.size(); ++i) g[i] = Full(gains[i]) / 256.0;
  streams_[channel]->SetEqualizer8(g, fadeMs / 1000.0);
}

void TSSoundChannels::SetAGC(int channel, int32_t gain, int32_t step, int32_t limit, int32_t quiet) {
  if (!Valid(channel)) return;
  if (StreamNamesOnly()) {
    requests_[channel].agcLimit = limit;
    requests_[channel].any = true;
    return;
  }
  gain = Full(gain);
  quiet = Full(quiet);
  limit = Full(limit);
  TStreamChannelRecord& rec = records_[channel];
  // AGC is set only when all four values are non-zero; otherwise it is reset and the record
  // zeroed. Limit and quiet scale so that 256 is 30000: limit 128 gives 15000. The step goes from
  // ms to seconds.
  if (gain != 0 && step != 0 && limit != 0 && quiet != 0) {
    streams_[channel]->SetAGC(Round(limit / 256.0 * 30000.0), Round(quiet / 256.0 * 30000.0), gain / 256.0,
                              step / 1000.0);
    rec.agcGain = gain;
    rec.agcStep = step;
    rec.agcLimit = limit;
    rec.agcQuiet = quiet;
  } else {
    streams_[channel]->ResetAGC(0);
    rec.agcGain = rec.agcStep = rec.agcLimit = rec.agcQuiet = 0;
  }
}

TSSound::AGCSettings TSSoundChannels::GetAGC(int channel) const {
  if (!Valid(channel)) return {};
  const TStreamChannelRecord& rec = records_[channel];
  // The order follows AGCSettings: limit, gain, step, quiet.
  return {rec.agcLimit, rec.agcGain, rec.agcStep, rec.agcQuiet};
}

void TSSoundChannels::SetSkipSilence(int channel, int32_t threshold) {
  if (!Valid(channel) || StreamNamesOnly()) return;
  records_[channel].skipSilence = threshold;
  // The threshold is recorded even when it is below 1, but only 1 or more reaches the stream.
  if (threshold >= 1) streams_[channel]->SetSkipSilence(threshold);
}

int TSSoundChannels::GetStatus(int channel) const { return Valid(channel) ? streams_[channel]->GetStatus() : 0; }

int TSSoundChannels::GetBufferedStatus(int channel) const {
  return Valid(channel) ? streams_[channel]->GetBufferedStatus() : 0;
}

double TSSoundChannels::GetPosition(int channel) const {
  return Valid(channel) ? streams_[channel]->GetPosition() * 1000.0 : 0.0;
}

int TSSoundChannels::GetVolumeGroup(int channel) const { return Valid(channel) ? records_[channel].group : 0; }

std::string TSSoundChannels::GetFileName(int channel) const { return Valid(channel) ? records_[channel].name : ""; }

int32_t TSSoundChannels::GetVolume(int channel) const {
  return Valid(channel) ? Round(streams_[channel]->GetVolume() * 256.0) : 256;
}

int32_t TSSoundChannels::GetPan(int channel) const {
  return Valid(channel) ? Round(streams_[channel]->GetPan() * 256.0) : 0;
}

double TSSoundChannels::GetDecodePosition(int channel) const {
  return Valid(channel) ? streams_[channel]->GetDecodePosition(true) * 1000.0 : 0.0;
}

double TSSoundChannels::GetLength(int channel) const {
  return Valid(channel) ? streams_[channel]->Length() * 1000.0 : 0.0;
}

double TSSoundChannels::GetLevel(int channel, int which) const {
  return Valid(channel) ? streams_[channel]->GetLevel(which) : 0.0;
}

// Reports zeros when there is no device channel or its positions cannot be read; the mixer then
// applies no delay.
void TSSoundChannels::GetBufferPosition(uint32_t& cursor, uint32_t& size) const {
  cursor = size = 0;
  TDDSDChannel* channel = StreamChannel();
  uint32_t play = 0, write = 0;
  if (!channel || !channel->GetPositions(play, write)) return;
  cursor = play;
  size = bufferBytes_;
}

void TSSoundChannels::ClearChannel(int channel) {
  if (!Valid(channel)) return;
  TOggData& s = *streams_[channel];
  // The stream is paused before it is closed, and its volume, equaliser and AGC are reset to
  // neutral with no fade.
  s.Pause();
  s.Close();
  s.SetVolume(1.0, 0);
  s.SetEqualizer4({1.0, 1.0, 1.0, 1.0}, 0);
  s.ResetAGC(0);
  records_[channel] = TStreamChannelRecord{};
  requests_[channel] = Request{};
}

void TSSoundChannels::ClearAll() {
  for (int c = 0; c < count_; ++c) ClearChannel(c);
  mixer_->SetLimiter({0, 32767, 98301, 500, 44100});
}

void TSSoundChannels::SetActive(bool on) {
  active_ = on;
  TDDSDChannel* channel = StreamChannel();
  if (!channel) return;
  if (TDDSDNotifyThread* thread = wave_->NotifyThread()) {
    // The buffer stands still meanwhile: what lies ahead is known again at the next refill.
    std::lock_guard lock(thread->Lock());
    filled_ = false;
    ahead_.clear();
    started_.clear();
  }
  if (!on) {
    savedPosition_ = channel->GetPosition();
    channel->Stop();
    channel->SetWaveData(nullptr);
  } else {
    component_.PlayPrimary();
    channel->Stop();
    channel->SetWaveData(wave_.get());
    // The saved position is wrapped into the buffer and cut to a frame: 10003 in an 8192-byte
    // buffer gives 1811, then 1808.
    channel->PlayLooped(savedPosition_ % bufferBytes_ & ~3u);
  }
}

void TSSoundChannels::SetGroupVolume(int group, int32_t volume) {
  // Groups outside the range are ignored. The new value reaches the streams at ApplyGroupVolumes
  // or at the next Play or SetVolume.
  if (group >= 0 && group < kVolumeGroups) groups_[group] = std::clamp(volume, 0, 256);
}

int32_t TSSoundChannels::GroupVolume(int group) const {
  return group >= 0 && group < kVolumeGroups ? groups_[group] : 256;
}

void TSSoundChannels::ApplyGroupVolumes() {
  for (int c = 0; c < count_; ++c) streams_[c]->SetGroupGain(GroupVolume(records_[c].group) / 256.0);
}

void TSSoundChannels::SwapChannels(int a, int b) {
  if (!Valid(a) || !Valid(b) || a == b) return;
  std::swap(records_[a], records_[b]);
  std::swap(requests_[a], requests_[b]);
  std::swap(streams_[a], streams_[b]);
  // The mixer's slots are swapped along with streams_, so each slot keeps pointing to the stream
  // at the same index.
  mixer_->SwapSlots(a, b);
  if (TDDSDNotifyThread* thread = wave_ ? wave_->NotifyThread() : nullptr) {
    // What was started or mixed ahead goes with its stream.
    std::lock_guard lock(thread->Lock());
    const auto other = [&](int c) { return c == a ? b : c == b ? a : c; };
    for (int& c : started_) c = other(c);
    for (AheadStart& start : ahead_) start.channel = other(start.channel);
  }
}

bool TSSoundChannels::SaveState(Stream& stream) {
  for (int c = 0; c < count_; ++c) {
    TStreamChannelRecord& rec = records_[c];
    TOggData& s = *streams_[c];
    // Volume, pan, status, decode position and band gains are read back from the stream, so the
    // record holds what is actually playing. The loop stops at the first failed write.
    rec.volume = GetVolume(c);
    rec.pan = GetPan(c);
    rec.status = static_cast<uint8_t>(GetStatus(c));
    rec.decodeSeconds = static_cast<float>(s.GetDecodePosition(true));
    for (int b = 0; b < kEqualiserBands; ++b) rec.bands[b] = static_cast<float>(s.GetBandGain(b));
    if (!rec.Write(stream)) return false;
  }
  return true;
}

bool TSSoundChannels::LoadState(Stream& stream) {
  // The saved records overwrite the cleared channels. Volume and AGC are applied even to stopped
  // channels, whose status is 0.
  ClearAll();
  for (int c = 0; c < count_; ++c) {
    TStreamChannelRecord rec;
    if (!rec.Read(stream)) return false;
    records_[c] = rec;
    SetVolume(c, rec.volume, 0);
    SetAGC(c, rec.agcGain, rec.agcStep, rec.agcLimit, rec.agcQuiet);
    if (rec.status == 0) continue;
    Load(c, rec.name, rec.group, true, 0);
    // A non-finite saved time seeks to 0.
    SetPosition(c, Round(Finite(rec.decodeSeconds, 0) * 1000.0));
    // Resumed music comes back with a fade-in rather than at full level mid-phrase.
    SetVolume(c, 0, 0);
    SetVolume(c, rec.volume, 2000);
    // Pan is set to 0 first, then to the saved value, both with no fade.
    SetPan(c, 0, 0);
    SetPan(c, rec.pan, 0);
    SetAGC(c, rec.agcGain, rec.agcStep, rec.agcLimit, rec.agcQuiet);
    for (int b = 0; b < kEqualiserBands; ++b) streams_[c]->SetBandGain(b, Finite(rec.bands[b], 1.0f), 0);
    // Load may have reset the record, as ClearChannel does for an unresolved name, so the saved
    // band gains are put back.
    records_[c].bands = rec.bands;
    // Status 2 resumes a single play and 3 a looped one.
    if (rec.status == 2 || rec.status == 3) Play(c, rec.status == 3);
  }
  return true;
}

void TSSoundChannels::ReplayRequests() {
  for (int c = 0; c < count_; ++c) {
    // Channels the skip left alone keep what they were doing; what was replayed is done.
    const Request r = std::exchange(requests_[c], Request{});
    if (!r.any) continue;
    // A skip that only played, stopped or set the volume of the channel recorded no name:
    // the stream the channel holds stays.
    if (!r.name.empty()) Load(c, r.name, r.group, false, r.flags);
    // Stop and play requests are replayed only for group 0. The volume is replayed for every
    // channel with a pending request.
    if (r.group == 0) {
      if (r.request == 1) Stop(c);
      if (r.request == 2 || r.request == 3) Play(c, r.request == 3);
    }
    SetVolume(c, r.volume, 0);
  }
}

}  // namespace kel
