/*
 * Plays movie files through platform decoders. TDirectShowPlayer keeps a millisecond clock and
 * feeds decoded sound into a looping stream buffer of two halves. TKelDirectShowPlayer wraps it
 * with a block holding the name, position, size, depth, volume, filter and state. The position
 * comes from a clock anchored at Play or Seek and is corrected from the sound buffer's cursors
 * while sound plays. Refills run on the buffer's notification thread, so decoder and position
 * state is shared under lock_, and channel Stop is called outside that lock. Draw turns the frame
 * at the current position into a quad, and the stream methods round-trip the block, also reading
 * an older layout that has no marker.
 */
#include "animation/KelDirectShowPlayer.h"

#include <algorithm>
#include <cmath>

#include "animation/KelTheoraMovie.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888CellDraw.h"
#include "platform/Clock.h"
#include "platform/MovieDecoder.h"
#include "sound/DDSD7.h"
#include "sound/Sound.h"

namespace kel {

namespace {

// 44100 frames make one second; frames are 4 bytes throughout, so byte offsets become frame
// indices by dividing by 4.
constexpr int64_t kSoundRate = 44100;
// The movie's stream buffer: two halves of 8192 frames (186 ms each), refilled in turn.
constexpr uint32_t kSoundBufferBytes = 2 * 8192 * 4;

// A volume 0..255 as the attenuation the renderer is given, in hundredths of a decibel.
int32_t Attenuation(int32_t volume) {
  // Full volume gives 0 and volume 0 gives -10000. The sixteenth root keeps the curve shallow: 128
  // gives 9578 - 10000 = -422.
  return static_cast<int32_t>(std::round(10000.0 * std::pow(volume / 255.0, 1.0 / 16.0))) - 10000;
}

}  // namespace

TDirectShowPlayer::TDirectShowPlayer(platform::Clock* clock, TDDSD7* component) : clock_(clock), component_(component) {}

TDirectShowPlayer::~TDirectShowPlayer() {
  // The buffer falls silent and its notification thread ends before the decoders go.
  channel_.reset();
  wave_.reset();
}

// Without a clock the elapsed time stays 0, so only the sound cursors can move a playing position.
uint32_t TDirectShowPlayer::Now() const { return clock_ ? clock_->NowMs() : 0; }

bool TDirectShowPlayer::LoadFile(const std::filesystem::path& path) {
  // A buffer already made goes first: stopped, its refills pause (one under way ends first).
  if (channel_) channel_->Stop();
  channel_.reset();
  wave_.reset();
  std::unique_ptr<TDDSDWaveData> wave;
  std::unique_ptr<TDDSDChannel> channel;
  auto video = platform::MovieVideo::Open(path);
  auto audio = platform::MovieAudio::Open(path);
  // Sound is set up only for a file with audio and a ready component. A buffer without a
  // notification thread is discarded, leaving both wave and channel null, so channel_ exists only
  // alongside wave_.
  if (audio && component_ && component_->Initialized()) {
    wave = TDDSDWaveData::CreateStream(*component_, static_cast<uint32_t>(kSoundRate), 16, true, kSoundBufferBytes);
    if (wave->HasBuffer() && wave->NotifyThread()) {
      // The routine runs on the notification thread and captures this, which is why the channel
      // and buffer are dropped before anything else.
      wave->SetNotifyRoutine([this](TDDSDGenWave&, TDDSDChannel*, uint32_t offset, uint32_t bytes) { Refill(offset, bytes); });
      channel = std::make_unique<TDDSDChannel>(*component_);
      channel->SetWaveData(wave.get());
    } else {
      wave.reset();
    }
  }
  std::lock_guard guard(lock_);
  video_ = std::move(video);
  audio_ = std::move(audio);
  wave_ = std::move(wave);
  channel_ = std::move(channel);
  // Holds, for each buffer frame, the decoder frame index written there, or -1 for silence or not
  // yet written.
  written_.assign(kSoundBufferBytes / 4, -1);
  state_ = 0;
  position_ = 0;
  fresh_ = true;
  // The longer of the two: a file of sound alone ends with its sound.
  duration_ = std::max(video_ ? video_->DurationMs() : 0, audio_ ? audio_->DurationMs() : 0);
  width_ = video_ ? video_->Width() : 0;
  height_ = video_ ? video_->Height() : 0;
  if (channel_) channel_->SetVolume(Attenuation(volume_));
  return video_ || audio_;
}

int64_t TDirectShowPlayer::PositionLocked() {
  // state_ is 0 stopped, 1 paused or 2 playing; only playing advances the position.
  if (state_ != 2) return position_;
  const uint32_t now = Now();
  // The unsigned subtraction gives the right elapsed time even after the millisecond clock wraps.
  int64_t t = anchorMs_ + static_cast<uint32_t>(now - anchorAt_);
  uint32_t play = 0, write = 0;
  if (channel_ && channel_->GetPositions(play, write)) {
    // The device plays what it took ahead of the play cursor over the next lead frames: the
    // middle of them is what is heard now.
    const size_t frames = written_.size();
    // With play at 4000 and write at 8000 bytes, lead is 1000 frames and index 500 is read; if
    // that entry holds 44100, t becomes 1000 ms.
    const size_t lead = ((write + kSoundBufferBytes - play) % kSoundBufferBytes) / 4;
    const int64_t heard = written_[(play / 4 + frames - lead / 2) % frames];
    if (heard >= 0) {
      t = heard * 1000 / kSoundRate;
      // Re-anchoring lets the clock continue from the sound's time when a later lookup finds -1.
      anchorMs_ = t;
      anchorAt_ = now;
    }
  }
  return duration_ > 0 ? std::min(t, duration_) : t;
}

void TDirectShowPlayer::Refill(uint32_t offset, uint32_t bytes) {
  std::lock_guard guard(lock_);
  FillLocked(offset, bytes);
}

// Decodes up to bytes/4 frames into the buffer at offset. A short or failed read leaves the
// remaining frames zero and marks them -1, and next_ advances only by the frames decoded.
void TDirectShowPlayer::FillLocked(uint32_t offset, uint32_t bytes) {
  const uint32_t frames = bytes / 4;
  scratch_.assign(static_cast<size_t>(frames) * 2, 0);
  const int32_t n = audio_ ? std::max(audio_->Read(scratch_.data(), static_cast<int32_t>(frames)), 0) : 0;
  for (uint32_t i = 0; i < frames; ++i)
    written_[(offset / 4 + i) % written_.size()] = static_cast<int32_t>(i) < n ? next_ + i : -1;
  next_ += n;
  wave_->Write(offset, scratch_.data(), frames * 4);
}

void TDirectShowPlayer::StartSound() {
  if (!channel_) return;
  // Stop is called before lock_ is taken, because a refill it waits for takes lock_ itself.
  channel_->Stop();  // the refills pause; one under way ends first
  uint32_t start = 0;
  {
    std::lock_guard guard(lock_);
    // Pause or Stop may have run between Play releasing the lock and this point.
    if (state_ != 2) return;
    if (fresh_) {
      // The decoder and the frame count restart at the position: 2500 ms gives next_ 110250.
      audio_->Seek(position_);
      next_ = position_ * kSoundRate / 1000;
      std::fill(written_.begin(), written_.end(), -1);
      // The half that the notification thread fills next is the one not played first.
      start = wave_->NotifyThread()->Half() == 0 ? 0 : wave_->HalfSize();
      FillLocked(start, wave_->HalfSize());
      fresh_ = false;
    } else {
      // Resumes from the cursor StopSound saved, reusing data already in the buffer.
      start = stoppedAt_;
    }
  }
  channel_->PlayLooped(start);
}

void TDirectShowPlayer::StopSound() {
  if (!channel_) return;
  channel_->Stop();
  stoppedAt_ = channel_->GetPosition();
}

void TDirectShowPlayer::Play() {
  {
    std::lock_guard guard(lock_);
    // A repeated Play keeps the running anchor.
    if (state_ == 2) return;
    state_ = 2;
    anchorMs_ = position_;
    anchorAt_ = Now();
  }
  StartSound();
}

void TDirectShowPlayer::Pause() {
  StopSound();
  std::lock_guard guard(lock_);
  // The position is read after the sound stops, so the cursors hold still. Pause keeps fresh_, so
  // a later Play resumes the buffer where it stopped.
  position_ = PositionLocked();
  state_ = 1;
}

void TDirectShowPlayer::Stop() {
  StopSound();
  std::lock_guard guard(lock_);
  position_ = PositionLocked();
  state_ = 0;
  // Stop sets fresh_, so the next Play seeks the decoder and refills from the stored position.
  fresh_ = true;
}

int TDirectShowPlayer::GetState() {
  std::lock_guard guard(lock_);
  // A file played to its end reports stopped though its clock still runs.
  if (duration_ > 0 && PositionLocked() >= duration_) return 0;
  return state_;
}

int64_t TDirectShowPlayer::GetPosition() {
  std::lock_guard guard(lock_);
  return PositionLocked();
}

void TDirectShowPlayer::Seek(int64_t ms) {
  {
    std::lock_guard guard(lock_);
    // The position is clamped to 0..duration: -50 gives 0, and 9000 in an 8000 ms file gives 8000.
    position_ = std::max<int64_t>(ms, 0);
    if (duration_ > 0) position_ = std::min(position_, duration_);
    anchorMs_ = position_;
    anchorAt_ = Now();
    fresh_ = true;
    // A player that is not playing only records the position; fresh_ makes the next Play seek.
    if (state_ != 2) return;
  }
  StartSound();
}

void TDirectShowPlayer::SetVolume(int32_t volume) {
  std::lock_guard guard(lock_);
  volume_ = std::clamp(volume, 0, 255);
  if (channel_) channel_->SetVolume(Attenuation(volume_));
}

bool TDirectShowPlayer::GrabFrame(std::vector<uint32_t>& pixels) {
  std::lock_guard guard(lock_);
  return video_ && video_->FrameAt(PositionLocked(), pixels);
}

TKelDirectShowPlayer::TKelDirectShowPlayer() : TKelDirectShowPlayer(Environment{}) {}

TKelDirectShowPlayer::TKelDirectShowPlayer(Environment environment)
    : env_(std::move(environment)), frame_(std::make_unique<TARGB8888>()) {
  frame_->SetHasAlphaProvider([] { return false; });
  Clear();
}

TKelDirectShowPlayer::~TKelDirectShowPlayer() = default;

void TKelDirectShowPlayer::Clear() {
  block_.Zero();
  // Defaults are depth 10000, 200 by 200, volume 255 and volume kind 15.
  block_.SetI32(kZ, 10000);
  block_.SetI32(kWidth, 200);
  block_.SetI32(kHeight, 200);
  block_.SetI32(kVolume, 255);
  block_.SetI32(kVolumeKind, 15);
  player_.reset();  // what it plays stops being heard here
}

bool TKelDirectShowPlayer::LoadMovie(std::string_view name) {
  Clear();
  // With the decoder setting at 0 the load succeeds without a player, and Draw stays idle.
  if (SystemConfig().MovieDecoder == 0) return true;
  const std::optional<std::filesystem::path> path = env_.findMovie ? env_.findMovie(name) : std::nullopt;
  if (!path) return false;
  auto player = std::make_unique<TDirectShowPlayer>(env_.clock, env_.sound ? env_.sound->Component() : nullptr);
  player->LoadFile(*path);  // a file no decoder takes plays nothing, as a graph that renders nothing
  block_.SetName(kName, name);
  // A file without video keeps the 200 by 200 default size.
  if (player->VideoWidth() > 0) {
    block_.SetI32(kWidth, player->VideoWidth());
    block_.SetI32(kHeight, player->VideoHeight());
  }
  player_ = std::move(player);
  ApplyVolume();
  return true;
}

void TKelDirectShowPlayer::Play() {
  if (player_) player_->Play();
}
void TKelDirectShowPlayer::Pause() {
  if (player_) player_->Pause();
}
void TKelDirectShowPlayer::Stop() {
  if (player_) player_->Stop();
}
void TKelDirectShowPlayer::Seek(int64_t ms) {
  if (player_) player_->Seek(ms);
}
int TKelDirectShowPlayer::GetState() { return player_ ? player_->GetState() : 0; }
int32_t TKelDirectShowPlayer::GetPosition() {
  // The block stores 32-bit values, so longer times are capped at INT32_MAX.
  return player_ ? static_cast<int32_t>(std::min<int64_t>(player_->GetPosition(), INT32_MAX)) : 0;
}
int32_t TKelDirectShowPlayer::GetLength() {
  return player_ ? static_cast<int32_t>(std::min<int64_t>(player_->GetLength(), INT32_MAX)) : 0;
}

void TKelDirectShowPlayer::SetPos(int32_t x, int32_t y, int32_t z) {
  block_.SetI32(kX, x);
  block_.SetI32(kY, y);
  block_.SetI32(kZ, z);
}

void TKelDirectShowPlayer::SetSize(int32_t w, int32_t h) {
  block_.SetI32(kWidth, w);
  block_.SetI32(kHeight, h);
}

void TKelDirectShowPlayer::SetVolume(int32_t volume) {
  block_.SetI32(kVolume, std::max(volume, 0));
  ApplyVolume();
}

void TKelDirectShowPlayer::ApplyVolume() {
  if (!player_) return;
  // The block volume is scaled by the kind's volume over 255: 200 with a kind volume of 128 gives
  // 25600 / 255 = 100.
  const int64_t v = static_cast<int64_t>(block_.I32(kVolume)) * MovieKindVolume(block_.I32(kVolumeKind)) / 255;
  player_->SetVolume(static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255)));
}

