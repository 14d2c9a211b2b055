#pragma once
// A display object as the script context uses it for its two cursor images and its
// scene-skip picture: a loaded picture with named states (motions).

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Stream.h"

namespace kel {

class TARGB8888;

class TImageLib {
 public:
  virtual ~TImageLib() = default;
  virtual bool LoadImages(std::string_view fileName) = 0;
  // Motion index, or -1.
  virtual int FindMotion(std::string_view name) const = 0;
  virtual void SetState(std::string_view name, bool force) = 0;
  virtual void Reset() = 0;
  virtual void Update(TARGB8888* target, uint32_t layerMask, int elapsed) = 0;
  virtual void Draw(TARGB8888* target, uint32_t layerMask) = 0;
  // Reloads what a names-only phase only recorded.
  virtual void RestoreState() = 0;
  virtual bool SaveToStream(Stream& stream) = 0;
  virtual bool LoadFromStream(Stream& stream) = 0;
};

}  // namespace kel
