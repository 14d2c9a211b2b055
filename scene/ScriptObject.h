#pragma once
// The base of every named script object: its name, the type code that routes commands to
// a handler, the draw category that decides in which scene passes it takes part, and a
// view transform. The visual and data classes of the scene layer derive from it; until
// they exist, the object factory makes plain base objects carrying the right codes.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Stream.h"

namespace kel {

class TARGB8888;
class TARGB8888CellDraw;
class TImageLib;
class TMessageLib;
class TButtonLib;

class TKelObjectDataCustom {
 public:
  TKelObjectDataCustom(std::string_view name, uint8_t typeCode, uint8_t drawCategory);
  virtual ~TKelObjectDataCustom() = default;
  TKelObjectDataCustom(const TKelObjectDataCustom&) = delete;
  TKelObjectDataCustom& operator=(const TKelObjectDataCustom&) = delete;

  const std::string& Name() const { return name_; }
  uint32_t NameHash() const { return nameHash_; }
  uint8_t TypeCode() const { return typeCode_; }
  uint8_t DrawCategory() const { return drawCategory_; }

  void SetTransform(float offsetX, float offsetY, float scaleX, float scaleY, float angle);
  float OffsetX() const { return offsetX_; }
  float OffsetY() const { return offsetY_; }
  float ScaleX() const { return scaleX_; }
  float ScaleY() const { return scaleY_; }
  float Angle() const { return angle_; }
  // Turns (dx, dy) by `turns`; whole turns leave it as is and compute nothing. The sine
  // and cosine are kept for the last angle, which rarely changes between calls.
  void Rotate(float turns, float& dx, float& dy);

  // Where keyboard navigation may put the cursor on this object: its select point in
  // scene coordinates and its tab number. False when the object is no candidate for the
  // event mask (only enabled display objects with a select point are).
  struct CursorTarget {
    int x = 0, y = 0, tab = 0;
  };
  virtual bool GetCursorTarget(uint32_t /*eventMask*/, CursorTarget& /*out*/) { return false; }

  virtual void Reset();
  virtual void GetInfo(std::string& text) { text.clear(); }
  virtual bool SaveToStream(Stream&) { return true; }
  virtual bool LoadFromStream(Stream&) { return true; }
  virtual void Update(TARGB8888CellDraw*, uint32_t /*eventMask*/, int /*elapsed*/) {}
  virtual void Draw(TARGB8888CellDraw*, uint32_t /*layerMask*/) {}
  virtual void MouseEvent(uint32_t /*eventMask*/, uint32_t /*buttons*/, int /*x*/, int /*y*/) {}
  virtual bool Click(uint32_t /*eventMask*/, int /*x*/, int /*y*/) { return false; }
  virtual void RestoreState() {}
  virtual void RememberState() {}
  virtual int GetPriority() const { return -10000; }
  virtual bool HitTest(uint32_t /*eventMask*/, int /*x*/, int /*y*/) { return false; }
  virtual bool BlocksBelow() const { return false; }

  // The type keyword of classes whose keyword is not fixed by their type code (plug-in
  // objects: their class name); empty for the others.
  virtual std::string ClassKeyword() const { return {}; }

  // The payloads the interpreter reaches: nullptr when the class has none.
  virtual TMessageLib* Message() { return nullptr; }
  virtual TImageLib* Display() { return nullptr; }
  virtual TButtonLib* Button() { return nullptr; }
  // Exchanges the owned payload (or, for the classes with two, the second one) with an
  // object of the same class; false when this class has nothing to exchange.
  virtual bool SwapPayload(TKelObjectDataCustom& /*other*/) { return false; }

 protected:
  float offsetX_ = 0, offsetY_ = 0, scaleX_ = 1, scaleY_ = 1, angle_ = 0;
  // The sine and cosine of the cached angle (radians).
  float sinCache_ = 0, cosCache_ = 1, cachedAngle_ = 0;

 private:
  std::string name_;
  uint32_t nameHash_;
  uint8_t typeCode_;
  uint8_t drawCategory_;
};

}  // namespace kel
