// generators.h  Inside the library: the Blum-Blum-Shub and RSA random-bit generators' common part,
// their checks and their streams of bits (the kernels behind them: generator_kernels.h).
#ifndef QUORIX_GENERATORS_H
#define QUORIX_GENERATORS_H

#include <gmpxx.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace qxi {

// floor(log2(log2 n)) for n >= 3, but at least 1, so that every step yields a bit.
int GeneratorBitsPerStep(const mpz_class &n);

// The checks of both generators, in bbs.cpp: *bytes < 1 delivers nothing (d empty, the state
// copied to newstate unchanged) and gives false; a count above QX_MAX_GENERATOR_BYTES, a modulus
// below 3 or above QX_MAX_PRIME_BITS bits, or a state that is 0 or 1 mod n (a constant stream) is
// refused. Otherwise true, with the count, n and x mod n.
bool GeneratorSetUp(const int32_t *bytes, const int32_t *state, const int32_t *modulus,
                    const int32_t *d, const int32_t *newstate, size_t *count, mpz_class *n, mpz_class *x);

// Refuses (QX_ERR_SIZE) a call whose work would pass what a few seconds allow: `count` bytes at
// `bits_per_step` bits per step, each step costing `mults_per_step` products modulo n.
void CheckGeneratorWork(size_t count, int bits_per_step, double mults_per_step, const mpz_class &n);

// The streams, from n >= 3 and a state 2 <= *x < n: `count` bytes of the k low bits (1 <= k <= 24)
// of x after each step, the first bit into the lowest bit of the first byte; *x becomes the last
// state. A BBS step is x := x^2 mod n, an RSA step x := x^e mod n (e >= 2).
std::string BbsStream(const mpz_class &n, mpz_class *x, size_t count, int k);
std::string RsaStream(const mpz_class &n, const mpz_class &e, mpz_class *x, size_t count, int k);

}  // namespace qxi

#endif
