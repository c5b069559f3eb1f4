// generator_kernels.h  Inside the library: the kernels of the random-bit generators, what they
// share (the power's schedule, the bit packing, the Montgomery constants) and the one table from
// which generators.cpp picks a kernel. The generic kernels are in generators_generic.cpp, the
// x86-64 assembly in generators_x86_64.cpp.
#ifndef QUORIX_GENERATOR_KERNELS_H
#define QUORIX_GENERATOR_KERNELS_H

#include <gmp.h>
#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qxi {

// An exponent e >= 2 as a power's schedule: scanning e from its second highest bit down, each
// entry of `runs` is a count of squarings followed by one multiplication by the base (a set bit),
// and `tail` the squarings after the last set bit. 65537 = 2^16 + 1 is {16}, tail 0.
struct PowerSchedule {
  std::vector<uint32_t> runs;
  uint32_t tail = 0;

  explicit PowerSchedule(const mpz_class &e);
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

// One kernel: the steps x := x^2 mod n (a BBS step) or x := x^e mod n (an RSA step) for the moduli
// it fits, each packing `count` bytes of the k low bits per step (1 <= k <= 24), the first bit into
// the lowest bit of the first byte, from x < n; x is left holding the last state.
struct GeneratorKernel {
  const char *name;
  bool (*runs_here)();  // this CPU has what the kernel's instructions need
  bool (*fits)(const mpz_class &n);
  std::string (*squares)(const mpz_class &n, mpz_class &x, size_t count, int k);  // nullptr: none
  std::string (*powers)(const mpz_class &n, const PowerSchedule &e, mpz_class &x, size_t count, int k);
};

// What the steps of a generator are: one squaring each (BBS) or a power (RSA).
enum class Steps { kSquares, kPowers };

// Every kernel built into the library, the fastest first, whether or not this CPU runs it; the
// tests run each of them.
const std::vector<const GeneratorKernel *> &AllGeneratorKernels();
// The kernel that a generator with modulus n (n >= 3) and steps of that kind runs: the first of
// AllGeneratorKernels() that this CPU runs (asked once per process) and that fits n.
const GeneratorKernel &ChooseGeneratorKernel(Steps steps, const mpz_class &n);

// The kernels, by file: generators_generic.cpp, then generators_x86_64.cpp (x86-64 only).
extern const GeneratorKernel kNorm2Kernel, kMontKernels[4], kModKernel;
#if defined(__x86_64__) && defined(__GNUC__)
extern const GeneratorKernel kMont2Bmi2Kernel, kMont2X86Kernel;
#endif

// ---- What the kernels share ----

bool Always();
// A number from n limbs, high zero limbs allowed.
mpz_class FromLimbs(const mp_limb_t *p, size_t n);

// The constants of the Montgomery form for an odd modulus of L 64-bit limbs (R = 2^(64 L)), and x
// in that form (x R mod n).
template <int L>
struct MontForm {
  using Word = uint64_t;
  using Wide = unsigned __int128;
  Word n[L], x[L];
  Word ninv;      // -n^-1 mod 2^64
  Word ninv2[2];  // -n^-1 mod 2^128
  Word nc[2];     // 2^128 - n, for L = 2

  MontForm(const mpz_class &modulus, const mpz_class &value) {
    Load(modulus, n);
    Wide inv = 1;  // n^-1 mod 2^128 by Newton's iteration, from n * 1 = 1 mod 2
    const Wide n01 = (static_cast<Wide>(L > 1 ? n[L > 1 ? 1 : 0] : 0) << 64) | n[0];
    for (int i = 0; i < 7; ++i) inv *= 2 - n01 * inv;
    ninv = 0 - static_cast<Word>(inv);
    ninv2[0] = static_cast<Word>(0 - inv);
    ninv2[1] = static_cast<Word>((0 - inv) >> 64);
    nc[0] = static_cast<Word>(0 - n01);
    nc[1] = static_cast<Word>((0 - n01) >> 64);
    const mpz_class xr = (value << (64 * L)) % modulus;
    Load(xr, x);
  }
  static void Load(const mpz_class &v, Word *w) {
    for (int i = 0; i < L; ++i) w[i] = 0;
    const size_t size = mpz_size(v.get_mpz_t());
    for (size_t i = 0; i < size && i < static_cast<size_t>(L); ++i) w[i] = mpz_getlimbn(v.get_mpz_t(), i);
  }
};

// Whether n is odd and of exactly L 64-bit limbs: the moduli of the Montgomery kernels.
template <int L>
bool FitsMont(const mpz_class &n) {
  return sizeof(mp_limb_t) == 8 && mpz_odd_p(n.get_mpz_t()) && mpz_size(n.get_mpz_t()) == static_cast<size_t>(L);
}

// The bytes of a kernel's steps: `step` advances the stepper, whose Low() is the low limb of x.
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

// A kernel's two entry points for a stepper type S (constructed from n and x, with Square(),
// Power(e), Low() and Value()).
template <typename S>
std::string SquaresOf(const mpz_class &n, mpz_class &x, size_t count, int k) {
  S s(n, x);
  std::string out = PackBits(count, k, s, [&] { s.Square(); });
  x = s.Value();
  return out;
}
template <typename S>
std::string PowersOf(const mpz_class &n, const PowerSchedule &e, mpz_class &x, size_t count, int k) {
  S s(n, x);
  std::string out = PackBits(count, k, s, [&] { s.Power(e); });
  x = s.Value();
  return out;
}

}  // namespace qxi

#endif
