// crypto.h  Inside the library: AES, RC4 and the digests on byte strings, and the prime pairs of
// the RSA and Blum-Blum-Shub moduli; shared by the exported calls and the self-tests.
#ifndef QUORIX_CRYPTO_H
#define QUORIX_CRYPTO_H

#include <gmpxx.h>

#include <cstdint>
#include <string>

#include "primes.h"

namespace qxi {

// AES result codes of the exported calls, in the numbering of quorix.h.
enum AesCode : int32_t { kAesOk = 0, kAesBadKey = 1, kAesBadLength = 2, kAesBadPadding = 3 };

// True for a key of 16, 24 or 32 bytes.
bool AesKeyLengthOk(size_t bytes);
// iv (16 bytes) || AES-CBC(PKCS#7(plain)); the key's length must be valid.
std::string AesCbcEncrypt(const std::string &key, const std::string &iv, const std::string &plain);
// The inverse: kAesOk with *plain set, kAesBadLength or kAesBadPadding.
int32_t AesCbcDecrypt(const std::string &key, const std::string &cipher, std::string *plain);
// AES-ECB(PKCS#7(plain)).
std::string AesEcbEncrypt(const std::string &key, const std::string &plain);
int32_t AesEcbDecrypt(const std::string &key, const std::string &cipher, std::string *plain);
// One 16-byte block, no padding.
std::string AesBlock(const std::string &key, const std::string &block16, bool decrypt);

// RC4 keystream (after dropping the first `drop` bytes) xor data; key of 1 to 256 bytes.
std::string Arc4(const std::string &key, const std::string &data, uint32_t drop);

// Digests, first digest byte first.
std::string Sha1(const std::string &data);
std::string Sha256(const std::string &data);
std::string Md5(const std::string &data);

// The `size`-byte digest of data by one of Nettle's hashes, given by its init, update and digest.
template <typename Ctx>
std::string NettleDigest(void (*init)(Ctx *), void (*update)(Ctx *, size_t, const uint8_t *),
                         void (*digest)(Ctx *, size_t, uint8_t *), size_t size, const std::string &data) {
  Ctx ctx;
  init(&ctx);
  update(&ctx, data.size(), reinterpret_cast<const uint8_t *>(data.data()));
  std::string out(size, '\0');
  digest(&ctx, out.size(), reinterpret_cast<uint8_t *>(out.data()));
  return out;
}

// Two distinct primes p, q (p = q = 3 mod 4 when mod4 is 3) whose product has exactly `bits` bits
// (bits >= 16), each passing IsProbablePrime with `rounds` rounds; `accept` may veto a prime
// (for RSA: gcd(e, p - 1) must be 1).
template <typename Accept>
void ModulusPrimes(int bits, int rounds, int mod4, Accept accept, mpz_class *p, mpz_class *q) {
  const int pbits = (bits + 1) / 2, qbits = bits / 2;
  auto draw = [&](int b) {
    for (;;) {
      mpz_class x = RandomPrime(b, rounds, mod4, true);
      if (accept(x)) return x;
    }
  };
  *p = draw(pbits);
  *q = draw(qbits);
  // Both primes have their two top bits set, so the product has its full length; only equal
  // primes (or a prime the accept test refuses) take another draw. The mending below stays for
  // safety: a product one bit short replaces the prime that lies lower in its range.
  for (;;) {
    mpz_class n = *p * *q;
    if (*p != *q && mpz_sizeinbase(n.get_mpz_t(), 2) == static_cast<size_t>(bits)) return;
    mpz_class pf = *p << qbits, qf = *q << pbits;  // compare p / 2^pbits with q / 2^qbits
    if (*p == *q || pf < qf) {
      *p = draw(pbits);
    } else {
      *q = draw(qbits);
    }
  }
}

}  // namespace qxi

#endif
