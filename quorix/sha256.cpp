// sha256.cpp  SHA-256 (Nettle) of a register's exact bytes.
#include <nettle/sha2.h>

#include "core.h"
#include "crypto.h"

namespace qxi {

std::string Sha256(const std::string &data) {
  return NettleDigest(sha256_init, sha256_update, sha256_digest, SHA256_DIGEST_SIZE, data);
}

}  // namespace qxi

using namespace qxi;

extern "C" {

int32_t QX_HASH_SHA_256(int32_t *s, int32_t *d) {
  return Run({d}, [&] {
    SetBytes(d, Sha256(Bytes(s)));
    return 0;
  });
}

}  // extern "C"
