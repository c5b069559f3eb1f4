// ciphers_bench.cpp  Throughput of AES-128 in CBC and ECB mode, ArcFour and SHA-256: the library's
// calls on a register against Nettle called on a plain buffer. Sizes: 16,384 bytes (the largest
// block of `openssl speed`) and 1,000,000 bytes.
#include <nettle/aes.h>
#include <nettle/arcfour.h>
#include <nettle/cbc.h>
#include <nettle/sha2.h>

#include <vector>

#include "bench_util.h"

namespace qxb {
namespace {

const std::string kKey = "0123456789abcdef";  // 16 bytes: AES-128, a 128-bit RC4 key
const std::string kIv = "fedcba9876543210";

const uint8_t *U8(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.data()); }

void Row(const std::string &name, size_t bytes, std::function<void(benchmark::State &)> fn) {
  WithMinimum(benchmark::RegisterBenchmark(name.c_str(), [bytes, fn](benchmark::State &s) {
    fn(s);
    s.SetBytesProcessed(static_cast<int64_t>(s.iterations()) * static_cast<int64_t>(bytes));
  })->Unit(benchmark::kMicrosecond));
}

// A row of Nettle's AES-128 CBC encryption of a whole buffer by cbc(ctx, iv, length, out, in), the
// key schedule included as in the library's call.
template <typename Cbc>
void NettleCbcRow(const std::string &name, size_t bytes, Cbc cbc) {
  Row(name, bytes, [bytes, cbc](benchmark::State &s) {
    std::string in = RandomBytes(bytes);
    std::vector<uint8_t> out(bytes);
    for (auto _ : s) {
      aes128_ctx ctx;
      uint8_t iv[AES_BLOCK_SIZE];
      std::copy(kIv.begin(), kIv.end(), iv);
      aes128_set_encrypt_key(&ctx, U8(kKey));
      cbc(&ctx, iv, bytes / 16 * 16, out.data(), U8(in));
      benchmark::DoNotOptimize(out.data());
    }
  });
}

// Registers: 1 the data, 2 the key, 3 the IV; the result goes to 9.
void LoadCipherInputs(size_t bytes) {
  LoadBytes(1, RandomBytes(bytes));
  LoadBytes(2, kKey);
  LoadBytes(3, kIv);
}

}  // namespace

void RegisterCiphers() {
  for (size_t bytes : {size_t{16384}, size_t{1000000}}) {
    const std::string n = std::to_string(bytes);
    Row("aes128cbc/" + n + "/qx", bytes, [bytes](benchmark::State &s) {
      LoadCipherInputs(bytes);
      int32_t x = 1, k = 2, iv = 3, d = 9;
      for (auto _ : s)
        if (!Ok(s, QX_ENCRYPT_AES_CBC(&x, &k, &iv, &d), "QX_ENCRYPT_AES_CBC")) break;
    });
    // Nettle's whole-buffer AES-128 CBC.
    NettleCbcRow("aes128cbc/" + n + "/nettle", bytes,
                 [](aes128_ctx *ctx, uint8_t *iv, size_t length, uint8_t *out, const uint8_t *in) {
                   cbc_aes128_encrypt(ctx, iv, length, out, in);
                 });
    // Nettle's generic CBC over the block function, for reference: what a layer that used it loses.
    NettleCbcRow("aes128cbc-generic/" + n + "/nettle", bytes,
                 [](aes128_ctx *ctx, uint8_t *iv, size_t length, uint8_t *out, const uint8_t *in) {
                   cbc_encrypt(ctx, reinterpret_cast<nettle_cipher_func *>(aes128_encrypt), AES_BLOCK_SIZE, iv,
                               length, out, in);
                 });
    Row("aes128ecb/" + n + "/qx", bytes, [bytes](benchmark::State &s) {
      LoadCipherInputs(bytes);
      int32_t x = 1, k = 2, d = 9;
      for (auto _ : s)
        if (!Ok(s, QX_ENCRYPT_AES_ECB(&x, &k, &d), "QX_ENCRYPT_AES_ECB")) break;
    });
    Row("aes128ecb/" + n + "/nettle", bytes, [bytes](benchmark::State &s) {
      std::string in = RandomBytes(bytes);
      std::vector<uint8_t> out(bytes);
      for (auto _ : s) {
        aes128_ctx ctx;
        aes128_set_encrypt_key(&ctx, U8(kKey));
        aes128_encrypt(&ctx, bytes / 16 * 16, out.data(), U8(in));
        benchmark::DoNotOptimize(out.data());
      }
    });
    Row("arcfour/" + n + "/qx", bytes, [bytes](benchmark::State &s) {
      LoadCipherInputs(bytes);
      int32_t x = 1, k = 2, d = 9, drop = 0;
      for (auto _ : s)
        if (!Ok(s, QX_ENCRYPT_ARC4(&x, &k, &d, &drop), "QX_ENCRYPT_ARC4")) break;
    });
    Row("arcfour/" + n + "/nettle", bytes, [bytes](benchmark::State &s) {
      std::string in = RandomBytes(bytes);
      std::vector<uint8_t> out(bytes);
      for (auto _ : s) {
        arcfour_ctx ctx;
        arcfour_set_key(&ctx, kKey.size(), U8(kKey));
        arcfour_crypt(&ctx, bytes, out.data(), U8(in));
        benchmark::DoNotOptimize(out.data());
      }
    });
    Row("sha256/" + n + "/qx", bytes, [bytes](benchmark::State &s) {
      LoadCipherInputs(bytes);
      int32_t x = 1, d = 9;
      for (auto _ : s)
        if (!Ok(s, QX_HASH_SHA_256(&x, &d), "QX_HASH_SHA_256")) break;
    });
    Row("sha256/" + n + "/nettle", bytes, [bytes](benchmark::State &s) {
      std::string in = RandomBytes(bytes);
      uint8_t digest[SHA256_DIGEST_SIZE];
      for (auto _ : s) {
        sha256_ctx ctx;
        sha256_init(&ctx);
        sha256_update(&ctx, bytes, U8(in));
        sha256_digest(&ctx, sizeof digest, digest);
        benchmark::DoNotOptimize(digest);
      }
    });
  }
}

}  // namespace qxb
