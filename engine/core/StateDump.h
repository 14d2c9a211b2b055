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
  std::string halt;  // "ticks", "ended", "error" or "setup"
  int ticks = 0;     // frames run
  uint32_t clockMs = 0;
};

// The whole document.
std::string DumpState(const RunSummary& run, const std::vector<TKelScript*>& threads,
                      const std::vector<platform::MessageBoxRecord>& boxes);

// A JSON string literal of CP932 text.
std::string JsonString(std::string_view cp932);

}  // namespace kel
