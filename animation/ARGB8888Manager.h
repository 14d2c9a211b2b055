#pragma once
// Decoded pictures kept by name, so that pictures named many times, or shared by several
// animations, decode once. Keys are the names lower-cased; an item counts width x height x 4
// bytes against the size bound. Names containing "$$$" stand for pictures that are made or
// change (captures, thumbnails): they bypass the cache and the caller owns the result.

#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/Cache.h"
#include "graphics/ARGB8888.h"

namespace kel {

// The extension a picture or sound is loaded by: from the last "." after the last "\\",
// "/" or ":", lower-cased; empty when there is none.
std::string ExtensionOf(std::string_view name);

class TARGB8888Manager : public TCache<TARGB8888> {
 public:
  // The picture of `length` bytes at the stream's position (0: the rest of the stream), or
  // nullptr when it cannot be decoded or the extension is not a picture's. With a length the
  // stream always ends up behind the picture. Give it back with Release.
  std::shared_ptr<TARGB8888> GetImage(Stream* stream, int64_t length, std::string_view ownerName,
                                      std::string_view name);

 protected:
  std::shared_ptr<TARGB8888> CreateItem(Stream* stream, int64_t length, std::string_view name) override;
  uint64_t GetItemSize(const TARGB8888& item) const override;
};

// The program's one instance (size bound 0 until the settings set it).
TARGB8888Manager& ARGB8888Manager();
// Replaces the instance with a fresh one of that size bound; pictures still held stay valid.
void CreateARGB8888Manager(uint64_t maxSize);

}  // namespace kel
