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
// allocation, for any modulus.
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
  mpz_class Value() const { return FromLimbs(x_.data(), nn_); }

  static mpz_class FromLimbs(const mp_limb_t *p, size_t n) {
    mpz_class v;
    mp_limb_t *w = mpz_limbs_write(v.get_mpz_t(), static_cast<mp_size_t>(n));
    mpn_copyi(w, p, static_cast<mp_size_t>(n));
    mpz_limbs_finish(v.get_mpz_t(), static_cast<mp_size_t>(n));
    return v;
  }

 private:
  void Reduce() { mpn_tdiv_qr(q_.data(), x_.data(), 0, t_.data(), 2 * nn_, n_.data(), nn_); }

  size_t nn_;
  std::vector<mp_limb_t> n_, x_, base_, t_, q_;
};

// The same steps for an odd modulus of at most L 64-bit limbs, in Montgomery form (x R mod n,
// R = 2^(64 L)): a multiplication costs a few word products and no division, so the small moduli
// that the programs use run several times faster. Low() and Value() give x itself.
template <int L>
class MontStepper {
 public:
  using Word = uint64_t;
  using Wide = unsigned __int128;
  MontStepper(const mpz_class &n, const mpz_class &x) {
    Load(n, n_);
    Word inv = 1;  // n^-1 mod 2^64 by Newton's iteration, from n * 1 = 1 mod 2
    for (int i = 0; i < 6; ++i) inv *= 2 - n_[0] * inv;
    ninv_ = 0 - inv;
    mpz_class xr = (x << (64 * L)) % n;
    Load(xr, x_);
  }
  void Square() { Mul(x_, x_, x_); }
  void Power(const std::vector<bool> &ebits) {
    Word base[L];
    for (int i = 0; i < L; ++i) base[i] = x_[i];
    for (size_t i = 1; i < ebits.size(); ++i) {
      Mul(x_, x_, x_);
      if (ebits[i]) Mul(x_, x_, base);
    }
  }
  mp_limb_t Low() const {
    Word plain[L];
    Out(plain);
    return plain[0];
  }
  mpz_class Value() const {
    Word plain[L];
    Out(plain);
    static_assert(sizeof(Word) == sizeof(mp_limb_t));
    return ModStepper::FromLimbs(reinterpret_cast<const mp_limb_t *>(plain), L);
  }

 private:
  static void Load(const mpz_class &v, Word *w) {
    for (int i = 0; i < L; ++i) w[i] = 0;
    const size_t size = mpz_size(v.get_mpz_t());
    for (size_t i = 0; i < size && i < static_cast<size_t>(L); ++i) w[i] = mpz_getlimbn(v.get_mpz_t(), i);
  }
  // plain := x_ / R mod n: the reduction half of Mul, since b = 1.
  __attribute__((always_inline)) void Out(Word *plain) const {
    Word t[L + 1];
    for (int j = 0; j < L; ++j) t[j] = x_[j];
    t[L] = 0;
#pragma GCC unroll 4
    for (int i = 0; i < L; ++i) {
      const Word m = t[0] * ninv_;
      Wide c = (static_cast<Wide>(m) * n_[0] + t[0]) >> 64;
#pragma GCC unroll 4
      for (int j = 1; j < L; ++j) {
        c += static_cast<Wide>(m) * n_[j] + t[j];
        t[j - 1] = static_cast<Word>(c);
        c >>= 64;
      }
      c += t[L];
      t[L - 1] = static_cast<Word>(c);
      t[L] = static_cast<Word>(c >> 64);
    }
    Finish(plain, t);
  }
  // r := a b / R mod n (CIOS: multiply and reduce word by word); r may be a or b.
  __attribute__((always_inline)) void Mul(Word *r, const Word *a, const Word *b) const {
    Word t[L + 2] = {};
#pragma GCC unroll 4
    for (int i = 0; i < L; ++i) {
      Wide c = 0;
#pragma GCC unroll 4
      for (int j = 0; j < L; ++j) {
        c += static_cast<Wide>(a[j]) * b[i] + t[j];
        t[j] = static_cast<Word>(c);
        c >>= 64;
      }
      c += t[L];
      t[L] = static_cast<Word>(c);
      t[L + 1] = static_cast<Word>(c >> 64);
      const Word m = t[0] * ninv_;
      c = static_cast<Wide>(m) * n_[0] + t[0];
      c >>= 64;
#pragma GCC unroll 4
      for (int j = 1; j < L; ++j) {
        c += static_cast<Wide>(m) * n_[j] + t[j];
        t[j - 1] = static_cast<Word>(c);
        c >>= 64;
      }
      c += t[L];
      t[L - 1] = static_cast<Word>(c);
      t[L] = t[L + 1] + static_cast<Word>(c >> 64);
    }
    Finish(r, t);
  }
  // r := t mod n for t < 2n (L + 1 words): one conditional subtraction.
  __attribute__((always_inline)) void Finish(Word *r, const Word *t) const {
    Word d[L];
    Word borrow = 0;
    for (int j = 0; j < L; ++j) {
      Wide s = static_cast<Wide>(t[j]) - n_[j] - borrow;
      d[j] = static_cast<Word>(s);
      borrow = static_cast<Word>(s >> 64) & 1;
    }
    const bool keep = t[L] == 0 && borrow;  // t < n
    for (int j = 0; j < L; ++j) r[j] = keep ? t[j] : d[j];
  }

  Word n_[L], x_[L], ninv_;
};

