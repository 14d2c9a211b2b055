/*
 * Builds the report as one string of CR LF-ended lines through a small Report helper that asks the
 * query for each value by a comma-separated key. Sections follow a fixed order: program facts, the
 * config numbers, then OS, DirectX, CPU, memory, display, sound, and one pair of lines per drive.
 */
#include "screens/EnvironmentReport.h"

#include <charconv>
#include <ctime>
#include <vector>

#include "foundation/TextRoutines.h"

namespace kel {

namespace {

constexpr std::string_view kHeading = "\x81\xA1";  // "■"
constexpr std::string_view kNotAnswered = "N/A";
constexpr std::string_view kAtLeast = " \x88\xC8\x8F\xE3";  // " 以上"

class Report {
 public:
  // Holds the query by reference, so a Report must not outlive the query it was built from.
  explicit Report(const SystemInfoQuery& query) : query_(query) {}

  void Heading(std::string_view name) { Line(std::string(kHeading) + std::string(name)); }
  void Line(std::string_view text) { text_.append(text).append("\r\n"); }
  // The answer to a key, "N/A" when there is none.
  std::string Ask(std::string_view key) const {
    // A missing query function counts as no answer.
    std::string answer = query_ ? query_(key) : std::string();
    return answer.empty() ? std::string(kNotAnswered) : answer;
  }
  // The answer as a whole number, "N/A" when there is none.
  std::string AskNumber(std::string_view key) const {
    const std::string answer = query_ ? query_(key) : std::string();
    int64_t value = 0;
    // Only a fully numeric answer passes. "1024" gives "1024" and "007" gives "7", while "1024MB",
    // " 12" or "+5" give "N/A": from_chars takes no leading space or plus sign, and the parsed end
    // must reach the end of the text.
    const auto [end, error] = std::from_chars(answer.data(), answer.data() + answer.size(), value);
    if (answer.empty() || error != std::errc() || end != answer.data() + answer.size()) return std::string(kNotAnswered);
    return std::to_string(value);
  }
  const std::string& Text() const { return text_; }

 private:
  const SystemInfoQuery& query_;
  std::string text_;
};

std::string Field(std::string_view label, std::string_view value) { return std::string(label) + std::string(value); }

}  // namespace

std::string TodayShortDate() {
  const std::time_t now = std::time(nullptr);
  // localtime returns shared static storage, or null on failure, which gives an empty string.
  const std::tm* local = std::localtime(&now);
  if (!local) return {};
  char text[32];
  // strftime returns 0 when the text does not fit, which also gives an empty string; the ten
  // characters of this form fit easily in 32.
  return std::strftime(text, sizeof text, "%Y/%m/%d", local) ? std::string(text) : std::string();
}

std::string BuildEnvironmentReport(const ReportFacts& facts, const TSystemData& config, const SystemInfoQuery& query) {
  Report r(query);
  auto number = [](int32_t value) { return std::to_string(value); };

  r.Heading("APPLICATION");
  r.Line(Field("Date   :", facts.date));
  r.Line(Field("Name   :", facts.title));
  r.Line(Field("Path   :", facts.path));
  r.Line(Field("Version:", r.Ask("File,FileVersion," + facts.path)));
  r.Line(Field("       :", facts.versionText));
  r.Line(Field("Type   :", "Relese"));

  r.Heading("CONFIG");
  r.Line(Field("Screen :", number(config.FullScreen)));
  r.Line(Field("Color  :", number(config.ColorMode)));
  r.Line(Field("FPSLim :", number(config.FPSLimit)));
  r.Line(Field("IL     :", number(config.Interlace)));
  r.Line(Field("SndLen :", number(config.StreamLength)));
  r.Line(Field("Movie  :", number(config.MovieDecoder)));
  r.Line(Field("CRC    :", number(config.CRCCheck)));
  r.Line(Field("Cache  :", number(config.CacheSize)));

  r.Heading("OS");
  r.Line(Field("Name   :", r.Ask("OS,Name")));
  r.Line("Version:Build " + r.Ask("OS,Build") + " (" + r.Ask("OS,CSDVersion") + ")");

  r.Heading("DirectX");
  r.Line("Version:" + r.Ask("DirectX,Version") + std::string(kAtLeast));
  for (std::string_view library : {"ddraw", "dsound", "dinput", "d3d8", "d3d9"}) {
    std::string label(library);
    // Pads the name to the seven-character label width, so "ddraw" becomes "ddraw  " and the colon
    // lines up with the other labels.
    label.resize(7, ' ');
    r.Line(label + ":" + r.Ask("File,FileVersion," + std::string(library) + ".dll"));
  }

  r.Heading("CPU");
  r.Line("Name   :" + r.Ask("CPU,Name") + " (famiry" + r.Ask("CPU,Famiry") + "/model" + r.Ask("CPU,Model") +
         "/stepping" + r.Ask("CPU,Stepping") + ")");
  r.Line(Field("Vender :", r.Ask("CPU,vender")));
  r.Line("Clock  :" + r.Ask("CPU,clock") + "MHz");
  r.Line("L1Cache:" + r.Ask("CPU,L1Cache") + "KB");
  r.Line("L2Cache:" + r.Ask("CPU,L2Cache") + "KB");
  r.Line(Field("MMX    :", r.Ask("CPU,MMX")));
  r.Line(Field("SSE    :", r.Ask("CPU,SSE")));
  r.Line(Field("SSE2   :", r.Ask("CPU,SSE2")));
  r.Line(Field("3DNow  :", r.Ask("CPU,3DNow")));
  r.Line(Field("HTT    :", r.Ask("CPU,HTT")));
  r.Line(Field("x8664  :", r.Ask("CPU,X8664")));

  r.Heading("MEMORY");
  r.Line("Memory :" + r.AskNumber("MEM,AvailMemory") + "/" + r.AskNumber("MEM,TotalMemory") + "MB");
  r.Line("Page   :" + r.Ask("MEM,AvailPage") + "/" + r.Ask("MEM,TotalPage"));

  r.Heading("DISPLAY/VGA");
  r.Line(Field("Name   :", r.Ask("DISPLAY,Name,0")));
  r.Line("State  :" + r.Ask("DISPLAY,Width") + "x" + r.Ask("DISPLAY,Height") + " " + r.Ask("DISPLAY,Color") + "bit " +
         r.Ask("DISPLAY,Refresh") + "Hz");

  r.Heading("SOUND");
  r.Line(Field("Name   :", r.Ask("SOUND,Name,0")));

  r.Heading("DRIVE");
  // The drive list is asked directly rather than through Ask, so an unanswered list yields no
  // drive lines instead of an "N/A" drive.
  const std::string drives = query ? query("DRIVE,drives") : std::string();
  for (const std::string& drive : SplitText(",", drives, false, 0, false)) {
    if (drive.empty()) continue;
    r.Line(drive + ":\\    :" + r.Ask("DRIVE,Name," + drive) + " [" + r.Ask("DRIVE,Type," + drive) + "]");
    r.Line(drive + "      :" + r.AskNumber("DRIVE,Avail," + drive) + "/" + r.AskNumber("DRIVE,Total," + drive) + "MB " +
           r.Ask("DRIVE,FileSystem," + drive));
  }
  return r.Text();
}

}  // namespace kel
