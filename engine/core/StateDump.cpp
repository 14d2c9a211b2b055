/*
 * Builds the headless run's JSON document as one growing string: the run summary, the error log,
 * one record per script thread, the first thread's three variable tables, the message-box
 * transcript split into two arrays, and the recorded frames. Every text goes through
 * AppendJsonString, which converts CP932 to UTF-8 in bounded pieces and escapes it. Separators are
 * written by hand, so an empty array closes on the same line and a non-empty one puts each item on
 * its own indented line.
 */
#include "engine/core/StateDump.h"

#include <algorithm>
#include <cstdio>

#include "engine/interpreter/KelCalculation.h"
#include "engine/interpreter/KelReader.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/ScriptThread.h"
#include "foundation/ErrorLog.h"
#include "foundation/TextRoutines.h"
#include "platform/Cp932.h"

namespace kel {

namespace {

void AppendEscaped(std::string& out, std::string_view utf8) {
  for (unsigned char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

// An unknown kind reads "none".
const char* KindName(uint8_t kind) {
  switch (kind) {
    case kValueInt:
      return "int";
    case kValueString:
      return "str";
    case kValueObject:
      return "obj";
    default:
      return "none";
  }
}

// Writes one object per variable, with its name, type, kind, key, flags, the four dimensions from
// Dim3 down to Dim0, and every element.
void DumpTable(std::string& out, const TValue& table) {
  out += "[";
  for (int v = 0; v < table.Count(); ++v) {
    const TValueData& data = table.Variable(v);
    const TValueArrayCustom& array = *data.Array;
    out += v ? ",\n    " : "\n    ";
    // Key is cast to int16_t, so it prints signed: a key of 0xFFFF prints as -1.
    out += "{\"name\":" + JsonString(array.Name) + ",\"type\":" + JsonString(array.TypeName) + ",\"kind\":\"" +
           KindName(array.Kind) + "\",\"key\":" + std::to_string(static_cast<int16_t>(data.Key)) +
           ",\"flags\":" + std::to_string(data.Flags) + ",\"dims\":[" + std::to_string(array.Dim3) + "," +
           std::to_string(array.Dim2) + "," + std::to_string(array.Dim1) + "," + std::to_string(array.Dim0) +
           "],\"values\":[";
    // Texts are read in place: a variable can hold hundreds of megabytes.
    const std::vector<std::string>* texts = nullptr;
    // Only string and object arrays give a text vector; any other array leaves texts null and
    // reads each element through GetElement.
    if (const auto* strings = dynamic_cast<const TValueArrayString*>(&array)) texts = &strings->Elements;
    if (const auto* objects = dynamic_cast<const TValueArrayObject*>(&array)) texts = &objects->Elements;
    for (int32_t i = 0; i < array.Count; ++i) {
      if (i) out += ",";
      // An index past the stored texts falls back to GetElement, so every one of Count elements
      // still gets a value.
      if (texts && static_cast<size_t>(i) < texts->size()) {
        AppendJsonString(out, (*texts)[static_cast<size_t>(i)]);
        continue;
      }
      TReturnValue value;
      array.GetElement(i, value);
      // Any kind other than int prints the returned Text as a string.
      out += array.Kind == kValueInt ? std::to_string(value.Int) : JsonString(value.Text);
    }
    out += "]}";
  }
  out += table.Count() ? "\n  ]" : "]";
}

}  // namespace

std::string JsonString(std::string_view cp932) {
  std::string out;
  AppendJsonString(out, cp932);
  return out;
}

void AppendJsonString(std::string& out, std::string_view cp932) {
  out += '"';
  // Converted a piece at a time, cut between characters, so that a long text costs no
  // whole converted copy besides the document.
  constexpr size_t kPiece = 64 << 10;
  for (size_t at = 0; at < cp932.size();) {
    size_t end = std::min(at + kPiece, cp932.size());
    size_t cut = at;
    while (cut < end) cut += IsSJISLeadByte(cp932[cut]) ? 2 : 1;
    end = std::min(cut, cp932.size());
    AppendEscaped(out, platform::Cp932ToUtf8(cp932.substr(at, end - at)));
    at = end;
  }
  out += '"';
}


// Every pointer in threads is dereferenced, so none may be null.
std::string DumpState(const RunSummary& run, const std::vector<TKelScript*>& threads,
                      const std::vector<platform::MessageBoxRecord>& boxes) {
  std::string out = "{\n";
  out += "  \"format\": 1,\n";
  out += "  \"halt\": " + JsonString(run.halt) + ",\n";
  out += "  \"ticks\": " + std::to_string(run.ticks) + ",\n";
  out += "  \"clockMs\": " + std::to_string(run.clockMs) + ",\n";
  out += "  \"state\": " + std::to_string(run.state) + ",\n";
  out += "  \"haltMode\": " + std::to_string(run.haltMode) + ",\n";
  out += "  \"haltText\": [";
  for (size_t i = 0; i < run.haltText.size(); ++i) out += (i ? ", " : "") + JsonString(run.haltText[i]);
  out += "],\n";
  out += "  \"errors\": [";
  const std::vector<std::string>& lines = ErrorLogLines();
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? ",\n    " : "\n    ") + JsonString(lines[i]);
  out += lines.empty() ? "],\n" : "\n  ],\n";

  out += "  \"threads\": [";
  for (size_t t = 0; t < threads.size(); ++t) {
    TKelScript& script = *threads[t];
    out += t ? ",\n    " : "\n    ";
    // A thread that is not set up gives only its name; its position and routine are not asked for.
    if (!script.IsSetUp()) {
      out += "{\"name\":" + JsonString(script.Name()) + "}";
      continue;
    }
    // position is read at indexes 0 to 2, and its line entry is written without quotes, so it must
    // hold a number's text.
    const std::vector<std::string> position = script.GetScriptPosition(false, true);
    const TScriptRoutine& routine = script.CurrentRoutine();
    out += "{\"name\":" + JsonString(script.Name()) + ",\"file\":" + JsonString(script.Reader().GetFileName()) +
           ",\"labelFile\":" + JsonString(position[0]) + ",\"label\":" + JsonString(position[2]) +
           ",\"line\":" + position[1] + ",\"lineInLabel\":" + std::to_string(script.Reader().GetLineInLabel()) +
           ",\"depth\":" + std::to_string(script.Thread().GetCount()) +
           ",\"waitKind\":" + std::to_string(routine.WaitKind) + ",\"waitTime\":" + std::to_string(routine.WaitTime) +
           ",\"playMode\":" + std::to_string(script.State().PlayMode()) +
           ",\"playClock\":" + std::to_string(script.State().PlayClock()) +
           ",\"systemRequest\":" + std::to_string(script.SystemRequest) + "}";
  }
  out += threads.empty() ? "],\n" : "\n  ],\n";

  out += "  \"variables\": {";
  // Variables come only from the first thread, and only once it is set up; otherwise the object
  // stays {}.
  if (!threads.empty() && threads[0]->IsSetUp()) {
    TKelCalculation& calc = threads[0]->Calculation();
    out += "\n  \"system\": ";
    DumpTable(out, calc.GetSystemVarTable());
    out += ",\n  \"game\": ";
    DumpTable(out, calc.GetVarTable2());
    out += ",\n  \"local\": ";
    DumpTable(out, calc.GetVarTable3());
    out += "\n  ";
  }
  out += "},\n";

  // The message boxes and the exit dialog, then the other dialogs.
  out += "  \"messageBoxes\": [";
  // n counts the records that pass the filter, so the separators and the closing bracket follow
  // those records, not the size of boxes.
  size_t n = 0;
  for (const platform::MessageBoxRecord& box : boxes) {
    // Kinds "box" and "exit" go here and every other kind goes to dialogs, so each record lands in
    // exactly one array.
    if (box.kind != "box" && box.kind != "exit") continue;
    out += n++ ? ",\n    " : "\n    ";
    out += "{\"kind\":" + JsonString(box.kind) + ",\"caption\":" + JsonString(box.caption) +
           ",\"text\":" + JsonString(box.text) + ",\"buttons\":[";
    for (size_t b = 0; b < box.buttons.size(); ++b) {
      if (b) out += ',';
      out += JsonString(box.buttons[b]);
    }
    out += "],\"answer\":" + JsonString(box.answer) + "}";
  }
  out += n == 0 ? "],\n" : "\n  ],\n";
  out += "  \"dialogs\": [";
  n = 0;
  for (const platform::MessageBoxRecord& dialog : boxes) {
    if (dialog.kind == "box" || dialog.kind == "exit") continue;
    out += n++ ? ",\n    " : "\n    ";
    // Dialogs list no buttons; their typed input is written as text.
    out += "{\"kind\":" + JsonString(dialog.kind) + ",\"caption\":" + JsonString(dialog.caption) +
           ",\"answer\":" + JsonString(dialog.answer) + ",\"text\":" + JsonString(dialog.input) + "}";
  }
  out += n == 0 ? "],\n" : "\n  ],\n";

  out += "  \"frames\": [";
  for (size_t i = 0; i < run.frames.size(); ++i) {
    const RecordedFrame& frame = run.frames[i];
    out += i ? ",\n    " : "\n    ";
    out += "{\"tick\":" + std::to_string(frame.tick) + ",\"file\":" + JsonString(frame.file) +
           ",\"sha256\":" + JsonString(frame.sha256) + "}";
  }
  // frames is the last member, so it closes without a trailing comma.
  out += run.frames.empty() ? "]\n" : "\n  ]\n";
  out += "}\n";
  return out;
}

}  // namespace kel
