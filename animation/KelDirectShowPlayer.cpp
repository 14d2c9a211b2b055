#include "animation/KelDirectShowPlayer.h"

#include <algorithm>
#include <cmath>

#include "animation/KelTheoraMovie.h"
#include "foundation/SystemData.h"
#include "graphics/ARGB8888.h"
#include "graphics/ARGB8888CellDraw.h"
#include "platform/Clock.h"
#include "platform/MovieDecoder.h"
#include "sound/SSoundCallBack.h"
#include "sound/Sound.h"

namespace kel {

TDirectShowPlayer::TDirectShowPlayer(platform::Clock* clock) : clock_(clock) {}
TDirectShowPlayer::~TDirectShowPlayer() = default;

bool TDirectShowPlayer::LoadFile(const std::filesystem::path& path) {
  std::lock_guard guard(lock_);
  video_ = platform::MovieVideo::Open(path);
  audio_ = platform::MovieAudio::Open(path);
  state_ = 0;
  position_ = 0;
  duration_ = video_ ? video_->DurationMs() : 0;
  width_ = video_ ? video_->Width() : 0;
  height_ = video_ ? video_->Height() : 0;
  return video_ || audio_;
}

int64_t TDirectShowPlayer::PositionLocked() {
  if (state_ != 2 || !clock_) return position_;
  const int64_t t = position_ + static_cast<uint32_t>(clock_->NowMs() - startTime_);
  return duration_ > 0 ? std::min(t, duration_) : t;
}

void TDirectShowPlayer::Play() {
  std::lock_guard guard(lock_);
  if (state_ == 2) return;
  startTime_ = clock_ ? clock_->NowMs() : 0;
  state_ = 2;
}

void TDirectShowPlayer::Pause() {
  std::lock_guard guard(lock_);
  position_ = PositionLocked();
  state_ = 1;
}

void TDirectShowPlayer::Stop() {
  std::lock_guard guard(lock_);
  position_ = PositionLocked();
  state_ = 0;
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
  std::lock_guard guard(lock_);
  position_ = std::max<int64_t>(ms, 0);
  if (duration_ > 0) position_ = std::min(position_, duration_);
  startTime_ = clock_ ? clock_->NowMs() : 0;
  if (audio_) audio_->Seek(position_);
}

void TDirectShowPlayer::SetVolume(int32_t volume) {
  std::lock_guard guard(lock_);
  volume_ = std::clamp(volume, 0, 255);
  const double hundredths = std::round(10000.0 * std::pow(volume_ / 255.0, 1.0 / 16.0)) - 10000.0;
  gain_ = volume_ == 0 ? 0 : static_cast<int32_t>(std::lround(std::pow(10.0, hundredths / 2000.0) * 65536.0));
}

bool TDirectShowPlayer::GrabFrame(std::vector<uint32_t>& pixels) {
  std::lock_guard guard(lock_);
  return video_ && video_->FrameAt(PositionLocked(), pixels);
}

void TDirectShowPlayer::Mix(int32_t* mix, uint32_t frames) {
  std::lock_guard guard(lock_);
  if (state_ != 2 || !audio_ || gain_ == 0) return;
  scratch_.resize(static_cast<size_t>(frames) * 2);
  const int32_t n = audio_->Read(scratch_.data(), static_cast<int32_t>(frames));
  for (int32_t i = 0; i < n * 2; ++i)
    mix[i] += static_cast<int32_t>((static_cast<int64_t>(scratch_[static_cast<size_t>(i)]) * gain_) >> 16);
}

TKelDirectShowPlayer::TKelDirectShowPlayer() : TKelDirectShowPlayer(Environment{}) {}

TKelDirectShowPlayer::TKelDirectShowPlayer(Environment environment)
    : env_(std::move(environment)), frame_(std::make_unique<TARGB8888>()) {
  frame_->SetHasAlphaProvider([] { return false; });
  Clear();
  if (env_.sound && env_.sound->SoundCallBacks()) env_.sound->SoundCallBacks()->Add(&MixRoutine, this);
}

TKelDirectShowPlayer::~TKelDirectShowPlayer() {
  if (env_.sound && env_.sound->SoundCallBacks()) env_.sound->SoundCallBacks()->Remove(&MixRoutine, this);
}

void TKelDirectShowPlayer::MixRoutine(void* data, int32_t* mix, uint32_t frames, int32_t, void*) {
  auto* self = static_cast<TKelDirectShowPlayer*>(data);
  std::lock_guard guard(self->playerLock_);
  if (self->player_) self->player_->Mix(mix, frames);
}

void TKelDirectShowPlayer::Clear() {
  block_.Zero();
  block_.SetI32(kZ, 10000);
  block_.SetI32(kWidth, 200);
  block_.SetI32(kHeight, 200);
  block_.SetI32(kVolume, 255);
  block_.SetI32(kVolumeKind, 15);
  std::lock_guard guard(playerLock_);
  player_.reset();
}

bool TKelDirectShowPlayer::LoadMovie(std::string_view name) {
  Clear();
  if (SystemConfig().MovieDecoder == 0) return true;
  const std::optional<std::filesystem::path> path = env_.findMovie ? env_.findMovie(name) : std::nullopt;
  if (!path) return false;
  auto player = std::make_unique<TDirectShowPlayer>(env_.clock);
  player->LoadFile(*path);  // a file no decoder takes plays nothing, as a graph that renders nothing
  block_.SetName(kName, name);
  if (player->VideoWidth() > 0) {
    block_.SetI32(kWidth, player->VideoWidth());
    block_.SetI32(kHeight, player->VideoHeight());
  }
  {
    std::lock_guard guard(playerLock_);
    player_ = std::move(player);
  }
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
  const int64_t v = static_cast<int64_t>(block_.I32(kVolume)) * MovieKindVolume(block_.I32(kVolumeKind)) / 255;
  player_->SetVolume(static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255)));
}

