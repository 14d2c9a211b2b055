/*
 * Binds the decoder's entry names from a fixed table of linked functions and connects the
 * decoder's read, seek, close and tell call-backs to Stream objects. Load fills each function
 * field through Bind, which throws when a name is absent. CreateVorbisFileDLL turns that throw
 * into false, and VorbisFileDLL builds a binding on first use. One shared binding per process sits
 * behind a mutex, so holders keep it alive after a free.
 */
#include "sound/VorbisFileDLL.h"

#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace kel {

namespace {

// 関数(%s)の所得に失敗しました
const char kMissingEntry[] = "\x8A\xD6\x90\x94(%s)\x82\xCC\x8F\x8A\x93\xBE\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD";

// Processor tuning is the decoder's own business here.
void SetCPUType(int) {}
// Load passes this 0 to the no-op SetCPUType, so processor detection has no effect.
int DetectCPU() { return 0; }
void ScaleOutput(int) {}

using Entry = void (*)();
struct Binding {
  const char* name;
  Entry address;
};

// Erase gives every function one pointer type so the table can hold them all; Bind casts each
// back, and the field's type must match the real function's signature.
template <typename F>
Entry Erase(F* f) {
  return reinterpret_cast<Entry>(f);
}

// The library's exports by name.
const Binding kExports[] = {
    {"wu_SetCPUType", Erase(&SetCPUType)},
    {"wu_DetectCPU", Erase(&DetectCPU)},
    {"wu_ScaleOutput", Erase(&ScaleOutput)},
    {"wu_ov_info", Erase(&::ov_info)},
    {"wu_ov_clear", Erase(&::ov_clear)},
    {"wu_ov_open_callbacks", Erase(&::ov_open_callbacks)},
    {"wu_ov_test_callbacks", Erase(&::ov_test_callbacks)},
    {"wu_ov_test_open", Erase(&::ov_test_open)},
    {"wu_ov_bitrate", Erase(&::ov_bitrate)},
    {"wu_ov_bitrate_instant", Erase(&::ov_bitrate_instant)},
    {"wu_ov_streams", Erase(&::ov_streams)},
    {"wu_ov_serialnumber", Erase(&::ov_serialnumber)},
    {"wu_ov_seekable", Erase(&::ov_seekable)},
    {"wu_ov_raw_total", Erase(&::ov_raw_total)},
    {"wu_ov_time_total", Erase(&::ov_time_total)},
    {"wu_ov_pcm_total", Erase(&::ov_pcm_total)},
    {"wu_ov_raw_seek", Erase(&::ov_raw_seek)},
    {"wu_ov_pcm_seek", Erase(&::ov_pcm_seek)},
    {"wu_ov_pcm_seek_page", Erase(&::ov_pcm_seek_page)},
    {"wu_ov_time_seek", Erase(&::ov_time_seek)},
    {"wu_ov_time_seek_page", Erase(&::ov_time_seek_page)},
    {"wu_ov_raw_seek_lap", Erase(&::ov_raw_seek_lap)},
    {"wu_ov_pcm_seek_lap", Erase(&::ov_pcm_seek_lap)},
    {"wu_ov_pcm_seek_page_lap", Erase(&::ov_pcm_seek_page_lap)},
    {"wu_ov_time_seek_lap", Erase(&::ov_time_seek_lap)},
    {"wu_ov_time_seek_page_lap", Erase(&::ov_time_seek_page_lap)},
    {"wu_ov_raw_tell", Erase(&::ov_raw_tell)},
    {"wu_ov_pcm_tell", Erase(&::ov_pcm_tell)},
    {"wu_ov_time_tell", Erase(&::ov_time_tell)},
    {"wu_ov_comment", Erase(&::ov_comment)},
    {"wu_ov_read_float", Erase(&::ov_read_float)},
    {"wu_ov_read", Erase(&::ov_read)},
    {"wu_ov_crosslap", Erase(&::ov_crosslap)},
};

template <typename F>
void Bind(F*& field, const char* name) {
  // Linear search by name, where the first match wins.
  for (const Binding& b : kExports) {
    if (std::string_view(b.name) == name) {
      field = reinterpret_cast<F*>(b.address);
      return;
    }
  }
  char text[256];
  // The message is the format with the missing name inserted, truncated to fit the 256-byte
  // buffer.
  std::snprintf(text, sizeof text, kMissingEntry, name);
  throw std::runtime_error(text);
}

// The result is counted in elements of size; a zero size or count, or a product that would
// overflow size_t, reads nothing and returns 0.
size_t ReadCallback(void* buffer, size_t size, size_t count, void* source) {
  if (size == 0 || count == 0) return 0;
  if (count > SIZE_MAX / size) return 0;
  // The decoder divides by size itself; it asks with size 1.
  return static_cast<Stream*>(source)->Read(buffer, size * count) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence) {
  // Whence 1 and 2 are the C stdio current and end origins; any other value seeks from the
  // beginning.
  const SeekOrigin origin = whence == 1 ? SeekOrigin::Current : whence == 2 ? SeekOrigin::End : SeekOrigin::Begin;
  return static_cast<Stream*>(source)->Seek(offset, origin) < 0 ? -1 : 0;
}

int CloseCallback(void* source) {
  // Taking ownership here deletes the stream when the decoder closes, which is why a successful
  // open must release it.
  std::unique_ptr<Stream> owned(static_cast<Stream*>(source));
  return 0;
}

long TellCallback(void* source) { return static_cast<long>(static_cast<Stream*>(source)->Position()); }

std::mutex gBindingMutex;
// shared_ptr lets a caller keep using a binding after FreeVorbisFileDLL or a replacement resets
// this one.
std::shared_ptr<const TVorbisFileDLL> gBinding;

}  // namespace

