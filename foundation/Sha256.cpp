/*
 * Computes a SHA-256 digest incrementally. Update buffers input into a 64-byte block and
 * compresses each full block into the eight-word state, Final pads the tail and appends the bit
 * length, and GetHex then renders the state as 64 upper-case hex digits. Calls must come in that
 * order, and Final leaves the state as the digest rather than resetting it. Sha256Hex runs the
 * whole sequence over one buffer.
 */
#include "foundation/Sha256.h"

#include <algorithm>
#include <cstring>

namespace kel {

namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

uint32_t GetU32BE(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace

void TSha256::Init() {
  hash_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  bitLength_ = 0;
  fill_ = 0;
}

void TSha256::Compress(const uint8_t* block) {
  uint32_t w[64];
  // Words are read big-endian, and the schedule extends the 16 block words to 64, each built from
  // four earlier words.
  for (int i = 0; i < 16; ++i) w[i] = GetU32BE(block + 4 * i);
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = hash_[0], b = hash_[1], c = hash_[2], d = hash_[3];
  uint32_t e = hash_[4], f = hash_[5], g = hash_[6], h = hash_[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  hash_[0] += a;
  hash_[1] += b;
  hash_[2] += c;
  hash_[3] += d;
  hash_[4] += e;
  hash_[5] += f;
  hash_[6] += g;
  hash_[7] += h;
}

void TSha256::Update(const void* buffer, size_t length) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  // Kept in bits, modulo 2^64, for the length Final appends.
  bitLength_ += static_cast<uint64_t>(length) * 8;
  while (length > 0) {
    size_t take = std::min(length, block_.size() - fill_);
    std::memcpy(block_.data() + fill_, p, take);
    fill_ += take;
    p += take;
    length -= take;
    // A block is compressed as soon as it fills, so fill_ stays below 64 between calls: 100 bytes
    // into an empty buffer compress one block and leave 36 buffered.
    if (fill_ == block_.size()) {
      Compress(block_.data());
      fill_ = 0;
    }
  }
}

void TSha256::Final() {
  uint64_t bits = bitLength_;
  block_[fill_++] = 0x80;
  // The 0x80 marker needs the eight length bytes after it. With 60 bytes pending, fill_ becomes
  // 61, so the block is zero-padded and compressed and the length goes in a fresh block. With 55
  // pending, fill_ becomes 56 and everything fits in one block.
  if (fill_ > 56) {
    std::memset(block_.data() + fill_, 0, 64 - fill_);
    Compress(block_.data());
    fill_ = 0;
  }
  std::memset(block_.data() + fill_, 0, 56 - fill_);
  for (int i = 0; i < 8; ++i) block_[56 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  Compress(block_.data());
  fill_ = 0;
}

std::string TSha256::GetHex() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(64);
  for (uint32_t word : hash_) {
    for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kHex[(word >> shift) & 15]);
  }
  return out;
}

std::string Sha256Hex(const void* buffer, size_t length) {
  TSha256 digest;
  digest.Update(buffer, length);
  digest.Final();
  return digest.GetHex();
}

}  // namespace kel