int32_t TKelDirectShowPlayer::Get(size_t field) const { return field == kFilter ? block_.U8(kFilter) : block_.I32(field); }

void TKelDirectShowPlayer::Set(size_t field, int32_t value) {
  if (field == kFilter) block_.SetU8(kFilter, static_cast<uint8_t>(value));
  else block_.SetI32(field, value);
  if (field == kVolumeKind) ApplyVolume();
}

void TKelDirectShowPlayer::Draw(TARGB8888CellDraw* target, uint32_t) {
  if (!target || !player_ || SystemConfig().MovieDecoder == 0) return;
  const int state = player_->GetState();
  if (state != 1 && state != 2) return;
  if (!player_->GrabFrame(pixels_)) return;
  const int32_t w = player_->VideoWidth(), h = player_->VideoHeight();
  TALSGBitmap* b = frame_->Bitmap();
  if (!b || b->Width != w || b->Height != h) {
    frame_->SetSize(w, h);
    b = frame_->Bitmap();
    b->FillRect(0, 0, w, h, 0x00888888);
  }
  for (int32_t y = 0; y < h; ++y) std::copy_n(pixels_.data() + static_cast<size_t>(y) * w, w, b->Rows[y]);
  b->HasAlpha = 0;
  b->ReplicateEdges();
  frame_->UpdateStamp();
  const float x = static_cast<float>(block_.I32(kX)), y = static_cast<float>(block_.I32(kY));
  const float x2 = x + static_cast<float>(block_.I32(kWidth)), y2 = y + static_cast<float>(block_.I32(kHeight));
  TARGB8888CellDraw::Polygon2D q;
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
  if (saved.I32(kVersion) < 3) saved.SetI32(kVolumeKind, 15);
  const std::string name = saved.Name(kName);
  if (!name.empty()) LoadMovie(name);
  SetPos(saved.I32(kX), saved.I32(kY), saved.I32(kZ));
  SetSize(saved.I32(kWidth), saved.I32(kHeight));
  block_.SetI32(kVolumeKind, saved.I32(kVolumeKind));
  SetVolume(saved.I32(kVolume));
  Seek(saved.I32(kPosition));
  switch (saved.I32(kState)) {
    case 1: Pause(); break;
    case 2: Play(); break;
    default: Stop(); break;
  }
  block_ = saved;
  return true;
}

}  // namespace kel
