#pragma once
// The value arrays behind every script variable: one to four dimensions of 32-bit
// integers, strings or object names. An object array may own the objects its elements
// name; it creates, frees, saves and loads them through call-backs of the script context.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/interpreter/ReturnValue.h"
#include "foundation/Stream.h"

namespace kel {

// Arrays above this many elements are refused: a script asking for more has gone wrong,
// and a stream claiming more is damaged.
constexpr uint64_t kMaxArrayElements = uint64_t{1} << 22;

// The four call-backs through which object variables reach the script context. Each gets
// the variable's type keyword, the variable's name and the element's object name.
//  - ObjectCreateCallback: make and register the object; false when that failed.
//  - ObjectFreeCallback: unregister and free it; false when it was not there.
//  - ObjectSaveCallback: append the object's state to the stream; false when it could not
//    (the table save then fails, since the stream would not load back).
//  - ObjectLoadCallback: recreate the object from the stream; false when that failed.
//    The table counts the element as holding an object either way and frees it when it
//    rolls the load back.
struct TObjectVarCallbacks {
  using NameCallback = std::function<bool(const std::string& typeName, const std::string& variableName,
                                          const std::string& elementName)>;
  using StreamCallback = std::function<bool(Stream& stream, const std::string& typeName,
                                            const std::string& variableName, const std::string& elementName)>;
  NameCallback ObjectCreateCallback;
  NameCallback ObjectFreeCallback;
  StreamCallback ObjectSaveCallback;
  StreamCallback ObjectLoadCallback;
};
using ObjectVarCallbacksPtr = std::shared_ptr<const TObjectVarCallbacks>;

class TValueArrayCustom {
 public:
  explicit TValueArrayCustom(uint8_t kind) : Kind(kind) {}
  // Gives back what the array took from the script-memory budget.
  virtual ~TValueArrayCustom();
  TValueArrayCustom(const TValueArrayCustom&) = delete;
  TValueArrayCustom& operator=(const TValueArrayCustom&) = delete;

  std::string Name;
  std::string TypeName;
  uint8_t Kind;
  int32_t Count = 0;
  uint8_t NoCreate = 0;
  uint32_t Key = 0;
  uint32_t Dim0 = 0, Dim1 = 0, Dim2 = 0, Dim3 = 0;

  virtual void SetLength(int32_t n) = 0;
  // False when position is outside 0..Count-1.
  virtual bool GetElement(int64_t position, TReturnValue& value) const = 0;
  // False when out of range or when value.Kind is not the array's kind.
  virtual bool SetElement(int64_t position, const TReturnValue& value) = 0;
  // Writes dimensions, count and elements. Callers check TextsFitStream first.
  virtual bool SaveToStream(Stream& stream) = 0;
  // Reads what SaveToStream wrote; false on a short or inconsistent stream.
  virtual bool LoadFromStream(Stream& stream) = 0;
  // True when every text fits a stream string; else the first one that does not.
  virtual bool TextsFitStream() const { return true; }
  // Sets every element to 0 or empty text (object names are emptied, objects kept).
  virtual void ClearElements() = 0;
  // Puts the array aside for reuse: its texts and its whole share of the budget go back,
  // its element storage stays. Revive takes the share back (throwing as Charge does) with
  // every element 0 or empty, as SetLength would give them.
  virtual void Retire() { SetLength(0); }
  virtual void Revive() {}

  // Stores the dimensions and sizes the array to their product; false (nothing changed)
  // when the product exceeds kMaxArrayElements.
  bool SetDims(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3);
  // i0 + i1*Dim0 + i2*Dim0*Dim1 + i3*Dim0*Dim1*Dim2, without wrapping.
  int64_t Position(int32_t i0, int32_t i1, int32_t i2, int32_t i3) const;

 protected:
  // Takes (positive) or gives back (negative) bytes of the script-memory budget; taking
  // throws ScriptMemoryError before anything changes when the budget is spent.
  void Charge(int64_t delta);
  // As Charge for a load: false instead of the exception.
  bool TryCharge(uint64_t bytes);
  // Bytes this array holds of the budget.
  uint64_t Charged = 0;

  // Reads Dim0..Dim3 and Count and checks them against each other, the cap and the bytes
  // left (each element takes at least minElementBytes).
  bool LoadShape(Stream& stream, size_t minElementBytes);
  void SaveShape(Stream& stream) const;
};

// Product of the four dimensions, or UINT64_MAX once it passes kMaxArrayElements.
uint64_t DimensionProduct(uint64_t d0, uint64_t d1, uint64_t d2, uint64_t d3);

class TValueArrayInteger : public TValueArrayCustom {
 public:
  TValueArrayInteger() : TValueArrayCustom(kValueInt) {}
  void SetLength(int32_t n) override;
  bool GetElement(int64_t position, TReturnValue& value) const override;
  bool SetElement(int64_t position, const TReturnValue& value) override;
  bool SaveToStream(Stream& stream) override;
  bool LoadFromStream(Stream& stream) override;
  void ClearElements() override;
  void Retire() override;
  void Revive() override;

  std::vector<int32_t> Elements;
};

class TValueArrayString : public TValueArrayCustom {
 public:
  TValueArrayString() : TValueArrayCustom(kValueString) {}
  void SetLength(int32_t n) override;
  bool GetElement(int64_t position, TReturnValue& value) const override;
  bool SetElement(int64_t position, const TReturnValue& value) override;
  bool SaveToStream(Stream& stream) override;
  bool LoadFromStream(Stream& stream) override;
  bool TextsFitStream() const override;
  void ClearElements() override;
  void Retire() override;
  void Revive() override;
  // A retired array's texts keep at most this much storage each.
  static constexpr size_t kKeptTextCapacity = 15;
  // Appends to the first element, within the budget and the length cap of one string.
  void AppendToFirst(std::string_view text);

  std::vector<std::string> Elements;
};

class TValueArrayObject : public TValueArrayCustom {
 public:
  explicit TValueArrayObject(ObjectVarCallbacksPtr callbacks)
      : TValueArrayCustom(kValueObject), Callbacks(std::move(callbacks)) {}
  // Frees the owned objects.
  ~TValueArrayObject() override;

  // Growing names and creates the new elements' objects (owning arrays); shrinking frees them.
  void SetLength(int32_t n) override;
  bool GetElement(int64_t position, TReturnValue& value) const override;
  bool SetElement(int64_t position, const TReturnValue& value) override;
  bool SaveToStream(Stream& stream) override;
  // Reads the names without ObjectCreateCallback; owning arrays recreate each object
  // through ObjectLoadCallback.
  bool LoadFromStream(Stream& stream) override;
  bool TextsFitStream() const override;
  void ClearElements() override;

  bool Owning() const { return NoCreate == 0; }

  std::vector<std::string> Elements;
  ObjectVarCallbacksPtr Callbacks;
};

// A new array of the kind (0, 1, 2); nullptr for any other kind.
std::unique_ptr<TValueArrayCustom> MakeValueArray(uint8_t kind, ObjectVarCallbacksPtr callbacks);

}  // namespace kel
