// arc4_test.cpp  RC4 through the C ABI: RFC 6229 keystreams at their offsets, OpenSSL's
// ciphertexts, exact output bytes, and the limits of key length and dropped count.
#include <string>

#include "crypto_test_util.h"

namespace {

using qct::Hex;
using qct::Unhex;

const qct::Arc4Vector kRfc6229[] = {
#include "../arc4_vectors.inc"
};

struct InteropVector {
  const char *key;
  int32_t drop;
  const char *plain, *cipher;
};
const InteropVector kOpenSsl[] = {
#define QX_ARC4_INTEROP
#include "interop_vectors.inc"
#undef QX_ARC4_INTEROP
};

// Registers: 1 data, 2 key, 3 result, 4 decrypted.
TEST(Arc4, Rfc6229KeystreamAtEachOffset) {
  for (const auto &v : kRfc6229) {
    SCOPED_TRACE(testing::Message() << v.source << " offset " << v.offset);
    qx::PutReg(Unhex(v.key), 2);
    qx::PutReg(std::string(16, '\0'), 1);  // zero bytes: the output is the keystream itself
    int32_t drop = static_cast<int32_t>(v.offset);
    ASSERT_EQ(qx::Call(QX_ENCRYPT_ARC4, 1, 2, 3, drop), 0);
    EXPECT_EQ(Hex(qx::GetReg(3)), v.stream);
    ASSERT_EQ(qx::Call(QX_DECRYPT_ARC4, 3, 2, 4, drop), 0);
    EXPECT_EQ(qx::GetReg(4), std::string(16, '\0'));
  }
}

// OpenSSL's RC4 (and a short reference for the 1- and 256-byte keys it does not take).
TEST(Arc4, AgreesWithOpenSsl) {
  for (const auto &v : kOpenSsl) {
    SCOPED_TRACE(testing::Message() << v.key << " drop " << v.drop);
    qx::PutReg(Unhex(v.key), 2);
    qx::PutReg(Unhex(v.plain), 1);
    ASSERT_EQ(qx::Call(QX_ENCRYPT_ARC4, 1, 2, 3, v.drop), 0);
    EXPECT_EQ(Hex(qx::GetReg(3)), v.cipher);
    ASSERT_EQ(qx::Call(QX_DECRYPT_ARC4, 3, 2, 4, v.drop), 0);
    EXPECT_EQ(Hex(qx::GetReg(4)), v.plain);
  }
}

// The output has the input's exact length, high zero bytes included, and the dropped count moves
// the keystream: the same data with counts 0 and 256 differ.
TEST(Arc4, ExactLengthsAndTheDroppedCountMatter) {
  const std::string data("\x00\x01\x00\x00", 4);
  qx::PutReg(data, 1);
  qx::PutReg("key", 2);
  ASSERT_EQ(qx::Call(QX_ENCRYPT_ARC4, 1, 2, 3, 0), 0);
  const std::string c0 = qx::GetReg(3);
  ASSERT_EQ(qx::Call(QX_ENCRYPT_ARC4, 1, 2, 3, 256), 0);
  const std::string c256 = qx::GetReg(3);
  EXPECT_EQ(c0.size(), 4u);
  EXPECT_EQ(c256.size(), 4u);
  EXPECT_NE(c0, c256);
  EXPECT_EQ(Hex(c0), "0b6d34ed");  // the keystream of "key", 0b6c34ed..., xor the data
  ASSERT_EQ(qx::Call(QX_DECRYPT_ARC4, 3, 2, 3, 256), 0);  // in place
  EXPECT_EQ(qx::GetReg(3), data);
  qx::PutReg("", 1);
  ASSERT_EQ(qx::Call(QX_ENCRYPT_ARC4, 1, 2, 3, 5), 0);
  EXPECT_EQ(qx::GetReg(3), "");
}

TEST(Arc4, RefusalsReturnCodes) {
  struct Case {
    size_t key_bytes;
    int32_t drop, code;
  } cases[] = {{0, 0, 1},   {257, 0, 1},   {1000, 0, 1}, {1, 0, 0}, {256, 0, 0},
               {5, -1, QX_ERR_ARGUMENT}, {5, (1 << 24) + 1, QX_ERR_ARGUMENT}, {5, INT32_MIN, QX_ERR_ARGUMENT},
               {5, 1 << 24, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.key_bytes << "-byte key, drop " << c.drop);
    qx::PutReg(std::string(c.key_bytes, 'k'), 2);
    qx::PutReg("data", 1);
    qx::PutReg("stale", 3);
    EXPECT_EQ(qx::Call(QX_ENCRYPT_ARC4, 1, 2, 3, c.drop), c.code);
    EXPECT_EQ(qx::GetReg(3).size(), c.code == 0 ? 4u : 0u);
  }
  int32_t x = 1, key = 2, d = 3;
  EXPECT_EQ(QX_DECRYPT_ARC4(&x, &key, &d, nullptr), QX_ERR_NULL);
  EXPECT_EQ(qx::Call(QX_DECRYPT_ARC4, 1, 2, 0, 0), QX_ERR_REGISTER);
}

}  // namespace
