/*
 * Scans script text byte by byte, stepping over the trail byte after each double-byte lead byte,
 * to split command lines at a separator, take the first bracketed span and take the name in front
 * of it.
 */
#include "engine/interpreter/ParamSplit.h"

#include "foundation/TextRoutines.h"

namespace kel {

std::string_view TrimBlanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  return text.substr(b, e - b);
}

std::vector<std::string> SplitParams(std::string_view text, char separator, size_t minCount,
                                     bool oldStringWords) {
  std::vector<std::string> items;
  items.reserve(minCount > 8 ? minCount : 8);
  if (!text.empty()) {
    int braces = 0, brackets = 0;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (IsSJISLeadByte(c)) {
        ++i;  // the trail byte is never a separator or bracket
        continue;
      }
      if (oldStringWords) {
        if (c == '{') ++braces;
        else if (c == '}') --braces;
      }
      // While braces are open nothing else counts, not even quotes; braces are only counted with
      // oldStringWords, so otherwise braces stays 0.
      if (braces != 0) continue;
      if (c == '"') {
        // The quotes stay in the item: x,"a,b",y gives x, "a,b" and y.
        quoted = !quoted;
      } else if (!quoted) {
        if (c == '[' || c == '(') ++brackets;
        else if (c == ']' || c == ')') --brackets;
        else if (c == separator && brackets == 0) {
          items.emplace_back(TrimBlanks(text.substr(start, i - start)));
          start = i + 1;
        }
      }
    }
    // With minCount 4, "a,b," gives a and b, and then two empty items as padding.
    if (start < text.size()) items.emplace_back(TrimBlanks(text.substr(start)));
  }
  while (items.size() < minCount) items.emplace_back();
  return items;
}

std::string BracketContent(std::string_view text) { return std::string(BracketContentView(text)); }

std::string_view BracketContentView(std::string_view text) {
  bool quoted = false;
  int depth = 0;
  size_t start = std::string_view::npos;
  char closer = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsSJISLeadByte(c)) {
      ++i;
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
      if (start == std::string_view::npos) {
        start = i + 1;
        closer = '"';
      } else if (!quoted && closer == '"' && depth == 0) {
        return text.substr(start, i - start);
      }
      continue;
    }
    if (quoted) continue;
    if (c == '[' || c == '(') {
      if (start == std::string_view::npos) {
        start = i + 1;
        closer = c == '[' ? ']' : ')';
      } else {
        // Any nested opener deepens, whatever its kind, and only a closer that matches the outer
        // opener at depth 0 ends the span: a[b(c)] gives b(c).
        ++depth;
      }
    } else if (c == ']' || c == ')') {
      if (start != std::string_view::npos && depth == 0 && c == closer) {
        return text.substr(start, i - start);
      }
      --depth;
    }
  }
  return {};
}

std::string NameBeforeBracket(std::string_view text, bool oldStringWords) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsSJISLeadByte(c)) {
      ++i;
      continue;
    }
    // A quote also ends the name, so name"x" gives name.
    if (c == '"' || c == '[' || c == '(' || (oldStringWords && c == '{')) {
      return std::string(text.substr(0, i));
    }
  }
  return text.empty() ? std::string() : std::string(text.substr(0, text.size() - 1));
}

}  // namespace kel
