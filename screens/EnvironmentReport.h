#pragma once
// The settings dialog's environment report: the program, its settings and what the
// system-information library answers about the machine, as lines of CP932 text under
// "■" headings. An answer the library does not give shows "N/A".

#include <functional>
#include <string>
#include <string_view>

#include "foundation/SystemData.h"

namespace kel {

struct ReportFacts {
  std::string date;         // today, in the short date form
  std::string title;        // the application title
  std::string path;         // the program's path
  std::string versionText;  // the version text the scripts gave
};

// The system-information query: the answer to a key, empty when unanswered.
using SystemInfoQuery = std::function<std::string(std::string_view key)>;

// Today's local date in the short form the report shows ("2024/05/06").
std::string TodayShortDate();

// Every line followed by CR LF.
std::string BuildEnvironmentReport(const ReportFacts& facts, const TSystemData& config, const SystemInfoQuery& query);

}  // namespace kel
