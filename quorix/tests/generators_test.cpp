// generators_test.cpp  The Blum-Blum-Shub and RSA random-bit generators through the C ABI: the
// set-up's Blum integer and seed, bytes equal to a plain reference run, the delivered counts,
// chaining through the new state, and the refusals that keep degenerate states from looping.
#include <string>
#include <vector>

#include "crypto_test_util.h"
#include "generator_reference.h"

namespace {

using qct::GeneratorReference;
using qct::GetNum;
using qct::Hex;
using qct::HexNum;
using qct::PutNum;

struct InteropVector {
  const char *n;
  int e, multibit;
  const char *state;
  int32_t count;
  const char *bytes, *newstate;
};
const InteropVector kPython[] = {
#define QX_GENERATOR_INTEROP
#include "interop_vectors.inc"
#undef QX_GENERATOR_INTEROP
};

bool IsPrimeByTrial(const mpz_class &n) {
  for (unsigned long f = 2; f * f <= n; ++f) {
    if (mpz_divisible_ui_p(n.get_mpz_t(), f)) return false;
  }
  return n > 1;
}

// Registers: 1 modulus, 2 state, 3 output, 4 new state; 5 the RSA exponent.
int32_t Bbs(int32_t &count, int32_t multibit) { return qx::Call(QX_GENERATEBBSRANDOMBITS, count, multibit, 2, 1, 3, 4); }
int32_t RsaBits(int32_t &count) { return qx::Call(QX_GENERATERSARANDOMBITS, count, 2, 5, 1, 3, 4); }

TEST(Bbs, SetUpGivesABlumIntegerAndASquareSeed) {
  struct Case {
    int32_t bits, k;
  } cases[] = {{16, 5}, {17, 0}, {24, 4}, {33, -3}, {40, 1000}, {64, 5}, {128, 4}, {129, 5}, {200, 1}, {512, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bits);
    int32_t bits = c.bits;
    ASSERT_EQ(qx::Call(QX_INITBBS, bits, c.k, 1, 2), 0);
    EXPECT_EQ(bits, c.bits);
    const mpz_class n = GetNum(1), x = GetNum(2);
    ASSERT_EQ(mpz_sizeinbase(n.get_mpz_t(), 2), static_cast<size_t>(c.bits));
    EXPECT_GT(x, 1);
    EXPECT_LT(x, n);
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), x.get_mpz_t(), n.get_mpz_t());
    EXPECT_EQ(g, 1);
    if (c.bits <= 40) {
      mpz_class p = 3;
      while (!mpz_divisible_p(n.get_mpz_t(), p.get_mpz_t())) p += 2;
      const mpz_class q = n / p;
      EXPECT_NE(p, q);
      EXPECT_TRUE(IsPrimeByTrial(p) && IsPrimeByTrial(q));
      EXPECT_EQ(p % 4, 3);
      EXPECT_EQ(q % 4, 3);
      EXPECT_EQ(mpz_legendre(x.get_mpz_t(), p.get_mpz_t()), 1);  // a square mod p and mod q
      EXPECT_EQ(mpz_legendre(x.get_mpz_t(), q.get_mpz_t()), 1);
    } else {
      EXPECT_EQ(mpz_jacobi(x.get_mpz_t(), n.get_mpz_t()), 1);
    }
  }
  int32_t bad = 15;
  EXPECT_EQ(qx::Call(QX_INITBBS, bad, 4, 1, 2), QX_ERR_ARGUMENT);
  bad = QX_MAX_KEY_BITS + 1;
  EXPECT_EQ(qx::Call(QX_INITBBS, bad, 4, 1, 2), QX_ERR_ARGUMENT);
  EXPECT_EQ(qx::GetReg(1), "");
}

// Reference runs made in Python: both generators, one bit and several bits per step, moduli of
// one word to beyond four.
TEST(RandomBitGenerators, MatchPythonReferenceRuns) {
  for (const auto &v : kPython) {
    SCOPED_TRACE(testing::Message() << "e = " << v.e << ", n = " << v.n);
    PutNum(HexNum(v.n), 1);
    PutNum(HexNum(v.state), 2);
    PutNum(v.e, 5);
    int32_t count = v.count;
    ASSERT_EQ(v.e == 2 ? Bbs(count, v.multibit) : RsaBits(count), 0);
    EXPECT_EQ(count, v.count);
    EXPECT_EQ(Hex(qx::GetReg(3)), v.bytes);
    EXPECT_EQ(GetNum(4), HexNum(v.newstate));
  }
}

