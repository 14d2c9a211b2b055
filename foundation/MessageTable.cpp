/*
 * Holds the engine-wide message table, built on first use, and fills it from the message data file
 * or its text fallback.
 */
#include "foundation/MessageTable.h"

namespace kel {

KeyValueLines& MessageTable() {
  static KeyValueLines table;
  return table;
}

std::string MessageText(std::string_view key) { return MessageTable().Value(key); }

void LoadMessageText(KeyValueLines& table, Stream* stream) {
  if (stream) table.LoadFromStream(*stream);
}

bool LoadMessageTableFile(const DataFileReader& read) {
  auto stream = ReadDataStream(read, kMessageTableFile);
  // The text file is tried only when the data file cannot be read.
  if (!stream) stream = ReadDataStream(read, kMessageTableTextFile);
  if (!stream) return false;
  LoadMessageText(MessageTable(), stream.get());
  return true;
}

}  // namespace kel
