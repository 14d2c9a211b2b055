#pragma once
// A display object that can be locked: while locked it shows the "*OnLock..." states of
// its animation in place of the hover states. The parts of a scroll bar are these.

#include <cstdint>
#include <memory>

#include "scene/ImageLib.h"

namespace kel {

class TLockImage : public TImageLib {
 public:
  using TImageLib::TImageLib;

  void UpdateMouseState(uint32_t buttons) override;
  void SetLocked(bool locked);
  bool Locked() const { return locked_; }

 private:
  // SetState of the first of a and b the animation has, else of d.
  void Pick(std::string_view a, std::string_view b, std::string_view d);

  bool locked_ = false;
};

}  // namespace kel
