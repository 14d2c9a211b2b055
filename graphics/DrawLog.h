#pragma once
// The draw log of the compositor: fixed-size command records, the containers that hold them
// (the frame log and one log per 100-row band), their draw order, and the transform stack
// that nests offsets, scales, turns and colour filters over groups of records.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kel {

class TARGB8888;

enum DrawKind : int32_t {
  kDrawPolygon = 0,      // textured polygon, or a colour fill without image
  kDrawBlit = 1,         // unscaled rectangle (rule) blit
  kDrawCrossFade = 2,    // per-vertex effect polygons 1..3
  kDrawEffect2 = 3,
  kDrawEffect3 = 4,
  kDrawLevel = 5,        // sets the level in force
  kDrawLevelPolygon = 6, // polygon drawn into the level image
  kDrawResetTransform = 7,
  kDrawPushTransform = 8,
  kDrawPopTransform = 9,
};

// One logged command. Everything before PlayPosition1 takes part in the comparison between
// frames; the play positions only feed the images' draw notifications. Both images' stamps
// are kept: OR-ing them would let a change of one hide behind the other.
struct TDrawCommand {
  TARGB8888* Image = nullptr;
  TARGB8888* Image2 = nullptr;
  int32_t Kind = 0;
  int32_t Mode = 0;
  int32_t Filter = 0;
  int32_t Count = 4;
  float X[4] = {}, Y[4] = {}, Z[4] = {1000, 1000, 1000, 1000};
  float U[4] = {}, V[4] = {}, U2[4] = {}, V2[4] = {};
  int32_t Cull = 0;
  float Order1 = 0;  // primary order: smaller first
  float Order2 = 0;  // secondary order: larger first among equal primaries
  int32_t Sequence = 0;
  int32_t Alpha = 255;
  uint32_t AddColor = 0;
  uint32_t MulColor = 0x00FFFFFF;
  uint32_t Stamp1 = 0, Stamp2 = 0;
  int32_t Param1 = 0, Param2 = 0;
  uint32_t PlayPosition1 = 0, PlayPosition2 = 0;

  // A push record (kind 8) carries its transform in these slots.
  float& OffsetX() { return X[0]; }
  float& ScaleX() { return X[1]; }
  float& Rotation() { return X[2]; }
  float& OffsetY() { return Y[0]; }
  float& ScaleY() { return Y[1]; }
  float& OffsetZ() { return Z[0]; }
  float& ScaleZ() { return Z[1]; }
};

// Compared as raw bytes up to the play positions: no padding may lie before them.
static_assert(offsetof(TDrawCommand, PlayPosition1) == 2 * sizeof(void*) + 43 * 4);

// Same record in every compared field (the play positions excepted).
bool SameCommand(const TDrawCommand& a, const TDrawCommand& b);

// The draw order: <0 when a goes first. Primary orders closer than 1 and secondary orders
// closer than 0.01 count as equal; the logging sequence decides last. Not transitive, so it
// is only used by the stable merge of SortCommands.
int CompareCommands(const TDrawCommand& a, const TDrawCommand& b);

// A growable list of records whose capacity moves in steps of 64, so a steady scene does not
// allocate.
class TDrawLogStack {
 public:
  // Copies the record in; returns its index.
  size_t Add(const TDrawCommand& command);
  const TDrawCommand& Get(size_t index) const { return items_[index]; }
  TDrawCommand& Get(size_t index) { return items_[index]; }
  size_t Count() const { return items_.size(); }
  void Clear() { items_.clear(); }
  // Puts the records in draw order: a stable merge sort with CompareCommands.
  void Sort();
  bool SameAs(const TDrawLogStack& other) const;
  void Swap(TDrawLogStack& other) noexcept {
    items_.swap(other.items_);
    scratch_.swap(other.scratch_);
  }

  std::vector<TDrawCommand>::const_iterator begin() const { return items_.begin(); }
  std::vector<TDrawCommand>::const_iterator end() const { return items_.end(); }

 private:
  std::vector<TDrawCommand> items_;
  std::vector<TDrawCommand> scratch_;
};

// One band's log.
struct TCellDrawLogStack {
  int32_t Changed = 0;
  TDrawLogStack Log;
};

// Up to 64 nested transforms over groups of records.
class TCellDrawTransformStack {
 public:
  static constexpr int kEntries = 64;

  struct Entry {
    float OffsetX = 0, OffsetY = 0, OffsetZ = 0;
    float ScaleX = 1, ScaleY = 1, ScaleZ = 1;
    float Rotation = 0;  // turns
    int32_t Mode = 1, Filter = 0, Alpha = 255;
    uint32_t AddColor = 0, MulColor = 0x00FFFFFF;
  };

  TCellDrawTransformStack();
  void SetFrameSize(int32_t width, int32_t height);
  void Reset();
  // A push record: combines it with the top; ignored once 63 entries are nested.
  void Push(TDrawCommand& record);
  void Pop();
  // Applies the top entry to a drawing record (kinds 0, 2, 3, 4, 6) when anything is pushed.
  void Apply(TDrawCommand& record);
  int32_t Depth() const { return count_; }
  const Entry& Top() const { return entries_[count_]; }

 private:
  Entry entries_[kEntries];
  int32_t count_ = 0;
  int32_t width_ = 640, height_ = 480;
  float cachedAngle_ = 0, cachedSin_ = 0, cachedCos_ = 1;
};

// Projects a record's vertices that are off the screen plane (depth 1000) and applies its cull
// mode; true when it is to be dropped (every vertex nearer than depth 10, or rejected winding).
bool ProjectPerspective(TDrawCommand& record, float centreX, float centreY);

}  // namespace kel
