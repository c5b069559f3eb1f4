// md5.cpp  MD5 (Nettle), for the library's self-test.
#include <nettle/md5.h>

#include "crypto.h"

namespace qxi {

std::string Md5(const std::string &data) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, data.size(), reinterpret_cast<const uint8_t *>(data.data()));
  std::string out(MD5_DIGEST_SIZE, '\0');
  md5_digest(&ctx, out.size(), reinterpret_cast<uint8_t *>(out.data()));
  return out;
}

}  // namespace qxi
