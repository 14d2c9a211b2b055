/*
 * Compiles operator strings on demand, caches up to 64 of them, and runs match, substitution,
 * transliteration and split operations whose results stay in one record until the next call. Every
 * operation first clears the record and the result kind, so Count and Strings describe only the
 * latest call, and nothing survives a failed one. The free functions wrap the single shared
 * instance that LoadBregExpDLL creates.
 */
#include "engine/bindings/BRegExp.h"

namespace kel {

namespace {
// The one instance the whole program shares, as the binding it replaces did.
std::unique_ptr<TBRegExp> g_shared;
}  // namespace

// A hit moves its node to the front; splice keeps list iterators and keys valid, so the index
// needs no update.
const RegexOperator* TBRegExp::Get(std::string_view pattern) {
  auto found = index_.find(pattern);
  if (found != index_.end()) {
    lru_.splice(lru_.begin(), lru_, found->second);
    return found->second->second.get();
  }
  auto op = RegexOperator::Compile(pattern);
  // A pattern that fails to compile is not cached, so it is compiled again on every call.
  if (!op) return nullptr;
  // The index key is a view of the string inside the list node, which does not move while the node
  // lives. The oldest node's key is erased from the index before the node itself goes.
  lru_.emplace_front(std::string(pattern), std::move(op));
  index_.emplace(lru_.front().first, lru_.begin());
  if (lru_.size() > kCacheSize) {
    index_.erase(lru_.back().first);
    lru_.pop_back();
  }
  return lru_.front().second.get();
}

void TBRegExp::Begin() {
  kind_ = 0;
  record_ = RegexRecord{};
}

bool TBRegExp::Failed(std::string_view message) {
  if (RaiseErrors) throw EBRegExpError(std::string(message));
  return false;
}

bool TBRegExp::Match(std::string_view pattern, std::string_view target) {
  Begin();
  const RegexOperator* op = Get(pattern);
  // A pattern of another operator kind also counts as invalid, as does one that fails to compile.
  if (!op || op->kind() != RegexOperator::Kind::Match) return Failed("invalid pattern");
  if (!op->Match(target, record_)) return false;
  kind_ = 1;
  target_ = std::string(target);
  return true;
}

bool TBRegExp::Subst(std::string_view pattern, std::string_view target) {
  Begin();
  const RegexOperator* op = Get(pattern);
  if (!op || op->kind() != RegexOperator::Kind::Subst) return Failed("invalid pattern");
  // Zero replacements count as failure and leave kind 0, so RegexSubst then returns the target
  // unchanged.
  if (op->Subst(target, record_) == 0) return false;
  kind_ = 1;
  return true;
}

bool TBRegExp::Trans(std::string_view pattern, std::string_view target) {
  Begin();
  const RegexOperator* op = Get(pattern);
  if (!op || op->kind() != RegexOperator::Kind::Trans) return Failed("invalid pattern");
  if (op->Trans(target, record_) == 0) return false;
  kind_ = 1;
  return true;
}

bool TBRegExp::Split(std::string_view pattern, std::string_view target, int limit) {
  Begin();
  const RegexOperator* op = Get(pattern);
  // Split takes match-kind operators.
  if (!op || op->kind() != RegexOperator::Kind::Match) return Failed("invalid pattern");
  if (!op->Split(target, limit, record_)) return false;
  kind_ = 2;
  return true;
}

int32_t TBRegExp::Count() const {
  switch (kind_) {
    case 1: return static_cast<int32_t>(record_.groups.size());
    case 2: return static_cast<int32_t>(record_.items.size());
    default:
      if (RaiseErrors) throw EBRegExpError("no count now");
      return 0;
  }
}

std::string TBRegExp::Strings(int32_t i) const {
  // Unlike Count, this throws whatever RaiseErrors holds.
  if (kind_ == 0) throw EBRegExpError("no strings now");
  const auto& list = kind_ == 1 ? record_.groups : record_.items;
  if (i < 0 || static_cast<size_t>(i) >= list.size()) throw EBRegExpError("index out of range");
  return list[static_cast<size_t>(i)];
}

std::string TBRegExp::ResultText() const { return record_.output; }

bool LoadBregExpDLL(std::string_view) {
  if (!g_shared) g_shared = std::make_unique<TBRegExp>();
  return true;
}

void FreeBregExpDLL() { g_shared.reset(); }

TBRegExp* BRegExp() { return g_shared.get(); }

std::vector<std::string> RegexMatch(std::string_view pattern, std::string_view target) {
  std::vector<std::string> list;
  TBRegExp* re = BRegExp();
  if (!re || !re->Match(pattern, target)) return list;
  for (int32_t i = 0; i < re->Count(); ++i) list.push_back(re->Strings(i));
  return list;
}

std::vector<std::string> RegexSplit(std::string_view pattern, std::string_view target, int limit) {
  std::vector<std::string> list;
  TBRegExp* re = BRegExp();
  if (!re || !re->Split(pattern, target, limit)) return list;
  for (int32_t i = 0; i < re->Count(); ++i) list.push_back(re->Strings(i));
  return list;
}

std::string RegexSubst(std::string_view pattern, std::string_view target) {
  TBRegExp* re = BRegExp();
  if (re && re->Subst(pattern, target)) return re->ResultText();
  return std::string(target);
}

std::string RegexTrans(std::string_view pattern, std::string_view target) {
  TBRegExp* re = BRegExp();
  if (re && re->Trans(pattern, target)) return re->ResultText();
  return std::string(target);
}

}  // namespace kel