// kFilter is one byte in the block; every other field is 32-bit.
int32_t TKelDirectShowPlayer::Get(size_t field) const { return field == kFilter ? block_.U8(kFilter) : block_.I32(field); }

void TKelDirectShowPlayer::Set(size_t field, int32_t value) {
  if (field == kFilter) block_.SetU8(kFilter, static_cast<uint8_t>(value));
  else block_.SetI32(field, value);
  // A new volume kind changes the effective level, so it is pushed to the player at once.
  if (field == kVolumeKind) ApplyVolume();
}

void TKelDirectShowPlayer::Draw(TARGB8888CellDraw* target, uint32_t) {
  if (!target || !player_ || SystemConfig().MovieDecoder == 0) return;
  const int state = player_->GetState();
  // Only paused or playing players draw; a stopped or finished one shows nothing.
  if (state != 1 && state != 2) return;
  if (!player_->GrabFrame(pixels_)) return;
  const int32_t w = player_->VideoWidth(), h = player_->VideoHeight();
  TALSGBitmap* b = frame_->Bitmap();
  // The image is resized only when the frame size changes, and reused otherwise.
  if (!b || b->Width != w || b->Height != h) {
    frame_->SetSize(w, h);
    b = frame_->Bitmap();
    b->FillRect(0, 0, w, h, 0x00888888);
  }
  for (int32_t y = 0; y < h; ++y) std::copy_n(pixels_.data() + static_cast<size_t>(y) * w, w, b->Rows[y]);
  // The frame is drawn as opaque. Edges are replicated and the stamp renewed after the pixels
  // change.
  b->HasAlpha = 0;
  b->ReplicateEdges();
  frame_->UpdateStamp();
  const float x = static_cast<float>(block_.I32(kX)), y = static_cast<float>(block_.I32(kY));
  const float x2 = x + static_cast<float>(block_.I32(kWidth)), y2 = y + static_cast<float>(block_.I32(kHeight));
  TARGB8888CellDraw::Polygon2D q;
  // Corners run clockwise from the top left, mapping the whole frame onto the block's rectangle at
  // depth kZ.
  const float xs[4] = {x, x2, x2, x}, ys[4] = {y, y, y2, y2};
  const float us[4] = {0, float(w), float(w), 0}, vs[4] = {0, 0, float(h), float(h)};
  for (int k = 0; k < 4; ++k) {
    q.X[k] = xs[k];
    q.Y[k] = ys[k];
    q.U[k] = us[k];
    q.V[k] = vs[k];
  }
  target->DrawQuad(q, frame_.get(), block_.U8(kFilter), 2, 0xFFFFFF, 0, 255, 0, 0, static_cast<float>(block_.I32(kZ)));
}

