/*
 * Decodes picture bytes into TARGB8888 images for a TCache-based manager and keeps the program's
 * single manager. GetImage sends names containing "$$$" straight to Decode, outside the cache, and
 * all other names to the cache's Load. CreateItem decodes an item, and GetItemSize weighs it as
 * width x height x 4 bytes. Decode leaves a length-bounded stream behind the picture even when
 * decoding fails.
 */
#include "animation/ARGB8888Manager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "foundation/CaseFold.h"

namespace kel {

// From the last "." after the last "\\", "/" or ":", lower-cased.
std::string ExtensionOf(std::string_view name) {
  size_t dot = name.find_last_of('.');
  size_t sep = name.find_last_of("\\/:");
  // A dot before the last separator belongs to a directory: "a.dir/file" gives "", while
  // "dir/pic.PNG" gives ".png".
  if (dot == std::string_view::npos || (sep != std::string_view::npos && sep > dot)) return {};
  return AnsiLowerCase(name.substr(dot));
}

namespace {


bool IsPictureExtension(const std::string& ext) {
  return ext == ".bmp" || ext == ".jpg" || ext == ".png" || ext == ".argb";
}

// Decodes `length` bytes (0: the rest) from the stream's position; the stream then stands
// behind them whatever happened.
std::shared_ptr<TARGB8888> Decode(Stream* stream, int64_t length, std::string_view name) {
  if (stream == nullptr) return nullptr;
  int64_t start = stream->Position();
  // A length of 0 or less takes the rest of the stream. A positive length is cut to what remains,
  // so a length of 500 with 200 bytes left reads 200.
  int64_t take = length > 0 ? std::min(length, stream->Remaining()) : stream->Remaining();
  std::string bytes;
  bool read = take >= 0 && stream->ReadBytes(bytes, static_cast<size_t>(take));
  // This seek comes before any return, so with a length the stream ends at start + length (at most
  // its size) whatever the decode does.
  if (length != 0) stream->Seek(std::min(start + length, stream->Size()), SeekOrigin::Begin);
  std::string ext = ExtensionOf(name);
  if (!read || !IsPictureExtension(ext)) return nullptr;
  auto image = std::make_shared<TARGB8888>();
  MemoryStream source(std::move(bytes));
  // A loader exception becomes nullptr, as does a picture with no pixels below.
  try {
    image->LoadFromStream(&source, ext);
  } catch (const std::exception&) {
    return nullptr;
  }
  if (image->GetWidth() <= 0 || image->GetHeight() <= 0) return nullptr;
  return image;
}

std::unique_ptr<TARGB8888Manager>& Instance() {
  // The instance is built on first use. The reference lets CreateARGB8888Manager swap in a new
  // manager.
  static std::unique_ptr<TARGB8888Manager> instance = std::make_unique<TARGB8888Manager>();
  return instance;
}

}  // namespace

std::shared_ptr<TARGB8888> TARGB8888Manager::GetImage(Stream* stream, int64_t length, std::string_view ownerName,
                                                      std::string_view name) {
  if (name.find("$$$") != std::string_view::npos) return Decode(stream, length, name);
  return Load(stream, length, ownerName, name);
}

std::shared_ptr<TARGB8888> TARGB8888Manager::CreateItem(Stream* stream, int64_t length, std::string_view name) {
  return Decode(stream, length, name);
}

uint64_t TARGB8888Manager::GetItemSize(const TARGB8888& item) const {
  // Each side is clamped at 0 and widened to 64 bits before multiplying, so 4096 x 4096 weighs
  // 67108864.
  return static_cast<uint64_t>(std::max(item.GetWidth(), 0)) * static_cast<uint64_t>(std::max(item.GetHeight(), 0)) *
         4;
}

TARGB8888Manager& ARGB8888Manager() { return *Instance(); }

void CreateARGB8888Manager(uint64_t maxSize) {
  auto fresh = std::make_unique<TARGB8888Manager>();
  fresh->SetMaxSize(maxSize);
  Instance() = std::move(fresh);
}

}  // namespace kel