// Fresh set-ups of the sizes the programs use, against the reference above; an even modulus and a
// state beyond n (taken mod n) work too.
TEST(RandomBitGenerators, MatchThePlainReferenceOnFreshSetUps) {
  for (int32_t bits : {16, 48, 64, 100, 128, 192, 256, 257, 1024}) {
    SCOPED_TRACE(bits);
    int32_t b = bits;
    ASSERT_EQ(qx::Call(QX_INITBBS, b, 2, 1, 2), 0);
    const mpz_class n = GetNum(1), x = GetNum(2);
    const int k = static_cast<int>(mpz_sizeinbase(mpz_class(static_cast<unsigned long>(mpz_sizeinbase(n.get_mpz_t(), 2) - 1)).get_mpz_t(), 2)) - 1;
    for (int32_t multibit : {0, 1}) {
      int32_t count = 301;
      ASSERT_EQ(Bbs(count, multibit), 0);
      mpz_class last;
      EXPECT_EQ(qx::GetReg(3), GeneratorReference(x, 2, n, 301, multibit ? k : 1, &last));
      EXPECT_EQ(GetNum(4), last);
    }
    ASSERT_EQ(qx::Call(QX_GENERATERSAKEYS, b, 3, 5, 6, 1), 0);
    const mpz_class m = GetNum(1), s = m / 5 + 3;
    PutNum(s, 2);
    int32_t count = 97;
    ASSERT_EQ(RsaBits(count), 0);
    mpz_class last;
    EXPECT_EQ(qx::GetReg(3), GeneratorReference(s, 257, m, 97, k, &last));
    EXPECT_EQ(GetNum(4), last);
  }
  PutNum(1000, 1);  // even: no Montgomery form
  PutNum(1003, 2);  // = 3 mod n
  int32_t count = 50;
  ASSERT_EQ(Bbs(count, 1), 0);
  mpz_class last;
  EXPECT_EQ(qx::GetReg(3), GeneratorReference(3, 2, 1000, 50, 3, &last));
}

// Moduli of exactly 128 bits step in plain form by limb division: the edges of that range, even
// moduli and states next to n, against the reference.
TEST(RandomBitGenerators, MatchTheReferenceAtTheEdgesOf128BitModuli) {
  const mpz_class top = mpz_class(1) << 127;
  for (const mpz_class &n : std::vector<mpz_class>{top, top + 1, top + 3, 2 * top - 1, 2 * top - 159, HexNum("c5a3f0e1d2b4968778695a4b3c2d1e0f"),
                             HexNum("ffffffffffffffff0000000000000001"), HexNum("8000000000000001ffffffffffffffff")}) {
    for (const mpz_class &x : std::vector<mpz_class>{2, 3, n - 1, n - 2, n / 3 + 12345}) {
      SCOPED_TRACE(testing::Message() << "n = " << n.get_str(16) << ", x = " << x.get_str(16));
      for (int32_t multibit : {0, 1}) {
        PutNum(n, 1);
        PutNum(x, 2);
        int32_t count = 64;
        ASSERT_EQ(Bbs(count, multibit), 0);
        mpz_class last;
        EXPECT_EQ(qx::GetReg(3), GeneratorReference(x, 2, n, 64, multibit ? 6 : 1, &last));
        EXPECT_EQ(GetNum(4), last);
      }
      PutNum(n, 1);
      PutNum(x, 2);
      PutNum(65537, 5);
      int32_t count = 64;
      ASSERT_EQ(RsaBits(count), 0);
      mpz_class last;
      EXPECT_EQ(qx::GetReg(3), GeneratorReference(x, 65537, n, 64, 6, &last));
      EXPECT_EQ(GetNum(4), last);
    }
  }
}

