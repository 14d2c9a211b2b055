#pragma once
// The one budget for script data: the elements and string bytes of every variable table,
// and a cap on one string's length. Going past either is a script error (an exception the
// frame catches), never an abort of the program.

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

namespace kel {

// Thrown before the allocation that would pass the budget; the frame logs it and halts.
class ScriptMemoryError : public std::bad_alloc {
 public:
  explicit ScriptMemoryError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

class ScriptMemory {
 public:
  static constexpr uint64_t kDefaultLimit = uint64_t{1} << 30;
  // One string may hold at most this many bytes.
  static constexpr size_t kMaxTextLength = size_t{256} << 20;
  // What one element slot is counted as, besides a string's bytes.
  static constexpr uint64_t kSlotBytes = 32;

  static void SetLimit(uint64_t bytes);
  static uint64_t Limit();
  static uint64_t Used();
  // Takes the bytes from the budget; throws ScriptMemoryError (nothing taken) when they
  // do not fit.
  static void Take(uint64_t bytes);
  // As Take, but false instead of the exception.
  static bool TryTake(uint64_t bytes);
  static void Give(uint64_t bytes);
  // Throws ScriptMemoryError when a string of this length is over the cap.
  static void CheckTextLength(uint64_t length);

  // A line or expression at least this long is worked on without the kept splits and
  // programs, and its working copies are counted against the budget while it runs.
  static constexpr size_t kLongText = size_t{64} << 10;
};

// Bytes taken from the budget for as long as it lives (the working copies of one long
// line); nothing for shorter texts. Throws ScriptMemoryError, nothing taken, when they do
// not fit.
class ScriptMemoryHold {
 public:
  explicit ScriptMemoryHold(size_t textLength) {
    if (textLength < ScriptMemory::kLongText) return;
    ScriptMemory::Take(textLength);
    bytes_ = textLength;
  }
  ~ScriptMemoryHold() {
    if (bytes_) ScriptMemory::Give(bytes_);
  }
  ScriptMemoryHold(const ScriptMemoryHold&) = delete;
  ScriptMemoryHold& operator=(const ScriptMemoryHold&) = delete;

 private:
  uint64_t bytes_ = 0;
};

}  // namespace kel
