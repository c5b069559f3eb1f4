// rsa.cpp  RSA keys (n of an exact bit length, e a Fermat prime, d mod lcm) and raw x^e mod n.
#include "core.h"
#include "crypto.h"
#include "primes.h"

namespace qxi {

// Miller-Rabin rounds on top of the BPSW test for each prime of a key.
constexpr int kKeyPrimeRounds = 3;
// Exponents and moduli of the raw RSA calls are capped so that every call returns promptly.
constexpr size_t kMaxRsaBits = QX_MAX_PRIME_BITS;

// The public exponent for k: the Fermat prime 2^(2^k) + 1 for k = 0..4, else 65537; lowered to
// the largest Fermat prime below 2^(bits - 1) so that e < n also for the smallest keys.
unsigned long RsaExponent(int32_t k, int bits) {
  int f = (k >= 0 && k <= 4) ? k : 4;
  while (f > 0 && (1L << f) >= bits - 1) --f;
  return (1UL << (1UL << f)) + 1;
}

}  // namespace qxi

using namespace qxi;

namespace {

int32_t RawRsa(const int32_t *x, const int32_t *exponent, const int32_t *n, const int32_t *d) {
  return Run({d}, [&] {
    const mpz_class &m = Num(n);
    if (m < 2) Fail(QX_ERR_ARGUMENT);
    if (mpz_sizeinbase(m.get_mpz_t(), 2) > kMaxRsaBits) Fail(QX_ERR_SIZE);
    const mpz_class &e = Num(exponent);
    if (mpz_sizeinbase(e.get_mpz_t(), 2) > kMaxRsaBits) Fail(QX_ERR_SIZE);
    const mpz_class &v = Num(x);
    if (v >= m) return 2;
    mpz_class out;
    mpz_powm(out.get_mpz_t(), v.get_mpz_t(), e.get_mpz_t(), m.get_mpz_t());
    SetNum(d, std::move(out));
    return 0;
  });
}

}  // namespace

extern "C" {

int32_t QX_GENERATERSAKEYS(int32_t *bits, int32_t *k, int32_t *e, int32_t *d, int32_t *n) {
  return Run({e, d, n}, [&] {
    const int32_t b = Arg(bits), kk = Arg(k);
    if (b < 16 || b > QX_MAX_KEY_BITS) Fail(QX_ERR_ARGUMENT);
    const unsigned long pub = RsaExponent(kk, b);
    mpz_class p, q;
    // e must be invertible mod p - 1 and q - 1; a prime that fails is drawn again.
    ModulusPrimes(
        b, kKeyPrimeRounds, 0,
        [&](const mpz_class &r) { return r != pub && mpz_fdiv_ui(r.get_mpz_t(), pub) != 1; }, &p, &q);
    mpz_class p1 = p - 1, q1 = q - 1, lambda, priv;
    mpz_lcm(lambda.get_mpz_t(), p1.get_mpz_t(), q1.get_mpz_t());
    mpz_class pe = pub;
    if (mpz_invert(priv.get_mpz_t(), pe.get_mpz_t(), lambda.get_mpz_t()) == 0) Fail(QX_ERR_INTERNAL);
    SetNum(e, pe);
    SetNum(d, std::move(priv));
    SetNum(n, p * q);
    *bits = b;
    return 0;
  });
}

int32_t QX_ENCRYPT_RSA(int32_t *x, int32_t *e, int32_t *n, int32_t *d) { return RawRsa(x, e, n, d); }

int32_t QX_DECRYPT_RSA(int32_t *x, int32_t *dk, int32_t *n, int32_t *d) { return RawRsa(x, dk, n, d); }

}  // extern "C"
