// bbs.cpp  Blum-Blum-Shub: a Blum integer modulus with its seed, and the bits of x := x^2 mod n.
#include <algorithm>

#include "core.h"
#include "crypto.h"
#include "generators.h"

namespace qxi {

bool GeneratorSetUp(const int32_t *bytes, const int32_t *state, const int32_t *modulus,
                    const int32_t *d, const int32_t *newstate, size_t *count, mpz_class *n, mpz_class *x) {
  const int32_t asked = Arg(bytes);
  if (asked > QX_MAX_GENERATOR_BYTES) Fail(QX_ERR_SIZE);
  *n = Num(modulus);
  *x = Num(state);
  if (asked < 1) {
    std::string keep = Bytes(state);
    SetBytes(d, std::string());
    SetBytes(newstate, std::move(keep));
    *count = 0;
    return false;
  }
  if (*n < 3) Fail(QX_ERR_ARGUMENT);
  if (mpz_sizeinbase(n->get_mpz_t(), 2) > static_cast<size_t>(QX_MAX_PRIME_BITS)) Fail(QX_ERR_SIZE);
  *x %= *n;
  if (*x < 2) Fail(QX_ERR_ARGUMENT);
  *count = static_cast<size_t>(asked);
  return true;
}

void CheckGeneratorWork(size_t count, int bits_per_step, double mults_per_step, const mpz_class &n) {
  // A product modulo n of l limbs costs about l^2 limb products (a nanosecond each, give or take);
  // 2^33 of them is some seconds. The testbench's 1000-byte chunks from a 128-bit modulus cost
  // about 2^16 each, a whole 10,000,000-byte call about 2^27.
  const double limbs = static_cast<double>(std::max<size_t>(mpz_size(n.get_mpz_t()), 1));
  const double steps = 8.0 * static_cast<double>(count) / bits_per_step;
  if (steps * mults_per_step * limbs * limbs > 8589934592.0) Fail(QX_ERR_SIZE);
}

}  // namespace qxi

using namespace qxi;

extern "C" {

int32_t QX_INITBBS(int32_t *bits, int32_t *k, int32_t *r1, int32_t *r2) {
  return Run({r1, r2}, [&] {
    const int32_t b = Arg(bits);
    const int rounds = std::clamp(Arg(k), 0, 64);
    Reg(r1), Reg(r2);
    if (b < 16 || b > QX_MAX_KEY_BITS) Fail(QX_ERR_ARGUMENT);
    mpz_class p, q;
    ModulusPrimes(b, rounds, 3, [](const mpz_class &) { return true; }, &p, &q);
    mpz_class n = p * q, s, x, g;
    // A seed s prime to n, squared: x0 is a quadratic residue, never 0 or 1.
    do {
      s = RandomBelow(n - 3) + 2;
      mpz_gcd(g.get_mpz_t(), s.get_mpz_t(), n.get_mpz_t());
      mpz_powm_ui(x.get_mpz_t(), s.get_mpz_t(), 2, n.get_mpz_t());
    } while (g != 1 || x < 2);
    SetNum(r1, std::move(n));
    SetNum(r2, std::move(x));
    *bits = b;
    return 0;
  });
}

int32_t QX_GENERATEBBSRANDOMBITS(int32_t *bytes, int32_t *multibit, int32_t *state, int32_t *modulus,
                                 int32_t *d, int32_t *newstate) {
  return Run({d, newstate}, [&] {
    const int32_t sw = Arg(multibit);
    size_t count;
    mpz_class n, x;
    if (GeneratorSetUp(bytes, state, modulus, d, newstate, &count, &n, &x)) {
      const int k = sw == 0 ? 1 : GeneratorBitsPerStep(n);
      CheckGeneratorWork(count, k, 1.0, n);
      std::string out = BbsStream(n, &x, count, k);
      SetBytes(d, std::move(out));
      SetNum(newstate, std::move(x));
    }
    *bytes = static_cast<int32_t>(count);
    return 0;
  });
}

}  // extern "C"
