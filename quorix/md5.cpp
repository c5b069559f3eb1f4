// md5.cpp  MD5 (Nettle), for the library's self-test.
#include <nettle/md5.h>

#include "crypto.h"

namespace qxi {

std::string Md5(const std::string &data) {
  return NettleDigest(md5_init, md5_update, md5_digest, MD5_DIGEST_SIZE, data);
}

}  // namespace qxi
