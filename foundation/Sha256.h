#pragma once
// SHA-256 as FIPS 180-2 defines it, fed incrementally, rendered as upper-case hex.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kel {

class TSha256 {
 public:
  TSha256() { Init(); }

  void Init();
  void Update(const void* buffer, size_t length);
  // Pads and finishes; call once, after the last Update.
  void Final();
  // The 64 upper-case hex digits of the digest, word 0 first.
  std::string GetHex() const;

 private:
  void Compress(const uint8_t* block);

  std::array<uint32_t, 8> hash_{};
  uint64_t bitLength_ = 0;
  std::array<uint8_t, 64> block_{};
  size_t fill_ = 0;
};

// One shot; the empty input gives the digest of the empty message.
std::string Sha256Hex(const void* buffer, size_t length);

}  // namespace kel
