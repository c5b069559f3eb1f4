// generators_x86_64.cpp  The random-bit generators' kernels in x86-64 assembly: Montgomery
// products for odd moduli of two 64-bit limbs (the programs' 65- to 128-bit moduli), one kernel for
// any x86-64 CPU and one that squares with mulx on a CPU with BMI2.
#include "generator_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)

namespace qxi {

namespace {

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

// The operands of the products: Mul2's and Mul2Lazy's words in registers, and the modulus with its
// constants in memory (every product's).
#define QX_MUL2_WORDS \
  [a0] "+&r"(a0), [a1] "+&r"(a1), [b0] "+&r"(b0), [b1] "+&r"(b1), [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), \
      [t3] "=&r"(t3)
#define QX_MONT2_CONSTANTS \
  [n0] "m"(f_.n[0]), [n1] "m"(f_.n[1]), [ni0] "m"(f_.ninv2[0]), [ni1] "m"(f_.ninv2[1]), [nc0] "m"(f_.nc[0]), \
      [nc1] "m"(f_.nc[1])

// Montgomery steps for an odd modulus of two limbs (R = 2^128). Low() and Value() give x itself. A
// power's products leave out the subtraction that would bring each value below n: the values stay
// below R, which the next product takes, and only the bits (Out) are reduced in full. kBmi2: the
// power's squarings use mulx.
template <bool kBmi2>
class Mont2Stepper {
 public:
  using Word = uint64_t;
  Mont2Stepper(const mpz_class &n, const mpz_class &x) : f_(n, x) {}
  void Square() { Mul2(f_.x, f_.x, f_.x); }
  // x := x^e mod n. The products' chain is the step's time, so each leaves out its final
  // subtraction.
  void Power(const PowerSchedule &e) {
    Word x[2] = {f_.x[0], f_.x[1]}, base[2] = {f_.x[0], f_.x[1]};
    if constexpr (kBmi2) {
      e.Run([&] { Sqr2Lazy(x, x); }, [&] { Mul2Lazy(x, x, base); });
    } else {
      e.Run([&] { Mul2Lazy(x, x, x); }, [&] { Mul2Lazy(x, x, base); });
    }
    f_.x[0] = x[0];
    f_.x[1] = x[1];
  }
  mp_limb_t Low() const {
    Word plain[2];
    Out(plain);
    return plain[0];
  }
  mpz_class Value() const {
    Word plain[2];
    Out(plain);
    static_assert(sizeof(Word) == sizeof(mp_limb_t));
    return FromLimbs(reinterpret_cast<const mp_limb_t *>(plain), 2);
  }

 private:
  // plain := x / R mod n, a product by 1. x may lie anywhere below R after a power (the lazy
  // products): (x + m n) / R is then at most n, so the one subtraction still gives the value below n.
  __attribute__((always_inline)) void Out(Word *plain) const {
    static constexpr Word kOne[2] = {1, 0};
    Mul2(plain, f_.x, kOne);
  }
  // Two limbs in one reduction (m := -(a b mod R) / n mod R at once), written out in assembly: the
  // compiler's carry chains of the same steps took half again as long. The product t = a b, then
  // (t + m n) / R, which is below 2n, less n when that does not go negative. r may be a or b.
  __attribute__((always_inline)) void Mul2(Word *r, const Word *a, const Word *b) const {
    Word a0 = a[0], a1 = a[1], b0 = b[0], b1 = b[1], t0, t1, t2, t3;
    asm(QX_MUL2_PRODUCT_AND_M_N
        // v = (t3 t2) + (a0 b1) + carry, its bit 128 into a0
        "negq %[t0]\n\t adcq %[b1], %[t2]\n\t adcq %[a0], %[t3]\n\t movl $0, %k[a0]\n\t adcq $0, %[a0]\n\t"
        // v - n, or v when that borrows
        "movq %[t2], %[b0]\n\t movq %[t3], %[b1]\n\t subq %[n0], %[b0]\n\t sbbq %[n1], %[b1]\n\t sbbq $0, %[a0]\n\t"
        "cmovcq %[t2], %[b0]\n\t cmovcq %[t3], %[b1]\n\t"
        : QX_MUL2_WORDS
        : QX_MONT2_CONSTANTS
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
        : QX_MUL2_WORDS
        : QX_MONT2_CONSTANTS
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
        : QX_MONT2_CONSTANTS
        : "rdx", "cc");
    r[0] = t2;
    r[1] = t3;
  }

  MontForm<2> f_;
};

#undef QX_MUL2_PRODUCT_AND_M_N
#undef QX_MUL2_WORDS
#undef QX_MONT2_CONSTANTS

bool HasBmi2() { return __builtin_cpu_supports("bmi2"); }

}  // namespace

const GeneratorKernel kMont2Bmi2Kernel = {"mont2-x86_64-bmi2", HasBmi2, FitsMont<2>, SquaresOf<Mont2Stepper<true>>,
                                          PowersOf<Mont2Stepper<true>>};
const GeneratorKernel kMont2X86Kernel = {"mont2-x86_64", Always, FitsMont<2>, SquaresOf<Mont2Stepper<false>>,
                                         PowersOf<Mont2Stepper<false>>};

}  // namespace qxi

#endif
