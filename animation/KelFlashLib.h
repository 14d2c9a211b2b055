#pragma once
// The script "flash" object. No vector-movie player exists on this platform, so its control
// can never be made: a load answers False and every query 0. Its 2198-byte record, the
// conversion of its place to client pixels and its place in the saved game are kept, so a
// game's saves stay readable.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "animation/MovieBlock.h"
#include "foundation/Stream.h"

namespace kel {

class TKelFlashLib {
 public:
  using Block = MovieBlock<2198>;
  enum : size_t { kState = 0, kName = 1, kX = 129, kY = 133, kWidth = 137, kHeight = 141, kFrame = 145 };
  // (command text, argument text), sent by a movie.
  using CommandCallback = std::function<void(const std::string& command, const std::string& args)>;

  struct Environment {
    // The last existing of the base folders + "movie\" + name; nullopt when none has it.
    std::function<std::optional<std::filesystem::path>(std::string_view name)> findMovie;
    // The client area's size in pixels; the game's screen size when unset.
    std::function<void(int32_t& width, int32_t& height)> clientSize;
  };

  struct Rect {
    int32_t x = 0, y = 0, width = 0, height = 0;
  };
  // A rectangle of game coordinates in client pixels: scaled by the smaller size ratio when
  // stretch is on, centred, rounded.
  static Rect GameToClient(int32_t x, int32_t y, int32_t w, int32_t h, int32_t clientWidth, int32_t clientHeight,
                           int32_t gameWidth, int32_t gameHeight, bool stretch);

  TKelFlashLib();
  explicit TKelFlashLib(Environment environment);

  void SetCommandCallback(CommandCallback callback) { callback_ = std::move(callback); }
  // The player reset, the record zeroed.
  void Reset();
  bool LoadMovie(std::string_view name);
  void Play() {}
  void Stop() {}
  // 2 playing, 1 a control with a movie: never here.
  int GetState() const { return 0; }
  void SetPos(int32_t x, int32_t y);
  void SetSize(int32_t w, int32_t h);
  int32_t GetFrame() const { return 0; }
  void SetFrame(int32_t) {}
  int32_t GetTotalFrames() const { return 0; }
  std::string GetVariable(std::string_view) const { return {}; }
  void SetVariable(std::string_view, std::string_view) {}
  // The quality the control would be given.
  const std::string& Quality() const { return quality_; }
  std::string Name() const { return block_.Name(kName); }
  int32_t Get(size_t field) const { return block_.I32(field); }
  // Where the control would lie, in client pixels.
  const Rect& ClientRect() const { return client_; }

  bool SaveToStream(Stream& stream);
  bool LoadFromStream(Stream& stream);

 private:
  void Place();

  Environment env_;
  CommandCallback callback_;
  Block block_;
  Rect client_;
  std::string quality_ = "AutoHigh";
};

}  // namespace kel
