// sha256.cpp  SHA-256 (Nettle) of a register's exact bytes.
#include <nettle/sha2.h>

#include "core.h"
#include "crypto.h"

namespace qxi {

std::string Sha256(const std::string &data) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, data.size(), reinterpret_cast<const uint8_t *>(data.data()));
  std::string out(SHA256_DIGEST_SIZE, '\0');
  sha256_digest(&ctx, out.size(), reinterpret_cast<uint8_t *>(out.data()));
  return out;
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