bool TVorbisFileDLL::Load(const std::string& path) {
  // The path is only recorded; the entries always come from the linked table.
  fileName_ = path.empty() ? "vorbisfile.dll" : path;
  Bind(wu_SetCPUType, "wu_SetCPUType");
  Bind(wu_DetectCPU, "wu_DetectCPU");
  Bind(wu_ScaleOutput, "wu_ScaleOutput");
  Bind(ov_info, "wu_ov_info");
  Bind(ov_clear, "wu_ov_clear");
  Bind(ov_open_callbacks, "wu_ov_open_callbacks");
  Bind(ov_test_callbacks, "wu_ov_test_callbacks");
  Bind(ov_test_open, "wu_ov_test_open");
  Bind(ov_bitrate, "wu_ov_bitrate");
  Bind(ov_bitrate_instant, "wu_ov_bitrate_instant");
  Bind(ov_streams, "wu_ov_streams");
  Bind(ov_serialnumber, "wu_ov_serialnumber");
  Bind(ov_seekable, "wu_ov_seekable");
  Bind(ov_raw_total, "wu_ov_raw_total");
  Bind(ov_time_total, "wu_ov_time_total");
  Bind(ov_pcm_total, "wu_ov_pcm_total");
  Bind(ov_raw_seek, "wu_ov_raw_seek");
  Bind(ov_pcm_seek, "wu_ov_pcm_seek");
  Bind(ov_pcm_seek_page, "wu_ov_pcm_seek_page");
  Bind(ov_time_seek, "wu_ov_time_seek");
  Bind(ov_time_seek_page, "wu_ov_time_seek_page");
  Bind(ov_raw_seek_lap, "wu_ov_raw_seek_lap");
  Bind(ov_pcm_seek_lap, "wu_ov_pcm_seek_lap");
  Bind(ov_pcm_seek_page_lap, "wu_ov_pcm_seek_page_lap");
  Bind(ov_time_seek_lap, "wu_ov_time_seek_lap");
  Bind(ov_time_seek_page_lap, "wu_ov_time_seek_page_lap");
  Bind(ov_raw_tell, "wu_ov_raw_tell");
  Bind(ov_pcm_tell, "wu_ov_pcm_tell");
  Bind(ov_time_tell, "wu_ov_time_tell");
  Bind(ov_comment, "wu_ov_comment");
  Bind(ov_read_float, "wu_ov_read_float");
  Bind(ov_read, "wu_ov_read");
  Bind(ov_crosslap, "wu_ov_crosslap");
  // This is reached only if every Bind succeeded; otherwise the exception leaves callbacks zeroed.
  callbacks = ov_callbacks{&ReadCallback, &SeekCallback, &CloseCallback, &TellCallback};
  if (detectProcessor_) wu_SetCPUType(wu_DetectCPU());
  return true;
}

int TVorbisFileDLL::OpenCallbacks(std::unique_ptr<Stream>& source, OggVorbis_File* vf) const {
  const int result = ov_open_callbacks(source.get(), vf, nullptr, 0, callbacks);
  // On success the close call-back frees the stream; on failure the decoder has let go of it.
  if (result >= 0) static_cast<void>(source.release());
  return result;
}

bool CreateVorbisFileDLL(const std::string& path) {
  // If loading fails, the global stays empty and the next VorbisFileDLL call builds a fresh
  // binding.
  FreeVorbisFileDLL();
  auto binding = std::make_shared<TVorbisFileDLL>(true);
  try {
    // Loading runs outside the lock; only the swap into gBinding is guarded.
    binding->Load(path);
  } catch (const std::exception&) {
    return false;
  }
  std::lock_guard lock(gBindingMutex);
  gBinding = std::move(binding);
  return true;
}

void FreeVorbisFileDLL() {
  std::lock_guard lock(gBindingMutex);
  gBinding.reset();
}

std::shared_ptr<const TVorbisFileDLL> VorbisFileDLL() {
  std::lock_guard lock(gBindingMutex);
  if (!gBinding) {
    auto binding = std::make_shared<TVorbisFileDLL>(true);
    // No catch here: a throw leaves gBinding null, and the lock is released by unwinding.
    binding->Load("");
    gBinding = std::move(binding);
  }
  return gBinding;
}

}  // namespace kel
