// generators.cpp  The random-bit generators' streams: the one place that picks a kernel for a
// modulus and this CPU.
#include "generators.h"

#include <vector>

#include "generator_kernels.h"

namespace qxi {

// With n of L bits, log2 n lies in [L - 1, L), which holds no power of two above L - 1, so the
// value is floor(log2(L - 1)).
int GeneratorBitsPerStep(const mpz_class &n) {
  size_t m = mpz_sizeinbase(n.get_mpz_t(), 2) - 1;
  int k = 0;
  while ((size_t{2} << k) <= m) ++k;
  return k < 1 ? 1 : k;
}

const std::vector<const GeneratorKernel *> &AllGeneratorKernels() {
  static const std::vector<const GeneratorKernel *> kernels = {
      &kNorm2Kernel,
#if defined(__x86_64__) && defined(__GNUC__)
      &kMont2Bmi2Kernel, &kMont2X86Kernel,
#endif
      &kMontKernels[0], &kMontKernels[1], &kMontKernels[2], &kMontKernels[3], &kModKernel,
  };
  return kernels;
}

const GeneratorKernel &ChooseGeneratorKernel(Steps steps, const mpz_class &n) {
  static const std::vector<const GeneratorKernel *> runnable = [] {
    std::vector<const GeneratorKernel *> here;
    for (const GeneratorKernel *kernel : AllGeneratorKernels()) {
      if (kernel->runs_here()) here.push_back(kernel);
    }
    return here;
  }();
  for (const GeneratorKernel *kernel : runnable) {
    if ((steps == Steps::kSquares ? kernel->squares != nullptr : kernel->powers != nullptr) && kernel->fits(n)) {
      return *kernel;
    }
  }
  return kModKernel;  // fits every n; listed last, so not reached
}

std::string BbsStream(const mpz_class &n, mpz_class *x, size_t count, int k) {
  return ChooseGeneratorKernel(Steps::kSquares, n).squares(n, *x, count, k);
}

std::string RsaStream(const mpz_class &n, const mpz_class &e, mpz_class *x, size_t count, int k) {
  const PowerSchedule power(e);
  return ChooseGeneratorKernel(Steps::kPowers, n).powers(n, power, *x, count, k);
}

}  // namespace qxi
