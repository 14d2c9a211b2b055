/*
 * Connects channel data access to the process's data-file name resolution and opening.
 */
#include "sound/SoundDataAccess.h"

#include "foundation/DataFileLookup.h"

namespace kel {

TSoundDataAccess TSoundDataAccess::Lookup() {
  return {[](std::string_view name) { return ResolveDataName(name); },
          [](std::string_view name) { return OpenDataFile(name); }};
}

}  // namespace kel
