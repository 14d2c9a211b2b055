#pragma once
// The text-file object behind the script's "file" object: one data file held as lines,
// with key=value and line queries; it remembers the file's name so that a loaded game
// reloads it.

#include <string>
#include <string_view>

#include "foundation/DataFileReader.h"
#include "foundation/KeyValueLines.h"
#include "foundation/Stream.h"

namespace kel {

class TFileIOLib {
 public:
  // read: the data-file lookup; resolve (optional): the name a file is found under, which
  // is what gets remembered (the name as given without it).
  explicit TFileIOLib(DataFileReader read, DataNameResolver resolve = {})
      : read_(std::move(read)), resolve_(std::move(resolve)) {}

  // Found: the lines become the file's lines and its name is remembered; not found:
  // false, lines and name unchanged.
  bool LoadFromFile(std::string_view name);
  // The text after the first "=" of the first line whose key matches without regard to
  // case; empty when none.
  std::string GetValue(std::string_view key) const { return Lines.Value(key); }
  // That line, or empty outside 0..Count()-1.
  std::string GetLine(int index) const;
  int Count() const { return static_cast<int>(Lines.Count()); }
  const std::string& FileName() const { return Name; }
  void Clear();

  // The remembered name as a stream string; false when it cannot be written.
  bool SaveToStream(Stream& stream) const;
  // Reads the name and, when not empty, loads that file (an empty name keeps the lines).
  // False only when the stream ends early.
  bool LoadFromStream(Stream& stream);

 private:
  DataFileReader read_;
  DataNameResolver resolve_;
  KeyValueLines Lines;
  std::string Name;
};

}  // namespace kel
