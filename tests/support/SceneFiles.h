#pragma once
// A script harness set up for scene tests: pictures and animations are found first among its
// scripts, then through the data-file lookup the scene's loaders use; objects draw through the
// headless graphic parts and every object command set is installed.

#include <memory>
#include <string>
#include <string_view>

#include "commands/ObjectCommandSets.h"
#include "foundation/DataFileLookup.h"
#include "foundation/Stream.h"
#include "tests/engine/ScriptHarness.h"

namespace kel::test {

// `lookup` must outlive the harness's use of it; undo with InstallDataFiles(nullptr).
inline void ServeSceneFiles(ScriptHarness& h, DataFileLookup& lookup) {
  InstallDataFiles(&lookup);
  auto scripts = h.services.resolveDataName;
  h.services.resolveDataName = [&lookup, scripts](std::string_view name) {
    std::string found = scripts(name);
    return found.empty() ? lookup.ResolveDataName(name) : found;
  };
  auto read = h.services.openDataFile;
  h.services.openDataFile = [&lookup, read](std::string_view name, std::string& bytes) {
    if (read(name, bytes)) return true;
    std::unique_ptr<MemoryStream> file = lookup.OpenDataFile(name);
    if (!file) return false;
    bytes = file->TakeBytes();
    return true;
  };
  h.services.parts = &h.headless.graphicParts;
  InstallObjectCommands(h.Script().ObjectCommands());
}

}  // namespace kel::test
