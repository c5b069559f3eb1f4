// random.cpp  Random numbers and random primes of an exact bit length.
#include <algorithm>

#include "core.h"
#include "primes.h"

using namespace qxi;

extern "C" {

int32_t QX_GENERATERANDOM(int32_t *bits, int32_t *d) {
  return Run({d}, [&] {
    int32_t n = Arg(bits);
    if (n > QX_MAX_BITS) Fail(QX_ERR_SIZE);
    SetNum(d, RandomBits(n));  // zero for n <= 0
    return 0;
  });
}

int32_t QX_GENERATEPRIME(int32_t *bits, int32_t *rounds, int32_t *d) {
  return Run({d}, [&] {
    int32_t n = Arg(bits);
    int32_t extra = std::clamp<int32_t>(Arg(rounds), 0, QX_MAX_ROUNDS);
    if (n < 2 || n > QX_MAX_GENPRIME_BITS) Fail(QX_ERR_ARGUMENT);
    SetNum(d, RandomPrime(n, extra));
    return 0;
  });
}

}  // extern "C"
