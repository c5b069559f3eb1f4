// primes.cpp  Primality tests: trial division by the prime table, FLINT's proof, Fermat and
// Miller-Rabin with random bases; the table itself.
#include <flint/fmpz.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core.h"

namespace qxi {
namespace {

// One round of a test (a modular power of the number's size) costs about (bits / 1024)^2.5 units
// of 1.6 ms; a call beyond kMaxTestWork units (about a minute) is refused with QX_ERR_SIZE unless
// a cheap test shows the number composite. FLINT's proof (APR-CL) takes some seconds at 1000 bits
// and half a minute at kMaxProofBits (462 digits), growing with about the fourth power beyond;
// past it only primes with a smooth neighbour are proven.
constexpr double kMaxTestWork = 32768;
constexpr size_t kMaxProofBits = 1536;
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

// An fmpz copy of a number, released with its scope.
struct Fmpz {
  fmpz_t v;
  Fmpz() { fmpz_init(v); }
  explicit Fmpz(const mpz_class &z) {
    fmpz_init(v);
    fmpz_set_mpz(v, z.get_mpz_t());
  }
  ~Fmpz() { fmpz_clear(v); }
  Fmpz(const Fmpz &) = delete;
  Fmpz &operator=(const Fmpz &) = delete;
};

// A proof for a probable prime beyond APR-CL's reach whose neighbour n - 1 or n + 1 is mostly
// made of small primes (Mersenne, Proth and the like): Pocklington's test when the factored part
// F of n - 1 has F^2 > n, Morrison's when that of n + 1 has (F - 1)^2 > n. 1 proven prime, 0
// composite, -1 no proof this way.
int ProvedByNeighbours(const mpz_class &n) {
  const double units = static_cast<double>(mpz_sizeinbase(n.get_mpz_t(), 2)) / 1024;
  Fmpz fn(n), factored, cofactor;
  std::vector<mp_limb_t> primes(static_cast<size_t>(mpz_sizeinbase(n.get_mpz_t(), 2)) + 2);
  for (int side = 0; side < 2; ++side) {
    slong count = 0;
    if (side == 0) {
      _fmpz_nm1_trial_factors(fn.v, primes.data(), &count, 1ul << 16);
    } else {
      _fmpz_np1_trial_factors(fn.v, primes.data(), &count, 1ul << 16);
    }
    if ((count + 2) * std::pow(units, 2.5) > kMaxTestWork) continue;  // a modular power per prime
    int result = side == 0 ? fmpz_is_prime_pocklington(factored.v, cofactor.v, fn.v, primes.data(), count)
                           : fmpz_is_prime_morrison(factored.v, cofactor.v, fn.v, primes.data(), count);
    if (result == 0) return 0;
    if (result != 1) continue;
    mpz_class f;
    fmpz_get_mpz(f.get_mpz_t(), factored.v);
    if (side == 1) f -= 1;
    if (f * f > n) return 1;
  }
  return -1;
}

}  // namespace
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
    if (mpz_sizeinbase(n.get_mpz_t(), 2) > kMaxProofBits) {
      proved = ProvedByNeighbours(n);
      if (proved < 0) Fail(QX_ERR_SIZE);
    } else {
      Fmpz f(n);
      proved = fmpz_is_prime(f.v);  // 1 proven prime, 0 composite, -1 no proof found
      if (proved < 0) Fail(QX_ERR_INTERNAL);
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