// Two-limb moduli of every width from 65 to 128 bits, odd, with exponents of few and of many set
// bits: the powers keep values below 2^128 but not always below n, and the bits must still be
// those of x mod n.
TEST(RandomBitGenerators, TwoLimbPowersMatchTheReference) {
  gmp_randclass random(gmp_randinit_default);
  random.seed(20261221);
  for (int bits = 65; bits <= 128; bits += 3) {
    mpz_class n = random.get_z_bits(bits - 1) | (mpz_class(1) << (bits - 1)) | 1;
    if (bits == 128) n = (mpz_class(1) << 128) - 3;  // the largest: values close to 2^128
    for (int e : {3, 65537, 0xffff}) {
      const mpz_class x = random.get_z_range(n - 3) + 2;
      SCOPED_TRACE(testing::Message() << "n = " << n.get_str(16) << ", e = " << e);
      PutNum(n, 1);
      PutNum(x, 2);
      PutNum(e, 5);
      int32_t count = 40;
      ASSERT_EQ(RsaBits(count), 0);
      mpz_class last;
      EXPECT_EQ(qx::GetReg(3), GeneratorReference(x, e, n, 40, static_cast<int>(mpz_sizeinbase(mpz_class(bits - 1).get_mpz_t(), 2)) - 1, &last));
      EXPECT_EQ(GetNum(4), last);
    }
  }
}

// Asked counts are delivered and written back; with one bit per step, two chained calls give the
// bytes of one call of their total.
TEST(RandomBitGenerators, DeliverTheAskedCountsAndChain) {
  int32_t bits = 128;
  ASSERT_EQ(qx::Call(QX_INITBBS, bits, 4, 1, 2), 0);
  PutNum(65537, 5);
  const std::string seed = qx::GetReg(2);
  for (int32_t asked : {1, 2, 7, 1000, 4096}) {
    for (int32_t multibit : {0, 1, 7}) {
      qx::PutReg(seed, 2);
      int32_t count = asked;
      ASSERT_EQ(Bbs(count, multibit), 0);
      EXPECT_EQ(count, asked);
      EXPECT_EQ(qx::GetReg(3).size(), static_cast<size_t>(asked));
    }
    qx::PutReg(seed, 2);
    int32_t count = asked;
    ASSERT_EQ(RsaBits(count), 0);
    EXPECT_EQ(count, asked);
    EXPECT_EQ(qx::GetReg(3).size(), static_cast<size_t>(asked));
  }
  qx::PutReg(seed, 2);
  int32_t whole = 1000;
  ASSERT_EQ(Bbs(whole, 0), 0);
  const std::string all = qx::GetReg(3), end = qx::GetReg(4);
  qx::PutReg(seed, 2);
  std::string parts;
  for (int i = 0; i < 2; ++i) {
    int32_t half = 500;
    ASSERT_EQ(qx::Call(QX_GENERATEBBSRANDOMBITS, half, 0, 2, 1, 3, 2), 0);  // the state chains in 2
    parts += qx::GetReg(3);
  }
  EXPECT_EQ(parts, all);
  EXPECT_EQ(qx::GetReg(2), end);
  // 4096 uniform bytes miss a given byte value with probability e^-16: nearly all 256 turn up.
  qx::PutReg(seed, 2);
  int32_t many = 4096;
  ASSERT_EQ(Bbs(many, 1), 0);
  int values[256] = {};
  for (unsigned char c : qx::GetReg(3)) values[c] = 1;
  int distinct = 0;
  for (int v : values) distinct += v;
  EXPECT_GT(distinct, 240);
}

TEST(RandomBitGenerators, CountsBelowOneDeliverNothing) {
  PutNum(3233, 1);
  PutNum(17, 5);
  for (int32_t asked : {0, -1, INT32_MIN}) {
    for (bool rsa : {false, true}) {
      SCOPED_TRACE(testing::Message() << asked << (rsa ? " RSA" : " BBS"));
      qx::PutReg("\x07", 2);
      qx::PutReg("stale", 3);
      int32_t count = asked;
      EXPECT_EQ(rsa ? RsaBits(count) : Bbs(count, 1), 0);
      EXPECT_EQ(count, 0);
      EXPECT_EQ(qx::GetReg(3), "");
      EXPECT_EQ(qx::GetReg(4), "\x07");
    }
  }
}

