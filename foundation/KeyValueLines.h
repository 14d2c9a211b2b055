#pragma once
// A text held as lines, with key=value access: the form of the settings files, the
// message table and the game's text data. A line's key is its text before the first "=";
// keys compare after the code page's lower-casing; neither key nor value is trimmed.

#include <string>
#include <string_view>
#include <vector>

#include "foundation/Stream.h"

namespace kel {

// Cuts a text at CR LF, CR or LF; a final line break makes no empty last line.
std::vector<std::string> SplitLines(std::string_view text);

class KeyValueLines {
 public:
  KeyValueLines() = default;
  explicit KeyValueLines(std::string_view text) { SetText(text); }

  void SetText(std::string_view text) { Lines = SplitLines(text); }
  // The lines of the rest of the stream, from its position.
  void LoadFromStream(Stream& stream);
  // Every line followed by CR LF.
  std::string Text() const;
  void Clear() { Lines.clear(); }

  size_t Count() const { return Lines.size(); }
  const std::string& Line(size_t index) const { return Lines[index]; }
  const std::vector<std::string>& AllLines() const { return Lines; }

  // The first line whose key equals key; -1 when none (a line without "=" has no key).
  int IndexOfName(std::string_view key) const;
  bool Has(std::string_view key) const { return IndexOfName(key) >= 0; }
  // The text after the first "=" of that line; empty when none.
  std::string Value(std::string_view key) const;
  // Replaces the first line of the key in place by key=value, or appends one; an empty
  // value removes the key's lines instead.
  void SetValue(std::string_view key, std::string_view value);

 private:
  std::vector<std::string> Lines;
};

}  // namespace kel