bool TKelDirectShowPlayer::SaveToStream(Stream& stream) {
  // Position and state are refreshed so that the saved block matches the player; version 3 makes
  // the loader keep the stored volume kind.
  block_.SetI32(kPosition, GetPosition());
  block_.SetI32(kState, GetState());
  block_.SetI32(kVersion, 3);
  return stream.WriteU32(kMarker) && stream.WriteAll(block_.Bytes().data(), Block::kSize);
}

bool TKelDirectShowPlayer::LoadFromStream(Stream& stream) {
  Clear();
  Block saved;
  uint32_t marker = 0;
  if (!stream.ReadU32(marker)) return false;
  if (marker == kMarker) {
    if (!stream.ReadExact(saved.Bytes().data(), Block::kSize)) return false;
  } else {
    // The older form: x, y, width, height, the name, state, volume and position.
    stream.Seek(-4, SeekOrigin::Current);
    MovieBlock<kOldBlockSize> old;
    if (!stream.ReadExact(old.Bytes().data(), kOldBlockSize)) return false;
    saved = block_;
    saved.SetI32(kX, old.I32(0));
    saved.SetI32(kY, old.I32(4));
    saved.SetI32(kZ, 10000);
    saved.SetI32(kWidth, old.I32(8));
    saved.SetI32(kHeight, old.I32(12));
    saved.SetName(kName, old.Name(16));
    saved.SetI32(kState, old.I32(144));
    saved.SetI32(kVolume, old.I32(148));
    saved.SetI32(kPosition, old.I32(152));
    saved.SetI32(kVersion, 0);
  }
  // Blocks older than version 3 get the default kind 15.
  if (saved.I32(kVersion) < 3) saved.SetI32(kVolumeKind, 15);
  const std::string name = saved.Name(kName);
  // LoadMovie clears block_, so the saved values are applied after it.
  if (!name.empty()) LoadMovie(name);
  SetPos(saved.I32(kX), saved.I32(kY), saved.I32(kZ));
  SetSize(saved.I32(kWidth), saved.I32(kHeight));
  // The kind is stored before SetVolume so that ApplyVolume uses the saved kind.
  block_.SetI32(kVolumeKind, saved.I32(kVolumeKind));
  SetVolume(saved.I32(kVolume));
  // Seek comes before the state so that Play starts from the saved position.
  Seek(saved.I32(kPosition));
  switch (saved.I32(kState)) {
    case 1: Pause(); break;
    case 2: Play(); break;
    default: Stop(); break;
  }
  // The saved block replaces block_ whole, so its filter, name and version survive the reload.
  block_ = saved;
  return true;
}

}  // namespace kel
