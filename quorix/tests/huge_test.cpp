// huge_test.cpp  The huge-number paths inside the library (linked from its objects): FLINT's
// threaded products, Newton's reciprocal and division against GMP's own results on seeded random
// and special operands, at sizes small enough for every build, and the threads of a call.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>


#include "huge.h"
#include "task_count.h"
#include "quorix_call.h"
#include "threads.h"

namespace {

using qxi::CallThreads;

uint64_t Seed(const char *what) {
  const char *env = std::getenv("QX_TEST_SEED");
  uint64_t seed = env ? std::strtoull(env, nullptr, 10) : std::random_device{}();
  std::cout << what << ": seed " << seed << " (rerun with QX_TEST_SEED=" << seed << ")\n";
  return seed;
}

// Random numbers of exactly `bits` bits in one of the shapes that catch carry and rounding faults:
// uniform, long runs of ones and zeros (GMP's rrandomb), all ones, a single high bit.
class Numbers {
 public:
  explicit Numbers(uint64_t seed) { gmp_randinit_mt(state_); gmp_randseed_ui(state_, static_cast<unsigned long>(seed)); }
  ~Numbers() { gmp_randclear(state_); }
  mpz_class Get(size_t bits, int shape) {
    mpz_class z;
    switch (shape % 4) {
      case 0: mpz_urandomb(z.get_mpz_t(), state_, bits); break;
      case 1: mpz_rrandomb(z.get_mpz_t(), state_, bits); break;
      case 2: z = 1; z <<= bits; z -= 1; break;
      default: z = 0; break;
    }
    mpz_setbit(z.get_mpz_t(), bits - 1);
    return z;
  }
  size_t Below(size_t n) { return static_cast<size_t>(gmp_urandomm_ui(state_, n)); }

