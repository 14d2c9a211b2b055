#pragma once
// The snapshots of the "mdat" objects: (name, bytes) pairs in insertion order. Their stream
// form: u32 count, then per entry the name as a stream string, u32 size and the bytes. The
// bytes count against the script-data budget while they are held.

#include <string>
#include <vector>

#include "engine/interpreter/KelSaveData.h"

namespace kel {

class KelStackSaveData : public TKelStackSaveData {
 public:
  KelStackSaveData() = default;
  ~KelStackSaveData() override;
  KelStackSaveData(const KelStackSaveData&) = delete;
  KelStackSaveData& operator=(const KelStackSaveData&) = delete;

  void Clear() override;
  int Count() const override { return static_cast<int>(entries_.size()); }
  int IndexOf(std::string_view name) const override;
  std::string Name(int index) const override;
  const std::string* Data(int index) const override;
  bool Put(std::string_view name, std::string data) override;
  bool DeleteAt(int index) override;
  bool DeleteByName(std::string_view name) override;
  bool SaveToStream(Stream& stream) override;
  bool LoadFromStream(Stream& stream) override;
  bool SkipStream(Stream& stream) override;

 private:
  struct Entry {
    std::string name;
    std::string folded;
    std::string data;
  };
  static uint64_t Cost(const Entry& e) { return e.name.size() + e.data.size(); }
  // Reads a whole set into out (or only past it, when out is null); false for a damaged one
  // or one over the budget. cost: what was taken from the budget, also on failure.
  static bool ReadSet(Stream& stream, std::vector<Entry>* out, uint64_t& cost);
  std::vector<Entry> entries_;
  uint64_t charged_ = 0;
};

}  // namespace kel
