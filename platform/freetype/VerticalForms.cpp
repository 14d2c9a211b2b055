/*
 * Collects the single substitutions that a raw GSUB table's "vert" and "vrt2" features lead to.
 * Table reads big-endian fields at absolute offsets. Any read out of range clears its ok flag, and
 * later reads keep returning 0, so the walk can run on and ReadVerticalForms decides only at the
 * end whether to keep the result. ReadVerticalForms first gathers lookup indices from the matching
 * feature records. It then visits each lookup's subtables, unwrapping extensions, and hands each
 * coverage table to ForEachCovered, which shares one work counter across every call.
 */
#include "platform/freetype/VerticalForms.h"

#include <set>

namespace kel::platform {

namespace {

// Reads big-endian fields at absolute offsets; a read past the end fails and gives 0.
class Table {
 public:
  Table(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  bool ok() const { return ok_; }
  uint16_t U16(size_t at) {
    // Written as n_ - at < 2 rather than at + 2 > n_ so a huge offset cannot wrap around; at == n_
    // passes the first test and fails the second.
    if (!p_ || at > n_ || n_ - at < 2) return Fail();
    return static_cast<uint16_t>(p_[at] << 8 | p_[at + 1]);
  }
  uint32_t U32(size_t at) { return uint32_t{U16(at)} << 16 | U16(at + 2); }
  bool Tag(size_t at, const char* tag) {
    if (!p_ || at > n_ || n_ - at < 4) return Fail();
    return p_[at] == tag[0] && p_[at + 1] == tag[1] && p_[at + 2] == tag[2] && p_[at + 3] == tag[3];
  }

 private:
  // Once cleared, ok_ is never set true again for this Table.
  uint16_t Fail() {
    ok_ = false;
    return 0;
  }
  const uint8_t* p_;
  size_t n_;
  bool ok_ = true;
};

// Work is bounded so that a hostile table cannot make the walk take long.
constexpr int64_t kWorkLimit = int64_t{1} << 20;

// Calls f(glyph, coverage index) for each glyph of the coverage table at `at`.
template <typename F>
void ForEachCovered(Table& t, size_t at, int64_t& work, F f) {
  uint16_t format = t.U16(at), count = t.U16(at + 2);
  // The shared work counter caps glyph visits at 1048576 across all lookups, however many ranges
  // the tables claim.
  for (uint32_t i = 0; i < count && t.ok() && work < kWorkLimit; ++i, ++work) {
    if (format == 1) {
      f(t.U16(at + 4 + 2 * size_t{i}), i);
    } else if (format == 2) {
      size_t r = at + 4 + 6 * size_t{i};
      uint16_t first = t.U16(r), last = t.U16(r + 2), index = t.U16(r + 4);
      // g is 32-bit so that g <= last ends when last is 65535; a 16-bit counter would wrap to 0. A
      // range with last below first yields nothing.
      for (uint32_t g = first; g <= last && t.ok() && work < kWorkLimit; ++g, ++work) f(static_cast<uint16_t>(g), index + (g - first));
    } else {
      // An unknown coverage format ends only this walk; ReadVerticalForms goes on with the next
      // subtable.
      return;
    }
  }
}

}  // namespace

std::unordered_map<uint16_t, uint16_t> ReadVerticalForms(const uint8_t* gsub, size_t size) {
  std::unordered_map<uint16_t, uint16_t> forms;
  Table t(gsub, size);
  // GSUB header offsets 6 and 8 hold the FeatureList and LookupList offsets, both from the table
  // start.
  const size_t featureList = t.U16(6), lookupList = t.U16(8);
  // The set drops lookups named by both features and yields indices in ascending order.
  std::set<uint16_t> lookups;
  const uint16_t featureCount = t.U16(featureList);
  for (size_t i = 0; i < featureCount && t.ok(); ++i) {
    // Each feature record is 6 bytes: a 4-byte tag, then a 2-byte offset from the FeatureList.
    size_t record = featureList + 2 + 6 * i;
    if (!t.Tag(record, "vert") && !t.Tag(record, "vrt2")) continue;
    size_t feature = featureList + t.U16(record + 4);
    uint16_t count = t.U16(feature + 2);
    for (size_t j = 0; j < count && t.ok(); ++j) lookups.insert(t.U16(feature + 4 + 2 * j));
  }
  // A malformed feature list yields nothing before any lookup is read.
  if (!t.ok()) return {};
  const uint16_t lookupCount = t.U16(lookupList);
  int64_t work = 0;
  for (uint16_t index : lookups) {
    // Indices come sorted, so once one is out of range all later ones are too.
    if (index >= lookupCount || !t.ok()) break;
    size_t lookup = lookupList + t.U16(lookupList + 2 + 2 * size_t{index});
    uint16_t type = t.U16(lookup), subtables = t.U16(lookup + 4);
    for (size_t k = 0; k < subtables && t.ok(); ++k) {
      size_t sub = lookup + t.U16(lookup + 6 + 2 * k);
      uint16_t kind = type;
      // Extension format 1 holds the wrapped lookup type at offset 2 and a 32-bit offset, from
      // this subtable, at offset 4.
      if (kind == 7 && t.U16(sub) == 1) {  // extension: the real subtable lies further on
        kind = t.U16(sub + 2);
        sub += t.U32(sub + 4);
      }
      if (kind != 1) continue;
      uint16_t format = t.U16(sub);
      size_t coverage = sub + t.U16(sub + 2);
      if (format == 1) {
        // The delta adds modulo 65536: glyph 100 with delta 65535 maps to 99.
        uint16_t delta = t.U16(sub + 4);
        ForEachCovered(t, coverage, work, [&](uint16_t g, uint32_t) {
          // emplace keeps the first mapping found for a glyph, so earlier lookups and subtables
          // win.
          forms.emplace(g, static_cast<uint16_t>(g + delta));
        });
      } else if (format == 2) {
        uint16_t count = t.U16(sub + 4);
        // Coverage index i selects the i-th substitute; indices past the substitute count are
        // skipped.
        ForEachCovered(t, coverage, work, [&](uint16_t g, uint32_t i) {
          if (i < count) forms.emplace(g, t.U16(sub + 6 + 2 * size_t{i}));
        });
      }
    }
  }
  // One bad read anywhere discards even the forms found before it.
  if (!t.ok()) forms.clear();
  return forms;
}

}  // namespace kel::platform