 private:
  gmp_randstate_t state_;
};

// QX_THREADS for the scopes made next (each reads it once); empty removes it.
void SetThreads(const char *value) {
#ifdef _WIN32
  _putenv_s("QX_THREADS", value);
#else
  if (*value) {
    setenv("QX_THREADS", value, 1);
  } else {
    unsetenv("QX_THREADS");
  }
#endif
}


// Products by the FFT, with the call's threads and without, equal mpz_mul's: balanced, unbalanced
// and squares, each shape of operand. 7 threads split balanced products once in three (shares 3, 2
// and 2), 20 threads twice (7, 7, 6); 100000 x 70000 bits splits with halves of unequal size.
TEST(HugeProducts, FftEqualsGmp) {
  Numbers gen(Seed("HugeProducts.FftEqualsGmp"));
  const size_t sizes[][2] = {{20000, 20000},  {64 * 900, 64 * 900}, {64 * 3000 + 7, 64 * 1000 - 3},
                             {300000, 40000}, {150000, 150001},     {100000, 70000}};
  for (const char *threads : {"", "7", "20"}) {
    SetThreads(threads);
    CallThreads call;
    if (*threads) call.Start();
    SetThreads("");
    for (const auto &s : sizes) {
      for (int shape = 0; shape < 4; ++shape) {
        SCOPED_TRACE(std::to_string(s[0]) + " x " + std::to_string(s[1]) + " bits, shape " + std::to_string(shape) +
                     ", threads " + (*threads ? threads : "none"));
        mpz_class a = gen.Get(s[0], shape), b = gen.Get(s[1], shape + 1), want, square, got;
        mpz_mul(want.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
        qxi::FftMultiply(got, a, b);
        EXPECT_EQ(got, want);
        mpz_mul(square.get_mpz_t(), a.get_mpz_t(), a.get_mpz_t());
        qxi::FftMultiply(got, a, a);  // the square's single transform
        EXPECT_EQ(got, square);
        const mpz_class negative = -b;
        qxi::FftMultiply(got, a, negative);  // Newton's steps multiply by negative corrections
        EXPECT_EQ(got, -want);
        qxi::FftMultiply(a, a, b);  // the destination one of the operands
        EXPECT_EQ(a, want);
      }
    }
  }
}

// Powers whose last squarings go through the FFT equal mpz_pow_ui's, odd and even bases.
TEST(HugeProducts, PowersEqualGmp) {
  CallThreads call;
  const std::pair<unsigned long, unsigned long> cases[] = {{3, 6000000}, {12, 1234567}, {1023, 900001}, {2, 3000001}};
  for (const auto &[base, e] : cases) {
    SCOPED_TRACE(std::to_string(base) + " ^ " + std::to_string(e));
    mpz_class x = base, want, got;
    mpz_pow_ui(want.get_mpz_t(), x.get_mpz_t(), e);
    qxi::Power(got, x, e);
    EXPECT_EQ(got, want);
  }
}

// Newton's reciprocal stays within 3 of 2^(2p) / d over several Newton steps (a small base makes
// the recursion deep), for random divisors and the extremes 2^(p-1) and 2^p - 1.
TEST(HugeDivision, ReciprocalWithinBound) {
  Numbers gen(Seed("HugeDivision.ReciprocalWithinBound"));
  // 9,000,000 bits: Newton's products go through the FFT (negative corrections included).
  for (size_t p : {300u, 1000u, 4097u, 20000u, 100001u, 9000000u}) {
    for (int shape = 0; shape < 8; ++shape) {
      mpz_class d = gen.Get(p, shape);
      if (shape == 3) d = mpz_class(1) << (p - 1);
      mpz_class top, exact;
      mpz_setbit(top.get_mpz_t(), 2 * p);
      mpz_tdiv_q(exact.get_mpz_t(), top.get_mpz_t(), d.get_mpz_t());
      mpz_class err = qxi::NewtonReciprocal(d, p, 256) - exact;
      EXPECT_LE(mpz_cmpabs_ui(err.get_mpz_t(), 3), 0) << p << " bits, shape " << shape << ", error " << err;
    }
  }
}

// Newton's division equals mpz_tdiv_qr on both sides of every size relation: a below b, equal
// sizes, quotients shorter and longer than b, quotients over twice b's size (divided in pieces),
// exact multiples and their neighbours.
TEST(HugeDivision, NewtonEqualsGmp) {
  Numbers gen(Seed("HugeDivision.NewtonEqualsGmp"));
  const size_t sizes[][2] = {{500, 900},          {900, 900},       {1000, 999},      {5000, 1200},
                             {5000, 3000},         {40000, 9000},    {64000, 6400},    {64 * 700, 64 * 100},
                             {200000, 100000},     {300000, 70000},  {18000000, 9000000}};
  CallThreads call;
  call.Start();
  for (const auto &s : sizes) {
    for (int shape = 0; shape < 6; ++shape) {
      SCOPED_TRACE(std::to_string(s[0]) + " / " + std::to_string(s[1]) + " bits, shape " + std::to_string(shape));
      mpz_class a = gen.Get(s[0], shape), b = gen.Get(s[1], shape / 2 + 1);
      if (shape == 4 && s[0] > s[1]) a = (a >> s[1]) * b;      // an exact multiple
      if (shape == 5 && s[0] > s[1]) a = (a >> s[1]) * b - 1;  // one below it
      mpz_class q, r, wq, wr;
      mpz_tdiv_qr(wq.get_mpz_t(), wr.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
      qxi::NewtonDivRem(q, r, a, b, 256);
      EXPECT_EQ(q, wq);
      EXPECT_EQ(r, wr);
    }
  }
}

// The quotient estimate before its correction is within 2 (so the correction is a step or two),
// also where the FFT makes the products and the prepared precision exceeds the divisor's size.
TEST(HugeDivision, EstimateWithinTwo) {
  Numbers gen(Seed("HugeDivision.EstimateWithinTwo"));
  CallThreads call;
  call.Start();
  const size_t sizes[][2] = {{3000, 1000}, {20000, 10000}, {64 * 5000, 64 * 1000}, {14000000, 6000000}, {18000000, 5800000}};
  // 5^k from the divisor of 5^(2k), as the decimal text's levels make theirs.
  for (size_t k : {1000u, 300000u, 1500000u}) {
    mpz_class five, square, a, q, estimate;
    mpz_ui_pow_ui(five.get_mpz_t(), 5, k);
    square = five * five;
    const size_t qbits = 3 * k + k / 3 + 2;
    const qxi::Divisor above(square, 2 * qbits, 256), below(five, qbits, above, five);
    a = gen.Get(qbits + mpz_sizeinbase(five.get_mpz_t(), 2) - 1, 0);
    mpz_tdiv_q(q.get_mpz_t(), a.get_mpz_t(), five.get_mpz_t());
    below.Estimate(estimate, a);
    estimate -= q;
    EXPECT_LE(mpz_cmpabs_ui(estimate.get_mpz_t(), 2), 0) << "5^" << k;
  }
  for (const auto &s : sizes) {
    for (int shape = 0; shape < 3; ++shape) {
      const mpz_class a = gen.Get(s[0], shape), b = gen.Get(s[1], shape + 1);
      const qxi::Divisor div(b, s[0] - s[1] + 1, 256);
      mpz_class q, estimate;
      mpz_tdiv_q(q.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
      div.Estimate(estimate, a);
      estimate -= q;
      EXPECT_LE(mpz_cmpabs_ui(estimate.get_mpz_t(), 2), 0) << s[0] << " / " << s[1] << " bits, shape " << shape;
    }
  }
}

// A prepared divisor serves many divisions, from several threads at once.
TEST(HugeDivision, PreparedDivisorAcrossThreads) {
  Numbers gen(Seed("HugeDivision.PreparedDivisorAcrossThreads"));
  const mpz_class b = gen.Get(20000, 1);
  const qxi::Divisor div(b, 30000, 512);
  std::vector<mpz_class> a(16);
  for (size_t i = 0; i < a.size(); ++i) a[i] = gen.Get(20000 + 2000 * i, static_cast<int>(i));
  std::vector<mpz_class> q(a.size()), r(a.size());
  qxi::ParallelFor(a.size(), [&](size_t i) { div.DivRem(q[i], r[i], a[i]); }, 4);
  for (size_t i = 0; i < a.size(); ++i) {
    mpz_class wq, wr;
    mpz_tdiv_qr(wq.get_mpz_t(), wr.get_mpz_t(), a[i].get_mpz_t(), b.get_mpz_t());
    EXPECT_EQ(q[i], wq) << i;
    EXPECT_EQ(r[i], wr) << i;
  }
}

// Decimal texts whose digits stress the splits: runs of zeros and nines across every split
// position, powers of ten and their neighbours, random numbers, zero and one digit.
std::vector<std::string> DecimalCases(Numbers &gen) {
  std::vector<std::string> texts = {"0", "7", "10", "99", "100000000000000000000000000000001"};
  for (size_t n : {999u, 1000u, 1001u, 4096u, 20000u}) {
    std::string power(n, '0'), nines(n, '9'), halves(n, '9');
    power[0] = '1';
    texts.push_back(power);  // 10^(n-1)
    power[n - 1] = '1';
    texts.push_back(power);  // 10^(n-1) + 1
    texts.push_back(nines);  // 10^n - 1
    std::fill(halves.begin() + 1, halves.begin() + static_cast<long>(n / 2), '0');
    texts.push_back(halves);
    std::string runs;
    while (runs.size() < n) runs += std::string(1 + gen.Below(40), "09"[gen.Below(2)]) + static_cast<char>('1' + gen.Below(8));
    runs[0] = '5';
    texts.push_back(runs);
  }
  for (size_t bits : {3000u, 33333u, 200000u}) {
    mpz_class z = gen.Get(bits, static_cast<int>(bits % 4));
    texts.push_back(z.get_str(10));
  }
  return texts;
}

// The divide and conquer text equals mpz_get_str's and reads back to the same number as
// mpz_set_str, for leaves from a few digits (many levels, a leaf per split) to GMP's own size,
// with the call's threads and without; leading zeros read too.
TEST(HugeDecimal, BothWaysEqualGmp) {
  Numbers gen(Seed("HugeDecimal.BothWaysEqualGmp"));
  const std::vector<std::string> texts = DecimalCases(gen);
  for (int threaded = 0; threaded < 2; ++threaded) {
    SetThreads(threaded ? "6" : "1");
    CallThreads call;
    call.Count();  // QX_THREADS is read when first asked
    SetThreads("");
    for (size_t leaf : {1u, 7u, 64u, 1000u, 100000u}) {
      for (const std::string &text : texts) {
        if (leaf < 64 && text.size() > 1001) continue;  // a leaf per digit: thousands of pieces
        SCOPED_TRACE(std::to_string(text.size()) + " digits " + text.substr(0, 12) + "..., leaf " + std::to_string(leaf));
        const mpz_class z(text, 10);
        EXPECT_EQ(qxi::DecimalText(z, leaf, call), text);
        EXPECT_EQ(qxi::DecimalValue(text.data(), text.size(), leaf, call), z);
        std::string padded(leaf % 5 + 1, '0');
        padded += text;
        EXPECT_EQ(qxi::DecimalValue(padded.data(), padded.size(), leaf, call), z);
      }
    }
  }
}

// Numbers in registers as their little-endian bytes.
void Put(const mpz_class &z, int32_t r) {
  std::string bytes((mpz_sizeinbase(z.get_mpz_t(), 2) + 7) / 8, '\0');
  size_t n = 0;
  mpz_export(bytes.data(), &n, -1, 1, 0, 0, z.get_mpz_t());
  bytes.resize(n);
  ASSERT_EQ(qx::PutReg(bytes, r), 0);
}
mpz_class Get(int32_t r) {
  const std::string bytes = qx::GetReg(r);
  mpz_class z;
  mpz_import(z.get_mpz_t(), bytes.size(), -1, 1, 0, 0, bytes.data());
  return z;
}

// The calls themselves on both sides of each size where they change method: products at kFftLimbs,
// divisions at kNewtonBits (divisor and quotient), decimal text at kDecimalDigits and where its
// top levels divide by Newton's reciprocal; the results equal GMP's.
TEST(HugeCalls, ProductsEqualGmp) {
  Numbers gen(Seed("HugeCalls.ProductsEqualGmp"));
  const size_t fft = qxi::kFftLimbs * GMP_NUMB_BITS;
  for (size_t bits : {fft - 64, fft, fft + 1}) {
    const mpz_class a = gen.Get(bits, 0), b = gen.Get(bits + 64 * gen.Below(3), 1);
    Put(a, 1);
    Put(b, 2);
    ASSERT_EQ(qx::Call(QX_MUL, 1, 2, 3), 0);
    EXPECT_EQ(Get(3), a * b) << bits << " bits";
    ASSERT_EQ(qx::Call(QX_MUL, 1, 1, 3), 0);
    EXPECT_EQ(Get(3), a * a) << bits << " bits";
  }
}

TEST(HugeCalls, DivisionsEqualGmp) {
  Numbers gen(Seed("HugeCalls.DivisionsEqualGmp"));
  const size_t newton = qxi::kNewtonBits;
  // (quotient bits, divisor bits): below, at and past both thresholds, and quotients just past
  // twice the divisor's size (GMP's again).
  const size_t divisions[][2] = {{newton - 1, newton + 65}, {newton + 100, newton - 1}, {newton, newton},
                                 {newton + 100, newton + 65}, {2 * newton + 1, newton}};
  for (const auto &[qbits, bbits] : divisions) {
    {
      const mpz_class a = gen.Get(qbits + bbits - 1, static_cast<int>(qbits % 2)), b = gen.Get(bbits, 2);
      Put(a, 1);
      Put(b, 2);
      mpz_class q, r;
      mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
      ASSERT_EQ(qx::Call(QX_DIV, 1, 2, 3, 4), 0);
      EXPECT_EQ(Get(3), q) << qbits << " / " << bbits;
      EXPECT_EQ(Get(4), r) << qbits << " / " << bbits;
      ASSERT_EQ(qx::Call(QX_MOD, 1, 2, 3), 0);
      EXPECT_EQ(Get(3), r) << qbits << " / " << bbits;
    }
  }
}

TEST(HugeCalls, PowersEqualGmp) {
  Numbers gen(Seed("HugeCalls.PowersEqualGmp"));
  const size_t newton = qxi::kNewtonBits;
  {
    // A modular power with a modulus past kNewtonBits: each step reduced by the prepared divisor.
    const mpz_class x = gen.Get(newton + 3000, 0), n = gen.Get(newton + 100, 1) + 1, e = 5;
    Put(x, 1);
    Put(e, 2);
    Put(n, 3);
    mpz_class want;
    mpz_powm(want.get_mpz_t(), x.get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
    ASSERT_EQ(qx::Call(QX_POWMOD, 1, 2, 3, 4), 0);
    EXPECT_EQ(Get(4), want);
  }
  Put(3, 1);
  Put(6000001, 2);  // 3^6000001: squarings beyond kFftLimbs
  ASSERT_EQ(qx::Call(QX_POW, 1, 2, 3), 0);
  mpz_class power;
  mpz_ui_pow_ui(power.get_mpz_t(), 3, 6000001);
  EXPECT_EQ(Get(3), power);
}

// An inverse with one operand far longer than the other starts with a division: the same inverse
// as mpz_invert's on either side of the shapes that take that way, and none where the gcd is not 1
// (the shorter operand dividing the longer one among them).
TEST(HugeCalls, InversesOfUnbalancedOperandsEqualGmp) {
  Numbers gen(Seed("HugeCalls.InversesOfUnbalancedOperandsEqualGmp"));
  const size_t shapes[][2] = {{4095, 40000}, {4096, 40000}, {5000, 9999}, {5000, 10001},
                              {5000, 300000}, {300000, 5000}, {size_t{1} << 21, size_t{1} << 23}};
  int shape = 0;
  for (const auto &[xbits, nbits] : shapes) {
    const mpz_class x = gen.Get(xbits, shape), n = gen.Get(nbits, shape + 1) | 1;
    ++shape;
    const mpz_class even = x - x % 2;
    std::vector<mpz_class> moduli{n, 2 * n};
    if (xbits < nbits) moduli.push_back(x * gen.Get(nbits - xbits, 0));
    for (const mpz_class &m : moduli) {
      for (const mpz_class &a : {x, even}) {
        Put(a, 1);
        Put(m, 2);
        mpz_class want;
        const bool exists = mpz_invert(want.get_mpz_t(), a.get_mpz_t(), m.get_mpz_t()) != 0;
        const int32_t code = qx::Call(QX_MODINV, 1, 2, 3);
        EXPECT_EQ(code, exists ? 0 : 1) << xbits << " mod " << nbits;
        if (exists && code == 0) {
          EXPECT_EQ(Get(3), want) << xbits << " mod " << nbits;
        }
      }
    }
  }
}

TEST(HugeCalls, DecimalTextsEqualGmp) {
  Numbers gen(Seed("HugeCalls.DecimalTextsEqualGmp"));
  // Decimal text just below and at the divide and conquer size, and 4,000,000 digits, whose top
  // levels divide by Newton's reciprocal (a run of nines in the middle across the top split).
  std::string nines(4000000, '9');
  for (size_t i = 0; i < 1000000; ++i) nines[i] = static_cast<char>('1' + gen.Below(9));
  for (size_t i = 3000000; i < nines.size(); ++i) nines[i] = static_cast<char>('0' + gen.Below(10));
  for (const std::string &text : {nines.substr(0, qxi::kDecimalDigits - 1), nines.substr(0, qxi::kDecimalDigits), nines}) {
    SCOPED_TRACE(std::to_string(text.size()) + " digits");
    ASSERT_EQ(qx::PutReg(text, 1), 0);
    ASSERT_EQ(qx::Call(QX_DEC2HUGE, 1, 2), 0);
    EXPECT_EQ(Get(2), mpz_class(text, 10));
    ASSERT_EQ(qx::Call(QX_HUGE2DEC, 2, 3), 0);
    EXPECT_TRUE(qx::GetReg(3) == text);
  }
}

#ifdef __linux__
// FLINT's pool runs while the call holds it and is gone when the call's scope ends: no thread
// outlives the call. A second scope meanwhile (another call) gets no pool but the same products.
TEST(HugeThreads, NoThreadOutlivesTheCall) {
  const int before = qxtest::ThreadsNow();
  ASSERT_GT(before, 0);
  Numbers gen(1);
  const mpz_class a = gen.Get(64 * (qxi::kFftLimbs + 20000), 0), b = gen.Get(64 * (qxi::kFftLimbs + 10000), 1);
  mpz_class want;
  mpz_mul(want.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
  {
    SetThreads("4");
    CallThreads call;
    call.Count();  // QX_THREADS is read when first asked
    SetThreads("");
    mpz_class got;
    qxi::Multiply(got, a, b);  // starts the pool
    EXPECT_EQ(got, want);
    EXPECT_TRUE(call.Held());
    EXPECT_EQ(qxtest::ThreadsNow(), before + 3);
    std::atomic<bool> stop{false};
    qxi::RunWorkers(2, stop, [&](unsigned w) {
      if (w != 1) return;
      CallThreads other;  // a call on another thread while the pool is held
      mpz_class mine;
      qxi::Multiply(mine, a, b);
      EXPECT_FALSE(other.Held());
      EXPECT_EQ(mine, want);
    });
  }
  EXPECT_EQ(qxtest::ThreadsSettled(before), before);
  {
    CallThreads call;  // the pool again, for the next call
    mpz_class got;
    qxi::Multiply(got, a, b);
    EXPECT_EQ(got, want);
  }
  EXPECT_EQ(qxtest::ThreadsSettled(before), before);
}
#endif

}  // namespace
