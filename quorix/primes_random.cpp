// primes_random.cpp  Random primes of an exact bit length: random odd start, sieve, then test.
#include <algorithm>
#include <vector>

#include "core.h"
#include "primes.h"

namespace qxi {
namespace {

// Odd primes below 2^16 for the sieve.
const std::vector<unsigned> &SmallPrimes() {
  static const std::vector<unsigned> primes = [] {
    std::vector<unsigned> out;
    std::vector<bool> composite(1u << 16);
    for (unsigned i = 3; i < composite.size(); i += 2) {
      if (composite[i]) continue;
      out.push_back(i);
      for (unsigned j = i * i; j < composite.size(); j += 2 * i) composite[j] = true;
    }
    return out;
  }();
  return primes;
}

}  // namespace

bool IsProbablePrime(const mpz_class &n, int rounds) {
  if (n < 2) return false;
  if (mpz_probab_prime_p(n.get_mpz_t(), 0) == 0) return false;  // BPSW (GMP >= 6.2)
  if (n < 4) return true;
  mpz_class n1 = n - 1, d = n1;
  unsigned long s = mpz_scan1(d.get_mpz_t(), 0);
  mpz_tdiv_q_2exp(d.get_mpz_t(), d.get_mpz_t(), s);
  for (int i = 0; i < rounds; ++i) {
    mpz_class a = RandomBelow(n - 3) + 2, x;
    mpz_powm(x.get_mpz_t(), a.get_mpz_t(), d.get_mpz_t(), n.get_mpz_t());
    if (x == 1 || x == n1) continue;
    bool witness = true;
    for (unsigned long r = 1; r < s && witness; ++r) {
      mpz_powm_ui(x.get_mpz_t(), x.get_mpz_t(), 2, n.get_mpz_t());
      if (x == n1) witness = false;
    }
    if (witness) return false;
  }
  return true;
}

mpz_class RandomPrime(int bits, int rounds, int mod4) { return RandomPrime(bits, rounds, mod4, false); }

mpz_class RandomPrime(int bits, int rounds, int mod4, bool top_two_bits) {
  if (bits < 2) Fail(QX_ERR_ARGUMENT);
  if (bits == 2) {  // 2 and 3; no 2-bit prime is 1 mod 4
    if (mod4 == 1) Fail(QX_ERR_ARGUMENT);
    return 3;
  }
  const auto &small = SmallPrimes();
  const unsigned step = (mod4 == 1 || mod4 == 3) ? 4 : 2;
  // Candidates start + step * i, i < window: 16 per bit spans about 45 times the mean gap between
  // primes of that size (e^-45 likely to hold none), and a wider window only costs sieving.
  const unsigned window = std::clamp(16u * static_cast<unsigned>(bits), 1024u, 1u << 14);
  std::vector<unsigned char> hit(window);
  for (;;) {
    mpz_class start = RandomBits(bits);
    // Setting bit bits - 2 too keeps the candidates (start and above) in the top quarter.
    if (top_two_bits && bits >= 4) mpz_setbit(start.get_mpz_t(), bits - 2);
    if (mod4 == 1 || mod4 == 3) {
      start -= mpz_fdiv_ui(start.get_mpz_t(), 4);
      start += mod4;
    } else {
      start |= 1;
    }
    std::fill(hit.begin(), hit.end(), 0);
    // A sieve prime pays while the tests it saves cost more than its own division: the tests
    // grow with about the cube of the size, so small candidates sieve by the smaller primes only
    // (up to 2^11 at 256 bits, 2^14 at 512, all of them from 1024 on).
    const unsigned limit = bits >= 1024 ? 65536u : std::max(512u, static_cast<unsigned>(bits) * bits / 8192u * bits);
    unsigned long group_mod = 1, group_res = 0;
    size_t group_end = 0;
    for (size_t k = 0; k < small.size(); ++k) {
      const unsigned p = small[k];
      if (p >= limit || mpz_cmp_ui(start.get_mpz_t(), p) <= 0) break;
      // One multi-precision division per group of primes whose product fits a word.
      if (k == group_end) {
        group_mod = 1;
        while (group_end < small.size() && group_mod <= ~0ul / small[group_end]) group_mod *= small[group_end++];
        group_res = mpz_fdiv_ui(start.get_mpz_t(), group_mod);
      }
      // First i with start + step * i = 0 mod p.
      unsigned long r = group_res % p;
      unsigned long half = (p + 1) / 2;  // 2^-1 mod p
      unsigned long inv = step == 2 ? half : half * half % p;
      unsigned long i = ((p - r) % p) * inv % p;
      for (; i < window; i += p) hit[i] = 1;
    }
    for (unsigned i = 0; i < window; ++i) {
      if (hit[i]) continue;
      mpz_class n = start + static_cast<unsigned long>(step) * i;
      if (mpz_sizeinbase(n.get_mpz_t(), 2) != static_cast<size_t>(bits)) break;
      if (IsProbablePrime(n, rounds)) return n;
    }
  }
}

}  // namespace qxi
