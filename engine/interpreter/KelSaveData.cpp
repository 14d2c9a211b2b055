/*
 * Writes and reads save files through the game file system, removes the leftovers of interrupted
 * writes, and converts save dates to and from a serial number. SaveToFile builds the whole save in
 * memory first. Only then does it finish any half-done slot exchange, clear temporary leftovers
 * and write the file. Serial dates count days from 30 December 1899, with the time of day as the
 * fraction. They go through a pair of civil-calendar functions counted from 1 January 1970.
 */
#include "engine/interpreter/KelSaveData.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "engine/interpreter/SaveSlotFiles.h"
#include "foundation/CaseFold.h"
#include "foundation/TextRoutines.h"
#include "platform/GameFileSystem.h"

namespace kel {

bool TKelSaveData::SaveToFile(const platform::GameFileSystem& files, std::string_view path, bool encipher,
                              bool compress) {
  MemoryStream out;
  // Serialising first means a failed SaveToStream leaves every file in the folder untouched.
  if (!SaveToStream(out, encipher, compress)) return false;
  // An exchange of slots that a process left halfway is finished before a slot is written.
  FinishSaveSwap(SaveFileStore::On(files), FolderOf(path));
  RemoveInterruptedWrites(files, path);
  return files.WriteFile(path, out.Bytes());
}

bool TKelSaveData::LoadFromFile(const platform::GameFileSystem& files, std::string_view path, bool loadThumbnail,
                                bool loadPayload) {
  std::string bytes;
  // The read is capped at kMaxSaveFileBytes. On failure the object is cleared, so no header from
  // an earlier load survives.
  if (!files.ReadFile(path, bytes, platform::kMaxSaveFileBytes)) {
    Clear();
    return false;
  }
  MemoryStream in(std::move(bytes));
  return LoadFromStream(in, loadThumbnail, loadPayload);
}

void RemoveInterruptedWrites(const platform::GameFileSystem& files, std::string_view path) {
  const std::string folder(FolderOf(path));
  const std::string prefix = std::string(path.substr(FileNameStart(path))) + ".tmp";
  for (const std::string& entry : files.List(folder)) {
    // At least one character must follow the prefix. With path "save01.dat", "save01.dat.tmp37" is
    // removed, while "save01.dat.tmp" and "save01.dat.tmpx" are kept.
    if (entry.size() <= prefix.size() || CompareNames(std::string_view(entry).substr(0, prefix.size()), prefix) != 0)
      continue;
    const std::string_view rest = std::string_view(entry).substr(prefix.size());
    if (std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
      files.Remove(folder.empty() ? entry : folder + "\\" + entry);
  }
}

namespace {

// Days from 1 January 1970 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as months of the previous year, so a leap day falls at the end of
  // that shifted year. Eras are 400-year blocks, with the division floored for negative years.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Check: 1970-01-01 gives y=1969, era=4, yoe=369, doy=306 and doe=135080. Then 4*146097+135080 =
  // 719468, minus 719468 gives 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Serial day 0 is this date.
const int64_t kSerialEpoch = DaysFromCivil(1899, 12, 30);
constexpr int64_t kMsPerDay = 86400000;

}  // namespace

// Example: 29 December 1899 at 06:00 has days=-1 and time 0.25, so it encodes as -1.25.
double EncodeSaveTime(const SaveDateTime& t) {
  const int64_t days = DaysFromCivil(t.year, t.month, t.day) - kSerialEpoch;
  const int64_t ms = ((int64_t{t.hour} * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
  const double time = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  // Before the epoch the day counts down and the time of day still counts up.
  return days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
}

SaveDateTime DecodeSaveTime(double serial) {
  SaveDateTime t;
  // 1 January 0001 to 31 December 9999.
  if (!(serial > -693594.0 && serial < 2958466.0)) return t;
  // Truncating toward zero matches the sign rule of EncodeSaveTime. For -1.25, days is -1 and ms
  // is 21600000, which gives 06:00 on 29 December.
  int64_t days = static_cast<int64_t>(std::trunc(serial));
  int64_t ms = std::llround(std::fabs(serial - static_cast<double>(days)) * static_cast<double>(kMsPerDay));
  // Rounding can reach a whole day, for example a fraction of 0.9999999999. The carry then moves
  // the day away from zero, as the serial's sign requires.
  if (ms >= kMsPerDay) {
    days += serial < 0 ? -1 : 1;
    ms -= kMsPerDay;
  }
  CivilFromDays(days + kSerialEpoch, t.year, t.month, t.day);
  t.millisecond = static_cast<int>(ms % 1000);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.hour = static_cast<int>(ms / 3600000);
  return t;
}

SaveDateTime LocalNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // If localtime fails, the fields stay zero.
  if (const std::tm* t = std::localtime(&seconds)) local = *t;
  SaveDateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  // Clamps a leap second (60) to 59.
  t.second = std::min(local.tm_sec, 59);
  t.millisecond = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return t;
}

}  // namespace kel
