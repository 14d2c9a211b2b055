#pragma once
// The search-path list of a script context: file names of script commands resolve next to
// the running script first, then as given, then under each search path in order. Badly
// formed relative paths are repaired, and unless the list is quiet each repair and each
// missing file is reported to the error log. The list is part of the saved game state.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/KelStringList.h"

namespace kel {

class TKelPath : public TKelStringList {
 public:
  // Whether a data file of that name exists; without it every lookup fails.
  using ExistsHook = std::function<bool(std::string_view name)>;
  // Told the name found, when the caller asks for it.
  using FoundHook = std::function<void(std::string_view name)>;
  // The folder of the running script ("" or ending in "\").
  using BasePathHook = std::function<std::string()>;

  void SetExistsHook(ExistsHook hook) { exists_ = std::move(hook); }
  void SetFoundHook(FoundHook hook) { found_ = std::move(hook); }
  void SetBasePathHook(BasePathHook hook) { basePath_ = std::move(hook); }

  // Saved and loaded with the list, cleared by Clear; its meaning is the path object's.
  uint8_t Flag() const { return Flag_; }
  void SetFlag(uint8_t flag) { Flag_ = flag; }
  // Set: no error-log reports.
  bool Quiet() const { return Quiet_ != 0; }
  void SetQuiet(bool on) { Quiet_ = on ? 1 : 0; }

  void Clear() override;
  // Folder names are kept with a final "\".
  void Add(std::string_view s) override;
  // The list, then the flag byte.
  bool SaveToStream(Stream& stream) const override;
  bool LoadFromStream(Stream& stream) override;

  // Collapses ".." steps, drops a leading "\", folds "\\" to "\" and turns "/" into "\";
  // with warn, each repair is reported.
  std::string NormalizePath(std::string_view path, bool warn) const;
  // The usable name of the file, or empty (reported with warn).
  std::string FindFile(std::string_view name, bool callFound, bool warn) const;

 private:
  void Report(std::string_view text, std::string_view path, bool warn) const;

  ExistsHook exists_;
  FoundHook found_;
  BasePathHook basePath_;
  uint8_t Flag_ = 0;
  uint8_t Quiet_ = 0;
};

}  // namespace kel
