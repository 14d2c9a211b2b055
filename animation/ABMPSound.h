#pragma once
// The sound list of an animation: sound files (".wav" or ".ogg") that its sound events play
// on the effect channels.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation/ABMPData.h"
#include "animation/ABMPFile.h"

namespace kel {

class TABMPSoundData10 : public TABMPBaseClass {
 public:
  TABMPSoundData10(const TABMPBaseClass* owner, std::string name, bool shared);

  void Clear();
  // The file under that name (".wav" or ".ogg"); false for any other extension.
  bool Load(std::string_view bytes, std::string_view name);
  bool LoadRecord(const TABMPSoundRecord& record);
  bool HasData() const { return !Data.empty(); }

  uint8_t Kind = 1;
  uint8_t KindCopy = 1;
  std::string FileName;
  std::string LoadName;  // the name the channels load it under
  std::string Data;      // the sound file
};

class TABMPSound10 : public TABMPBaseClass {
 public:
  TABMPSound10(const TABMPBaseClass* owner, bool shared);

  void SetCount(size_t count);
  void Clear();
  bool LoadRecords(const std::vector<TABMPSoundRecord>& records);
  size_t Count() const { return entries_.size(); }
  TABMPSoundData10* Entry(size_t i) const { return i < entries_.size() ? entries_[i].get() : nullptr; }

  int32_t Version = 10;

 private:
  std::vector<std::unique_ptr<TABMPSoundData10>> entries_;
};

}  // namespace kel
