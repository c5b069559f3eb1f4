// generators.h  Inside the library: the modular stepping and bit packing shared by the
// Blum-Blum-Shub and RSA random-bit generators.
#ifndef QUORIX_GENERATORS_H
#define QUORIX_GENERATORS_H

#include <gmp.h>
#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core.h"

namespace qxi {

// floor(log2(log2 n)) for n >= 3, but at least 1, so that every step yields a bit. With n of L
// bits, log2 n lies in [L - 1, L), which holds no power of two above L - 1, so the value is
// floor(log2(L - 1)).
inline int GeneratorBitsPerStep(const mpz_class &n) {
  size_t m = mpz_sizeinbase(n.get_mpz_t(), 2) - 1;
  int k = 0;
  while ((size_t{2} << k) <= m) ++k;
  return k < 1 ? 1 : k;
}

// x mod n on fixed limb buffers: one squaring or multiplication with reduction per call and no
// allocation, so that tens of millions of steps stay fast.
class ModStepper {
 public:
  ModStepper(const mpz_class &n, const mpz_class &x)
      : nn_(mpz_size(n.get_mpz_t())), n_(nn_), x_(nn_), base_(nn_), t_(2 * nn_), q_(nn_ + 1) {
    mpn_copyi(n_.data(), mpz_limbs_read(n.get_mpz_t()), nn_);
    const size_t xn = mpz_size(x.get_mpz_t());  // x < n, so xn <= nn_
    if (xn) mpn_copyi(x_.data(), mpz_limbs_read(x.get_mpz_t()), xn);
  }
  // x := x^2 mod n.
  void Square() {
    mpn_sqr(t_.data(), x_.data(), nn_);
    Reduce();
  }
  // x := x^e mod n, e >= 1 given by its bits, most significant first (the leading 1 included).
  void Power(const std::vector<bool> &ebits) {
    base_ = x_;
    for (size_t i = 1; i < ebits.size(); ++i) {
      mpn_sqr(t_.data(), x_.data(), nn_);
      Reduce();
      if (ebits[i]) {
        mpn_mul_n(t_.data(), x_.data(), base_.data(), nn_);
        Reduce();
      }
    }
  }
  mp_limb_t Low() const { return x_[0]; }
  mpz_class Value() const {
    mpz_class v;
    mp_limb_t *w = mpz_limbs_write(v.get_mpz_t(), nn_);
    mpn_copyi(w, x_.data(), nn_);
    mpz_limbs_finish(v.get_mpz_t(), static_cast<mp_size_t>(nn_));
    return v;
  }

 private:
  void Reduce() { mpn_tdiv_qr(q_.data(), x_.data(), 0, t_.data(), 2 * nn_, n_.data(), nn_); }

  size_t nn_;
  std::vector<mp_limb_t> n_, x_, base_, t_, q_;
};

// The checks of both generators, in bbs.cpp: *bytes < 1 delivers nothing (d empty, the state
// copied to newstate unchanged) and gives false; a count above QX_MAX_GENERATOR_BYTES, a modulus
// below 3 or above QX_MAX_PRIME_BITS bits, or a state that is 0 or 1 mod n (a constant stream) is
// refused. Otherwise true, with the count, n and x mod n.
bool GeneratorSetUp(const int32_t *bytes, const int32_t *state, const int32_t *modulus,
                    const int32_t *d, const int32_t *newstate, size_t *count, mpz_class *n, mpz_class *x);

// Fills `count` bytes with `k` low bits per step of `step` (1 <= k <= 24), the first bit taken
// into the lowest bit of the first byte.
template <typename Step>
std::string PackBits(size_t count, int k, ModStepper &s, Step step) {
  std::string out(count, '\0');
  const uint64_t mask = (uint64_t{1} << k) - 1;
  uint64_t acc = 0;
  int have = 0;
  size_t pos = 0;
  while (pos < count) {
    step();
    acc |= (static_cast<uint64_t>(s.Low()) & mask) << have;
    have += k;
    while (have >= 8 && pos < count) {
      out[pos++] = static_cast<char>(acc & 0xff);
      acc >>= 8;
      have -= 8;
    }
  }
  return out;
}

}  // namespace qxi

#endif
