// rsa_random.cpp  The RSA random-bit generator: the low bits of x := x^e mod n, step by step.
#include <string>

#include "core.h"
#include "generators.h"

using namespace qxi;

extern "C" {

int32_t QX_GENERATERSARANDOMBITS(int32_t *bytes, int32_t *seed, int32_t *e, int32_t *n, int32_t *d,
                                 int32_t *newseed) {
  return Run({d, newseed}, [&] {
    size_t count;
    mpz_class m, x;
    const mpz_class exponent = Num(e);
    if (GeneratorSetUp(bytes, seed, n, d, newseed, &count, &m, &x)) {
      // e = 0 or 1 would repeat one value for ever.
      if (exponent < 2) Fail(QX_ERR_ARGUMENT);
      const size_t ebits = mpz_sizeinbase(exponent.get_mpz_t(), 2);
      if (ebits > static_cast<size_t>(QX_MAX_PRIME_BITS)) Fail(QX_ERR_SIZE);
      // Square-and-multiply: one product per bit of e and one per set bit.
      CheckGeneratorWork(count, GeneratorBitsPerStep(m), static_cast<double>(ebits + mpz_popcount(exponent.get_mpz_t())), m);
      std::string out = RsaStream(m, exponent, &x, count, GeneratorBitsPerStep(m));
      SetBytes(d, std::move(out));
      SetNum(newseed, std::move(x));
    }
    *bytes = static_cast<int32_t>(count);
    return 0;
  });
}

}  // extern "C"
