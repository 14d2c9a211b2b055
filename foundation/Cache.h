#pragma once
// The named cache: objects that are expensive to make (file contents, decoded pictures and
// sounds, motion data) kept under a name, bounded by a total size and handed out with a lock
// count. Locked objects are never evicted; unlocked ones age by one unit of life per eviction
// pass (4096 at insertion or renewal) and go lowest life first when the size bound or the
// count bound (512 entries) is exceeded, or when their life runs out.
//
// Ownership: every object is held through std::shared_ptr. The cache keeps one reference
// while the entry lives; every hand-out (Load, Find) is another. Eviction drops only the
// cache's reference, so an object a caller still holds outlives its entry and nothing is
// ever destroyed under a holder. Release(item) gives back one lock and resets the caller's
// handle; an item the cache does not hold is simply let go, and it is freed when its last
// holder lets go - never by the cache. Every Load and every Find with addLock is paired
// with one Release.
//
// Main thread only; no locks.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Stream.h"

namespace kel {

struct TCacheListObject {
  std::string Name;    // the key; for an entry added while ShareByName is off, LoadCounter + key
  std::string Source;  // the caller's label (file or archive); kept, not interpreted
  uint32_t Hash = 0;   // CacheNameHash(Name)
  uint64_t Size = 0;   // GetItemSize when added
  std::shared_ptr<void> Item;
  int32_t Locks = 0;  // never evicted while above 0
  int32_t Uses = 0;   // hand-outs (statistics only)
  int32_t Life = 0;   // kCacheFullLife when added or renewed
  bool Private = false;  // added while ShareByName was off: never found by name again
};

constexpr int32_t kCacheFullLife = 4096;
constexpr size_t kCacheMaxEntries = 512;
constexpr int kCacheMaxEvictionsPerPass = 256;

// h = (h rotated left by 1) + byte, over the key.
uint32_t CacheNameHash(std::string_view key);

// The part of the cache that does not depend on the object type.
class CacheCore {
 public:
  CacheCore() = default;
  virtual ~CacheCore() = default;
  CacheCore(const CacheCore&) = delete;
  CacheCore& operator=(const CacheCore&) = delete;

  // The key of a name: the code page's lower-casing here; subclasses may fold otherwise.
  virtual std::string MakeKey(std::string_view name) const;

  // The first entry with the name's key; -1 for an empty name or when none.
  int IndexOf(std::string_view name) const;
  // Sets the size bound (bytes of unlocked objects) and runs an eviction pass.
  void SetMaxSize(uint64_t size);
  uint64_t GetMaxSize() const { return MaxSize; }
  // Every unlocked object goes; the bound stays.
  void Flush();

  bool ShareByName() const { return ShareByName_; }
  // Off: every Add makes a private entry, so the same name can be cached more than once.
  void SetShareByName(bool on) { ShareByName_ = on; }
  uint32_t LoadCounter() const { return LoadCounter_; }

  size_t Count() const { return Items.size(); }
  const TCacheListObject& Entry(size_t index) const { return Items[index]; }

 protected:
  bool AddEntry(std::shared_ptr<void> item, uint64_t size, std::string_view name, std::string_view source);
  std::shared_ptr<void> FindEntry(std::string_view name, bool addLock, bool renew);
  // Counts the load; on a hit locks and renews the entry and moves the stream on by length.
  std::shared_ptr<void> LoadCached(Stream* stream, int64_t length, std::string_view name);
  // False when no entry holds the object.
  bool ReleaseEntry(const void* item);
  void EvictionPass();

 private:
  uint64_t MaxSize = 0;
  uint32_t LoadCounter_ = 0;
  std::vector<TCacheListObject> Items;
  bool ShareByName_ = true;
};

template <typename T>
class TCache : public CacheCore {
 public:
  // False when the name is already cached: the item is not taken. Otherwise the entry is
  // added locked once (pair it with a Release) and an eviction pass runs.
  bool Add(std::shared_ptr<T> item, std::string_view name, std::string_view source) {
    if (!item) return false;
    uint64_t size = GetItemSize(*item);
    return AddEntry(std::move(item), size, name, source);
  }

  // The cached object or nullptr. renew: full life again; addLock: one more lock.
  std::shared_ptr<T> Find(std::string_view name, bool addLock, bool renew) {
    return std::static_pointer_cast<T>(FindEntry(name, addLock, renew));
  }

  // The cached object (locked once more; the stream, when given, moves on by length as if
  // read), else a new one made by CreateItem and added locked once; nullptr when none.
  std::shared_ptr<T> Load(Stream* stream, int64_t length, std::string_view source, std::string_view name) {
    if (auto hit = LoadCached(stream, length, name)) return std::static_pointer_cast<T>(hit);
    std::shared_ptr<T> item = CreateItem(stream, length, name);
    if (!item) return nullptr;
    Add(item, name, source);
    return item;
  }

  // Gives back one lock of the item and resets the caller's handle.
  void Release(std::shared_ptr<T>& item) {
    if (item) ReleaseEntry(item.get());
    item.reset();
  }

 protected:
  // Builds an object from length bytes of the stream at its position, or nullptr.
  virtual std::shared_ptr<T> CreateItem(Stream* stream, int64_t length, std::string_view name) = 0;
  // The object's size for the bound.
  virtual uint64_t GetItemSize(const T& item) const = 0;
};

// Caches copies of memory streams. A cached stream is shared by every holder: read it
// through Bytes() or copy it, never move its position.
class TMemoryStreamCache : public TCache<MemoryStream> {
 public:
  // Rewinds the stream and loads the whole of it.
  std::shared_ptr<MemoryStream> LoadStream(Stream* stream, std::string_view name, std::string_view source);

 protected:
  // A copy of the whole source stream, from its start whatever the length.
  std::shared_ptr<MemoryStream> CreateItem(Stream* stream, int64_t length, std::string_view name) override;
  uint64_t GetItemSize(const MemoryStream& item) const override;
};

}  // namespace kel
