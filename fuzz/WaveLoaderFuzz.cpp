// The WAVE reader on arbitrary bytes: every outcome is a block or nullptr, the block being
// whole 44100 Hz stereo frames.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sound/WaveLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kel::MemoryStream in(std::string(reinterpret_cast<const char*>(data), size));
  auto block = kel::LoadWaveToPCM(&in);
  if (block && block->Bytes().size() % 4 != 0) std::abort();
  if (block && block->Bytes().size() > 4 * size + 16) std::abort();
  return 0;
}
