#pragma once
// The regular-expression binding the scripts and the script reader use. The operations
// keep the calls of the library binding they replace (Match, Subst, Trans, Split, Count,
// Strings, ResultText); the library itself is linked in (see RegexOperator.h for the
// operator strings). Compiled operators are kept in a small LRU keyed by the whole
// operator string.

#include <cstdint>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/bindings/RegexOperator.h"

namespace kel {

class EBRegExpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TBRegExp {
 public:
  // Library errors are dropped (the operation only reports failure) unless this is set;
  // nothing sets it.
  uint8_t RaiseErrors = 0;

  bool Match(std::string_view pattern, std::string_view target);
  bool Subst(std::string_view pattern, std::string_view target);
  bool Trans(std::string_view pattern, std::string_view target);
  bool Split(std::string_view pattern, std::string_view target, int limit);

  // Match / substitution: groups + whole match; split: the items; 0 after a failure.
  int32_t Count() const;
  // Group or split item i; throws EBRegExpError "no strings now" after a failure and
  // "index out of range" outside 0 .. Count() - 1.
  std::string Strings(int32_t i) const;
  // The output of the last substitution or transliteration.
  std::string ResultText() const;

  static constexpr size_t kCacheSize = 64;

 private:
  const RegexOperator* Get(std::string_view pattern);
  void Begin();
  bool Failed(std::string_view message);

  uint8_t kind_ = 0;  // 0 none, 1 match or substitution, 2 split
  std::string target_;
  RegexRecord record_;
  // The LRU of compiled operators, most recent first.
  std::list<std::pair<std::string, std::unique_ptr<RegexOperator>>> lru_;
  std::unordered_map<std::string_view, decltype(lru_)::iterator> index_;
};

// Creates the shared instance (the library is linked in, so the path names nothing that
// must exist). Always true.
bool LoadBregExpDLL(std::string_view path);
void FreeBregExpDLL();
// The shared instance; nullptr before LoadBregExpDLL.
TBRegExp* BRegExp();

// The text operations of the scripts and the reader, over the shared instance; without it
// they behave as failures do.
std::vector<std::string> RegexMatch(std::string_view pattern, std::string_view target);
std::vector<std::string> RegexSplit(std::string_view pattern, std::string_view target, int limit);
std::string RegexSubst(std::string_view pattern, std::string_view target);
std::string RegexTrans(std::string_view pattern, std::string_view target);

}  // namespace kel
