// ecpp_check_test.cpp  Inside the library: the certificate checker fed certificates directly, those
// the search makes and the same with one field changed, the chains it must refuse, and forged
// certificates of composites that pass every check but one.
#include <acb_modular.h>
#include <flint/fmpz_mod_poly.h>
#include <flint/fmpz_poly.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ecpp_check.h"
#include "ecpp.h"
#include "ecpp_cm.h"

namespace {

using qxi::CheckEcppCertificate;
using qxi::EcppStep;
using qxi::EcppVerdict;

// The first prime above 2^bits + offset (GMP's test: only a source of inputs here).
mpz_class PrimeAbove(int bits, unsigned long offset) {
  mpz_class n = (mpz_class(1) << bits) + offset, p;
  mpz_nextprime(p.get_mpz_t(), n.get_mpz_t());
  return p;
}

TEST(EcppChecker, ChainsWithoutStepsAndTheirEnds) {
  EXPECT_EQ(CheckEcppCertificate(mpz_class("18446744073709551557"), {}), EcppVerdict::kPrime);  // 2^64 - 59
  EXPECT_EQ(CheckEcppCertificate(mpz_class("3825123056546413051"), {}), EcppVerdict::kInvalid);  // spsp(2..23)
  EXPECT_EQ(CheckEcppCertificate(PrimeAbove(64, 0), {}), EcppVerdict::kInvalid);  // too large to decide
  // A curve whose discriminant shares a factor with n: n is composite, found without any point.
  const EcppStep shared{35, 5, 0, 36, 9, 1, 1};
  EXPECT_EQ(CheckEcppCertificate(35, {shared}), EcppVerdict::kComposite);
}

std::vector<EcppStep> Certificate(const mpz_class &n, qxi::EcppCheckedSteps *checked = nullptr) {
  std::vector<EcppStep> steps;
  EXPECT_EQ(qxi::SearchEcppCertificate(n, 120, &steps, {}, checked), qxi::EcppSearch::kFound);
  return steps;
}

TEST(EcppChecker, AcceptsTheSearchsCertificates) {
  for (int bits : {70, 200, 600}) {
    const mpz_class n = PrimeAbove(bits, 12345);
    qxi::EcppCheckedSteps checked;
    const std::vector<EcppStep> steps = Certificate(n, &checked);
    ASSERT_FALSE(steps.empty()) << bits;
    EXPECT_EQ(CheckEcppCertificate(n, steps), EcppVerdict::kPrime) << bits;
    // The search's own checks found every step of its certificate prime.
    for (const EcppStep &step : steps) EXPECT_TRUE(checked.FoundPrime(step)) << bits;
    EXPECT_LT(mpz_sizeinbase(steps.back().q.get_mpz_t(), 2), 65u);
  }
}

// Every field of the first, a middle and the last step changed in turn: never "prime", also when
// the unchanged steps were found prime before (as the search's checks find them).
TEST(EcppChecker, RejectsEveryOneFieldChange) {
  const mpz_class n = PrimeAbove(300, 777);
  const std::vector<EcppStep> good = Certificate(n);
  ASSERT_GE(good.size(), 3u);
  ASSERT_EQ(CheckEcppCertificate(n, good), EcppVerdict::kPrime);
  qxi::EcppCheckedSteps checked;
  for (const EcppStep &step : good) ASSERT_EQ(checked.Check(step), EcppVerdict::kPrime);
  const qxi::EcppCheckedSteps *const records[] = {nullptr, &checked};
  for (const qxi::EcppCheckedSteps *known : records) {
    SCOPED_TRACE(known ? "with the steps found prime before" : "alone");
    struct Mutation {
      const char *name;
      std::function<void(EcppStep &)> apply;
    };
    const Mutation mutations[] = {
        {"n + 2", [](EcppStep &s) { s.n += 2; }},
        {"a + 1", [](EcppStep &s) { s.a = (s.a + 1) % s.n; }},
        {"b + 1", [](EcppStep &s) { s.b = (s.b + 1) % s.n; }},
        {"x + 1", [](EcppStep &s) { s.x = (s.x + 1) % s.n; }},
        {"y + 1", [](EcppStep &s) { s.y = (s.y + 1) % s.n; }},
        {"-y (the opposite point)", [](EcppStep &s) { s.y = s.n - s.y; }},
        {"m + 1", [](EcppStep &s) { s.m += 1; }},
        {"m + q", [](EcppStep &s) { s.m += s.q; }},
        {"m of the twist", [](EcppStep &s) { s.m = 2 * (s.n + 1) - s.m; }},
        {"q + 2", [](EcppStep &s) { s.q += 2; }},
        {"q = 1", [](EcppStep &s) { s.q = 1; }},
        {"a + n (unreduced)", [](EcppStep &s) { s.a += s.n; }},
        {"the point (0, 0)", [](EcppStep &s) { s.x = 0; s.y = 0; }},
    };
    for (size_t index : {size_t{0}, good.size() / 2, good.size() - 1}) {
      for (const Mutation &mutation : mutations) {
        SCOPED_TRACE(std::string(mutation.name) + " in step " + std::to_string(index));
        std::vector<EcppStep> steps = good;
        mutation.apply(steps[index]);
        const EcppVerdict v = CheckEcppCertificate(n, steps, known);
        if (std::string(mutation.name).rfind("-y", 0) == 0) {
          EXPECT_EQ(v, EcppVerdict::kPrime);  // -P has the same order as P: a valid certificate
        } else {
          EXPECT_NE(v, EcppVerdict::kPrime);
        }
      }
    }
    // The chain itself: a step left out, two swapped, another number asked about.
    std::vector<EcppStep> steps = good;
    steps.erase(steps.begin() + 1);
    EXPECT_EQ(CheckEcppCertificate(n, steps, known), EcppVerdict::kInvalid);
    steps = good;
    std::swap(steps[0], steps[1]);
    EXPECT_EQ(CheckEcppCertificate(n, steps, known), EcppVerdict::kInvalid);
    steps = good;
    steps.pop_back();  // ends on a q above 2^64
    EXPECT_EQ(CheckEcppCertificate(n, steps, known), EcppVerdict::kInvalid);
    EXPECT_EQ(CheckEcppCertificate(n + 2, good, known), EcppVerdict::kInvalid);
  }
}

// ---- Forged certificates ----
// One-step certificates of composites n = p1 p2 (and three of a prime), each built to pass every
// check but one, so that a checker missing that one check (or getting it wrong) says "prime". The
// curves are y^2 = x^3 + b modulo primes p = 2 mod 3, which have exactly p + 1 points, so points
// of a chosen order come without counting; the arithmetic below is written out apart from the
// checker's, on each factor alone, with the point at infinity as a point.

struct FieldPoint {
  mpz_class x, y;
  bool infinity = false;
};

mpz_class Mod(const mpz_class &v, const mpz_class &p) {
  mpz_class r;
  mpz_mod(r.get_mpz_t(), v.get_mpz_t(), p.get_mpz_t());
  return r;
}

mpz_class Inverse(const mpz_class &v, const mpz_class &p) {
  mpz_class r, w = Mod(v, p);
  EXPECT_NE(mpz_invert(r.get_mpz_t(), w.get_mpz_t(), p.get_mpz_t()), 0);
  return r;
}

// On y^2 = x^3 + b mod a prime p.
FieldPoint Sum(const mpz_class &p, const FieldPoint &u, const FieldPoint &v) {
  if (u.infinity) return v;
  if (v.infinity) return u;
  mpz_class slope;
  if (u.x == v.x) {
    if (Mod(u.y + v.y, p) == 0) return {0, 0, true};
    slope = Mod(3 * u.x * u.x * Inverse(2 * u.y, p), p);
  } else {
    slope = Mod((v.y - u.y) * Inverse(v.x - u.x, p), p);
  }
  const mpz_class x = Mod(slope * slope - u.x - v.x, p);
  return {x, Mod(slope * (u.x - x) - u.y, p), false};
}

FieldPoint Times(const mpz_class &p, FieldPoint u, mpz_class k) {
  FieldPoint r{0, 0, true};
  for (; k > 0; k >>= 1) {
    if (mpz_odd_p(k.get_mpz_t())) r = Sum(p, r, u);
    u = Sum(p, u, u);
  }
  return r;
}

// The order of u, a point of a group of `group` points (group below 2^40: trial division).
mpz_class Order(const mpz_class &p, const FieldPoint &u, mpz_class group) {
  mpz_class order = group, rest = group;
  for (mpz_class f = 2; rest > 1; ++f) {
    if (f * f > rest) f = rest;  // what is left is prime
    while (rest % f == 0) {
      rest /= f;
      if (Times(p, u, order / f).infinity) order /= f;
    }
  }
  return order;
}

// A random point of y^2 = x^3 + b mod p (p = 2 mod 3, where cube roots are unique).
FieldPoint RandomPoint(const mpz_class &p, const mpz_class &b, gmp_randclass &random) {
  const mpz_class y = random.get_z_range(p), v = Mod(y * y - b, p), e = (2 * p - 1) / 3;
  mpz_class x;
  mpz_powm(x.get_mpz_t(), v.get_mpz_t(), e.get_mpz_t(), p.get_mpz_t());
  EXPECT_EQ(Mod(x * x * x + b - y * y, p), 0);
  return {x, y, false};
}

// A point of order exactly `order` (a divisor of p + 1).
FieldPoint PointOfOrder(const mpz_class &p, const mpz_class &b, const mpz_class &order, gmp_randclass &random) {
  for (;;) {
    const FieldPoint u = Times(p, RandomPoint(p, b, random), (p + 1) / order);
    if (!u.infinity && Order(p, u, p + 1) == order) return u;
  }
}

// The least prime p = 2 mod 3 of the form k * factor - 1, k >= from.
mpz_class PrimeBelowMultiple(const mpz_class &factor, mpz_class k) {
  for (;; ++k) {
    const mpz_class p = k * factor - 1;
    if (p % 3 == 2 && mpz_probab_prime_p(p.get_mpz_t(), 30)) return p;
  }
}

mpz_class Crt(const mpz_class &v1, const mpz_class &p1, const mpz_class &v2, const mpz_class &p2) {
  return Mod(v1 + p1 * Mod((v2 - v1) * Inverse(p1, p2), p2), p1 * p2);
}

// The step on the curve that is (b1, u1) mod p1 and (b2, u2) mod p2.
EcppStep Joined(const mpz_class &p1, const mpz_class &b1, const FieldPoint &u1, const mpz_class &p2,
                const mpz_class &b2, const FieldPoint &u2, const mpz_class &m, const mpz_class &q) {
  return EcppStep{p1 * p2, 0, Crt(b1, p1, b2, p2), m, q, Crt(u1.x, p1, u2.x, p2), Crt(u1.y, p1, u2.y, p2)};
}

mpz_class SizeBound(const mpz_class &n) {  // (floor(n^(1/4)) + 2)^2
  mpz_class r;
  mpz_root(r.get_mpz_t(), n.get_mpz_t(), 4);
  return (r + 2) * (r + 2);
}

bool WithinHasse(const mpz_class &m, const mpz_class &n) {
  mpz_class root;
  mpz_sqrt(root.get_mpz_t(), n.get_mpz_t());
  return m > n - 1 - 2 * root && m < n + 3 + 2 * root;
}

struct Forgery {
  const char *name;
  EcppStep step;
  EcppVerdict verdict;  // the checker's answer
};

std::vector<Forgery> Forgeries() {
  gmp_randclass random(gmp_randinit_mt);
  random.seed(20270104);
  std::vector<Forgery> all;
  const mpz_class b1 = 5, b2 = 7;

  // p1, p2 of about 2^20 with the prime l = 4099 dividing p1 + 1 and p2 + 1: l lies between
  // r + 2 and the bound (r + 2)^2 of n = p1 p2.
  const mpz_class l = 4099;
  const mpz_class p1 = PrimeBelowMultiple(l, 256), p2 = PrimeBelowMultiple(l, (p1 + 1) / l + 1);
  const mpz_class n = p1 * p2;
  mpz_class r;
  mpz_root(r.get_mpz_t(), n.get_mpz_t(), 4);
  EXPECT_TRUE(l > r + 2 && l < SizeBound(n));
  {
    // A point of order l modulo both factors: [l]P reaches infinity modulo n, at the last addition
    // as the theorem wants; only q > (n^(1/4) + 1)^2 is missing.
    const FieldPoint u1 = PointOfOrder(p1, b1, l, random), u2 = PointOfOrder(p2, b2, l, random);
    mpz_class s = (n + 1) / l;
    while (s % l == 0 || !WithinHasse(s * l, n)) ++s;
    all.push_back({"q below the bound, a point of order q modulo both factors",
                   Joined(p1, b1, Times(p1, u1, Inverse(s, l)), p2, b2, Times(p2, u2, Inverse(s, l)), s * l, l),
                   EcppVerdict::kInvalid});
  }
  // A prime q above the bound and within Hasse's interval of n, as its own order (m = q).
  mpz_class q;
  mpz_nextprime(q.get_mpz_t(), n.get_mpz_t());
  EXPECT_TRUE(q > SizeBound(n) && WithinHasse(q, n));
  all.push_back({"a point of order 3: infinity at an addition before the last",
                 Joined(p1, b1, PointOfOrder(p1, b1, 3, random), p2, b2, PointOfOrder(p2, b2, 3, random), q, q),
                 EcppVerdict::kInvalid});
  {
    // A point of order l modulo both factors, with q = 1 mod 32 l: whatever the width of the
    // digits of q's chain, its last addition is of Q itself, to [q - 1]Q, which is already the point
    // at infinity (and so was every point after the first multiple of l on the way).
    mpz_class root, s = 0, last;
    mpz_sqrt(root.get_mpz_t(), n.get_mpz_t());
    const mpz_class period = 32 * l;
    bool found = false;
    while (!found) {
      if (++s % l == 0) continue;
      // the q = 1 mod period from the start of Hasse's interval for m = s q, while within it
      last = (n + 1 - 2 * root) / s + period;
      last -= Mod(last - 1, period);
      for (; WithinHasse(s * last, n); last += period) {
        found = last > SizeBound(n) && mpz_probab_prime_p(last.get_mpz_t(), 30);
        if (found) break;
      }
    }
    const mpz_class inverse = Inverse(s, l);
    all.push_back({"a point of order l | q - 1: infinity just before the last addition",
                   Joined(p1, b1, Times(p1, PointOfOrder(p1, b1, l, random), inverse), p2, b2,
                          Times(p2, PointOfOrder(p2, b2, l, random), inverse), s * last, last),
                   EcppVerdict::kInvalid});
  }
  {
    mpz_class x1, x2;  // the points (x, 0), of order 2: infinity at the first doubling
    const mpz_class e1 = (2 * p1 - 1) / 3, e2 = (2 * p2 - 1) / 3, minus1 = p1 - b1, minus2 = p2 - b2;
    mpz_powm(x1.get_mpz_t(), minus1.get_mpz_t(), e1.get_mpz_t(), p1.get_mpz_t());
    mpz_powm(x2.get_mpz_t(), minus2.get_mpz_t(), e2.get_mpz_t(), p2.get_mpz_t());
    all.push_back({"a point of order 2: infinity at a doubling",
                   Joined(p1, b1, {x1, 0}, p2, b2, {x2, 0}, q, q), EcppVerdict::kInvalid});
  }
  {
    const FieldPoint u1 = RandomPoint(p1, b1, random), u2 = RandomPoint(p2, b2, random);
    EXPECT_FALSE(Times(p1, u1, q).infinity || Times(p2, u2, q).infinity);
    all.push_back({"a point whose [q]P is not infinity", Joined(p1, b1, u1, p2, b2, u2, q, q), EcppVerdict::kInvalid});
  }
  {
    // p2 = 2 p1' + 1 with p1' + 1 | p2 + 1, the odd part u of p1' + 1 the order of the point modulo
    // both; q = u w, a composite above the bound, dividing m: only the last q's primality fails.
    mpz_class f = mpz_class(1) << 20;
    for (;; ++f) {
      if (f % 3 == 2 && mpz_probab_prime_p(f.get_mpz_t(), 30) && mpz_probab_prime_p(mpz_class(2 * f + 1).get_mpz_t(), 30)) break;
    }
    const mpz_class g = 2 * f + 1, nn = f * g;
    mpz_class u = f + 1;
    while (mpz_even_p(u.get_mpz_t())) u /= 2;
    mpz_class m = (nn + 1) / u * u, w;
    for (;; m += u) {
      w = m / u;
      while (mpz_even_p(w.get_mpz_t())) w /= 2;
      if (u * w > SizeBound(nn) && WithinHasse(m, nn)) break;
    }
    EXPECT_TRUE(WithinHasse(m, nn));
    const mpz_class composite = u * w;  // m / composite is a power of two, prime to u
    all.push_back({"a composite last q (the point's order modulo both factors divides it)",
                   Joined(f, b1, PointOfOrder(f, b1, u, random), g, b2, PointOfOrder(g, b2, u, random), m, composite),
                   EcppVerdict::kInvalid});
  }
  {
    // p3 = 6 q3 - 1 with q3 prime: q3 is the order of [6]R modulo p3. p4 much smaller, with a prime
    // o | p4 + 1 and q3 = 2 mod o. Modulo p3, [q3]Q is infinity; modulo p4 it is not, so the last
    // addition's denominator is 0 modulo p3 only: a factor, not infinity.
    const mpz_class o = 4001;
    const mpz_class p4 = PrimeBelowMultiple(o, 170);
    mpz_class q3 = ((mpz_class(1) << 24) / o) * o + 2, p3, n34, s;
    for (;; q3 += o) {
      p3 = 6 * q3 - 1;
      if (!mpz_probab_prime_p(q3.get_mpz_t(), 30) || !mpz_probab_prime_p(p3.get_mpz_t(), 30)) continue;
      n34 = p3 * p4;
      s = (n34 + 1 + q3 / 2) / q3;
      if (q3 > SizeBound(n34) && WithinHasse(s * q3, n34) && s % o != 0) break;
    }
    const FieldPoint u3 = Times(p3, PointOfOrder(p3, b1, q3, random), Inverse(s, q3));
    FieldPoint u4;
    do {
      u4 = RandomPoint(p4, b2, random);
    } while (((q3 - 2) % Order(p4, Times(p4, u4, s), p4 + 1)) == 0);
    all.push_back({"infinity modulo one factor only (a factor at the last addition)",
                   Joined(p3, b1, u3, p4, b2, u4, s * q3, q3), EcppVerdict::kComposite});
    // Modulo p4 a point of order o, which divides q3 - 2: there [q3 - 1]Q = Q, so the last
    // addition has equal x modulo n, y opposite modulo p3 and equal modulo p4.
    const FieldPoint v4 = Times(p4, PointOfOrder(p4, b2, o, random), Inverse(s, o));
    all.push_back({"equal x, y opposite modulo one factor only",
                   Joined(p3, b1, u3, p4, b2, v4, s * q3, q3), EcppVerdict::kComposite});
    // The prime p3 itself: with m = p3 + 1 its certificate is valid; m moved by q3 out of Hasse's
    // interval (either way) it is not, though [m/q]P still has order q3.
    const FieldPoint r3 = PointOfOrder(p3, b1, q3, random);
    const EcppStep valid{p3, 0, b1, p3 + 1, q3, r3.x, r3.y};
    all.push_back({"a prime, valid", valid, EcppVerdict::kPrime});
    EcppStep above = valid, below = valid;
    above.m += q3;
    below.m -= q3;
    all.push_back({"a prime, m above Hasse's bound", above, EcppVerdict::kInvalid});
    all.push_back({"a prime, m below Hasse's bound", below, EcppVerdict::kInvalid});
  }
  return all;
}

// Each forged step alone is a certificate (its q is below 2^64); the checker refuses every one of
// a composite, and answers the prime's as it should.
TEST(EcppChecker, RefusesForgedCertificates) {
  for (const Forgery &f : Forgeries()) {
    SCOPED_TRACE(f.name);
    ASSERT_LT(mpz_sizeinbase(f.step.q.get_mpz_t(), 2), 65u);
    const bool prime = std::string(f.name).rfind("a prime", 0) == 0;
    EXPECT_EQ(mpz_probab_prime_p(f.step.n.get_mpz_t(), 30) != 0, prime);
    EXPECT_EQ(CheckEcppCertificate(f.step.n, {f.step}), f.verdict);
  }
}

// A prime n = (u^2 + |d| v^2) / 4 of about 300 bits: its class polynomial for d splits into
// linear factors modulo n.
mpz_class PrimeOfNorm(long d, gmp_randclass &random) {
  mpz_class n, four_n;
  do {
    const mpz_class u = random.get_z_bits(150), v = random.get_z_bits(100);
    four_n = u * u - d * v * v;
    n = four_n / 4;
  } while (four_n % 4 != 0 || mpz_probab_prime_p(n.get_mpz_t(), 30) == 0);
  return n;
}

// The curve's polynomial is the factor of one genus of the class polynomial: degree h / 2^(t-1)
// for t prime discriminants, with each kind of factor (odd primes of both signs, -4, 8, -8), up to
// five of them; a prime discriminant keeps its whole class polynomial. The degree shows that the
// factor came out exact and divided the class polynomial modulo n (otherwise the whole one serves).
TEST(EcppSearch, CurvesComeFromTheFactorOfOneGenus) {
  struct Case {
    long d;
    int degree;  // h / 2^(t-1)
  };
  const Case cases[] = {{-23, 3},    {-20, 1},   {-24, 1},     {-40, 1},      {-56, 2},    {-420, 1},  {-1315, 3},
                        {-1668, 3},  {-5803, 5}, {-12676, 18}, {-3315, 1},    {-5460, 1},  {-8468, 9}};
  gmp_randclass random(gmp_randinit_mt);
  random.seed(7);
  for (const Case &c : cases) {
    SCOPED_TRACE("d = " + std::to_string(c.d));
    const mpz_class n = PrimeOfNorm(c.d, random);
    EXPECT_EQ(qxi::CurvePolynomialDegree(c.d, n), c.degree);
  }
}

// A principal genus whose classes split into the cosets of a subgroup gives a j-invariant through
// two smaller polynomials: genera of odd and even order, cyclic and not (-4027: C3 x C3, -3299:
// C3 x C9), one to five prime discriminants with each kind of factor, both tiers. The j must be a
// root of the class polynomial modulo n (FLINT's); a genus of prime order has no tower.
TEST(EcppSearch, TowersGiveRootsOfTheClassPolynomial) {
  struct Case {
    long d;
    int cosets, order;  // 0 for no tower
  };
  const Case cases[] = {{-95, 2, 2},   {-164, 2, 2},  {-18564, 2, 2}, {-327, 3, 2},  {-2915, 2, 3},
                        {-8004, 2, 3}, {-407, 4, 2},  {-199, 3, 3},   {-4027, 3, 3}, {-1172, 3, 3},
                        {-776, 5, 2},  {-695, 4, 3},  {-2219, 3, 4},  {-7748, 3, 4}, {-1703, 2, 7},
                        {-239, 5, 3},  {-971, 3, 5},  {-791, 4, 4},   {-3299, 9, 3}, {-16095, 4, 3},
                        {-47, 0, 0},   {-4004, 0, 0}};
  gmp_randclass random(gmp_randinit_mt);
  random.seed(13);
  for (const Case &c : cases) {
    SCOPED_TRACE("d = " + std::to_string(c.d));
    const mpz_class n = PrimeOfNorm(c.d, random);
    const std::optional<qxi::TowerJ> tower = qxi::TowerJInvariant(c.d, n);
    ASSERT_EQ(tower.has_value(), c.cosets != 0);
    if (!tower) continue;
    EXPECT_EQ(tower->cosets, c.cosets);
    EXPECT_EQ(tower->order, c.order);
    fmpz_t modulus, j, value;
    fmpz_init(modulus);
    fmpz_init(j);
    fmpz_init(value);
    fmpz_set_mpz(modulus, n.get_mpz_t());
    fmpz_set_mpz(j, tower->j.get_mpz_t());
    fmpz_mod_ctx_t ctx;
    fmpz_mod_ctx_init(ctx, modulus);
    fmpz_poly_t hilbert;
    fmpz_poly_init(hilbert);
    acb_modular_hilbert_class_poly(hilbert, c.d);
    fmpz_mod_poly_t p;
    fmpz_mod_poly_init(p, ctx);
    fmpz_mod_poly_set_fmpz_poly(p, hilbert, ctx);
    fmpz_mod_poly_evaluate_fmpz(value, p, j, ctx);
    EXPECT_TRUE(fmpz_is_zero(value));
    fmpz_mod_poly_clear(p, ctx);
    fmpz_poly_clear(hilbert);
    fmpz_mod_ctx_clear(ctx);
    fmpz_clear(value);
    fmpz_clear(j);
    fmpz_clear(modulus);
  }
}

// The powers that split the class polynomials, against FLINT's powers modulo a polynomial: a
// modulus of one limb (below the largest shift) and one of 16, degrees on both sides of the lazy
// reduction's rows, sparse and full polynomials, exponents of one and two bits and (n - 1) / 2.
TEST(EcppSearch, PowersModuloAPolynomialAgreeWithFlint) {
  gmp_randclass random(gmp_randinit_mt);
  random.seed(11);
  for (const int bits : {31, 1024}) {
    const mpz_class n = PrimeAbove(bits - 1, 1000);
    fmpz_t modulus, z, power;
    fmpz_init(modulus);
    fmpz_init(z);
    fmpz_init(power);
    fmpz_set_mpz(modulus, n.get_mpz_t());
    fmpz_mod_ctx_t ctx;
    fmpz_mod_ctx_init(ctx, modulus);
    fmpz_mod_poly_t f, base, expected;
    fmpz_mod_poly_init(f, ctx);
    fmpz_mod_poly_init(base, ctx);
    fmpz_mod_poly_init(expected, ctx);
    for (const size_t degree : {2, 3, 5, 8, 17}) {
      for (const int shape : {0, 1, 2}) {  // random, x^d + 1, every coefficient n - 1
        std::vector<mpz_class> coeffs(degree);
        for (size_t k = 0; k < degree; ++k) {
          coeffs[k] = shape == 0 ? mpz_class(random.get_z_range(n)) : shape == 1 ? mpz_class(k == 0) : n - 1;
        }
        const unsigned long c = shape == 2 ? 0xffffffffu : mpz_class(random.get_z_bits(31)).get_ui();
        for (const mpz_class &e : {mpz_class(1), mpz_class(3), mpz_class((n - 1) / 2)}) {
          SCOPED_TRACE(std::to_string(bits) + " bits, degree " + std::to_string(degree) + ", shape " +
                       std::to_string(shape) + ", e of " + std::to_string(mpz_sizeinbase(e.get_mpz_t(), 2)) + " bits");
          fmpz_mod_poly_zero(f, ctx);
          for (size_t k = 0; k < degree; ++k) {
            fmpz_set_mpz(z, coeffs[k].get_mpz_t());
            fmpz_mod_poly_set_coeff_fmpz(f, static_cast<slong>(k), z, ctx);
          }
          fmpz_mod_poly_set_coeff_ui(f, static_cast<slong>(degree), 1, ctx);
          fmpz_mod_poly_zero(base, ctx);
          fmpz_mod_poly_set_coeff_ui(base, 1, 1, ctx);
          fmpz_mod_poly_set_coeff_ui(base, 0, c, ctx);
          fmpz_set_mpz(power, e.get_mpz_t());
          fmpz_mod_poly_powmod_fmpz_binexp(expected, base, power, f, ctx);
          const std::optional<std::vector<mpz_class>> mine =
              qxi::PowLinearMod(coeffs, c, e, n, qxi::Clock::now() + std::chrono::minutes(5));
          ASSERT_TRUE(mine.has_value());
          ASSERT_EQ(mine->size(), degree);
          for (size_t k = 0; k < degree; ++k) {
            fmpz_mod_poly_get_coeff_fmpz(z, expected, static_cast<slong>(k), ctx);
            mpz_class want;
            fmpz_get_mpz(want.get_mpz_t(), z);
            EXPECT_EQ((*mine)[k], want) << "coefficient " << k;
          }
        }
      }
    }
    // A deadline already passed ends the power at its first look.
    EXPECT_FALSE(qxi::PowLinearMod({1, 2, 3}, 5, (n - 1) / 2, n, qxi::Clock::now() - std::chrono::seconds(1)));
    fmpz_mod_poly_clear(expected, ctx);
    fmpz_mod_poly_clear(base, ctx);
    fmpz_mod_poly_clear(f, ctx);
    fmpz_mod_ctx_clear(ctx);
    fmpz_clear(power);
    fmpz_clear(z);
    fmpz_clear(modulus);
  }
}

}  // namespace
