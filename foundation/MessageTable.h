#pragma once
// The message table: every dialog text and button caption of the engine as key=text
// lines, looked up by key without regard to case ("OK", "APPCLOSE_Text", ...). Texts may
// hold the placeholders "%%%app" and "%%%n", which the message boxes replace.

#include <string>
#include <string_view>

#include "foundation/DataFileReader.h"
#include "foundation/KeyValueLines.h"
#include "foundation/Stream.h"

namespace kel {

inline constexpr std::string_view kMessageTableFile = "System\\etc\\Message.dat";
inline constexpr std::string_view kMessageTableTextFile = "System\\etc\\Message.txt";

// The global table (empty until loaded).
KeyValueLines& MessageTable();
// The text of a key in the global table; empty when absent.
std::string MessageText(std::string_view key);

// Replaces the table's lines by the stream's lines (from its position); nothing for null.
void LoadMessageText(KeyValueLines& table, Stream* stream);
// "System\etc\Message.dat", else "System\etc\Message.txt", into the global table; false,
// with the table unchanged, when neither exists.
bool LoadMessageTableFile(const DataFileReader& read);

}  // namespace kel