// The same steps for a modulus of exactly two 64-bit limbs with its top bit set (the programs'
// 128-bit moduli), in plain form: a product of four limbs is reduced by two 3-by-2 limb divisions
// with a precomputed reciprocal (Moller and Granlund, "Improved division by invariant integers",
// 2011, as GMP's udiv_qr_3by2), so that the bits of a step need no conversion out of Montgomery
// form: about 10 word products per step where the Montgomery form needs 16.
class Norm2Stepper {
 public:
  using Word = uint64_t;
  using Wide = unsigned __int128;
  Norm2Stepper(const mpz_class &n, const mpz_class &x) {
    d_ = Join(mpz_getlimbn(n.get_mpz_t(), 1), mpz_getlimbn(n.get_mpz_t(), 0));
    // floor((2^192 - 1) / d) - 2^64, below 2^64 since d >= 2^127.
    const mpz_class v = ((mpz_class(1) << 192) - 1) / n - (mpz_class(1) << 64);
    dinv_ = mpz_getlimbn(v.get_mpz_t(), 0);
    x_ = Join(mpz_getlimbn(x.get_mpz_t(), 1), mpz_getlimbn(x.get_mpz_t(), 0));  // x < n
  }
  // Not inlined: in its own function the step keeps every word in a register (inlined into the
  // bit packing it spilled to the stack and ran 1.5 times slower).
  __attribute__((noinline)) void Square() { x_ = MulMod(x_, x_); }
  void Power(const std::vector<bool> &ebits) {
    const Wide base = x_;
    for (size_t i = 1; i < ebits.size(); ++i) {
      x_ = MulMod(x_, x_);
      if (ebits[i]) x_ = MulMod(x_, base);
    }
  }
  mp_limb_t Low() const { return static_cast<mp_limb_t>(x_); }
  mpz_class Value() const {
    static_assert(sizeof(Word) == sizeof(mp_limb_t));
    const mp_limb_t limbs[2] = {static_cast<mp_limb_t>(x_), static_cast<mp_limb_t>(x_ >> 64)};
    return ModStepper::FromLimbs(limbs, 2);
  }

 private:
  static Wide Join(Word hi, Word lo) { return (static_cast<Wide>(hi) << 64) | lo; }
  static Word Hi(Wide w) { return static_cast<Word>(w >> 64); }
  static Word Lo(Wide w) { return static_cast<Word>(w); }

  // (n2 n1 n0) mod d for (n2 n1) < d.
  __attribute__((always_inline)) Wide Rem3(Word n2, Word n1, Word n0) const {
    const Word d1 = Hi(d_), d0 = Lo(d_);
    const Wide qq = static_cast<Wide>(n2) * dinv_ + Join(n2, n1);
    const Word q = Hi(qq), q0 = Lo(qq);
    Wide r = Join(n1 - d1 * q, n0) - d_ - static_cast<Wide>(d0) * q;  // modulo 2^128
    const Word mask = Word{0} - static_cast<Word>(Hi(r) >= q0);
    r += Join(mask & d1, mask & d0);
    if (r >= d_) r -= d_;
    return r;
  }
  // a b mod d for a, b < d.
  __attribute__((always_inline)) Wide MulMod(Wide a, Wide b) const {
    const Word a0 = Lo(a), a1 = Hi(a), b0 = Lo(b), b1 = Hi(b);
    const Wide p00 = static_cast<Wide>(a0) * b0;
    const Wide m1 = static_cast<Wide>(a0) * b1 + Hi(p00);
    const Wide m2 = static_cast<Wide>(a1) * b0 + Lo(m1);
    const Wide h = static_cast<Wide>(a1) * b1 + Hi(m1) + Hi(m2);
    // The product is (Hi(h) Lo(h) Lo(m2) Lo(p00)) and below d^2, so its top two limbs are below d.
    const Wide r = Rem3(Hi(h), Lo(h), Lo(m2));
    return Rem3(Hi(r), Lo(r), Lo(p00));
  }

  Wide d_, x_;
  Word dinv_;
};

// Calls body(stepper) with the fastest stepper for n (n >= 3, x < n).
template <typename Body>
auto WithStepper(const mpz_class &n, const mpz_class &x, Body body) {
  if (sizeof(mp_limb_t) == 8 && mpz_sizeinbase(n.get_mpz_t(), 2) == 128) {
    Norm2Stepper s(n, x);
    return body(s);
  }
  if (mpz_odd_p(n.get_mpz_t()) && sizeof(mp_limb_t) == 8) {
    switch (mpz_size(n.get_mpz_t())) {
      case 1: { MontStepper<1> s(n, x); return body(s); }
      case 2: { MontStepper<2> s(n, x); return body(s); }
      case 3: { MontStepper<3> s(n, x); return body(s); }
      case 4: { MontStepper<4> s(n, x); return body(s); }
      default: break;
    }
  }
  ModStepper s(n, x);
  return body(s);
}

// The checks of both generators, in bbs.cpp: *bytes < 1 delivers nothing (d empty, the state
// copied to newstate unchanged) and gives false; a count above QX_MAX_GENERATOR_BYTES, a modulus
// below 3 or above QX_MAX_PRIME_BITS bits, or a state that is 0 or 1 mod n (a constant stream) is
// refused. Otherwise true, with the count, n and x mod n.
bool GeneratorSetUp(const int32_t *bytes, const int32_t *state, const int32_t *modulus,
                    const int32_t *d, const int32_t *newstate, size_t *count, mpz_class *n, mpz_class *x);

// Refuses (QX_ERR_SIZE) a call whose work would pass what a few seconds allow: `count` bytes at
// `bits_per_step` bits per step, each step costing `mults_per_step` products modulo n.
void CheckGeneratorWork(size_t count, int bits_per_step, double mults_per_step, const mpz_class &n);

// Fills `count` bytes with `k` low bits per step of `step` (1 <= k <= 24), the first bit taken
// into the lowest bit of the first byte.
template <typename Stepper, typename Step>
std::string PackBits(size_t count, int k, Stepper &s, Step step) {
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
