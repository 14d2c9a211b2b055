// The key-binding, camera and string-list stream loaders on arbitrary bytes: the first byte
// chooses the loader. A load either fails and leaves the object as it was, or succeeds and saves back
// to bytes that load to the same bytes again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/EventInputDevice.h"
#include "platform/headless/VirtualClock.h"
#include "scene/Camera.h"
#include "scene/Input.h"
#include "scene/ScriptObjectClasses.h"
#include "scene/SystemKey.h"

namespace {

template <typename T>
std::string Saved(T& object) {
  kel::MemoryStream out;
  object.SaveToStream(out);
  return out.Bytes();
}

template <typename T>
void Check(T& object, T& copy, const std::string& bytes) {
  const std::string before = Saved(object);
  kel::MemoryStream in(bytes);
  if (!object.LoadFromStream(in)) {
    if (Saved(object) != before) __builtin_trap();
    return;
  }
  const std::string once = Saved(object);
  kel::MemoryStream again(once);
  if (!copy.LoadFromStream(again) || Saved(copy) != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 3 == 2) {
    TKelObjectDataStringList list("l"), copy("c");
    list.Lines = {"kept"};
    Check(list, copy, bytes);
  } else if (data[0] & 1) {
    TCamera camera, copy;
    Check(camera, copy, bytes);
    for (uint32_t i = 0; i < 4; ++i) camera.Update(static_cast<int32_t>(i * 0x3FFFFFFFu));
  } else {
    platform::VirtualClock clock;
    platform::EventInputDevice device;
    TInput input(device, clock);
    TKelSystemKey keys(input), copy(input);
    keys.Add(1, "kept", "", "", "");
    Check(keys, copy, bytes);
    keys.Poll();
  }
  return 0;
}
