#include "foundation/KeyValueLines.h"

#include "foundation/StringLists.h"

namespace kel {

std::vector<std::string> SplitLines(std::string_view text) {
  // CR and LF are below every trail byte, so a plain byte scan is safe for CP932.
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

void KeyValueLines::LoadFromStream(Stream& stream) {
  std::string text;
  int64_t left = stream.Remaining();
  if (left > 0 && !stream.ReadBytes(text, static_cast<size_t>(left))) text.clear();
  SetText(text);
}

std::string KeyValueLines::Text() const {
  std::string out;
  for (const std::string& line : Lines) out.append(line).append("\r\n");
  return out;
}

int KeyValueLines::IndexOfName(std::string_view key) const { return kel::IndexOfName(Lines, key); }

std::string KeyValueLines::Value(std::string_view key) const {
  int i = IndexOfName(key);
  if (i < 0) return {};
  const std::string& line = Lines[static_cast<size_t>(i)];
  return line.substr(line.find('=') + 1);
}

void KeyValueLines::SetValue(std::string_view key, std::string_view value) {
  if (value.empty()) {
    // Every line of the key goes: a later duplicate, shadowed until now, must not become
    // the value read back.
    for (int i; (i = IndexOfName(key)) >= 0;) Lines.erase(Lines.begin() + i);
    return;
  }
  int i = IndexOfName(key);
  std::string line(key);
  line.append("=").append(value);
  if (i >= 0) {
    Lines[static_cast<size_t>(i)] = std::move(line);
  } else {
    Lines.push_back(std::move(line));
  }
}

}  // namespace kel
