#pragma once
// The execution stacks of a script context: the thread holds one routine per active
// subroutine call, each routine a stack of blocks for its open "\if"/"\for"/"\case"
// commands and its call frame. Saving the thread writes the script-state stream.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Stream.h"

namespace kel {

// Most blocks per routine and routines per thread; a push past it is reported, and a
// stream holding more is refused.
constexpr int kMaxScriptStackDepth = 1024;
// Marks the routine fields added after the wait fields in the stream.
constexpr uint32_t kRoutineStreamTag = 0xE8F68A15;

class TScriptDataInterface {
 public:
  virtual ~TScriptDataInterface() = default;
  // False when a text does not fit a stream string (over 65535 bytes).
  virtual bool SaveToStream(Stream& stream) = 0;
  // False when the stream ends early or holds impossible counts.
  virtual bool LoadFromStream(Stream& stream) = 0;
};

// A stack of owned items; index 0 is the bottom. Items taken off wait for the next push
// (a few of them), so that calls and blocks reuse their storage; a reused item starts as a
// new one would.
template <typename Item>
class TScriptDataListInterface : public TScriptDataInterface {
 public:
  virtual void Clear() {
    while (!items_.empty()) Pop();
  }
  virtual Item& Push() = 0;

  int GetCount() const { return static_cast<int>(items_.size()); }
  // nullptr when index is outside 0..count-1.
  Item* GetItem(int index) const {
    return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)].get() : nullptr;
  }
  Item* Top() const { return GetItem(GetCount() - 1); }
  void Pop() {
    if (items_.empty()) return;
    Release(std::move(items_.back()));
    items_.pop_back();
  }
  bool DeleteAt(int index) {
    if (index < 0 || index >= GetCount()) return false;
    Release(std::move(items_[static_cast<size_t>(index)]));
    items_.erase(items_.begin() + index);
    return true;
  }
  // Pops until index is the top; false when the list is empty or index is outside it.
  bool Truncate(int index) {
    if (items_.empty() || index < 0 || index >= GetCount()) return false;
    while (items_.size() > static_cast<size_t>(index) + 1) Pop();
    return true;
  }

 protected:
  Item& Append() {
    if (spare_.empty()) return *items_.emplace_back(std::make_unique<Item>());
    std::unique_ptr<Item> item = std::move(spare_.back());
    spare_.pop_back();
    item->Renew();
    return *items_.emplace_back(std::move(item));
  }

  std::vector<std::unique_ptr<Item>> items_;

 private:
  static constexpr size_t kSpareItems = 16;
  void Release(std::unique_ptr<Item> item) {
    if (spare_.size() < kSpareItems) spare_.push_back(std::move(item));
  }
  std::vector<std::unique_ptr<Item>> spare_;
};

class TScriptBlockBase : public TScriptDataInterface {
 public:
  virtual void Clear();
  bool SaveToStream(Stream& stream) override;
  bool LoadFromStream(Stream& stream) override;

  std::string FileName;
  uint8_t Kind = 0;
  std::string LabelName;
  uint32_t LineInLabel = 0;
  uint32_t LinePos = 0;
  // Where the reader found LabelName when the position was taken (its label index and
  // script serial), so that going back needs no look-up; not streamed, and checked
  // against LabelName before use.
  int32_t FoundLabel = -1;
  uint64_t FoundLabelSerial = 0;
};

class TScriptBlock : public TScriptBlockBase {
 public:
  void Clear() override;
  void Renew() { Clear(); }
  bool SaveToStream(Stream& stream) override;
  bool LoadFromStream(Stream& stream) override;

  std::string Value;  // "\if": the condition's result; "\for": the condition; "\case": the selector
  std::string Extra;  // "\for": the step; "\case": "1" once an "\ans" matched
  std::array<std::string, 6> MoreStrings;  // kept and streamed only
};

// The result variables a "\subr" call keeps for its caller.
struct TResultBackup {
  std::array<std::string, 16> ResultStr;
  std::array<int32_t, 16> ResultInt{};
  std::array<std::string, 16> ResultObj;
  std::string ResultBtn;
  std::array<int32_t, 4> ResultBtnInt{};
  std::array<std::string, 4> ResultBtnStr;
  int32_t ResultClkInt = 0;
  int32_t ResultStopInt = 0;
};

class TScriptRoutineBase : public TScriptDataListInterface<TScriptBlock> {
 public:
  TScriptBlock& Push() override { return Append(); }
};

class TScriptRoutine : public TScriptRoutineBase {
 public:
  TScriptRoutine() = default;
  ~TScriptRoutine() override = default;

  // Appends a block; past kMaxScriptStackDepth the error is logged and the block stays.
  TScriptBlock& Push() override;
  // Pops every block and resets the scope list, the wait and the result backup.
  void Clear() override;
  void Renew() {
    Clear();
    RoutineMode = 3;
  }
  bool SaveToStream(Stream& stream) override;
  bool LoadFromStream(Stream& stream) override;

  TScriptBlock* CurrentBlock() const { return Top(); }
  // Index of the topmost block of the kind; -1 if none.
  int FindBlockByKind(uint8_t kind) const;

  bool HasResultBackup() const { return ResultBackup != nullptr; }
  // A fresh record, replacing any earlier one.
  TResultBackup& CreateResultBackup();
  void FreeResultBackup() { ResultBackup.reset(); }

  std::array<std::string, 16> ScopeList;
  uint8_t WaitKind = 0;  // 0: not waiting
  int32_t WaitTime = 0;  // -1: no limit
  int32_t WaitTime2 = 0;
  std::string WaitLabel;
  uint32_t WaitChannel = 0;
  std::string WaitEventLabel;
  std::string WaitTag;
  std::unique_ptr<TResultBackup> ResultBackup;
  uint32_t RoutineMode = 3;  // Clear leaves it

 private:
  void Write(Stream& stream) const;
  bool Read(Stream& stream);
};

class TScriptThreadBase : public TScriptDataListInterface<TScriptRoutine> {
 public:
  TScriptRoutine& Push() override { return Append(); }
};

class TScriptThread : public TScriptThreadBase {
 public:
  // Appends a routine; past kMaxScriptStackDepth the error is logged and the routine stays.
  TScriptRoutine& Push() override;
  // Writes the script-state stream.
  bool SaveToStream(Stream& stream) override;
  // Rebuilds the whole stack from the stream. A short or damaged stream fails and leaves
  // the stack and the stream position as they were.
  bool LoadFromStream(Stream& stream) override;

  TScriptRoutine* CurrentRoutine() const { return Top(); }
  // Index of the topmost routine whose block 0 carries the label (names compared folded);
  // -1 if none.
  int FindRoutineByLabel(std::string_view label) const;

  std::string Name;  // the context's name; not streamed
};

}  // namespace kel
