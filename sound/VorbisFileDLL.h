#pragma once
// The Ogg Vorbis decoder binding. The decoder library is linked in; the binding keeps the
// library's entry names (with their "wu_" prefix) in one table and binds each entry by name,
// so that the callers see the same calls. The decoder reads from our streams through four
// call-backs; the stream handed to an open is owned by the decoder from then on.

#include <memory>
#include <string>

#include <vorbis/vorbisfile.h>

#include "foundation/Stream.h"

namespace kel {

class TVorbisFileDLL {
 public:
  explicit TVorbisFileDLL(bool detectProcessor) : detectProcessor_(detectProcessor) {}

  // Binds every entry; raises std::runtime_error with the library's message when one is missing.
  bool Load(const std::string& path);
  const std::string& FileName() const { return fileName_; }

  // The calls of the sound layer; each takes the decoder handle first.
  int Clear(OggVorbis_File* vf) const { return ov_clear(vf); }
  vorbis_comment* Comment(OggVorbis_File* vf) const { return ov_comment(vf, -1); }
  vorbis_info* Info(OggVorbis_File* vf) const { return ov_info(vf, -1); }
  ogg_int64_t PcmTotal(OggVorbis_File* vf) const { return ov_pcm_total(vf, -1); }
  // 16-bit signed little-endian samples.
  long Read(OggVorbis_File* vf, char* buffer, int length, int* section) const {
    return ov_read(vf, buffer, length, 0, 2, 1, section);
  }
  long Seekable(OggVorbis_File* vf) const { return ov_seekable(vf); }
  int TimeSeek(OggVorbis_File* vf, double seconds) const { return ov_time_seek(vf, seconds); }
  int PcmSeek(OggVorbis_File* vf, ogg_int64_t sample) const { return ov_pcm_seek(vf, sample); }
  double TimeTell(OggVorbis_File* vf) const { return ov_time_tell(vf); }
  double TimeTotal(OggVorbis_File* vf) const { return ov_time_total(vf, -1); }
  // Opens over source; the decoder owns it when this succeeds, the caller keeps it otherwise.
  int OpenCallbacks(std::unique_ptr<Stream>& source, OggVorbis_File* vf) const;

  // The entries, in the library's order.
  void (*wu_SetCPUType)(int) = nullptr;
  int (*wu_DetectCPU)() = nullptr;
  void (*wu_ScaleOutput)(int) = nullptr;
  vorbis_info* (*ov_info)(OggVorbis_File*, int) = nullptr;
  int (*ov_clear)(OggVorbis_File*) = nullptr;
  int (*ov_open_callbacks)(void*, OggVorbis_File*, const char*, long, ov_callbacks) = nullptr;
  int (*ov_test_callbacks)(void*, OggVorbis_File*, const char*, long, ov_callbacks) = nullptr;
  int (*ov_test_open)(OggVorbis_File*) = nullptr;
  long (*ov_bitrate)(OggVorbis_File*, int) = nullptr;
  long (*ov_bitrate_instant)(OggVorbis_File*) = nullptr;
  long (*ov_streams)(OggVorbis_File*) = nullptr;
  long (*ov_serialnumber)(OggVorbis_File*, int) = nullptr;
  long (*ov_seekable)(OggVorbis_File*) = nullptr;
  ogg_int64_t (*ov_raw_total)(OggVorbis_File*, int) = nullptr;
  double (*ov_time_total)(OggVorbis_File*, int) = nullptr;
  ogg_int64_t (*ov_pcm_total)(OggVorbis_File*, int) = nullptr;
  int (*ov_raw_seek)(OggVorbis_File*, ogg_int64_t) = nullptr;
  int (*ov_pcm_seek)(OggVorbis_File*, ogg_int64_t) = nullptr;
  int (*ov_pcm_seek_page)(OggVorbis_File*, ogg_int64_t) = nullptr;
  int (*ov_time_seek)(OggVorbis_File*, double) = nullptr;
  int (*ov_time_seek_page)(OggVorbis_File*, double) = nullptr;
  int (*ov_raw_seek_lap)(OggVorbis_File*, ogg_int64_t) = nullptr;
  int (*ov_pcm_seek_lap)(OggVorbis_File*, ogg_int64_t) = nullptr;
  int (*ov_pcm_seek_page_lap)(OggVorbis_File*, ogg_int64_t) = nullptr;
  int (*ov_time_seek_lap)(OggVorbis_File*, double) = nullptr;
  int (*ov_time_seek_page_lap)(OggVorbis_File*, double) = nullptr;
  ogg_int64_t (*ov_raw_tell)(OggVorbis_File*) = nullptr;
  ogg_int64_t (*ov_pcm_tell)(OggVorbis_File*) = nullptr;
  double (*ov_time_tell)(OggVorbis_File*) = nullptr;
  vorbis_comment* (*ov_comment)(OggVorbis_File*, int) = nullptr;
  long (*ov_read_float)(OggVorbis_File*, float***, int, int*) = nullptr;
  long (*ov_read)(OggVorbis_File*, char*, int, int, int, int, int*) = nullptr;
  int (*ov_crosslap)(OggVorbis_File*, OggVorbis_File*) = nullptr;

  ov_callbacks callbacks{};

 private:
  bool detectProcessor_;
  std::string fileName_;
};

// Creates the process's binding (replacing any previous one) and loads it; false on failure.
bool CreateVorbisFileDLL(const std::string& path);
void FreeVorbisFileDLL();
// The process's binding, bound to the linked decoder on first use when start-up has not. A
// holder keeps it alive across a FreeVorbisFileDLL.
std::shared_ptr<const TVorbisFileDLL> VorbisFileDLL();

}  // namespace kel
