// ecpp_check_test.cpp  Inside the library: the certificate checker fed certificates directly, those
// the search makes and the same with one field changed, and the chains it must refuse.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ecpp_check.h"
#include "ecpp.h"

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

std::vector<EcppStep> Certificate(const mpz_class &n) {
  std::vector<EcppStep> steps;
  EXPECT_EQ(qxi::SearchEcppCertificate(n, 120, &steps), qxi::EcppSearch::kFound);
  return steps;
}

TEST(EcppChecker, AcceptsTheSearchsCertificates) {
  for (int bits : {70, 200, 600}) {
    const mpz_class n = PrimeAbove(bits, 12345);
    const std::vector<EcppStep> steps = Certificate(n);
    ASSERT_FALSE(steps.empty()) << bits;
    EXPECT_EQ(CheckEcppCertificate(n, steps), EcppVerdict::kPrime) << bits;
    EXPECT_LT(mpz_sizeinbase(steps.back().q.get_mpz_t(), 2), 65u);
  }
}

// Every field of the first, a middle and the last step changed in turn: never "prime".
TEST(EcppChecker, RejectsEveryOneFieldChange) {
  const mpz_class n = PrimeAbove(300, 777);
  const std::vector<EcppStep> good = Certificate(n);
  ASSERT_GE(good.size(), 3u);
  ASSERT_EQ(CheckEcppCertificate(n, good), EcppVerdict::kPrime);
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
      const EcppVerdict v = CheckEcppCertificate(n, steps);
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
  EXPECT_EQ(CheckEcppCertificate(n, steps), EcppVerdict::kInvalid);
  steps = good;
  std::swap(steps[0], steps[1]);
  EXPECT_EQ(CheckEcppCertificate(n, steps), EcppVerdict::kInvalid);
  steps = good;
  steps.pop_back();  // ends on a q above 2^64
  EXPECT_EQ(CheckEcppCertificate(n, steps), EcppVerdict::kInvalid);
  EXPECT_EQ(CheckEcppCertificate(n + 2, good), EcppVerdict::kInvalid);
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
    // A prime n = (u^2 + |d| v^2) / 4 of about 300 bits.
    mpz_class n, four_n;
    do {
      const mpz_class u = random.get_z_bits(150), v = random.get_z_bits(100);
      four_n = u * u - c.d * v * v;
      n = four_n / 4;
    } while (four_n % 4 != 0 || mpz_probab_prime_p(n.get_mpz_t(), 30) == 0);
    EXPECT_EQ(qxi::CurvePolynomialDegree(c.d, n), c.degree);
  }
}

}  // namespace
