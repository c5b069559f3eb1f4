// crypto_test_util.h  Helpers for the cipher, key and generator tests: hex bytes, numbers in and
// out of registers, and the tables of known answers shared with the library's self-test.
#ifndef QX_CRYPTO_TEST_UTIL_H
#define QX_CRYPTO_TEST_UTIL_H

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "quorix_call.h"

namespace qct {

// Bytes from hex, first byte first.
inline std::string Unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

inline std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

// Numbers as the library stores them: little-endian bytes, no high zero bytes.
inline std::string NumBytes(const mpz_class &v) {
  std::string out((mpz_sizeinbase(v.get_mpz_t(), 2) + 7) / 8, '\0');
  size_t n = 0;
  if (v != 0) mpz_export(out.data(), &n, -1, 1, 0, 0, v.get_mpz_t());
  out.resize(n);
  return out;
}
inline mpz_class BytesNum(const std::string &le) {
  mpz_class v;
  if (!le.empty()) mpz_import(v.get_mpz_t(), le.size(), -1, 1, 0, 0, le.data());
  return v;
}
// A big-endian hex number, as Python prints it.
inline mpz_class HexNum(const char *hex) { return mpz_class(hex, 16); }
inline void PutNum(const mpz_class &v, int32_t r) { ASSERT_EQ(qx::PutReg(NumBytes(v), r), 0); }
inline mpz_class GetNum(int32_t r) { return BytesNum(qx::GetReg(r)); }

// The library's own known-answer tables (the rows its self-test runs).
enum AesMode { kAesBlock, kAesEcb, kAesCbc };
struct AesVector {
  const char *source;
  AesMode mode;
  const char *key, *iv, *plain, *cipher;
};
struct Arc4Vector {
  const char *source, *key;
  unsigned offset;
  const char *stream;
};
struct DigestVector {
  const char *source, *message;
  unsigned repeat;
  const char *digest;
};

// Keys, IVs and plaintexts of every AES key size for the tables below.
inline constexpr int kKeyBytes[] = {16, 24, 32};

}  // namespace qct

#endif
