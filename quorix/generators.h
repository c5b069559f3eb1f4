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

// An exponent e >= 1 as a power's schedule: scanning e from its second highest bit down, each
// entry of `runs` is a count of squarings followed by one multiplication by the base (a set bit),
// and `tail` the squarings after the last set bit. 65537 = 2^16 + 1 is {16}, tail 0.
struct PowerSchedule {
  std::vector<uint32_t> runs;
  uint32_t tail = 0;

  explicit PowerSchedule(const mpz_class &e) {
    for (size_t i = mpz_sizeinbase(e.get_mpz_t(), 2) - 1; i-- > 0;) {
      ++tail;
      if (mpz_tstbit(e.get_mpz_t(), i)) {
        runs.push_back(tail);
        tail = 0;
      }
    }
  }
  // x := x^e for a stepper's square() and multiply-by-base().
  template <typename Square, typename MulBase>
  void Run(Square square, MulBase mul_base) const {
    for (uint32_t squares : runs) {
      for (uint32_t i = 0; i < squares; ++i) square();
      mul_base();
    }
    for (uint32_t i = 0; i < tail; ++i) square();
  }
};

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
  // x := x^e mod n.
  void Power(const PowerSchedule &e) {
    base_ = x_;
    e.Run([&] { Square(); },
          [&] {
            mpn_mul_n(t_.data(), x_.data(), base_.data(), nn_);
            Reduce();
          });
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

// The same steps for an odd modulus of L 64-bit limbs (1 to 4), in Montgomery form (x R mod n,
// R = 2^(64 L)): a multiplication costs a few word products and no division, so the small moduli
// that the programs use run several times faster. Low() and Value() give x itself. A power stays
// in Montgomery form from its first product to its last, so the RSA generator's step (17 products
// for e = 65537) leaves it once, for its bits.
template <int L>
class MontStepper {
 public:
  using Word = uint64_t;
  using Wide = unsigned __int128;
  MontStepper(const mpz_class &n, const mpz_class &x) {
    Load(n, n_);
    Wide inv = 1;  // n^-1 mod 2^128 by Newton's iteration, from n * 1 = 1 mod 2
    const Wide n01 = (static_cast<Wide>(L > 1 ? n_[L > 1 ? 1 : 0] : 0) << 64) | n_[0];
    for (int i = 0; i < 7; ++i) inv *= 2 - n01 * inv;
    ninv_ = 0 - static_cast<Word>(inv);
    ninv2_[0] = static_cast<Word>(0 - inv);
    ninv2_[1] = static_cast<Word>((0 - inv) >> 64);
    nc_[0] = static_cast<Word>(0 - n01);
    nc_[1] = static_cast<Word>((0 - n01) >> 64);
#if defined(__x86_64__) && defined(__GNUC__)
    mulx_ = L == 2 && __builtin_cpu_supports("bmi2");
#endif
    mpz_class xr = (x << (64 * L)) % n;
    Load(xr, x_);
  }
  void Square() { Mul(x_, x_, x_); }
  // x := x^e mod n.
  void Power(const PowerSchedule &e) {
    Word x[L], base[L];
    for (int i = 0; i < L; ++i) x[i] = base[i] = x_[i];
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (L == 2) {
      // The products' chain is the step's time, so each leaves out the subtraction that would
      // bring its value below n: the values stay below 2^128, which the next product takes, and
      // only the bits (Out) are reduced in full.
      if (mulx_) {
        e.Run([&] { Sqr2Lazy(x, x); }, [&] { Mul2Lazy(x, x, base); });
      } else {
        e.Run([&] { Mul2Lazy(x, x, x); }, [&] { Mul2Lazy(x, x, base); });
      }
      x_[0] = x[0];
      x_[1] = x[1];
      return;
    }
#endif
    e.Run([&] { Mul(x, x, x); }, [&] { Mul(x, x, base); });
    for (int i = 0; i < L; ++i) x_[i] = x[i];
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
  // plain := x_ / R mod n: the reduction half of Mul, since b = 1. x_ may lie anywhere below R
  // after a power (the lazy products): (x_ + m n) / R is then at most n, so the one subtraction
  // still gives the value below n.
  __attribute__((always_inline)) void Out(Word *plain) const {
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (L == 2) {
      static constexpr Word kOne[2] = {1, 0};
      Mul2(plain, x_, kOne);
      return;
    }
#endif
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
  // r := a b / R mod n; r may be a or b.
  __attribute__((always_inline)) void Mul(Word *r, const Word *a, const Word *b) const {
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (L == 2) {
      Mul2(r, a, b);
      return;
    }
#endif
    MulWords(r, a, b);
  }
  // CIOS: multiply and reduce word by word.
  __attribute__((always_inline)) void MulWords(Word *r, const Word *a, const Word *b) const {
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
#if defined(__x86_64__) && defined(__GNUC__)
// The steps that Mul2 and Mul2Lazy share: t = a b into (t3 t2 t1 t0), m = t ninv mod R into
// (a1 a0), t0 non-zero exactly when t mod R is, and the high half of m n into (a0 b1).
#define QX_MUL2_PRODUCT_AND_M_N \
  "movq %[a0], %%rax\n\t mulq %[b0]\n\t movq %%rax, %[t0]\n\t movq %%rdx, %[t1]\n\t" \
  "movq %[a1], %%rax\n\t mulq %[b1]\n\t movq %%rax, %[t2]\n\t movq %%rdx, %[t3]\n\t" \
  "movq %[a0], %%rax\n\t mulq %[b1]\n\t addq %%rax, %[t1]\n\t adcq %%rdx, %[t2]\n\t adcq $0, %[t3]\n\t" \
  "movq %[a1], %%rax\n\t mulq %[b0]\n\t addq %%rax, %[t1]\n\t adcq %%rdx, %[t2]\n\t adcq $0, %[t3]\n\t" \
  /* m = (t1 t0) ninv mod 2^128 into (a1 a0) */ \
  "movq %[t0], %%rax\n\t mulq %[ni0]\n\t movq %%rax, %[a0]\n\t movq %%rdx, %[a1]\n\t" \
  "movq %[t0], %%rax\n\t imulq %[ni1], %%rax\n\t addq %%rax, %[a1]\n\t" \
  "movq %[t1], %%rax\n\t imulq %[ni0], %%rax\n\t addq %%rax, %[a1]\n\t" \
  /* the low half of t + m n is 0 mod R, with a carry exactly when t mod R is not 0 */ \
  "orq %[t1], %[t0]\n\t" \
  /* the high half of m n into (a0 b1) */ \
  "movq %[a0], %%rax\n\t mulq %[n0]\n\t movq %%rdx, %[b0]\n\t" \
  "movq %[a0], %%rax\n\t mulq %[n1]\n\t movq %%rax, %[t1]\n\t movq %%rdx, %[b1]\n\t" \
  "movq %[a1], %%rax\n\t mulq %[n0]\n\t" \
  "movl $0, %k[a0]\n\t addq %%rax, %[t1]\n\t adcq %%rdx, %[b1]\n\t adcq $0, %[a0]\n\t" \
  "addq %[b0], %[t1]\n\t adcq $0, %[b1]\n\t adcq $0, %[a0]\n\t" \
  "movq %[a1], %%rax\n\t mulq %[n1]\n\t addq %%rax, %[b1]\n\t adcq %%rdx, %[a0]\n\t"
  // Two limbs in one reduction (m := -(a b mod R) / n mod R at once, R = 2^128), written out in
  // assembly: the compiler's carry chains of the same steps took half again as long. The product
  // t = a b, then (t + m n) / R, which is below 2n, less n when that does not go negative.
  __attribute__((always_inline)) void Mul2(Word *r, const Word *a, const Word *b) const {
    Word a0 = a[0], a1 = a[1], b0 = b[0], b1 = b[1], t0, t1, t2, t3;
    asm(QX_MUL2_PRODUCT_AND_M_N
        // v = (t3 t2) + (a0 b1) + carry, its bit 128 into a0
        "negq %[t0]\n\t adcq %[b1], %[t2]\n\t adcq %[a0], %[t3]\n\t movl $0, %k[a0]\n\t adcq $0, %[a0]\n\t"
        // v - n, or v when that borrows
        "movq %[t2], %[b0]\n\t movq %[t3], %[b1]\n\t subq %[n0], %[b0]\n\t sbbq %[n1], %[b1]\n\t sbbq $0, %[a0]\n\t"
        "cmovcq %[t2], %[b0]\n\t cmovcq %[t3], %[b1]\n\t"
        : [a0] "+&r"(a0), [a1] "+&r"(a1), [b0] "+&r"(b0), [b1] "+&r"(b1), [t0] "=&r"(t0), [t1] "=&r"(t1),
          [t2] "=&r"(t2), [t3] "=&r"(t3)
        : [n0] "m"(n_[0]), [n1] "m"(n_[L > 1 ? 1 : 0]), [ni0] "m"(ninv2_[0]), [ni1] "m"(ninv2_[1])
        : "rax", "rdx", "cc");
    r[0] = b0;
    r[1] = b1;
  }
  // Mul2 for a, b < R with r below R but not always below n. (t + m n) / R = v lies below R + n;
  // when it reaches R, v - n (below R) is v + (R - n) mod R, which a second carry chain computes
  // beside v's, so that the choice waits for v's last carry only.
  __attribute__((always_inline)) void Mul2Lazy(Word *r, const Word *a, const Word *b) const {
    Word a0 = a[0], a1 = a[1], b0 = b[0], b1 = b[1], t0, t1, t2, t3;
    asm(QX_MUL2_PRODUCT_AND_M_N
        // (t3 t2) + (R - n) + (a0 b1) + carry into (a1 b0): v - n when v >= R
        "movq %[t2], %[b0]\n\t movq %[t3], %[a1]\n\t addq %[nc0], %[b0]\n\t adcq %[nc1], %[a1]\n\t"
        "movq %[t0], %%rdx\n\t negq %%rdx\n\t adcq %[b1], %[b0]\n\t adcq %[a0], %[a1]\n\t"
        // v = (t3 t2) + (a0 b1) + carry, v - n when it carries out
        "negq %[t0]\n\t adcq %[b1], %[t2]\n\t adcq %[a0], %[t3]\n\t"
        "cmovcq %[b0], %[t2]\n\t cmovcq %[a1], %[t3]\n\t"
        : [a0] "+&r"(a0), [a1] "+&r"(a1), [b0] "+&r"(b0), [b1] "+&r"(b1), [t0] "=&r"(t0), [t1] "=&r"(t1),
          [t2] "=&r"(t2), [t3] "=&r"(t3)
        : [n0] "m"(n_[0]), [n1] "m"(n_[L > 1 ? 1 : 0]), [ni0] "m"(ninv2_[0]), [ni1] "m"(ninv2_[1]),
          [nc0] "m"(nc_[0]), [nc1] "m"(nc_[1])
        : "rax", "rdx", "cc");
    r[0] = t2;
    r[1] = t3;
  }
  // r := a^2 / R mod n as Mul2Lazy does it, for a CPU with BMI2 (mulx, which leaves the flags
  // alone, so that the carry chains need no reordering around the products), in two halves of 64
  // bits: with t = a^2 and m = (t1 t0) ninv mod 2^128, first (t + m0 n) / 2^64, then that plus
  // m1 n, over 2^64. Fewer instructions than Mul2's form (three word products for a^2), which
  // shortens the chain more than it costs.
  __attribute__((always_inline)) void Sqr2Lazy(Word *r, const Word *a) const {
    Word a0 = a[0], a1 = a[1], t0, t1, t2, t3, p0, p1, h, m0, x, y;
    asm("movq %[a0], %%rdx\n\t"
        "mulxq %[a0], %[t0], %[t1]\n\t"  // a0 a0
        "mulxq %[a1], %[p0], %[p1]\n\t"  // a0 a1
        "movq %[t0], %%rdx\n\t"
        "mulxq %[ni0], %[m0], %[h]\n\t"
        "movq %[t0], %[x]\n\t imulq %[ni1], %[x]\n\t"
        "movq %[a1], %%rdx\n\t"
        "mulxq %[a1], %[t2], %[t3]\n\t"  // a1 a1
        // t = (t3 t2 t1 t0): a0 a0 + a1 a1 2^128, plus 2 a0 a1 2^64
        "addq %[p0], %[p0]\n\t adcq %[p1], %[p1]\n\t adcq $0, %[t3]\n\t"
        "addq %[p0], %[t1]\n\t adcq %[p1], %[t2]\n\t adcq $0, %[t3]\n\t"
        // m1 = hi(t0 ninv0) + t0 ninv1 + t1 ninv0 mod 2^64, into h
        "movq %[t1], %[y]\n\t imulq %[ni0], %[y]\n\t"
        "addq %[x], %[h]\n\t addq %[y], %[h]\n\t"
        // m0 n: p0 = hi(m0 n0), (y x) = m0 n1; m1 n: (a1 a0) = m1 n0, (m0 h) = m1 n1
        "movq %[m0], %%rdx\n\t"
        "mulxq %[n0], %[a0], %[p0]\n\t"
        "mulxq %[n1], %[x], %[y]\n\t"
        "movq %[h], %%rdx\n\t"
        "mulxq %[n0], %[a0], %[a1]\n\t"
        "mulxq %[n1], %[h], %[m0]\n\t"
        // (t + m0 n) / 2^64 into (p1 t3 t2 t1); its low word t0 + lo(m0 n0) carries unless t0 = 0
        "xorl %k[p1], %k[p1]\n\t"
        "addq %[p0], %[x]\n\t adcq $0, %[y]\n\t"
        "negq %[t0]\n\t adcq %[x], %[t1]\n\t adcq %[y], %[t2]\n\t adcq $0, %[t3]\n\t adcq $0, %[p1]\n\t"
        // adding m1 n 2^64 and dividing by 2^64 gives v = (p1 t3 t2), p1 its bit 128
        "addq %[a1], %[h]\n\t adcq $0, %[m0]\n\t"
        "negq %[t1]\n\t adcq %[h], %[t2]\n\t adcq %[m0], %[t3]\n\t adcq $0, %[p1]\n\t"
        // v - n = v + (R - n) mod R when v >= R
        "movq %[t2], %[x]\n\t movq %[t3], %[y]\n\t addq %[nc0], %[x]\n\t adcq %[nc1], %[y]\n\t"
        "testq %[p1], %[p1]\n\t cmovnzq %[x], %[t2]\n\t cmovnzq %[y], %[t3]\n\t"
        : [a0] "+&r"(a0), [a1] "+&r"(a1), [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3),
          [p0] "=&r"(p0), [p1] "=&r"(p1), [h] "=&r"(h), [m0] "=&r"(m0), [x] "=&r"(x),
          [y] "=&r"(y)
        : [n0] "m"(n_[0]), [n1] "m"(n_[L > 1 ? 1 : 0]), [ni0] "m"(ninv2_[0]), [ni1] "m"(ninv2_[1]),
          [nc0] "m"(nc_[0]), [nc1] "m"(nc_[1])
        : "rdx", "cc");
    r[0] = t2;
    r[1] = t3;
  }
#undef QX_MUL2_PRODUCT_AND_M_N
#endif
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

  Word n_[L], x_[L], ninv_, ninv2_[2];  // -n^-1 mod 2^64 and mod 2^128
  Word nc_[2];                           // 2^128 - n (for L = 2)
  bool mulx_ = false;                    // the CPU has BMI2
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

// What the steps of a generator are: one squaring each (BBS) or a power (RSA).
enum class Steps { kSquares, kPowers };

// Calls body(stepper) with the fastest stepper for n (n >= 3, x < n) and steps of that kind. A
// squaring step from a 128-bit n is fastest in plain form (its bits need no conversion out of
// Montgomery form); a power, many products per step, in Montgomery form.
template <Steps kSteps, typename Body>
auto WithStepper(const mpz_class &n, const mpz_class &x, Body body) {
  if constexpr (kSteps == Steps::kSquares) {
    if (sizeof(mp_limb_t) == 8 && mpz_sizeinbase(n.get_mpz_t(), 2) == 128) {
      Norm2Stepper s(n, x);
      return body(s);
    }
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
