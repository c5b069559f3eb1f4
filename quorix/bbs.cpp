// bbs.cpp  Blum-Blum-Shub: a Blum integer modulus with its seed, and the bits of x := x^2 mod n.
#include <algorithm>

#include "core.h"
#include "crypto.h"
#include "generators.h"

namespace qxi {

bool GeneratorSetUp(const int32_t *bytes, const int32_t *state, const int32_t *modulus,
                    const int32_t *d, const int32_t *newstate, size_t *count, mpz_class *n, mpz_class *x) {
  const int32_t asked = Arg(bytes);
  Reg(d), Reg(newstate);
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

}  // namespace qxi

using namespace qxi;

extern "C" {

int32_t QX_INITBBS(int32_t *bits, int32_t *k, int32_t *r1, int32_t *r2) {
  return Run({r1, r2}, [&] {
    const int32_t b = Arg(bits);
    const int rounds = std::clamp(Arg(k), 0, 64);
    Reg(r1), Reg(r2);
    if (b < 16 || b > QX_MAX_PRIME_BITS) Fail(QX_ERR_ARGUMENT);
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
      WithStepper(n, x, [&](auto &s) {
        std::string out = PackBits(count, k, s, [&] { s.Square(); });
        SetBytes(d, std::move(out));
        SetNum(newstate, s.Value());
      });
    }
    *bytes = static_cast<int32_t>(count);
    return 0;
  });
}

}  // extern "C"
