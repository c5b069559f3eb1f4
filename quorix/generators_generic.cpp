// generators_generic.cpp  The random-bit generators' kernels in C++ for any CPU: division by the
// modulus for any n, Montgomery form for odd moduli of one to four limbs, and the plain form by
// limb division for 128-bit moduli.
#include <vector>

#include "generator_kernels.h"

namespace qxi {

bool Always() { return true; }

mpz_class FromLimbs(const mp_limb_t *p, size_t n) {
  mpz_class v;
  mp_limb_t *w = mpz_limbs_write(v.get_mpz_t(), static_cast<mp_size_t>(n));
  mpn_copyi(w, p, static_cast<mp_size_t>(n));
  mpz_limbs_finish(v.get_mpz_t(), static_cast<mp_size_t>(n));
  return v;
}

PowerSchedule::PowerSchedule(const mpz_class &e) {
  for (size_t i = mpz_sizeinbase(e.get_mpz_t(), 2) - 1; i-- > 0;) {
    ++tail;
    if (mpz_tstbit(e.get_mpz_t(), i)) {
      runs.push_back(tail);
      tail = 0;
    }
  }
}

namespace {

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
  MontStepper(const mpz_class &n, const mpz_class &x) : f_(n, x) {}
  void Square() { Mul(f_.x, f_.x, f_.x); }
  // x := x^e mod n.
  void Power(const PowerSchedule &e) {
    Word x[L], base[L];
    for (int i = 0; i < L; ++i) x[i] = base[i] = f_.x[i];
    e.Run([&] { Mul(x, x, x); }, [&] { Mul(x, x, base); });
    for (int i = 0; i < L; ++i) f_.x[i] = x[i];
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
    return FromLimbs(reinterpret_cast<const mp_limb_t *>(plain), L);
  }

 private:
  // plain := x / R mod n: the reductions of Mul without its products, since b = 1.
  __attribute__((always_inline)) void Out(Word *plain) const {
    Word t[L + 2] = {};
    for (int j = 0; j < L; ++j) t[j] = f_.x[j];
#pragma GCC unroll 4
    for (int i = 0; i < L; ++i) ReduceWord(t);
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
      ReduceWord(t);
    }
    Finish(r, t);
  }
  // t := (t + m n) / 2^64 for the m = -t0 / n mod 2^64 that makes the sum's low word zero, in the
  // low L + 1 of t's L + 2 words.
  __attribute__((always_inline)) void ReduceWord(Word *t) const {
    const Word m = t[0] * f_.ninv;
    Wide c = (static_cast<Wide>(m) * f_.n[0] + t[0]) >> 64;
#pragma GCC unroll 4
    for (int j = 1; j < L; ++j) {
      c += static_cast<Wide>(m) * f_.n[j] + t[j];
      t[j - 1] = static_cast<Word>(c);
      c >>= 64;
    }
    c += t[L];
    t[L - 1] = static_cast<Word>(c);
    t[L] = t[L + 1] + static_cast<Word>(c >> 64);
  }
  // r := t mod n for t < 2n (L + 1 words): one conditional subtraction.
  __attribute__((always_inline)) void Finish(Word *r, const Word *t) const {
    Word d[L];
    Word borrow = 0;
    for (int j = 0; j < L; ++j) {
      Wide s = static_cast<Wide>(t[j]) - f_.n[j] - borrow;
      d[j] = static_cast<Word>(s);
      borrow = static_cast<Word>(s >> 64) & 1;
    }
    const bool keep = t[L] == 0 && borrow;  // t < n
    for (int j = 0; j < L; ++j) r[j] = keep ? t[j] : d[j];
  }

  MontForm<L> f_;
};

// The squaring steps for a modulus of exactly two 64-bit limbs with its top bit set (the programs'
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
    return FromLimbs(limbs, 2);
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

bool FitsNorm2(const mpz_class &n) { return sizeof(mp_limb_t) == 8 && mpz_sizeinbase(n.get_mpz_t(), 2) == 128; }
bool FitsAny(const mpz_class &) { return true; }

}  // namespace

// A squaring step from a 128-bit n is fastest in plain form (its bits need no conversion out of
// Montgomery form); a power, many products per step, in Montgomery form.
const GeneratorKernel kNorm2Kernel = {"norm2", Always, FitsNorm2, SquaresOf<Norm2Stepper>, nullptr};
const GeneratorKernel kMontKernels[4] = {
    {"mont1", Always, FitsMont<1>, SquaresOf<MontStepper<1>>, PowersOf<MontStepper<1>>},
    {"mont2", Always, FitsMont<2>, SquaresOf<MontStepper<2>>, PowersOf<MontStepper<2>>},
    {"mont3", Always, FitsMont<3>, SquaresOf<MontStepper<3>>, PowersOf<MontStepper<3>>},
    {"mont4", Always, FitsMont<4>, SquaresOf<MontStepper<4>>, PowersOf<MontStepper<4>>},
};
const GeneratorKernel kModKernel = {"mod", Always, FitsAny, SquaresOf<ModStepper>, PowersOf<ModStepper>};

}  // namespace qxi
