// Operator strings and targets: the text up to the first NUL is the operator, the rest
// the target; every operation runs on it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/bindings/BRegExp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kel;
  if (size > 4096) return 0;
  LoadBregExpDLL("DLL\\BREGEXP.dll");
  std::string all(reinterpret_cast<const char*>(data), size);
  size_t nul = all.find('\0');
  std::string op = all.substr(0, nul);
  std::string target = nul == std::string::npos ? std::string() : all.substr(nul + 1);
  TBRegExp& re = *BRegExp();
  if (re.Match(op, target))
    for (int32_t i = 0; i < re.Count(); ++i) re.Strings(i);
  RegexSubst(op, target);
  RegexTrans(op, target);
  for (int limit : {0, -1, 2, 32}) RegexSplit(op, target, limit);
  return 0;
}
