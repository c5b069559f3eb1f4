// generators_bench.cpp  Random primes, RSA keys and safe-prime Diffie-Hellman parameters: the
// library's generators against what a GMP user writes (mpz_nextprime from a random start) and
// against Nettle's RSA key generation. The times are heavy-tailed, so every row is a mean over a
// fixed number of runs.
#include <nettle/rsa.h>
#include <sys/random.h>
#include <time.h>

#include <utility>
#include <vector>

#include "bench_util.h"

namespace qxb {
namespace {

gmp_randclass &Rng() {
  static gmp_randclass rng(gmp_randinit_mt);
  static bool seeded = [] {
    rng.seed(4242);
    return true;
  }();
  (void)seeded;
  return rng;
}

// A random number of exactly `bits` bits with the top two bits set (so a product of two has the
// full length), odd.
mpz_class Start(int bits, int top_bits) {
  mpz_class z = Rng().get_z_bits(bits);
  for (int i = 1; i <= top_bits; ++i) mpz_setbit(z.get_mpz_t(), bits - i);
  mpz_setbit(z.get_mpz_t(), 0);
  return z;
}

// A prime of exactly `bits` bits: GMP's next prime after a random start (BPSW plus one
// Miller-Rabin round, as GMP 6.2 tests), redrawn when it runs past the length.
mpz_class GmpPrime(int bits, int top_bits = 1) {
  for (;;) {
    mpz_class p = Start(bits, top_bits);
    mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    if (mpz_sizeinbase(p.get_mpz_t(), 2) == static_cast<size_t>(bits)) return p;
  }
}

// `rounds` Miller-Rabin rounds with random bases.
bool MillerRabin(const mpz_class &n, int rounds) {
  const mpz_class n1 = n - 1;
  const unsigned long s = mpz_scan1(n1.get_mpz_t(), 0);
  mpz_class d = n1 >> s, x;
  for (int i = 0; i < rounds; ++i) {
    mpz_class a = Rng().get_z_range(n - 3) + 2;
    mpz_powm(x.get_mpz_t(), a.get_mpz_t(), d.get_mpz_t(), n.get_mpz_t());
    if (x == 1 || x == n1) continue;
    unsigned long r = 1;
    for (; r < s && x != n1; ++r) mpz_powm_ui(x.get_mpz_t(), x.get_mpz_t(), 2, n.get_mpz_t());
    if (x != n1) return false;
  }
  return true;
}

// A key prime tested as the library tests its key primes (BPSW plus three Miller-Rabin rounds
// with random bases): GMP's next prime (BPSW plus one round) and two more rounds.
mpz_class GmpKeyPrime(int bits) {
  for (;;) {
    mpz_class p = GmpPrime(bits, 2);
    if (MillerRabin(p, 2)) return p;
  }
}

// An RSA key as a GMP user makes one: two primes of half the length, e = 65537 prime to p - 1
// and q - 1, d the inverse of e modulo lcm(p - 1, q - 1).
void GmpRsaKey(int bits, mpz_class &n, mpz_class &d) {
  const mpz_class e = 65537;
  for (;;) {
    mpz_class p = GmpKeyPrime(bits - bits / 2), q = GmpKeyPrime(bits / 2);
    if (p == q) continue;
    mpz_class p1 = p - 1, q1 = q - 1, l;
    mpz_lcm(l.get_mpz_t(), p1.get_mpz_t(), q1.get_mpz_t());
    if (mpz_invert(d.get_mpz_t(), e.get_mpz_t(), l.get_mpz_t()) == 0) continue;
    n = p * q;
    if (mpz_sizeinbase(n.get_mpz_t(), 2) == static_cast<size_t>(bits)) return;
  }
}

// A safe prime p = 2q + 1 as a GMP user finds one: q walks through GMP's next primes from a random
// start, each 2q + 1 tested; neither number sieves the other.
mpz_class GmpSafePrime(int bits) {
  for (;;) {
    mpz_class q = Start(bits - 1, 1);
    for (;;) {
      mpz_nextprime(q.get_mpz_t(), q.get_mpz_t());
      if (mpz_sizeinbase(q.get_mpz_t(), 2) != static_cast<size_t>(bits - 1)) break;
      mpz_class p = 2 * q + 1;
      if (mpz_probab_prime_p(p.get_mpz_t(), 1) != 0) return p;
    }
  }
}

void NettleRandom(void *, size_t length, uint8_t *dst) {
  while (length > 0) {
    ssize_t got = getrandom(dst, length, 0);
    if (got <= 0) continue;
    dst += got;
    length -= static_cast<size_t>(got);
  }
}

// One run per repetition, so that with random interleaving the runs of both sides alternate.
void Row(const std::string &name, int runs, std::function<void(benchmark::State &)> fn) {
  benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(runs);
}

double ThreadCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Both sides of a layer-cost row in one benchmark, one run of each in turn (the order rotating),
// each run timed on its own, so that both sides see the same spells of the machine. The counters
// "<side>_seconds" hold each side's mean CPU seconds per run. A side returns false on failure.
using Side = std::pair<std::string, std::function<bool()>>;
void Paired(const std::string &row, int runs, std::vector<Side> sides) {
  benchmark::RegisterBenchmark((row + "/paired").c_str(), [sides](benchmark::State &s) {
    std::vector<double> total(sides.size());
    size_t turn = 0;
    for (auto _ : s) {
      for (size_t k = 0; k < sides.size(); ++k) {
        const size_t i = (turn + k) % sides.size();
        const double t0 = ThreadCpuSeconds();
        if (!sides[i].second()) {
          s.SkipWithError((sides[i].first + " failed").c_str());
          return;
        }
        total[i] += ThreadCpuSeconds() - t0;
      }
      ++turn;
    }
    for (size_t i = 0; i < sides.size(); ++i)
      s.counters[sides[i].first + "_seconds"] = total[i] / static_cast<double>(s.iterations());
  })->Unit(benchmark::kMillisecond)->Iterations(runs);
}

}  // namespace

void RegisterGenerators() {
  // Small sizes get many runs: each is short, and a mean over a few heavy-tailed runs moves by
  // tens of percent between runs of the benchmark.
  for (int bits : {256, 512, 1024, 2048}) {
    const int runs = bits == 256 ? Runs(200, 50) : bits == 512 ? Runs(100, 25) : bits == 1024 ? Runs(40, 10) : Runs(20, 5);
    const std::string b = std::to_string(bits);
    // One extra Miller-Rabin round, the same work after BPSW as GMP's next-prime test.
    Paired("prime/" + b, runs,
           {{"qx", [bits] {
               int32_t n = bits, rounds = 1, d = 9;
               return QX_GENERATEPRIME(&n, &rounds, &d) == 0;
             }},
            {"gmp", [bits] {
               benchmark::DoNotOptimize(GmpPrime(bits));
               return true;
             }}});
  }
  for (int bits : {512, 1024, 2048}) {
    const int runs = bits == 512 ? Runs(100, 25) : bits == 1024 ? Runs(60, 15) : Runs(20, 5);
    const std::string b = std::to_string(bits);
    // k = 5 selects e = 65537, as the testbench's file generator asks.
    Paired("rsakey/" + b, runs,
           {{"qx", [bits] {
               int32_t n = bits, k = 5, e = 1, d = 2, m = 3;
               return QX_GENERATERSAKEYS(&n, &k, &e, &d, &m) == 0;
             }},
            {"gmp", [bits] {
               mpz_class n, d;
               GmpRsaKey(bits, n, d);
               return true;
             }},
            {"nettle", [bits] {
               rsa_public_key pub;
               rsa_private_key key;
               rsa_public_key_init(&pub);
               rsa_private_key_init(&key);
               mpz_set_ui(pub.e, 65537);
               const bool ok = rsa_generate_keypair(&pub, &key, nullptr, NettleRandom, nullptr, nullptr, bits, 0);
               rsa_public_key_clear(&pub);
               rsa_private_key_clear(&key);
               return ok;
             }}});
  }
  for (int bits : {256, 512, 768, 1024}) {
    const std::string b = std::to_string(bits);
    Row("dhparams/" + b + "/qx", bits == 256 ? Runs(100, 25) : Runs(40, 10), [bits](benchmark::State &s) {
      int32_t n = bits, p = 1, g = 2;
      for (auto _ : s) {
        n = bits;
        if (!Ok(s, QX_DH_GENPARAMS(&n, &p, &g), "QX_DH_GENPARAMS")) break;
      }
    });
    // The unsieved search takes seconds at 512 bits and minutes from 768 on: small sizes only.
    if (bits <= 512)
      Row("dhparams/" + b + "/gmp", bits == 512 ? Runs(5, 2) : Runs(20, 5), [bits](benchmark::State &s) {
        for (auto _ : s) benchmark::DoNotOptimize(GmpSafePrime(bits));
      });
  }
}

}  // namespace qxb
