/*
 * Saves and loads the execution stacks through a Stream and logs when a push passes
 * kMaxScriptStackDepth. A thread writes its routine count and each routine; a routine writes its
 * block count, each block, then its scope, wait and tagged trailing fields; each load reads back
 * in exactly the write order. Save methods run their writers inside Saving, which turns
 * StreamStringTooLong into false; where a nested save fails, the outer writer rethrows that
 * exception so the outermost Saving reports it. Loads clear first and reject counts above the
 * depth limit, and the thread replaces its stack only after every routine has loaded.
 */
#include "engine/interpreter/ScriptThread.h"

#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"
#include "foundation/StreamString.h"

namespace kel {

namespace {

const char kBlockStackFull[] =
    "\x83u\x83\x8D\x83" "b\x83N\x83X\x83^\x83" "b\x83N\x82\xAA\x8C\xC0\x8A" "E\x92l\x82\xF0\x92\xB4\x82\xA6\x82\xDC"
    "\x82\xB5\x82\xBD\x81" "B";  // ブロックスタックが限界値を超えました。
const char kRoutineStackFull[] =
    "\x83T\x83u\x83\x8B\x81[\x83`\x83\x93\x83X\x83^\x83" "b\x83N\x82\xAA\x8C\xC0\x8A" "E\x92l\x82\xF0\x92\xB4\x82\xA6"
    "\x82\xDC\x82\xB5\x82\xBD\x81" "B";  // サブルーチンスタックが限界値を超えました。

// Writers throw StreamStringTooLong; the public save routines turn that into false.
void WriteText(Stream& stream, const std::string& text) { WriteStreamString(&stream, text); }

template <size_t N>
void WriteTexts(Stream& stream, const std::array<std::string, N>& texts) {
  // The array size is fixed, so ReadTexts reads the same number of strings back without a count in
  // the stream.
  for (const std::string& s : texts) WriteText(stream, s);
}

template <size_t N>
bool ReadTexts(Stream& stream, std::array<std::string, N>& texts) {
  for (std::string& s : texts) {
    // Stops at the first failure; strings read before it keep their values.
    if (!ReadStreamString(stream, s)) return false;
  }
  return true;
}

template <size_t N>
void WriteInts(Stream& stream, const std::array<int32_t, N>& values) {
  for (int32_t v : values) stream.WriteI32(v);
}

template <size_t N>
bool ReadInts(Stream& stream, std::array<int32_t, N>& values) {
  for (int32_t& v : values) {
    if (!stream.ReadI32(v)) return false;
  }
  return true;
}

bool ReadCount(Stream& stream, uint32_t& count) {
  // The limit is checked before any item is made, so a damaged count cannot make a load build a
  // huge stack.
  return stream.ReadU32(count) && count <= static_cast<uint32_t>(kMaxScriptStackDepth);
}

template <typename Body>
bool Saving(Body body) {
  // Only StreamStringTooLong is caught; other exceptions pass through.
  try {
    body();
    return true;
  } catch (const StreamStringTooLong&) {
    return false;
  }
}

}  // namespace

// --- blocks ---

void TScriptBlockBase::Clear() {
  FileName.clear();
  Kind = 0;
  LabelName.clear();
  LineInLabel = 0;
  LinePos = 0;
  // FoundLabel and FoundLabelSerial are not streamed, so after a load they stay at these values.
  FoundLabel = -1;
  FoundLabelSerial = 0;
}

bool TScriptBlockBase::SaveToStream(Stream& stream) {
  return Saving([&] {
    // The field order here must match LoadFromStream.
    WriteText(stream, FileName);
    stream.WriteU8(Kind);
    WriteText(stream, LabelName);
    stream.WriteU32(LineInLabel);
    stream.WriteU32(LinePos);
  });
}

bool TScriptBlockBase::LoadFromStream(Stream& stream) {
  // Clearing first means fields after a failed read keep their cleared values and the unstreamed
  // look-up fields are reset.
  Clear();
  return ReadStreamString(stream, FileName) && stream.ReadU8(Kind) && ReadStreamString(stream, LabelName) &&
         stream.ReadU32(LineInLabel) && stream.ReadU32(LinePos);
}

void TScriptBlock::Clear() {
  TScriptBlockBase::Clear();
  Value.clear();
  Extra.clear();
  for (std::string& s : MoreStrings) s.clear();
}

bool TScriptBlock::SaveToStream(Stream& stream) {
  // The base fields come first, matching the order LoadFromStream reads.
  return TScriptBlockBase::SaveToStream(stream) && Saving([&] {
           WriteText(stream, Value);
           WriteText(stream, Extra);
           WriteTexts(stream, MoreStrings);
         });
}

bool TScriptBlock::LoadFromStream(Stream& stream) {
  Clear();
  return TScriptBlockBase::LoadFromStream(stream) && ReadStreamString(stream, Value) &&
         ReadStreamString(stream, Extra) && ReadTexts(stream, MoreStrings);
}

// --- routines ---

TScriptBlock& TScriptRoutine::Push() {
  TScriptBlock& block = TScriptRoutineBase::Push();
  // The block is kept even past the limit; the error is logged on every push beyond it.
  if (GetCount() > kMaxScriptStackDepth) LogError(kBlockStackFull);
  return block;
}

void TScriptRoutine::Clear() {
  TScriptRoutineBase::Clear();
  for (std::string& s : ScopeList) s.clear();
  WaitKind = 0;
  WaitTime = 0;
  WaitTime2 = 0;
  WaitChannel = 0;
  WaitLabel.clear();
  WaitEventLabel.clear();
  WaitTag.clear();
  ResultBackup.reset();
}

int TScriptRoutine::FindBlockByKind(uint8_t kind) const {
  // Searched from the top, so the innermost open block of the kind is found.
  for (int i = GetCount() - 1; i >= 0; --i) {
    if (items_[static_cast<size_t>(i)]->Kind == kind) return i;
  }
  return -1;
}

TResultBackup& TScriptRoutine::CreateResultBackup() {
  // Assigning a new record destroys any earlier one.
  ResultBackup = std::make_unique<TResultBackup>();
  return *ResultBackup;
}

void TScriptRoutine::Write(Stream& stream) const {
  stream.WriteU32(static_cast<uint32_t>(items_.size()));
  for (const auto& block : items_) {
    // A failed block save is turned back into the exception, so the Saving in SaveToStream returns
    // false for the whole routine.
    if (!block->SaveToStream(stream)) throw StreamStringTooLong();
  }
  WriteTexts(stream, ScopeList);
  stream.WriteU8(WaitKind);
  stream.WriteI32(WaitTime);
  stream.WriteI32(WaitTime2);
  WriteText(stream, WaitLabel);
  stream.WriteU32(WaitChannel);
  WriteText(stream, WaitEventLabel);
  WriteText(stream, WaitTag);
  // The tag lets Read tell these fields from the start of the next record in an older stream.
  stream.WriteU32(kRoutineStreamTag);
  stream.WriteU32(RoutineMode);
  // One flag byte; Read takes any nonzero value as a backup present.
  stream.WriteU8(ResultBackup ? 1 : 0);
  if (const TResultBackup* b = ResultBackup.get()) {
    WriteInts(stream, b->ResultInt);
    WriteTexts(stream, b->ResultStr);
    WriteTexts(stream, b->ResultObj);
    WriteText(stream, b->ResultBtn);
    WriteInts(stream, b->ResultBtnInt);
    WriteTexts(stream, b->ResultBtnStr);
    stream.WriteI32(b->ResultClkInt);
    stream.WriteI32(b->ResultStopInt);
  }
}

bool TScriptRoutine::Read(Stream& stream) {
  // Clear leaves RoutineMode, so a stream without the tag keeps its earlier value, 3 for a routine
  // made by the thread's load.
  Clear();
  uint32_t count;
  if (!ReadCount(stream, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    // ReadCount has capped count at the depth limit, so these pushes never reach the logging
    // branch.
    if (!Push().LoadFromStream(stream)) return false;
  }
  if (!ReadTexts(stream, ScopeList) || !stream.ReadU8(WaitKind) || !stream.ReadI32(WaitTime) ||
      !stream.ReadI32(WaitTime2) || !ReadStreamString(stream, WaitLabel) || !stream.ReadU32(WaitChannel) ||
      !ReadStreamString(stream, WaitEventLabel) || !ReadStreamString(stream, WaitTag)) {
    return false;
  }
  // Older streams end the routine here; what follows then belongs to the next record.
  const int64_t afterFields = stream.Position();
  uint32_t tag = 0;
  if (!stream.ReadU32(tag) || tag != kRoutineStreamTag) {
    // Without the tag, or at the end of the stream, the position goes back to just after the wait
    // fields, and the routine counts as loaded when the seek lands there.
    return stream.Seek(afterFields, SeekOrigin::Begin) == afterFields;
  }
  uint8_t hasBackup;
  if (!stream.ReadU32(RoutineMode) || !stream.ReadU8(hasBackup)) return false;
  if (hasBackup == 0) return true;
  TResultBackup& b = CreateResultBackup();
  return ReadInts(stream, b.ResultInt) && ReadTexts(stream, b.ResultStr) && ReadTexts(stream, b.ResultObj) &&
         ReadStreamString(stream, b.ResultBtn) && ReadInts(stream, b.ResultBtnInt) &&
         ReadTexts(stream, b.ResultBtnStr) && stream.ReadI32(b.ResultClkInt) && stream.ReadI32(b.ResultStopInt);
}

bool TScriptRoutine::SaveToStream(Stream& stream) {
  return Saving([&] { Write(stream); });
}

bool TScriptRoutine::LoadFromStream(Stream& stream) {
  if (Read(stream)) return true;
  // A failed read leaves no partial stack behind.
  Clear();
  return false;
}

// --- thread ---

TScriptRoutine& TScriptThread::Push() {
  TScriptRoutine& routine = TScriptThreadBase::Push();
  // The routine is kept even past the limit; each such push logs.
  if (GetCount() > kMaxScriptStackDepth) LogError(kRoutineStackFull);
  return routine;
}

int TScriptThread::FindRoutineByLabel(std::string_view label) const {
  for (int i = GetCount() - 1; i >= 0; --i) {
    const TScriptRoutine& routine = *items_[static_cast<size_t>(i)];
    // Routines without blocks are skipped, and the search runs top-down, so the innermost call
    // frame with the label wins.
    if (routine.GetCount() > 0 && CompareNames(routine.GetItem(0)->LabelName, label) == 0) return i;
  }
  return -1;
}

bool TScriptThread::SaveToStream(Stream& stream) {
  return Saving([&] {
    stream.WriteU32(static_cast<uint32_t>(items_.size()));
    for (const auto& routine : items_) {
      // As in Write, a routine's failure is rethrown so the whole save returns false.
      if (!routine->SaveToStream(stream)) throw StreamStringTooLong();
    }
  });
}

bool TScriptThread::LoadFromStream(Stream& stream) {
  const int64_t start = stream.Position();
  // Routines load into a separate list, so items_ stays untouched until all of them succeed.
  std::vector<std::unique_ptr<TScriptRoutine>> loaded;
  uint32_t count;
  bool ok = ReadCount(stream, count);
  for (uint32_t i = 0; ok && i < count; ++i) {
    loaded.push_back(std::make_unique<TScriptRoutine>());
    ok = loaded.back()->LoadFromStream(stream);
  }
  if (!ok) {
    // The stream goes back to where the thread began.
    stream.Seek(start, SeekOrigin::Begin);
    return false;
  }
  // The old routines are destroyed here rather than kept as spares.
  items_ = std::move(loaded);
  return true;
}

}  // namespace kel
