/*
 * Holds one data file, read through the injected reader, as key/value lines plus its resolved
 * name; a save stores only the name, and a load reads that file again, so the lines come back as
 * the file is now.
 */
#include "foundation/FileIOLib.h"

#include "foundation/StreamString.h"

namespace kel {

bool TFileIOLib::LoadFromFile(std::string_view name) {
  std::string resolved = resolve_ ? resolve_(name) : std::string(name);
  std::string bytes;
  // An empty resolved name or a failed read returns here, before the lines or the name change.
  if (resolved.empty() || !read_ || !read_(resolved, bytes)) return false;
  Lines.SetText(bytes);
  Name = std::move(resolved);
  return true;
}

std::string TFileIOLib::GetLine(int index) const {
  if (index < 0 || index >= Count()) return {};
  return Lines.Line(static_cast<size_t>(index));
}

void TFileIOLib::Clear() {
  Lines.Clear();
  Name.clear();
}

bool TFileIOLib::SaveToStream(Stream& stream) const {
  try {
    WriteStreamString(&stream, Name);
    return true;
  } catch (const StreamStringTooLong&) {
    return false;
  }
}

bool TFileIOLib::LoadFromStream(Stream& stream) {
  std::string name;
  if (!ReadStreamString(stream, name)) return false;
  if (!name.empty()) LoadFromFile(name);
  return true;
}

}  // namespace kel