// Refusals leave the count as it was and the destinations empty; none of them loops.
TEST(RandomBitGenerators, DegenerateStatesAreRefused) {
  struct Case {
    const char *what;
    mpz_class n, state, e;
    int32_t count, code;
  } cases[] = {
      {"modulus 0", 0, 5, 17, 10, QX_ERR_ARGUMENT},
      {"modulus 1", 1, 5, 17, 10, QX_ERR_ARGUMENT},
      {"modulus 2", 2, 5, 17, 10, QX_ERR_ARGUMENT},
      {"state 0", 3233, 0, 17, 10, QX_ERR_ARGUMENT},
      {"state 1", 3233, 1, 17, 10, QX_ERR_ARGUMENT},
      {"state n", 3233, 3233, 17, 10, QX_ERR_ARGUMENT},
      {"state n + 1", 3233, 3234, 17, 10, QX_ERR_ARGUMENT},
      {"count above the cap", 3233, 5, 17, QX_MAX_GENERATOR_BYTES + 1, QX_ERR_SIZE},
      {"modulus too long", mpz_class(1) << QX_MAX_PRIME_BITS, 5, 17, 10, QX_ERR_SIZE},
      {"smallest modulus", 3, 2, 17, 10, 0},
  };
  for (const Case &c : cases) {
    for (bool rsa : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (rsa ? " RSA" : " BBS"));
      PutNum(c.n, 1);
      PutNum(c.state, 2);
      PutNum(c.e, 5);
      qx::PutReg("stale", 3);
      int32_t count = c.count;
      EXPECT_EQ(rsa ? RsaBits(count) : Bbs(count, 1), c.code);
      if (c.code != 0) {
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(qx::GetReg(3), "");
        EXPECT_EQ(QX_GETGLOBALERROR(), c.code);
      } else {
        EXPECT_EQ(qx::GetReg(3).size(), static_cast<size_t>(c.count));
      }
    }
  }
  for (int e : {0, 1}) {
    PutNum(3233, 1);
    PutNum(5, 2);
    PutNum(e, 5);
    int32_t count = 10;
    EXPECT_EQ(RsaBits(count), QX_ERR_ARGUMENT) << "e = " << e;
  }
  int32_t count = 10;
  EXPECT_EQ(qx::Call(QX_GENERATEBBSRANDOMBITS, count, 1, 2, 1, 3, 0), QX_ERR_REGISTER);
  EXPECT_EQ(qx::Call(QX_GENERATERSARANDOMBITS, count, 2, 5, 1, 256, 4), QX_ERR_REGISTER);
  int32_t r = 2;
  EXPECT_EQ(QX_GENERATEBBSRANDOMBITS(nullptr, &r, &r, &r, &r, &r), QX_ERR_NULL);
}

// A call whose work would run for minutes is refused at once; a small one from the same modulus runs.
TEST(RandomBitGenerators, WorkBeyondSecondsIsRefused) {
  const mpz_class n = (mpz_class(1) << 16000) + 1, x = 12345;
  PutNum(n, 1);
  PutNum(x, 2);
  PutNum(65537, 3);
  for (bool bbs : {true, false}) {
    int32_t bytes = 1000000;
    const int32_t code = bbs ? qx::Call(QX_GENERATEBBSRANDOMBITS, bytes, 1, 2, 1, 4, 5)
                             : qx::Call(QX_GENERATERSARANDOMBITS, bytes, 2, 3, 1, 4, 5);
    EXPECT_EQ(code, QX_ERR_SIZE) << bbs;
    EXPECT_EQ(bytes, 1000000);
    EXPECT_EQ(qx::GetReg(4), "");
    bytes = 100;
    EXPECT_EQ(bbs ? qx::Call(QX_GENERATEBBSRANDOMBITS, bytes, 1, 2, 1, 4, 5)
                  : qx::Call(QX_GENERATERSARANDOMBITS, bytes, 2, 3, 1, 4, 5), 0) << bbs;
    EXPECT_EQ(qx::GetReg(4).size(), 100u);
  }
}

}  // namespace
