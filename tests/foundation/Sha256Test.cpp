/*
 * Checks Sha256Hex and the incremental TSha256 against published test vectors and against
 * OpenSSL's SHA256 on random data. Digests are compared as uppercase hex.
 */
#include "foundation/Sha256.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <random>
#include <string>

namespace kel {
namespace {

std::string Hex(std::string_view s) { return Sha256Hex(s.data(), s.size()); }

std::string OpenSslHex(std::string_view s) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  // OpenSSL's one-shot SHA256 gives the expected digest, which is printed in the same uppercase
  // form.
  SHA256(reinterpret_cast<const unsigned char*>(s.data()), s.size(), md);
  std::string out;
  for (unsigned char c : md) {
    char b[3];
    snprintf(b, sizeof b, "%02X", c);
    out += b;
  }
  return out;
}

TEST(Sha256Test, FipsExamples) {
  EXPECT_EQ(Hex("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  EXPECT_EQ(Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1");
  EXPECT_EQ(Hex(std::string(1000000, 'a')), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0");
  // The empty message has a digest like any other.
  EXPECT_EQ(Hex(""), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
}

TEST(Sha256Test, RandomLengthsMatchOpenSsl) {
  std::mt19937 rng(99);
  for (int round = 0; round < 200; ++round) {
    // Lengths 0 to 129 put the end of the message at every offset across two 64-byte blocks. This
    // includes offsets 56 to 63, where the padding byte and the 8-byte length need an extra block.
    size_t len = round < 130 ? static_cast<size_t>(round) : rng() % 5000;  // every padding case, then longer
    std::string data(len, '\0');
    for (char& c : data) c = static_cast<char>(rng());
    std::string expect = OpenSslHex(data);
    EXPECT_EQ(Hex(data), expect) << len;
    // Fed in uneven chunks.
    TSha256 digest;
    // Final closes the digest before GetHex reads it. At length 0 no Update is made and only Final
    // runs.
    for (size_t pos = 0; pos < len;) {
      size_t take = std::min<size_t>(len - pos, 1 + rng() % 100);
      digest.Update(data.data() + pos, take);
      pos += take;
    }
    digest.Final();
    EXPECT_EQ(digest.GetHex(), expect) << len;
  }
}

}  // namespace
}  // namespace kel
