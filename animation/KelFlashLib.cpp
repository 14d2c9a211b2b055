/*
 * Keeps the flash object's record and maps its game-coordinate place to client pixels. Every
 * setter of place or size writes the record and then recomputes the client rectangle through
 * Place. A load stores the name only when the movie is found, and still answers false. A restore
 * rebuilds the state through the same setters before putting the saved record back.
 */
#include "animation/KelFlashLib.h"

#include <algorithm>
#include <cmath>

#include "foundation/SystemData.h"

namespace kel {

// Example: client 1280x720, game 800x600, stretch on: scale = min(1.6, 1.2) = 1.2, scaled game
// 960x720, offsetX = (1280 - 960) / 2 = 160, offsetY = 0, so x 100 maps to 280. With stretch off,
// or a game size of 0, the scale stays 1.
TKelFlashLib::Rect TKelFlashLib::GameToClient(int32_t x, int32_t y, int32_t w, int32_t h, int32_t clientWidth,
                                              int32_t clientHeight, int32_t gameWidth, int32_t gameHeight,
                                              bool stretch) {
  double scale = 1.0;
  if (stretch && gameWidth > 0 && gameHeight > 0)
    scale = std::min(static_cast<double>(clientWidth) / gameWidth, static_cast<double>(clientHeight) / gameHeight);
  // Half the unused client area, toward zero.
  const int64_t offsetX = (clientWidth - std::llround(gameWidth * scale)) / 2;
  const int64_t offsetY = (clientHeight - std::llround(gameHeight * scale)) / 2;
  auto cx = [&](int32_t v) { return static_cast<int32_t>(std::llround(v * scale + static_cast<double>(offsetX))); };
  auto cy = [&](int32_t v) { return static_cast<int32_t>(std::llround(v * scale + static_cast<double>(offsetY))); };
  // Width and height are the difference of two mapped points, so the offset cancels: w 100 gives
  // llround(120 + 160) - 160 = 120.
  return {cx(x), cy(y), cx(w) - cx(0), cy(h) - cy(0)};
}

TKelFlashLib::TKelFlashLib() : TKelFlashLib(Environment{}) {}

TKelFlashLib::TKelFlashLib(Environment environment) : env_(std::move(environment)) { Reset(); }

void TKelFlashLib::Reset() {
  block_.Zero();
  client_ = {};
}

bool TKelFlashLib::LoadMovie(std::string_view name) {
  if (!env_.findMovie || !env_.findMovie(name)) return false;
  block_.SetName(kName, name);
  // The control would be made here; with none on this platform the load fails.
  return false;
}

void TKelFlashLib::Place() {
  const TSystemData& c = SystemConfig();
  int32_t cw = c.ScreenWidth, ch = c.ScreenHeight;
  // clientSize may overwrite cw and ch; without it, the client is the game screen.
  if (env_.clientSize) env_.clientSize(cw, ch);
  // The corner is mapped with zero size and the size from the origin, each rounded on its own.
  const Rect at = GameToClient(block_.I32(kX), block_.I32(kY), 0, 0, cw, ch, c.ScreenWidth, c.ScreenHeight,
                               c.AspectStretchBlt != 0);
  const Rect size = GameToClient(0, 0, block_.I32(kWidth), block_.I32(kHeight), cw, ch, c.ScreenWidth, c.ScreenHeight,
                                 c.AspectStretchBlt != 0);
  client_ = {at.x, at.y, size.width, size.height};
}

void TKelFlashLib::SetPos(int32_t x, int32_t y) {
  block_.SetI32(kX, x);
  block_.SetI32(kY, y);
  Place();
}

void TKelFlashLib::SetSize(int32_t w, int32_t h) {
  block_.SetI32(kWidth, w);
  block_.SetI32(kHeight, h);
  Place();
}

bool TKelFlashLib::SaveToStream(Stream& stream) {
  // The state and frame fields are refreshed from the queries (always 0 here) before the record is
  // written.
  block_.SetU8(kState, static_cast<uint8_t>(GetState()));
  block_.SetI32(kFrame, GetFrame());
  return stream.WriteAll(block_.Bytes().data(), Block::kSize);
}

bool TKelFlashLib::LoadFromStream(Stream& stream) {
  // On a failed read the object is left reset.
  Reset();
  Block saved;
  if (!stream.ReadExact(saved.Bytes().data(), Block::kSize)) return false;
  const std::string name = saved.Name(kName);
  if (!name.empty()) LoadMovie(name);
  block_ = saved;
  SetPos(saved.I32(kX), saved.I32(kY));
  SetSize(saved.I32(kWidth), saved.I32(kHeight));
  SetFrame(saved.I32(kFrame));
  if (saved.U8(kState) == 2) Play();
  // Copied again at the end, so the record is exactly the one read, whatever the calls in between
  // wrote.
  block_ = saved;
  return true;
}

}  // namespace kel
