// selftests.cpp  The built-in known-answer tests: published vectors through the library's own
// AES, RC4 and digest code; each call returns the count of vectors that fail.
#include <string>

#include "core.h"
#include "crypto.h"

namespace qxi {
namespace {

enum AesMode { kAesBlock, kAesEcb, kAesCbc };
struct AesVector {
  const char *source;
  AesMode mode;
  const char *key, *iv, *plain, *cipher;
};
const AesVector kAesVectors[] = {
#include "aes_vectors.inc"
};

struct Arc4Vector {
  const char *source, *key;
  unsigned offset;
  const char *stream;
};
const Arc4Vector kArc4Vectors[] = {
#include "arc4_vectors.inc"
};

struct DigestVector {
  const char *source, *message;
  unsigned repeat;
  const char *digest;
};
#define QX_SHA1_VECTORS
const DigestVector kSha1Vectors[] = {
#include "digest_vectors.inc"
};
#undef QX_SHA1_VECTORS
#define QX_SHA256_VECTORS
const DigestVector kSha256Vectors[] = {
#include "digest_vectors.inc"
};
#undef QX_SHA256_VECTORS
#define QX_MD5_VECTORS
const DigestVector kMd5Vectors[] = {
#include "digest_vectors.inc"
};
#undef QX_MD5_VECTORS

std::string Unhex(const char *hex) {
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  std::string out;
  for (; hex[0] && hex[1]; hex += 2) out.push_back(static_cast<char>(nibble(hex[0]) * 16 + nibble(hex[1])));
  return out;
}

// Encryption must give the published ciphertext (the padded modes add one full pad block after
// it) and decryption of that output must give the plaintext back.
bool AesPasses(const AesVector &v) {
  const std::string key = Unhex(v.key), iv = Unhex(v.iv), plain = Unhex(v.plain), cipher = Unhex(v.cipher);
  std::string back;
  switch (v.mode) {
    case kAesBlock:
      return AesBlock(key, plain, false) == cipher && AesBlock(key, cipher, true) == plain;
    case kAesEcb: {
      const std::string out = AesEcbEncrypt(key, plain);
      return out.size() == cipher.size() + 16 && out.compare(0, cipher.size(), cipher) == 0 &&
             AesEcbDecrypt(key, out, &back) == kAesOk && back == plain;
    }
    case kAesCbc: {
      const std::string out = AesCbcEncrypt(key, iv, plain), expect = iv + cipher;
      return out.size() == expect.size() + 16 && out.compare(0, expect.size(), expect) == 0 &&
             AesCbcDecrypt(key, out, &back) == kAesOk && back == plain;
    }
  }
  return false;
}

// The keystream is RC4 applied to zero bytes.
bool Arc4Passes(const Arc4Vector &v) {
  const std::string stream = Unhex(v.stream);
  return Arc4(Unhex(v.key), std::string(stream.size(), '\0'), v.offset) == stream;
}

template <typename V, size_t N, typename Check>
int32_t CountFailures(const V (&table)[N], Check check) {
  return Run({}, [&] {
    int32_t failed = 0;
    for (const V &v : table) {
      bool ok = false;
      try {
        ok = check(v);
      } catch (...) {
      }
      failed += ok ? 0 : 1;
    }
    return failed;
  });
}

template <size_t N>
int32_t DigestFailures(const DigestVector (&table)[N], std::string (*digest)(const std::string &)) {
  return CountFailures(table, [&](const DigestVector &v) {
    std::string message;
    for (unsigned i = 0; i < v.repeat; ++i) message += v.message;
    return digest(message) == Unhex(v.digest);
  });
}

}  // namespace
}  // namespace qxi

using namespace qxi;

extern "C" {

int32_t QX_CHECKTESTVECTORS_AES(void) { return CountFailures(kAesVectors, AesPasses); }
int32_t QX_CHECKTESTVECTORS_ARC4(void) { return CountFailures(kArc4Vectors, Arc4Passes); }
int32_t QX_CHECKTESTVECTORS_SHA_1(void) { return DigestFailures(kSha1Vectors, Sha1); }
int32_t QX_CHECKTESTVECTORS_SHA_256(void) { return DigestFailures(kSha256Vectors, Sha256); }
int32_t QX_CHECKTESTVECTORS_MD5(void) { return DigestFailures(kMd5Vectors, Md5); }

}  // extern "C"
