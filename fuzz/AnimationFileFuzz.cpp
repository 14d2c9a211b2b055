// The ".b" reader on arbitrary bytes. The first byte picks how the rest is used: as a whole
// file, or as the decompressed motion data of a new-family or an old-family file (so that
// the fuzzer reaches the motion parser without having to build compressed streams). Each
// file is read twice (the second time from the motion-data cache) and every layer of a
// loaded animation is interpolated at a few times.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "animation/ABMPFile.h"
#include "animation/ABMPLayerState.h"
#include "animation/MotionDataManager.h"
#include "foundation/Compressor.h"
#include "foundation/ErrorLog.h"
#include "tools/AnimationWriter.h"

namespace {

class Media : public kel::TABMPMedia {
 public:
  bool LoadImages(const std::vector<kel::TABMPImageRecord>& images) override {
    sizes.clear();
    for (const auto& r : images) {
      int32_t w = 0, h = 0;
      kel::ProbeImageSize(r.Data, w, h);
      sizes.emplace_back(w, h);
    }
    return true;
  }
  bool LoadSounds(const std::vector<kel::TABMPSoundRecord>&) override { return true; }
  void GetImageSize(size_t index, int32_t& width, int32_t& height) override {
    if (index < sizes.size()) std::tie(width, height) = sizes[index];
  }
  std::vector<std::pair<int32_t, int32_t>> sizes;
};

std::string Tag(std::string_view text) {
  std::string field(16, '\0');
  field.replace(0, text.size(), text);
  return field;
}

std::string U32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  kel::SetErrorLogFolder("/nonexistent-kel-fuzz");
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string file;
  switch (data[0] % 3) {
    case 0:
      file = std::string(rest);
      break;
    case 1: {
      // Tag choice from the byte itself; the rest is the motion data.
      static const char* kData[] = {"abdata10", "abdata11", "abdata12", "abdata13"};
      static const char* kFile[] = {"abmp10", "abmp11", "abmp12"};
      std::string packed = kel::CompressBytes(rest);
      file = Tag(kFile[(data[0] >> 2) % 3]) + Tag(kData[(data[0] >> 4) % 4]) + U32(static_cast<uint32_t>(packed.size())) +
             packed + Tag("abimage10") + std::string(1, '\0') + Tag("absound10") + std::string(1, '\0');
      break;
    }
    default: {
      std::string header(12, '\0');
      header.replace(0, 5, "ABMP7");
      header[8] = static_cast<char>(data[0] >> 2);
      std::string packed = kel::CompressBytes(rest);
      file = header + U32(static_cast<uint32_t>(packed.size())) + packed + U32(0);
      break;
    }
  }
  kel::TMotionDataManager cache;
  Media media;
  for (int round = 0; round < 2; ++round) {
    kel::MemoryStream stream(file);
    kel::TABMPLoadResult result;
    if (!kel::ReadAnimationFile(stream, "fuzz.b", cache, media, result)) break;
    kel::TABMPLayerState state;
    for (const auto& motion : result.Data->Motions) {
      for (const auto& layer : motion->Layers) {
        for (float t : {-1.0f, 0.0f, 499.5f, 1000.0f, 1e9f}) kel::ComputeLayerState(*layer, t, 0x35246, state);
      }
    }
    cache.Release(result.Data);
  }
  kel::ClearErrorLog();
  return 0;
}
