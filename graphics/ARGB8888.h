#pragma once
// The image object every drawing subsystem passes around: one pixel buffer it owns, or an
// outside buffer it draws into (the target), a has-alpha flag, a 24-bit change stamp,
// optional providers that answer size and has-alpha for moving pictures, and a linked image
// whose buffer the renderers read as the mask.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ArgbColor.h"
#include "foundation/Stream.h"
#include "graphics/ALSGBitmap.h"

namespace kel {

class TARGB8888 {
 public:
  using DrawNotification = std::function<void(uint32_t timeMs)>;
  using BoolProvider = std::function<bool()>;
  using SizeProvider = std::function<int32_t()>;

  // An empty image; with addToList it is in the image registry until destroyed.
  explicit TARGB8888(bool addToList = false);
  ~TARGB8888();
  TARGB8888(const TARGB8888&) = delete;
  TARGB8888& operator=(const TARGB8888&) = delete;

  // Frees the own buffer, drops target, providers, notification and linked image, takes a
  // new stamp; the image is empty and may have alpha.
  void Clear();
  // A new own buffer of width x height, every pixel 0x00000000, edges replicated, target
  // dropped, may have alpha. A new stamp, so a resized image is repainted.
  void SetSize(int32_t width, int32_t height);
  // A copy of source's current buffer and its has-alpha answer; nothing for nullptr.
  void Assign(const TARGB8888* source);
  // Draws into bitmap (borrowed) instead of the own buffer; nullptr comes back.
  void SetTarget(TALSGBitmap* bitmap);
  // Borrowed; its current buffer becomes the current buffer's Mask.
  void SetLinkedImage(TARGB8888* image);

  // The provider's answer when set, else the current buffer's, else 0.
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  bool HasAlpha() const;
  // Flag = true; with an own buffer, its has-alpha recomputed and copied.
  void RecomputeAlpha();
  // A new stamp, returned. Code that changes pixels behind the drawing operations calls it.
  uint32_t UpdateStamp();
  uint32_t Stamp() const { return stamp_; }
  // A moving picture whose stamp follows its frame number (kept to 24 bits).
  void SetStamp(uint32_t stamp) { stamp_ = stamp & 0xFFFFFFu; }

  // Loads by the lower-cased extension of name (a file name or only the extension):
  // ".bmp", ".jpg", ".png", ".argb"; another extension leaves the image empty. False only
  // for a missing stream (image unchanged). A BMP or PNG that cannot be read, or a broken
  // ".argb" part, throws ImageLoadError (its text: the name followed by the system's CP932
  // "could not be read" message) and leaves the image empty; a JPEG that cannot be
  // decoded is reported through the image message handler and leaves the image empty, as
  // does a stream that is no ".argb" container. Every failed decode also writes a warning line to
  // the error log without raising the error flag.
  bool LoadFromStream(Stream* stream, std::string_view name);
  bool LoadBmpFromStream(Stream* stream) { return LoadFromStream(stream, ".bmp"); }
  bool LoadJpgFromStream(Stream* stream) { return LoadFromStream(stream, ".jpg"); }
  bool LoadPngFromStream(Stream* stream) { return LoadFromStream(stream, ".png"); }
  bool LoadArgbFromStream(Stream* stream) { return LoadFromStream(stream, ".argb"); }
  // Opens the data file of that name and loads it; false (image unchanged) when absent.
  bool LoadFromDataFile(std::string_view name);
  // The current buffer as a 32-bit BMP file; false without a buffer or stream, or when the
  // stream takes less than all of it.
  bool SaveToStream(Stream* stream) const;
  // The current buffer as a JPEG of that quality (alpha dropped); false as above.
  bool SaveToJpegStream(Stream* stream, int quality) const;

  // The pixel at (x, y) rounded half away from zero; 0 outside or without a buffer.
  uint32_t GetPixel(float x, float y) const;
  // SHA-256 of the rows, top first, Width x 4 bytes each, as 64 upper-case hex digits;
  // empty without a buffer.
  std::string GetHash() const;
  // Over the overlap of both pictures: alpha := source's blue byte; colours kept.
  void CopyAlphaFrom(const TARGB8888* source);

  // The buffer every read and draw works on: the target when set, else the own buffer.
  TALSGBitmap* Bitmap() const { return current_; }
  TALSGBitmap* OwnBitmap() const { return own_.get(); }
  TALSGBitmap* Target() const { return target_; }
  TARGB8888* LinkedImage() const { return linked_; }

  // The has-alpha flag itself (the drawing operations keep it up to date).
  bool AlphaFlag() const { return hasAlpha_; }
  void SetAlphaFlag(bool on) { hasAlpha_ = on; }

  void SetDrawNotification(DrawNotification notify) { drawNotification_ = std::move(notify); }
  const DrawNotification& GetDrawNotification() const { return drawNotification_; }
  // Tells the image that a command using it is placed at this play position.
  void NotifyDraw(uint32_t timeMs) const {
    if (drawNotification_) drawNotification_(timeMs);
  }
  void SetHasAlphaProvider(BoolProvider provider) { hasAlphaProvider_ = std::move(provider); }
  void SetWidthProvider(SizeProvider provider) { widthProvider_ = std::move(provider); }
  void SetHeightProvider(SizeProvider provider) { heightProvider_ = std::move(provider); }

 private:
  std::unique_ptr<TALSGBitmap> own_;
  TALSGBitmap* target_ = nullptr;
  TALSGBitmap* current_ = nullptr;
  bool hasAlpha_ = true;
  DrawNotification drawNotification_;
  BoolProvider hasAlphaProvider_;
  SizeProvider widthProvider_;
  SizeProvider heightProvider_;
  TARGB8888* linked_ = nullptr;
  uint32_t stamp_ = 0;
  bool inRegistry_ = false;
};

// Where the image loader's message boxes go (the engine installs its message-box service);
// without a handler they are only logged.
using ImageMessageHandler = std::function<void(std::string_view text)>;
void SetImageMessageHandler(ImageMessageHandler handler);

// The lower-cased extension of a name, "." included: from the last "." after the last "\"
// or ":"; empty when there is none.
std::string ImageExtension(std::string_view name);

// The process-wide change-stamp counter: returns its value, then advances it modulo 2^24.
uint32_t NextStamp();
// Sets the counter (tests of the wrap).
void SetNextStamp(uint32_t value);
// Every image created with addToList, in creation order.
const std::vector<TARGB8888*>& ImageRegistry();

// Colour helpers on 0xAARRGGBB words.
constexpr uint32_t SwapRedBlue(uint32_t c) {
  return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
}
constexpr uint32_t MakeARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
// Per channel: min(c1 + c2, 255).
constexpr uint32_t AddARGB(uint32_t c1, uint32_t c2) { return ArgbAddSaturate(c1, c2); }
// Per channel: c1 * c2 div 255.
constexpr uint32_t MulARGB(uint32_t c1, uint32_t c2) { return ArgbMultiply(c1, c2); }
// Per channel: (c1 * (255 - t) + c2 * t) div 255, t in 0..255.
constexpr uint32_t LerpARGB(uint32_t c1, uint32_t c2, uint32_t t) { return ArgbLerp(c1, c2, t > 255 ? 255 : t); }

}  // namespace kel
