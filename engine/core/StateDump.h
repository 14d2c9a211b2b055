#pragma once
// The state document of a headless run: why the run stopped, the error-log lines, each
// script thread's position and every variable of the system, game and local tables, and
// the message boxes shown. JSON, text in UTF-8; its shape is documented with kelrun.

#include <string>
#include <vector>

#include "platform/headless/ScriptedMessageBoxes.h"

namespace kel {

class TKelScript;

// A shown picture written to a file (kelrun --frames).
struct RecordedFrame {
  int tick = 0;
  std::string file;    // name within the frames folder
  std::string sha256;  // lower-case hex of the picture's RGBA bytes
};

struct RunSummary {
  std::string halt;  // "ticks", "ended", "error", "stopped", "closed", "fatal" or "setup"
  int ticks = 0;     // ticks run
  uint32_t clockMs = 0;
  int state = -1;     // the engine state; -1 without an engine
  int haltMode = -1;  // the engine's halt mode; -1 without an engine
  std::vector<std::string> haltText;  // the halt screen's texts (CP932)
  std::vector<RecordedFrame> frames;
};

// The whole document. `boxes` is the transcript of the message boxes and dialogs shown.
std::string DumpState(const RunSummary& run, const std::vector<TKelScript*>& threads,
                      const std::vector<platform::MessageBoxRecord>& boxes);

// A JSON string literal of CP932 text.
std::string JsonString(std::string_view cp932);
// The same, appended to out.
void AppendJsonString(std::string& out, std::string_view cp932);

}  // namespace kel
