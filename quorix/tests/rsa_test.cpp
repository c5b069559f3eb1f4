// rsa_test.cpp  RSA through the C ABI: keys of exact bit lengths from 16 bits up, whose factors
// and exponents are checked independently for the small ones, OpenSSL's keys, and the refusals.
#include <string>
#include <vector>

#include "crypto_test_util.h"

namespace {

using qct::GetNum;
using qct::HexNum;
using qct::PutNum;

struct InteropVector {
  const char *n, *e, *d, *x, *c;
};
const InteropVector kOpenSsl[] = {
#define QX_RSA_INTEROP
#include "interop_vectors.inc"
#undef QX_RSA_INTEROP
};

// The smallest factor of n > 1 by trial division (n of at most about 40 bits).
mpz_class SmallestFactor(const mpz_class &n) {
  for (unsigned long f = 2; f * f <= n; ++f) {
    if (mpz_divisible_ui_p(n.get_mpz_t(), f)) return f;
  }
  return n;
}

// Registers: 1 e, 2 d, 3 n, 4 plaintext, 5 ciphertext, 6 decrypted.
TEST(Rsa, KeysOfExactLengthWithInverseExponents) {
  const int32_t kFermat[] = {3, 5, 17, 257, 65537};
  struct Case {
    int32_t bits, k;
  } cases[] = {{16, 4}, {16, 0}, {17, 5}, {18, 4}, {24, 1}, {31, 2}, {40, 3}, {48, 5}, {64, 0},
               {100, 4}, {128, 5}, {129, -1}, {256, 4}, {512, 3}, {1024, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, k = " << c.k);
    int32_t bits = c.bits;
    ASSERT_EQ(qx::Call(QX_GENERATERSAKEYS, bits, c.k, 1, 2, 3), 0);
    EXPECT_EQ(bits, c.bits);
    const mpz_class e = GetNum(1), d = GetNum(2), n = GetNum(3);
    ASSERT_EQ(mpz_sizeinbase(n.get_mpz_t(), 2), static_cast<size_t>(c.bits));
    EXPECT_LT(e, n);
    const int32_t asked = (c.k >= 0 && c.k <= 4) ? kFermat[c.k] : 65537;
    if (c.bits >= 18) {
      EXPECT_EQ(e, asked);
    } else {
      EXPECT_TRUE(e == asked || (asked > 257 && e == 257)) << e;
    }
    if (c.bits <= 40) {
      const mpz_class p = SmallestFactor(n), q = n / p;
      ASSERT_NE(p, n) << "n is prime";
      EXPECT_NE(p, q);
      EXPECT_EQ(SmallestFactor(q), q) << "n has more than two factors";
      mpz_class lambda, inv, p1 = p - 1, q1 = q - 1;
      mpz_lcm(lambda.get_mpz_t(), p1.get_mpz_t(), q1.get_mpz_t());
      ASSERT_NE(mpz_invert(inv.get_mpz_t(), e.get_mpz_t(), lambda.get_mpz_t()), 0);
      EXPECT_EQ(d, inv);
    }
    // x^(e d) = x for every x < n: the edges and a few others.
    for (const mpz_class &x : {mpz_class(0), mpz_class(1), mpz_class(2), mpz_class(n - 1), mpz_class(n / 3), mpz_class(n / 2 + 1)}) {
      PutNum(x, 4);
      ASSERT_EQ(qx::Call(QX_ENCRYPT_RSA, 4, 1, 3, 5), 0);
      ASSERT_EQ(qx::Call(QX_DECRYPT_RSA, 5, 2, 3, 6), 0);
      EXPECT_EQ(GetNum(6), x);
      if (x > 1 && x < n - 1) {
        EXPECT_NE(GetNum(5), x) << "encryption left x unchanged";
      }
    }
  }
}

TEST(Rsa, AgreesWithOpenSslKeys) {
  for (const auto &v : kOpenSsl) {
    PutNum(HexNum(v.n), 3);
    PutNum(HexNum(v.e), 1);
    PutNum(HexNum(v.d), 2);
    PutNum(HexNum(v.x), 4);
    ASSERT_EQ(qx::Call(QX_ENCRYPT_RSA, 4, 1, 3, 5), 0);
    EXPECT_EQ(GetNum(5), HexNum(v.c));
    ASSERT_EQ(qx::Call(QX_DECRYPT_RSA, 5, 2, 3, 6), 0);
    EXPECT_EQ(GetNum(6), HexNum(v.x));
  }
}

// Any length of x is taken: high zero bytes do not make it larger than n.
TEST(Rsa, PlaintextWithHighZeroBytes) {
  PutNum(3233, 3);  // 61 * 53
  PutNum(17, 1);
  qx::PutReg(std::string("\x41\x00\x00\x00\x00", 5), 4);
  ASSERT_EQ(qx::Call(QX_ENCRYPT_RSA, 4, 1, 3, 5), 0);
  EXPECT_EQ(GetNum(5), 2790);  // 65^17 mod 3233
}

TEST(Rsa, RefusalsReturnCodes) {
  for (int32_t bits : {-1, 0, 1, 8, 15, QX_MAX_KEY_BITS + 1, INT32_MAX}) {
    SCOPED_TRACE(bits);
    for (int32_t r : {1, 2, 3}) qx::PutReg("stale", r);
    int32_t b = bits;
    EXPECT_EQ(qx::Call(QX_GENERATERSAKEYS, b, 4, 1, 2, 3), QX_ERR_ARGUMENT);
    for (int32_t r : {1, 2, 3}) EXPECT_EQ(qx::GetReg(r), "");
  }
  EXPECT_EQ(qx::Call(QX_GENERATERSAKEYS, 64, 4, 1, 2, 0), QX_ERR_REGISTER);
  EXPECT_EQ(QX_GENERATERSAKEYS(nullptr, nullptr, nullptr, nullptr, nullptr), QX_ERR_NULL);

  struct Case {
    const char *what;
    mpz_class x, e, n;
    int32_t code;
  } cases[] = {
      {"x = n", 3233, 17, 3233, 2},
      {"x > n", 3234, 17, 3233, 2},
      {"x far above n", mpz_class(1) << 4000, 17, 3233, 2},
      {"n = 0", 5, 17, 0, QX_ERR_ARGUMENT},
      {"n = 1", 0, 17, 1, QX_ERR_ARGUMENT},
      {"exponent too long", 5, mpz_class(1) << QX_MAX_PRIME_BITS, 3233, QX_ERR_SIZE},
      {"modulus too long", 5, 17, mpz_class(1) << QX_MAX_PRIME_BITS, QX_ERR_SIZE},
      {"x = n - 1", 3232, 17, 3233, 0},
      {"e = 0", 5, 0, 3233, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PutNum(c.x, 4);
    PutNum(c.e, 1);
    PutNum(c.n, 3);
    for (auto fn : {QX_ENCRYPT_RSA, QX_DECRYPT_RSA}) {
      qx::PutReg("stale", 5);
      EXPECT_EQ(qx::Call(fn, 4, 1, 3, 5), c.code);
      if (c.code != 0) {
        EXPECT_EQ(qx::GetReg(5), "");
      } else {
        mpz_class y;
        mpz_powm(y.get_mpz_t(), c.x.get_mpz_t(), c.e.get_mpz_t(), c.n.get_mpz_t());
        EXPECT_EQ(GetNum(5), y);
      }
    }
  }
}

}  // namespace
