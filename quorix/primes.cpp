// primes.cpp  Primality tests: trial division by the prime table, the proofs (FLINT's
// fmpz_is_prime, the elliptic-curve proof with its certificates, Lucas-Lehmer, Pocklington), Fermat
// and Miller-Rabin with random bases; the table itself.
#include <flint/fmpz.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "certificate.h"
#include "core.h"
#include "ecpp_check.h"
#include "ecpp.h"
#include "primes.h"

namespace qxi {
namespace {

// One round of a test (a modular power of the number's size) costs about (bits / 1024)^2.5 units
// of 1.6 ms; a call beyond kMaxTestWork units (about a minute) is refused with QX_ERR_SIZE unless
// a cheap test shows the number composite. FLINT's proof (fmpz_is_prime: Miller-Rabin with the
// prime bases 2 to 41 below 3.3e24, where that is exact; above, the n - 1 and n + 1 proofs when
// the small factors of n - 1 or n + 1 suffice, else APR-CL) takes 0.26 s at 512 bits, 3 s
// at 1024 and 11 s at 1536, growing with about the fourth power. The elliptic-curve proof on 15
// cores took 0.1 s at 512 bits (0.3 s on one thread) and 0.6 s at 1024 on a loaded machine; on an
// idle one 3.5 to 4.4 s at 2048 and 11 s at 3072 (2.3 s at 1536 and 34 s at 3072 at load 25,
// before the genus factors), so it takes over above kAprclBits, up to kMaxProofBits. At 4096 bits
// it took 20 to 33 s on 15 idle cores, median 30 s over ten runs, and its certificate's check 1.1
// to 1.5 s.
// Past it only primes with a smooth neighbour are proven (Lucas-Lehmer,
// Pocklington). FLINT's own neighbour tests are not used there: they recurse into APR-CL on the
// large cofactor.
constexpr double kMaxTestWork = 32768;
constexpr size_t kAprclBits = 512;
constexpr size_t kMaxProofBits = 4096;
// The elliptic-curve search gives up (QX_ERR_TIME) after this long, so that the call with the
// check of its certificate returns within the minute; a caller's limit of a certificate's call
// is shared the same way, 11/12 to the search.
constexpr double kEcppSeconds = 55;
constexpr double kSearchShare = kEcppSeconds / 60;
// QX_ISPRIME_SLOW's search time, when a test has set one.
double g_test_search_seconds = 0;
// BPSW costs about three rounds.
constexpr int32_t kBpswRounds = 3;

// The first `count` primes, by a sieve of the odd numbers up to a bound that holds them
// (Rosser: p_n < n (ln n + ln ln n) for n >= 6).
std::vector<uint32_t> FirstPrimes(int32_t count) {
  double n = count;
  uint32_t bound = count < 6 ? 15 : static_cast<uint32_t>(n * (std::log(n) + std::log(std::log(n)))) + 1;
  std::vector<uint8_t> composite(bound / 2 + 1);  // index i stands for 2 i + 1
  std::vector<uint32_t> primes{2};
  primes.reserve(static_cast<size_t>(count));
  for (uint32_t i = 1; 2 * i + 1 <= bound && primes.size() < static_cast<size_t>(count); ++i) {
    if (composite[i]) continue;
    uint64_t p = 2 * i + 1;
    primes.push_back(static_cast<uint32_t>(p));
    for (uint64_t j = p * p / 2; j < composite.size(); j += p) composite[j] = 1;
  }
  if (primes.size() != static_cast<size_t>(count)) Fail(QX_ERR_INTERNAL);
  return primes;
}

struct PrimeTable {
  std::vector<uint32_t> primes = FirstPrimes(QX_DEFAULT_PRIME_TABLE);
  mpz_class product;  // of every table prime; 0 until first needed
};

PrimeTable &Table() {
  static PrimeTable table;
  return table;
}

// 1 when no table prime below n divides n and n > 1.
bool NoSmallFactor(const mpz_class &n) {
  if (n < 2) return false;
  PrimeTable &t = Table();
  if (mpz_fits_ulong_p(n.get_mpz_t())) {
    unsigned long v = mpz_get_ui(n.get_mpz_t());
    for (uint32_t p : t.primes) {
      if (static_cast<unsigned long>(p) * p > v) return true;  // no factor up to the square root
      if (v % p == 0) return v == p;
    }
    return true;
  }
  // n is beyond every table prime: one gcd with the primes' product answers for all of them.
  if (t.product == 0) mpz_primorial_ui(t.product.get_mpz_t(), t.primes.back());
  mpz_class g;
  mpz_gcd(g.get_mpz_t(), n.get_mpz_t(), t.product.get_mpz_t());
  return g == 1;
}

int32_t Rounds(const int32_t *rounds) {
  return std::clamp<int32_t>(Arg(rounds), 1, QX_MAX_ROUNDS);
}

// The answer for the numbers that every test settles without a modular power: 0 to 4, the even
// numbers, and (when `rounds` of the test would pass kMaxTestWork) the numbers with a factor in
// the prime table; the rest of those is refused. Returns -1 when the number needs the test itself.
int Settled(const mpz_class &n, int32_t rounds) {
  if (n < 2) return 0;
  if (n < 4) return 1;
  if (mpz_even_p(n.get_mpz_t())) return 0;
  const double units = static_cast<double>(mpz_sizeinbase(n.get_mpz_t(), 2)) / 1024;
  if (rounds * std::pow(units, 2.5) > kMaxTestWork) {
    if (!NoSmallFactor(n)) return 0;
    Fail(QX_ERR_SIZE);
  }
  return -1;
}

// Miller-Rabin with base a on odd n = 1 + d 2^s.
bool StrongProbablePrime(const mpz_class &n, const mpz_class &a, const mpz_class &d, unsigned long s) {
  const mpz_class n1 = n - 1;
  mpz_class x;
  mpz_powm(x.get_mpz_t(), a.get_mpz_t(), d.get_mpz_t(), n.get_mpz_t());
  if (x == 1 || x == n1) return true;
  for (unsigned long r = 1; r < s; ++r) {
    mpz_powm_ui(x.get_mpz_t(), x.get_mpz_t(), 2, n.get_mpz_t());
    if (x == n1) return true;
    if (x == 1) return false;
  }
  return false;
}

// Lucas-Lehmer for n = 2^p - 1 with p odd: n is prime exactly when s(p-2) = 0, s(0) = 4,
// s(k+1) = s(k)^2 - 2 mod n. Reduction modulo 2^p - 1 is a shift and an add.
bool LucasLehmer(const mpz_class &n, unsigned long p) {
  mpz_class s = 4, high;
  for (unsigned long k = 0; k + 2 < p; ++k) {
    s = s * s - 2;
    if (s < 0) s += n;
    while (mpz_sizeinbase(s.get_mpz_t(), 2) > p) {
      mpz_tdiv_q_2exp(high.get_mpz_t(), s.get_mpz_t(), p);
      mpz_tdiv_r_2exp(s.get_mpz_t(), s.get_mpz_t(), p);
      s += high;
    }
    if (s == n) s = 0;
  }
  return s == 0;
}

// Pocklington: when n - 1 = F R with F > sqrt(n) made of known primes q, and for each q a base a
// has a^(n-1) = 1 and gcd(a^((n-1)/q) - 1, n) = 1 mod n, every prime factor of n is 1 mod F, so
// n is prime. 1 proven prime, 0 composite, -1 no proof this way (F too small, no base found).
int Pocklington(const mpz_class &n, double units) {
  static const std::vector<uint32_t> small = FirstPrimes(6542);  // the primes below 2^16
  const mpz_class n1 = n - 1;
  mpz_class factored = 1, rest = n1;
  std::vector<uint32_t> qs;
  for (uint32_t q : small) {
    if (!mpz_divisible_ui_p(rest.get_mpz_t(), q)) continue;
    qs.push_back(q);
    while (mpz_divisible_ui_p(rest.get_mpz_t(), q)) {
      mpz_divexact_ui(rest.get_mpz_t(), rest.get_mpz_t(), q);
      factored *= q;
    }
  }
  if (factored * factored <= n) return -1;
  if ((2.0 * static_cast<double>(qs.size()) + 2) * std::pow(units, 2.5) > kMaxTestWork) return -1;
  mpz_class x, y, g, exponent;
  for (uint32_t q : qs) {
    mpz_divexact_ui(exponent.get_mpz_t(), n1.get_mpz_t(), q);
    bool witnessed = false;
    for (unsigned long a = 2; a < 2 + 64 && !witnessed; ++a) {
      mpz_class base = a;
      mpz_powm(x.get_mpz_t(), base.get_mpz_t(), exponent.get_mpz_t(), n.get_mpz_t());
      mpz_powm_ui(y.get_mpz_t(), x.get_mpz_t(), q, n.get_mpz_t());
      if (y != 1) return 0;  // a^(n-1) != 1: not prime
      if (x == 1) continue;  // this base says nothing for q
      mpz_class xm1 = x - 1;
      mpz_gcd(g.get_mpz_t(), xm1.get_mpz_t(), n.get_mpz_t());
      if (g != 1) return 0;  // a proper factor of n
      witnessed = true;
    }
    if (!witnessed) return -1;
  }
  return 1;
}

// A proof for a probable prime beyond APR-CL's reach whose neighbour is made of small primes:
// Lucas-Lehmer when n + 1 is a power of two, Pocklington when n - 1 is mostly small primes.
// 1 proven prime, 0 composite, -1 no proof this way.
int ProvedByNeighbours(const mpz_class &n) {
  const unsigned long bits = mpz_sizeinbase(n.get_mpz_t(), 2);
  const double units = static_cast<double>(bits) / 1024;
  mpz_class n1 = n + 1;
  if (mpz_popcount(n1.get_mpz_t()) == 1 && bits % 2 == 1 && 2 * std::pow(units, 2.5) <= kMaxTestWork) {
    return LucasLehmer(n, bits) ? 1 : 0;
  }
  return Pocklington(n, units);
}

// The elliptic-curve proof with a search of at most `seconds`: true proven prime (its certificate
// checked, in *steps), false composite (the checker found a factor). A search out of time gives
// QX_ERR_TIME; a certificate that fails its check is a fault of the search: QX_ERR_INTERNAL.
bool EllipticCurveProof(const mpz_class &n, double seconds, std::vector<EcppStep> *steps,
                        const ProofProgress &progress = {}) {
  // The search's step checks are the checker's own, and kept: the whole chain is checked below
  // without making them again.
  EcppCheckedSteps checked;
  if (SearchEcppCertificate(n, seconds, steps, progress, &checked) != EcppSearch::kFound) Fail(QX_ERR_TIME);
  switch (CheckEcppCertificate(n, *steps, &checked)) {
    case EcppVerdict::kPrime: return true;
    case EcppVerdict::kComposite: return false;
    case EcppVerdict::kInvalid: break;
  }
  Fail(QX_ERR_INTERNAL);
}

}  // namespace

void SetProofSecondsForTests(double seconds) { g_test_search_seconds = seconds; }

CertifiedProof ProveWithCertificate(const mpz_class &n, double seconds, const ProofProgress &progress) {
  const size_t bits = mpz_sizeinbase(n.get_mpz_t(), 2);
  if (bits > kMaxCertificateBits) Fail(QX_ERR_SIZE);
  CertifiedProof proof;
  if (n < 2 || (n > 3 && mpz_even_p(n.get_mpz_t()))) return proof;
  // BPSW: a number it rejects is certainly composite; below 2^64 it has no exceptions, and the
  // number itself is the certificate there.
  if (n > 3 && mpz_probab_prime_p(n.get_mpz_t(), 0) == 0) return proof;
  if (bits <= 64) {
    proof.prime = true;
    proof.text = n.get_str();
    return proof;
  }
  std::vector<EcppStep> steps;
  if (!EllipticCurveProof(n, seconds * kSearchShare, &steps, progress)) return proof;
  proof.prime = true;
  proof.text = CertificateText(n, steps);
  proof.steps = steps.size();
  return proof;
}

}  // namespace qxi

