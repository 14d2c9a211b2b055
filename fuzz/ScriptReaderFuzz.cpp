// The script reader on arbitrary script bytes: up to three files (split at "\xFF\xFE")
// that may include one another, read to the end with rules of every mode, jumped about,
// and saved and restored.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "engine/bindings/BRegExp.h"
#include "engine/interpreter/KelReader.h"
#include "foundation/CaseFold.h"
#include "foundation/ErrorLog.h"

// The first byte is taken as flags and never as script text, so an empty input is skipped; the 64
// KiB cap keeps each run short.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  if (size < 1 || size > 64 * 1024) return 0;
  LoadBregExpDLL("DLL\\BREGEXP.dll");
  // Errors are expected here: keep them off the disk and out of memory.
  SetErrorLogFolder("/dev/null/none");
  ClearErrorLog();
  // Bit 1 and bit 2 switch the reader's two compatibility modes, bit 4 installs the replace rules
  // and line prefixes, and bit 8 allows jumps on label lines.
  const uint8_t flags = data[0];
  std::string all(reinterpret_cast<const char*>(data + 1), size - 1);
  std::map<std::string, std::string> files;
  const char* names[] = {"main.s", "a.s", "dir\\b.s"};
  size_t start = 0;
  // The first two files end at the next "\xFF\xFE" and the third takes everything left, separators
  // included; "X\xFF\xFEY" gives main.s = "X" and a.s = "Y", and dir\b.s does not exist.
  for (int i = 0; i < 3; ++i) {
    size_t end = i < 2 ? all.find("\xFF\xFE", start) : std::string::npos;
    files[CaseFold(names[i])] = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) break;
    start = end + 2;
  }
  // A name resolves, unchanged, only when its folded form is one of the split files; otherwise the
  // resolver gives an empty string.
  ScriptSource source{
      [&](std::string_view name) { return files.count(CaseFold(name)) ? std::string(name) : std::string(); },
      [&](std::string_view name, std::string& bytes) {
        auto it = files.find(CaseFold(name));
        if (it == files.end()) return false;
        bytes = it->second;
        return true;
      }};
  TKelReader reader(source);
  reader.OldStringWordEnable = flags & 1;
  reader.OldScriptReplaceAddReturnCode = flags & 2;
  if (flags & 4) {
    // One rule for each mode from 0 to 4, with patterns in several regex forms.
    reader.AddReplaceRule("a", "\\b", 0);
    reader.AddReplaceRule("m/^x/", "\\y", 1);
    reader.AddReplaceRule("s/(\\w)\\1/<$1>/g", "", 2);
    reader.AddReplaceRule("/,/", "\\p", 3);
    reader.AddReplaceRule("tr/a-z/A-Z/s", "", 4);
    reader.SetTextLinePrefix("\\mes ");
    reader.SetEmptyLinePrefix("\\br");
  }
  if (!reader.LoadFile("main.s", false)) return 0;
  int jumps = 0;
  // The 2000-step cap keeps a script that loops through its own includes from hanging the run.
  for (int steps = 0; steps < 2000 && !reader.IsAtEnd(); ++steps) {
    std::string command = reader.ReadCommand();
    // The counter advances only on lines that qualify, so at most 16 jumps happen per input.
    if (command.size() > 2 && command[0] == '@' && (flags & 8) && jumps++ < 16) reader.Jump("a.s", command);
  }
  // Iterates over a copy, so a GotoLabel or ReadCommand that changes the label list cannot
  // invalidate the loop.
  for (const TLabelData& label : std::vector<TLabelData>(reader.Labels())) {
    reader.GotoLabel(label.Name, 1, 3);
    reader.ReadCommand();
  }
  MemoryStream saved;
  if (reader.SaveToStream(&saved)) {
    // Writing left the stream at its end; restoring must read from the start.
    saved.Seek(0, SeekOrigin::Begin);
    TKelReader restored(source);
    restored.LoadFromStream(&saved);
    restored.ReadCommand();
  }
  return 0;
}
