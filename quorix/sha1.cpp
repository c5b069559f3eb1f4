// sha1.cpp  SHA-1 (Nettle), for the library's self-test.
#include <nettle/sha1.h>

#include "crypto.h"

namespace qxi {

std::string Sha1(const std::string &data) {
  sha1_ctx ctx;
  sha1_init(&ctx);
  sha1_update(&ctx, data.size(), reinterpret_cast<const uint8_t *>(data.data()));
  std::string out(SHA1_DIGEST_SIZE, '\0');
  sha1_digest(&ctx, out.size(), reinterpret_cast<uint8_t *>(out.data()));
  return out;
}

}  // namespace qxi
