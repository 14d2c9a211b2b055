/*
 * Implements the named cache. Entries live in one vector that is searched linearly and matched on
 * a lower-cased key and its rolling hash. Every insertion, release or bound change runs an
 * eviction pass. That pass ages unlocked entries and removes expired ones; then, if a bound is
 * exceeded, it sorts by life and drops the lowest-life unlocked entries. Load first goes through
 * LoadCached, which raises LoadCounter_ on every call; that counter prefixes the keys of private
 * entries. TMemoryStreamCache copies a whole source stream into a shared MemoryStream whose size
 * is its byte count.
 */
#include "foundation/Cache.h"

#include <algorithm>
#include <bit>

#include "foundation/CaseFold.h"

namespace kel {

uint32_t CacheNameHash(std::string_view key) {
  uint32_t h = 0;
  // Example: key "ab" gives 0x61, then rotl(0x61, 1) = 0xC2 plus 0x62 = 0x124.
  for (char c : key) h = std::rotl(h, 1) + static_cast<uint8_t>(c);
  return h;
}

std::string CacheCore::MakeKey(std::string_view name) const { return AnsiLowerCase(name); }

int CacheCore::IndexOf(std::string_view name) const {
  if (name.empty()) return -1;
  std::string key = MakeKey(name);
  uint32_t hash = CacheNameHash(key);
  for (size_t i = 0; i < Items.size(); ++i) {
    const TCacheListObject& e = Items[i];
    // The hash is compared before the string, so most mismatches cost no string compare; private
    // entries are never matched.
    if (!e.Private && e.Hash == hash && e.Name == key) return static_cast<int>(i);
  }
  return -1;
}

bool CacheCore::AddEntry(std::shared_ptr<void> item, uint64_t size, std::string_view name,
                         std::string_view source) {
  // Only shared entries count as duplicates, so with sharing off a name already cached privately
  // is added again.
  if (IndexOf(name) >= 0) return false;
  TCacheListObject e;
  e.Name = MakeKey(name);
  if (!ShareByName_) {
    // With LoadCounter_ at 7 and name "bg.png", the stored name is "7bg.png".
    e.Name = std::to_string(LoadCounter_) + e.Name;
    e.Private = true;
  }
  e.Source = source;
  e.Hash = CacheNameHash(e.Name);
  e.Item = std::move(item);
  // Starts with the adder's lock, so the eviction pass just below cannot drop the entry it was
  // called for.
  e.Locks = 1;
  e.Uses = 1;
  e.Size = size;
  e.Life = kCacheFullLife;
  Items.push_back(std::move(e));
  EvictionPass();
  return true;
}

std::shared_ptr<void> CacheCore::FindEntry(std::string_view name, bool addLock, bool renew) {
  int i = IndexOf(name);
  if (i < 0) return nullptr;
  TCacheListObject& e = Items[static_cast<size_t>(i)];
  if (renew) e.Life = kCacheFullLife;
  // A lookup with neither flag changes nothing, leaving life, uses and locks as they were.
  if (renew || addLock) ++e.Uses;
  if (addLock) ++e.Locks;
  return e.Item;
}

std::shared_ptr<void> CacheCore::LoadCached(Stream* stream, int64_t length, std::string_view name) {
  // The counter is raised before the lookup, so a miss advances it too and a following AddEntry
  // uses the new value.
  ++LoadCounter_;
  int i = IndexOf(name);
  if (i < 0) return nullptr;
  TCacheListObject& e = Items[static_cast<size_t>(i)];
  ++e.Locks;
  ++e.Uses;
  e.Life = kCacheFullLife;
  // The skip is clamped to the bytes remaining, so a hit never seeks past the end; with a null
  // stream or length 0 nothing moves.
  if (stream && length > 0) stream->Seek(std::min(length, std::max<int64_t>(stream->Remaining(), 0)), SeekOrigin::Current);
  return e.Item;
}

bool CacheCore::ReleaseEntry(const void* item) {
  // Matched by object address rather than name, so private entries can be released too; only the
  // first entry holding the pointer is touched.
  auto it = std::find_if(Items.begin(), Items.end(), [&](const TCacheListObject& e) { return e.Item.get() == item; });
  if (it == Items.end()) return false;
  // Never drops below 0, so an extra Release cannot eat into locks taken later.
  if (it->Locks > 0) --it->Locks;
  EvictionPass();
  return true;
}

void CacheCore::SetMaxSize(uint64_t size) {
  MaxSize = size;
  EvictionPass();
}

void CacheCore::Flush() {
  // Not through a bound of 0: that pass stops once the unlocked bytes fit, keeping objects of size 0.
  std::erase_if(Items, [](const TCacheListObject& e) { return e.Locks <= 0; });
}

void CacheCore::EvictionPass() {
  if (Items.empty()) return;
  for (TCacheListObject& e : Items) {
    // Locked entries keep their life; an unlocked entry at 4096 that is never renewed reaches 0
    // and is erased on its 4096th pass.
    if (e.Locks <= 0 && e.Life >= 1) --e.Life;
  }
  std::erase_if(Items, [](const TCacheListObject& e) { return e.Locks <= 0 && e.Life == 0; });

  uint64_t total = 0;
  for (const TCacheListObject& e : Items) {
    if (e.Locks <= 0) total += e.Size;
  }
  // Only unlocked bytes count toward the size bound; when both bounds hold, nothing is sorted and
  // the entry order is kept.
  if (Items.size() < kCacheMaxEntries && total <= MaxSize) return;

  // stable_sort keeps insertion order among equal lives, so among equally aged entries the
  // later-added ones sit nearer the end and go first.
  std::stable_sort(Items.begin(), Items.end(),
                   [](const TCacheListObject& a, const TCacheListObject& b) { return a.Life > b.Life; });

  // Lowest life sits at the end: drop unlocked objects from there while over the bound.
  std::vector<bool> drop(Items.size(), false);
  int removed = 0;
  // Example: with MaxSize 100, an unlocked total of 150 and unlocked sizes 30, 40 and 50 at the
  // end, 30 and then 40 go, and the loop stops at a total of 80.
  for (size_t i = Items.size(); i-- > 0 && removed < kCacheMaxEvictionsPerPass && total > MaxSize;) {
    if (Items[i].Locks > 0) continue;
    total -= Items[i].Size;
    drop[i] = true;
    ++removed;
  }
  if (removed > 0) {
    size_t k = 0;
    std::erase_if(Items, [&](const TCacheListObject&) { return drop[k++]; });
  }

  // Too many entries: the lowest-life unlocked ones go at the next pass.
  if (Items.size() >= kCacheMaxEntries) {
    // With 515 entries, the three lowest-life unlocked ones get life 0; at exactly 512, excess is
    // 0 and nothing is marked.
    size_t excess = Items.size() - kCacheMaxEntries;
    for (size_t i = Items.size(); i-- > 0 && excess > 0;) {
      if (Items[i].Locks > 0) continue;
      Items[i].Life = 0;
      --excess;
    }
  }
}

std::shared_ptr<MemoryStream> TMemoryStreamCache::LoadStream(Stream* stream, std::string_view name,
                                                             std::string_view source) {
  if (!stream) return Load(nullptr, 0, source, name);
  // The rewind makes Size() the whole stream, so on a hit LoadCached skips all of it.
  stream->Seek(0, SeekOrigin::Begin);
  return Load(stream, stream->Size(), source, name);
}

std::shared_ptr<MemoryStream> TMemoryStreamCache::CreateItem(Stream* stream, int64_t length, std::string_view name) {
  // length is not used: the copy always spans the whole stream from its start.
  if (!stream || stream->Seek(0, SeekOrigin::Begin) < 0) return nullptr;
  std::string bytes;
  if (!stream->ReadBytes(bytes, static_cast<size_t>(std::max<int64_t>(stream->Size(), 0)))) return nullptr;
  return std::make_shared<MemoryStream>(std::move(bytes));
}

uint64_t TMemoryStreamCache::GetItemSize(const MemoryStream& item) const {
  return static_cast<uint64_t>(item.Size());
}

}  // namespace kel
