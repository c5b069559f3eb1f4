// dh_test.cpp  Diffie-Hellman through the C ABI: safe primes of exact lengths with a generator of
// the order-q subgroup, agreement of both sides, RFC 3526 powers, and the range checks.
#include <string>
#include <vector>

#include "crypto_test_util.h"

namespace {

using qct::GetNum;
using qct::HexNum;
using qct::PutNum;

struct InteropVector {
  const char *p, *base, *priv, *pub;
};
const InteropVector kRfc3526[] = {
#define QX_DH_INTEROP
#include "interop_vectors.inc"
#undef QX_DH_INTEROP
};

bool IsPrime(const mpz_class &n) {
  if (mpz_sizeinbase(n.get_mpz_t(), 2) <= 40) {  // small: by trial division, independently
    if (n < 2) return false;
    const mpz_class root = sqrt(n);  // f * f would overflow a 32-bit unsigned long (Windows)
    for (unsigned long f = 2; f <= root; ++f) {
      if (mpz_divisible_ui_p(n.get_mpz_t(), f)) return false;
    }
    return true;
  }
  return mpz_probab_prime_p(n.get_mpz_t(), 40) != 0;
}

// Registers: 1 p, 2 g, 3 our secret, 4 our public value, 5 our shared key, 13 to 15 Bob's.
TEST(DiffieHellman, SafePrimesOfExactLengthAndAgreement) {
  std::vector<mpz_class> seen;
  for (int32_t asked : {16, 17, 20, 33, 64, 96, 96, 160, 256, 512}) {
    SCOPED_TRACE(asked);
    int32_t bits = asked;
    ASSERT_EQ(qx::Call(QX_DH_GENPARAMS, bits, 1, 2), 0);
    EXPECT_EQ(bits, asked);
    const mpz_class p = GetNum(1), g = GetNum(2), q = (p - 1) / 2;
    ASSERT_EQ(mpz_sizeinbase(p.get_mpz_t(), 2), static_cast<size_t>(asked));
    EXPECT_TRUE(IsPrime(p));
    EXPECT_TRUE(IsPrime(q));
    // g is a square other than 1, so its order is the prime q.
    mpz_class gq;
    mpz_powm(gq.get_mpz_t(), g.get_mpz_t(), q.get_mpz_t(), p.get_mpz_t());
    EXPECT_EQ(gq, 1);
    EXPECT_GT(g, 1);
    EXPECT_LT(g, p - 1);
    for (const mpz_class &old : seen) EXPECT_NE(old, p) << "parameters repeat";
    seen.push_back(p);

    // Secrets 8 bits shorter than p, as the programs draw them, and the edge values 1 and p - 2.
    for (const auto &[a, b] : {std::pair<mpz_class, mpz_class>{p / 256 + 7, p / 300 + 11},
                               {1, p - 2}, {p - 2, p - 2}}) {
      PutNum(a, 3);
      PutNum(b, 13);
      ASSERT_EQ(qx::Call(QX_DH_STEP1, 1, 2, 3, 4), 0);
      ASSERT_EQ(qx::Call(QX_DH_STEP1, 1, 2, 13, 14), 0);
      ASSERT_EQ(qx::Call(QX_DH_STEP2, 1, 14, 3, 5), 0);
      ASSERT_EQ(qx::Call(QX_DH_STEP2, 1, 4, 13, 15), 0);
      mpz_class ab = a * b, shared;
      mpz_powm(shared.get_mpz_t(), g.get_mpz_t(), ab.get_mpz_t(), p.get_mpz_t());
      EXPECT_EQ(GetNum(5), shared);
      EXPECT_EQ(GetNum(15), shared);
    }
  }
}

TEST(DiffieHellman, PowersAgreeWithPythonOnRfc3526Group14) {
  for (const auto &v : kRfc3526) {
    PutNum(HexNum(v.p), 1);
    PutNum(HexNum(v.base), 2);
    PutNum(HexNum(v.priv), 3);
    ASSERT_EQ(qx::Call(QX_DH_STEP1, 1, 2, 3, 4), 0);
    EXPECT_EQ(GetNum(4), HexNum(v.pub));
    ASSERT_EQ(qx::Call(QX_DH_STEP2, 1, 2, 3, 5), 0);
    EXPECT_EQ(GetNum(5), HexNum(v.pub));
  }
}

TEST(DiffieHellman, RangeChecksReturnTheirCodes) {
  struct Case {
    const char *what;
    mpz_class p, base, priv;
    int32_t code;
  } cases[] = {
      {"p empty", 0, 2, 1, 3},       {"p = 4", 4, 2, 1, 3},          {"p < 5 first", 3, 0, 0, 3},
      {"priv 0", 23, 4, 0, 1},       {"priv p - 1", 23, 4, 22, 1},   {"priv above p", 23, 4, 1000, 1},
      {"priv before base", 23, 0, 0, 1},
      {"base 0", 23, 0, 5, 2},       {"base 1", 23, 1, 5, 2},        {"base p - 1", 23, 22, 5, 2},
      {"base p", 23, 23, 5, 2},      {"base above p", 23, 100, 5, 2},
      {"p too long", mpz_class(1) << QX_MAX_PRIME_BITS, 4, 5, QX_ERR_SIZE},
      {"smallest p", 5, 2, 1, 0},    {"priv p - 2, base p - 2", 23, 21, 21, 0}, {"base 2", 23, 2, 3, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PutNum(c.p, 1);
    PutNum(c.base, 2);
    PutNum(c.priv, 3);
    for (auto fn : {QX_DH_STEP1, QX_DH_STEP2}) {
      qx::PutReg("stale", 4);
      EXPECT_EQ(qx::Call(fn, 1, 2, 3, 4), c.code);
      if (c.code == 0) {
        mpz_class y;
        mpz_powm(y.get_mpz_t(), c.base.get_mpz_t(), c.priv.get_mpz_t(), c.p.get_mpz_t());
        EXPECT_EQ(GetNum(4), y);
      } else {
        EXPECT_EQ(qx::GetReg(4), "");
      }
    }
  }
  EXPECT_EQ(qx::Call(QX_DH_STEP1, 1, 2, 3, 0), QX_ERR_REGISTER);
  int32_t r = 1;
  EXPECT_EQ(QX_DH_STEP2(nullptr, &r, &r, &r), QX_ERR_NULL);
  EXPECT_EQ(QX_DH_GENPARAMS(nullptr, &r, &r), QX_ERR_NULL);
  for (int32_t bits : {-5, 0, 8, 15, QX_MAX_DH_BITS + 1, INT32_MAX}) {
    SCOPED_TRACE(bits);
    int32_t b = bits;
    qx::PutReg("stale", 1);
    EXPECT_EQ(qx::Call(QX_DH_GENPARAMS, b, 1, 2), QX_ERR_ARGUMENT);
    EXPECT_EQ(qx::GetReg(1), "");
  }
}

}  // namespace
