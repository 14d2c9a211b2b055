#pragma once
// The state document of a headless run: why the run stopped, the error-log lines, each
// script thread's position and every variable of the system, game and local tables, and
// the message boxes shown. JSON, text in UTF-8; its shape is documented with kelrun.

#include <string>
#include <vector>

#include "platform/headless/ScriptedMessageBoxes.h"

namespace kel {

class TKelScript;

struct RunSummary {
  std::string halt;  // "ticks", "ended", "error", "stopped", "closed", "fatal" or "setup"
  int ticks = 0;     // ticks run
  uint32_t clockMs = 0;
  int state = -1;     // the engine state; -1 without an engine
  int haltMode = -1;  // the engine's halt mode; -1 without an engine
  std::vector<std::string> haltText;  // the halt screen's texts (CP932)
};

// The whole document.
std::string DumpState(const RunSummary& run, const std::vector<TKelScript*>& threads,
                      const std::vector<platform::MessageBoxRecord>& boxes);

// A JSON string literal of CP932 text.
std::string JsonString(std::string_view cp932);

}  // namespace kel
