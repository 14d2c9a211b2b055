#pragma once
// Perl-style operator strings over PCRE2: "m/pat/opts" or "/pat/opts" (match and split),
// "s/pat/replacement/opts" and "tr/search/replace/opts", with any delimiter (bracketing
// pairs nest: "s{a}{b}"). Options: i g m s x k for m and s, c d s k for tr.
//
// Without "k" the pattern runs on the raw bytes; a double-byte character written in the
// pattern still stands for its two bytes, so a trail byte such as 0x5C or 0x7C never
// turns into syntax. With "k" pattern and target run as UTF-8 and every result is cut
// from the original CP932 bytes; tr then works on CP932 characters.
//
// The replacement is our own template: $0..$9 and ${n} (groups, $0 the whole match),
// $& (the whole match), \n, \t, \\; a backslash before any other character stands for
// that character; any other "$" is literal.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

// What the last operation left for Count / Strings / ResultText.
struct RegexRecord {
  std::vector<std::string> groups;  // match or substitution: the whole match, then each group
  std::vector<std::string> items;   // split items
  std::string output;               // substitution or transliteration output
};

class RegexOperator {
 public:
  enum class Kind { Match, Subst, Trans };

  ~RegexOperator();
  RegexOperator(const RegexOperator&) = delete;
  RegexOperator& operator=(const RegexOperator&) = delete;

  // nullptr when the text is no valid operator or its pattern does not compile.
  static std::unique_ptr<RegexOperator> Compile(std::string_view text);

  Kind kind() const { return kind_; }

  // The first match; groups filled. False when there is none or this is no match operator.
  bool Match(std::string_view target, RegexRecord& out) const;
  // Number of replacements made (all with "g", else at most one); output and the last
  // match's groups filled. 0 for no match or no substitution operator.
  int Subst(std::string_view target, RegexRecord& out) const;
  // Number of characters found in the search list; output filled. 0 for none or no tr.
  int Trans(std::string_view target, RegexRecord& out) const;
  // Perl's split: limit > 0 gives at most limit items, 0 drops trailing empty items,
  // a negative limit keeps them; groups of the pattern become items of their own. False
  // only when this is no match operator.
  bool Split(std::string_view target, int limit, RegexRecord& out) const;

 private:
  struct Compiled;
  RegexOperator();

  Kind kind_ = Kind::Match;
  std::unique_ptr<Compiled> c_;
};

}  // namespace kel
