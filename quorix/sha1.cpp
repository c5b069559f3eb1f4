// sha1.cpp  SHA-1 (Nettle), for the library's self-test.
#include <nettle/sha1.h>

#include "crypto.h"

namespace qxi {

std::string Sha1(const std::string &data) {
  return NettleDigest(sha1_init, sha1_update, sha1_digest, SHA1_DIGEST_SIZE, data);
}

}  // namespace qxi
