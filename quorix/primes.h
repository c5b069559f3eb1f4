// primes.h  Inside the library: probable-prime tests and random prime generation, shared by the
// prime, RSA, Blum-Blum-Shub and Diffie-Hellman code.
#ifndef QUORIX_PRIMES_H
#define QUORIX_PRIMES_H

#include <gmpxx.h>

#include <cstdint>

namespace qxi {

// A strong probable-prime test (GMP's BPSW) plus `rounds` Miller-Rabin rounds with random bases.
bool IsProbablePrime(const mpz_class &n, int rounds);
// A random prime of exactly `bits` bits (bits >= 2) with n mod 4 = `mod4` when mod4 is 1 or 3
// (0: any), from sieved random candidates, passing IsProbablePrime(n, rounds).
mpz_class RandomPrime(int bits, int rounds, int mod4 = 0);
// The same with the two top bits set (bits >= 4): a product of two such primes has exactly the sum
// of their lengths, so a modulus of two of them never needs a redraw.
mpz_class RandomPrime(int bits, int rounds, int mod4, bool top_two_bits);

}  // namespace qxi

#endif