using namespace qxi;

extern "C" {

int32_t QX_ISPRIME_DIV(int32_t *a) {
  return Predicate([&] { return NoSmallFactor(Num(a)); });
}

int32_t QX_ISPRIME_SLOW(int32_t *a) {
  return Predicate([&] {
    const mpz_class &n = Num(a);
    int settled = Settled(n, kBpswRounds);
    if (settled >= 0) return settled == 1;
    // BPSW: a number it rejects is certainly composite, and below 2^64 it has no exceptions.
    if (mpz_probab_prime_p(n.get_mpz_t(), 0) == 0) return false;
    if (mpz_sizeinbase(n.get_mpz_t(), 2) <= 64) return true;
    int proved;
    const size_t bits = mpz_sizeinbase(n.get_mpz_t(), 2);
    if (bits > kAprclBits) {
      proved = ProvedByNeighbours(n);
      if (proved < 0 && bits <= kMaxProofBits) {
        std::vector<EcppStep> steps;
        proved = EllipticCurveProof(n, g_test_search_seconds > 0 ? g_test_search_seconds : kEcppSeconds, &steps);
      }
      if (proved < 0) Fail(QX_ERR_SIZE);
    } else {
      fmpz_t f;
      fmpz_init(f);
      fmpz_set_mpz(f, n.get_mpz_t());
      proved = fmpz_is_prime(f);  // 1 proven prime, 0 composite (FLINT aborts rather than give up)
      // (65 to 512 bits here: below 2^64 the BPSW test above has already answered.)
      fmpz_clear(f);
    }
    return proved == 1;
  });
}

int32_t QX_ISPRIME_F(int32_t *rounds, int32_t *a) {
  return Predicate([&] {
    int32_t count = Rounds(rounds);
    const mpz_class &n = Num(a);
    int settled = Settled(n, count);
    if (settled >= 0) return settled == 1;
    const mpz_class n1 = n - 1, span = n - 3;  // bases 2 .. n - 2
    for (int32_t i = 0; i < count; ++i) {
      mpz_class base = RandomBelow(span) + 2, x;
      mpz_powm(x.get_mpz_t(), base.get_mpz_t(), n1.get_mpz_t(), n.get_mpz_t());
      if (x != 1) return false;
    }
    return true;
  });
}

int32_t QX_ISPRIME_RB(int32_t *rounds, int32_t *a) {
  return Predicate([&] {
    int32_t count = Rounds(rounds);
    const mpz_class &n = Num(a);
    int settled = Settled(n, count);
    if (settled >= 0) return settled == 1;
    mpz_class d = n - 1;
    unsigned long s = mpz_scan1(d.get_mpz_t(), 0);
    mpz_tdiv_q_2exp(d.get_mpz_t(), d.get_mpz_t(), s);
    const mpz_class span = n - 3;  // bases 2 .. n - 2
    for (int32_t i = 0; i < count; ++i) {
      if (!StrongProbablePrime(n, RandomBelow(span) + 2, d, s)) return false;
    }
    return true;
  });
}

int32_t QX_PRIMECERT(int32_t *a, int32_t *seconds, int32_t *d) {
  return Run({d}, [&] {
    const int32_t limit = Arg(seconds);
    if (limit < 1 || limit > QX_MAX_PROOF_SECONDS) Fail(QX_ERR_ARGUMENT);
    const mpz_class n = Num(a);  // a copy: d may be a
    CertifiedProof proof = ProveWithCertificate(n, limit);
    if (!proof.prime) return 1;
    SetBytes(d, std::move(proof.text));
    return 0;
  });
}

int32_t QX_PRIMECERT_CHECK(int32_t *c, int32_t *d) {
  return Run({d}, [&] {
    const ReadCertificate cert = ParseCertificate(Bytes(c));
    if (!cert.consistent || CheckEcppCertificate(cert.n, cert.steps) != EcppVerdict::kPrime) return 1;
    SetNum(d, cert.n);
    return 0;
  });
}

int32_t QX_READPRIMES(int32_t *count) {
  return Run({}, [&] {
    int32_t n = Arg(count);
    if (n < 1 || n > QX_MAX_PRIME_TABLE) Fail(QX_ERR_ARGUMENT);
    std::vector<uint32_t> primes = FirstPrimes(n);
    Table().primes = std::move(primes);
    Table().product = 0;
    return 0;
  });
}

}  // extern "C"
