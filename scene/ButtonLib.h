#pragma once
// The clickable display object. It is a message window so that it can carry a caption
// typed into its text layer, and adds a click test, a checked flag (toggle buttons) and a
// locked flag, each with its own set of states; its look in every state is the matching
// motion of its animation.
//
// A system button ("sbtn") reads its action, target and label from the first three user
// texts and its custom lock and check masks from the first two user integers; all four
// of each are the results a button wait hands to the script.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "scene/MessageLib.h"

namespace kel {

class TButtonLib : public TMessageLib {
 public:
  // The click marker a click sets; it runs out one update at a time.
  static constexpr int32_t kClickMarker = 4;
  static constexpr size_t kBlockSize = 132;

  explicit TButtonLib(TSound* sound = nullptr, std::unique_ptr<TImageAnimation> animation = nullptr,
                      ImageFiles files = {});

  void UpdateMouseState(uint32_t buttons) override;
  void Reset() override;
  void Update(TARGB8888CellDraw* target, uint32_t layerMask, int elapsed) override;
  // The message window's state, then a 132-byte block: checked, locked, click marker.
  bool SaveToStream(Stream& stream) override;
  bool LoadFromStream(Stream& stream) override;

  // True when the button takes the click: active, the mouse mask has the bit, not locked,
  // and hit at (x, y). Plays "*OnCheckClick" or "*OnClick" and sets the click marker.
  bool Click(uint32_t eventBit, int x, int y);
  void SetLocked(bool locked);
  void SetChecked(bool checked);
  bool IsLocked() const { return locked_; }
  bool IsChecked() const { return checked_; }

  std::string ActionName() const { return UserStrs[0]; }
  std::string Target() const { return UserStrs[1]; }
  std::string Label() const { return UserStrs[2]; }
  uint32_t CustomLockMask() const { return static_cast<uint32_t>(UserInts[0]); }
  uint32_t CustomCheckMask() const { return static_cast<uint32_t>(UserInts[1]); }
  int32_t ResultInt(int index) const { return UserInts[static_cast<size_t>(index & 3)]; }
  std::string ResultStr(int index) const { return UserStrs[static_cast<size_t>(index & 3)]; }

  int32_t ClickMarker = 0;
  std::function<void(TButtonLib&)> OnCheck, OnUncheck, OnClick;

 private:
  // SetMotion without force to the first of the slots' motions the animation has.
  void Pick(int a, int b, int d);
  bool IsOneOf(int motion, std::initializer_list<int> slots) const;

  bool checked_ = false, locked_ = false;
};

}  // namespace kel
