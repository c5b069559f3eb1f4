// generator_reference.h  The random-bit generators written plainly on GMP, the reference that the
// tests hold the library's streams and each of its kernels to.
#ifndef QX_GENERATOR_REFERENCE_H
#define QX_GENERATOR_REFERENCE_H

#include <gmpxx.h>

#include <cstddef>
#include <string>

namespace qct {

// x := x^e mod n per step, k low bits each, first bit lowest in byte 0; *last gets the last x.
inline std::string GeneratorReference(mpz_class x, const mpz_class &e, const mpz_class &n, size_t count, int k,
                                      mpz_class *last) {
  std::string out;
  unsigned long acc = 0;
  int have = 0;
  while (out.size() < count) {
    mpz_powm(x.get_mpz_t(), x.get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
    acc |= (mpz_get_ui(x.get_mpz_t()) & ((1UL << k) - 1)) << have;
    for (have += k; have >= 8 && out.size() < count; have -= 8, acc >>= 8) out.push_back(static_cast<char>(acc & 0xff));
  }
  *last = x;
  return out;
}

}  // namespace qct

#endif
