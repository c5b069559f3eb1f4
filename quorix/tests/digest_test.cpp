// digest_test.cpp  SHA-256 through the C ABI: FIPS 180-2 and hashlib digests, exact 32 bytes
// first byte first, and the source left as it was.
#include <string>

#include "crypto_test_util.h"

namespace {

using qct::Hex;
using qct::Unhex;

const qct::DigestVector kFips[] = {
#define QX_SHA256_VECTORS
#include "../digest_vectors.inc"
#undef QX_SHA256_VECTORS
};

struct InteropVector {
  const char *message, *digest;
};
const InteropVector kHashlib[] = {
#define QX_SHA256_INTEROP
#include "interop_vectors.inc"
#undef QX_SHA256_INTEROP
};

TEST(Sha256, PublishedDigests) {
  for (const auto &v : kFips) {
    SCOPED_TRACE(v.source);
    std::string message;
    for (unsigned i = 0; i < v.repeat; ++i) message += v.message;
    qx::PutReg(message, 1);
    ASSERT_EQ(qx::Call(QX_HASH_SHA_256, 1, 2), 0);
    EXPECT_EQ(Hex(qx::GetReg(2)), v.digest);
    EXPECT_EQ(qx::GetReg(1), message);
  }
}

// Messages around the 55/56/64-byte padding edges, zero bytes, and digests whose first or last
// byte is zero: all 32 bytes stay.
TEST(Sha256, AgreesWithHashlibAndKeepsAllBytes) {
  int zero_first = 0, zero_last = 0;
  for (const auto &v : kHashlib) {
    SCOPED_TRACE(v.message);
    qx::PutReg(Unhex(v.message), 1);
    ASSERT_EQ(qx::Call(QX_HASH_SHA_256, 1, 2), 0);
    const std::string d = qx::GetReg(2);
    ASSERT_EQ(d.size(), 32u);
    EXPECT_EQ(Hex(d), v.digest);
    zero_first += d[0] == '\0';
    zero_last += d[31] == '\0';
  }
  EXPECT_GE(zero_first, 1);
  EXPECT_GE(zero_last, 1);
}

TEST(Sha256, InPlaceAndRefusals) {
  qx::PutReg("abc", 3);
  ASSERT_EQ(qx::Call(QX_HASH_SHA_256, 3, 3), 0);
  EXPECT_EQ(Hex(qx::GetReg(3)), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(qx::Call(QX_HASH_SHA_256, 0, 3), QX_ERR_REGISTER);
  EXPECT_EQ(qx::GetReg(3), "");
  EXPECT_EQ(qx::Call(QX_HASH_SHA_256, 3, 256), QX_ERR_REGISTER);
  int32_t s = 3;
  EXPECT_EQ(QX_HASH_SHA_256(&s, nullptr), QX_ERR_NULL);
}

}  // namespace
