// aes_test.cpp  AES through the C ABI: published and Wycheproof vectors, OpenSSL's ciphertexts,
// round trips of every mode and key size, the result codes and exact output bytes.
#include <functional>
#include <string>
#include <vector>

#include "crypto_test_util.h"

namespace {

using qct::Hex;
using qct::Unhex;

const qct::AesVector kPublished[] = {
#define kAesBlock qct::kAesBlock
#define kAesEcb qct::kAesEcb
#define kAesCbc qct::kAesCbc
#include "../aes_vectors.inc"
#undef kAesBlock
#undef kAesEcb
#undef kAesCbc
};

struct WycheproofVector {
  int id;
  const char *key, *iv, *msg, *ct;
  int valid;
};
const WycheproofVector kWycheproof[] = {
#include "wycheproof_aes_cbc.inc"
};

struct InteropVector {
  int mode;  // 0 one block, 1 ECB, 2 CBC
  const char *key, *iv, *plain, *cipher;
};
const InteropVector kOpenSsl[] = {
#define QX_AES_INTEROP
#include "interop_vectors.inc"
#undef QX_AES_INTEROP
};

// Registers: 1 plaintext, 2 key, 3 ciphertext, 4 decrypted text, 5 IV.
int32_t EncryptCbc() { return qx::Call(QX_ENCRYPT_AES_CBC, 1, 2, 5, 3); }

TEST(Aes, PublishedVectorsThroughTheExportedCalls) {
  for (const auto &v : kPublished) {
    SCOPED_TRACE(v.source);
    const std::string key = Unhex(v.key), plain = Unhex(v.plain), cipher = Unhex(v.cipher);
    qx::PutReg(key, 2);
    qx::PutReg(plain, 1);
    std::string expect;  // what encryption must write: the published blocks, then the pad block
    switch (v.mode) {
      case qct::kAesBlock:
        ASSERT_EQ(qx::Call(QX_ENCRYPT_AES_1BLOCK, 1, 2, 3), 0);
        EXPECT_EQ(Hex(qx::GetReg(3)), v.cipher);
        ASSERT_EQ(qx::Call(QX_DECRYPT_AES_1BLOCK, 3, 2, 4), 0);
        EXPECT_EQ(Hex(qx::GetReg(4)), v.plain);
        continue;
      case qct::kAesEcb:
        ASSERT_EQ(qx::Call(QX_ENCRYPT_AES_ECB, 1, 2, 3), 0);
        expect = cipher;
        break;
      case qct::kAesCbc:
        qx::PutReg(Unhex(v.iv), 5);
        ASSERT_EQ(EncryptCbc(), 0);
        expect = Unhex(v.iv) + cipher;
        break;
    }
    const std::string out = qx::GetReg(3);
    ASSERT_EQ(out.size(), expect.size() + 16);
    EXPECT_EQ(Hex(out.substr(0, expect.size())), Hex(expect));
    ASSERT_EQ(qx::Call(v.mode == qct::kAesEcb ? QX_DECRYPT_AES_ECB : QX_DECRYPT_AES_CBC, 3, 2, 4), 0);
    EXPECT_EQ(qx::GetReg(4), plain);
  }
}

// Wycheproof's iv || ct is our CBC ciphertext; invalid paddings must be reported, not returned.
TEST(Aes, WycheproofCbcPkcs5) {
  int valid = 0, invalid = 0;
  for (const auto &v : kWycheproof) {
    SCOPED_TRACE(v.id);
    const std::string cipher = Unhex(v.iv) + Unhex(v.ct);
    qx::PutReg(Unhex(v.key), 2);
    qx::PutReg(cipher, 3);
    qx::PutReg("stale", 4);
    const int32_t code = qx::Call(QX_DECRYPT_AES_CBC, 3, 2, 4);
    if (v.valid) {
      ++valid;
      ASSERT_EQ(code, 0);
      EXPECT_EQ(Hex(qx::GetReg(4)), v.msg);
      qx::PutReg(Unhex(v.msg), 1);
      qx::PutReg(Unhex(v.iv), 5);
      ASSERT_EQ(EncryptCbc(), 0);
      EXPECT_EQ(qx::GetReg(3), cipher);
    } else {
      ++invalid;
      EXPECT_EQ(code, cipher.size() < 32 ? 2 : 3);
      EXPECT_EQ(qx::GetReg(4), "");
    }
  }
  EXPECT_EQ(valid, 72);
  EXPECT_EQ(invalid, 144);
}

// Ciphertexts made by OpenSSL (through Python's cryptography package) both ways.
TEST(Aes, AgreesWithOpenSsl) {
  for (const auto &v : kOpenSsl) {
    SCOPED_TRACE(std::string(v.key) + " " + v.plain);
    qx::PutReg(Unhex(v.key), 2);
    qx::PutReg(Unhex(v.plain), 1);
    std::string expect = Unhex(v.cipher);
    int32_t (*decrypt)(int32_t *, int32_t *, int32_t *) = QX_DECRYPT_AES_1BLOCK;
    if (v.mode == 0) {
      ASSERT_EQ(qx::Call(QX_ENCRYPT_AES_1BLOCK, 1, 2, 3), 0);
    } else if (v.mode == 1) {
      ASSERT_EQ(qx::Call(QX_ENCRYPT_AES_ECB, 1, 2, 3), 0);
      decrypt = QX_DECRYPT_AES_ECB;
    } else {
      qx::PutReg(Unhex(v.iv), 5);
      ASSERT_EQ(EncryptCbc(), 0);
      expect = Unhex(v.iv) + expect;
      decrypt = QX_DECRYPT_AES_CBC;
    }
    EXPECT_EQ(Hex(qx::GetReg(3)), Hex(expect));
    qx::PutReg(expect, 3);
    ASSERT_EQ(qx::Call(decrypt, 3, 2, 4), 0);
    EXPECT_EQ(Hex(qx::GetReg(4)), v.plain);
  }
}

// Every mode and key size over plaintexts of 0 to 150 bytes, zero bytes anywhere; CBC with an
// empty IV register draws a fresh IV each time.
TEST(Aes, RoundTripsEveryModeAndKeySize) {
  for (int kb : qct::kKeyBytes) {
    std::string key(kb, '\0');
    for (int i = 0; i < kb; ++i) key[i] = static_cast<char>(i * 29 + kb);
    qx::PutReg(key, 2);
    for (size_t n = 0; n <= 150; ++n) {
      SCOPED_TRACE(testing::Message() << kb << "-byte key, " << n << " bytes");
      std::string plain(n, '\0');
      for (size_t i = 0; i < n; ++i) plain[i] = static_cast<char>(i % 7 == 3 ? 0 : i * 131 + n);
      qx::PutReg(plain, 1);
      const size_t padded = (n / 16 + 1) * 16;

      qx::PutReg("", 5);
      ASSERT_EQ(EncryptCbc(), 0);
      const std::string first = qx::GetReg(3);
      ASSERT_EQ(first.size(), 16 + padded);
      ASSERT_EQ(qx::Call(QX_DECRYPT_AES_CBC, 3, 2, 4), 0);
      EXPECT_EQ(qx::GetReg(4), plain);
      ASSERT_EQ(EncryptCbc(), 0);
      EXPECT_NE(qx::GetReg(3).substr(0, 16), first.substr(0, 16)) << "the IV must be fresh";

      ASSERT_EQ(qx::Call(QX_ENCRYPT_AES_ECB, 1, 2, 3), 0);
      ASSERT_EQ(qx::GetReg(3).size(), padded);
      ASSERT_EQ(qx::Call(QX_DECRYPT_AES_ECB, 3, 2, 4), 0);
      EXPECT_EQ(qx::GetReg(4), plain);

      if (n == 16) {
        ASSERT_EQ(qx::Call(QX_ENCRYPT_AES_1BLOCK, 1, 2, 3), 0);
        ASSERT_EQ(qx::Call(QX_DECRYPT_AES_1BLOCK, 3, 2, 4), 0);
        EXPECT_EQ(qx::GetReg(4), plain);
      }
    }
  }
}

// A block shorter than 16 bytes is a number whose high zero bytes were left off; outputs keep all
// 16 bytes, a high zero byte of the ciphertext included.
TEST(Aes, OneBlockZeroExtendsAndKeepsExactBytes) {
  qx::PutReg(Unhex("000102030405060708090a0b0c0d0e0f"), 2);
  qx::PutReg(Unhex("0102030405060708090a0b0c0d0e0f"), 1);
  ASSERT_EQ(qx::Call(QX_ENCRYPT_AES_1BLOCK, 1, 2, 3), 0);
  qx::PutReg(Unhex("0102030405060708090a0b0c0d0e0f00"), 1);
  ASSERT_EQ(qx::Call(QX_ENCRYPT_AES_1BLOCK, 1, 2, 4), 0);
  EXPECT_EQ(qx::GetReg(3), qx::GetReg(4));
  qx::PutReg("", 1);
  ASSERT_EQ(qx::Call(QX_ENCRYPT_AES_1BLOCK, 1, 2, 3), 0);
  EXPECT_EQ(Hex(qx::GetReg(3)), "c6a13b37878f5b826f4f8162a1c8d879");  // AES-128 of zero, this key

  bool found = false;
  for (int i = 0; i < 20000 && !found; ++i) {
    qx::PutReg(qx::Int32Image(i), 1);
    ASSERT_EQ(qx::Call(QX_ENCRYPT_AES_1BLOCK, 1, 2, 3), 0);
    const std::string c = qx::GetReg(3);
    ASSERT_EQ(c.size(), 16u);
    found = c[15] == '\0';
    ASSERT_EQ(qx::Call(QX_DECRYPT_AES_1BLOCK, 3, 2, 4), 0);
    EXPECT_EQ(qx::GetReg(4), qx::Int32Image(i) + std::string(12, '\0'));
  }
  EXPECT_TRUE(found) << "no ciphertext with a high zero byte among the blocks tried";
}

TEST(Aes, DestinationMayBeASource) {
  const std::string plain("same register\0", 14);
  qx::PutReg(std::string(24, 'k'), 2);
  using Fn = int32_t (*)(int32_t *, int32_t *, int32_t *);
  for (auto [enc, dec] : {std::pair<Fn, Fn>{QX_ENCRYPT_AES_ECB, QX_DECRYPT_AES_ECB},
                          std::pair<Fn, Fn>{QX_ENCRYPT_AES_1BLOCK, QX_DECRYPT_AES_1BLOCK}}) {
    qx::PutReg(plain, 1);
    ASSERT_EQ(qx::Call(enc, 1, 2, 1), 0);
    EXPECT_NE(qx::GetReg(1).substr(0, plain.size()), plain);
    ASSERT_EQ(qx::Call(dec, 1, 2, 1), 0);
    EXPECT_EQ(qx::GetReg(1).substr(0, plain.size()), plain);
  }
  qx::PutReg(plain, 1);
  qx::PutReg("", 5);
  ASSERT_EQ(qx::Call(QX_ENCRYPT_AES_CBC, 1, 2, 5, 1), 0);
  ASSERT_EQ(qx::Call(QX_DECRYPT_AES_CBC, 1, 2, 1), 0);
  EXPECT_EQ(qx::GetReg(1), plain);
  // The key register as the destination: the result replaces the key after use.
  qx::PutReg(plain, 1);
  ASSERT_EQ(qx::Call(QX_ENCRYPT_AES_ECB, 1, 2, 2), 0);
  EXPECT_EQ(qx::GetReg(2).size(), 16u);
}

struct Refusal {
  const char *what;
  std::function<int32_t()> call;
  int32_t code;
};

// One 16-byte block whose decryption under `key` (and, for CBC, a zero IV) is `last_block`.
std::string BlockDecryptingTo(const std::string &key, const std::string &last_block) {
  qx::PutReg(key, 9);
  qx::PutReg(last_block, 8);
  EXPECT_EQ(qx::Call(QX_ENCRYPT_AES_1BLOCK, 8, 9, 8), 0);
  return qx::GetReg(8);
}

TEST(Aes, RefusalsReturnTheirCodesAndEmptyTheDestination) {
  const std::string key(16, 'K'), zero_iv(16, '\0');
  auto put = [](int32_t r, const std::string &s) { qx::PutReg(s, r); };
  std::vector<Refusal> cases;
  for (size_t len : {0, 1, 15, 17, 23, 25, 31, 33, 64}) {
    const std::string bad(len, 'k');
    cases.push_back({"CBC encrypt key", [=] { put(2, bad), put(5, ""); return qx::Call(QX_ENCRYPT_AES_CBC, 1, 2, 5, 4); }, 1});
    cases.push_back({"CBC decrypt key", [=] { put(2, bad), put(3, std::string(32, 'c')); return qx::Call(QX_DECRYPT_AES_CBC, 3, 2, 4); }, 1});
    cases.push_back({"ECB encrypt key", [=] { put(2, bad); return qx::Call(QX_ENCRYPT_AES_ECB, 1, 2, 4); }, 1});
    cases.push_back({"ECB decrypt key", [=] { put(2, bad), put(3, std::string(16, 'c')); return qx::Call(QX_DECRYPT_AES_ECB, 3, 2, 4); }, 1});
    cases.push_back({"1BLOCK encrypt key", [=] { put(2, bad); return qx::Call(QX_ENCRYPT_AES_1BLOCK, 1, 2, 4); }, 1});
    cases.push_back({"1BLOCK decrypt key", [=] { put(2, bad); return qx::Call(QX_DECRYPT_AES_1BLOCK, 1, 2, 4); }, 1});
  }
  for (size_t len : {1, 15, 17, 32}) {
    cases.push_back({"CBC IV length", [=] { put(2, key), put(5, std::string(len, 'v')); return qx::Call(QX_ENCRYPT_AES_CBC, 1, 2, 5, 4); }, 2});
  }
  cases.push_back({"key checked before IV", [=] { put(2, "short"), put(5, "iv"); return qx::Call(QX_ENCRYPT_AES_CBC, 1, 2, 5, 4); }, 1});
  for (size_t len : {0, 15, 16, 17, 31, 33, 47}) {
    cases.push_back({"CBC ciphertext length", [=] { put(2, key), put(3, std::string(len, 'c')); return qx::Call(QX_DECRYPT_AES_CBC, 3, 2, 4); }, 2});
  }
  for (size_t len : {0, 1, 15, 17, 31}) {
    cases.push_back({"ECB ciphertext length", [=] { put(2, key), put(3, std::string(len, 'c')); return qx::Call(QX_DECRYPT_AES_ECB, 3, 2, 4); }, 2});
  }
  for (auto fn : {QX_ENCRYPT_AES_1BLOCK, QX_DECRYPT_AES_1BLOCK}) {
    cases.push_back({"1BLOCK of 17 bytes", [=] { put(2, key), put(1, std::string(17, 'b')); return qx::Call(fn, 1, 2, 4); }, 2});
  }
  // Decrypted last blocks with a bad PKCS#7 pad: a zero pad byte, a pad above 16, an inconsistent pad.
  std::string zero_pad(16, 'p'), big_pad(16, 'p'), mixed_pad(16, 'p');
  zero_pad[15] = 0;
  big_pad[15] = 17;
  mixed_pad[13] = 2, mixed_pad[14] = 3, mixed_pad[15] = 3;
  for (const std::string &last : {zero_pad, big_pad, mixed_pad}) {
    const std::string block = BlockDecryptingTo(key, last);
    cases.push_back({"ECB bad padding", [=] { put(2, key), put(3, block + block); return qx::Call(QX_DECRYPT_AES_ECB, 3, 2, 4); }, 3});
    cases.push_back({"CBC bad padding", [=] { put(2, key), put(3, zero_iv + block); return qx::Call(QX_DECRYPT_AES_CBC, 3, 2, 4); }, 3});
  }
  cases.push_back({"bad source register", [] { return qx::Call(QX_ENCRYPT_AES_ECB, 0, 2, 4); }, QX_ERR_REGISTER});
  cases.push_back({"bad key register", [] { return qx::Call(QX_ENCRYPT_AES_CBC, 1, 256, 5, 4); }, QX_ERR_REGISTER});
  cases.push_back({"bad IV register", [=] { put(2, key); return qx::Call(QX_ENCRYPT_AES_CBC, 1, 2, -1, 4); }, QX_ERR_REGISTER});
  cases.push_back({"null pointer", [] { int32_t a = 1, b = 2; return QX_DECRYPT_AES_ECB(&a, &b, nullptr); }, QX_ERR_NULL});

  for (const Refusal &c : cases) {
    SCOPED_TRACE(c.what);
    qx::PutReg("plain", 1);
    qx::PutReg("stale", 4);
    EXPECT_EQ(c.call(), c.code);
    if (c.code != QX_ERR_NULL) {
      EXPECT_EQ(qx::GetReg(4), "");
    }
    if (c.code < 0) {
      EXPECT_EQ(QX_GETGLOBALERROR(), c.code);
    }
  }
  // A good pad of 16 bytes is the whole last block.
  const std::string full = BlockDecryptingTo(key, std::string(16, '\x10'));
  qx::PutReg(key, 2);
  qx::PutReg(full, 3);
  ASSERT_EQ(qx::Call(QX_DECRYPT_AES_ECB, 3, 2, 4), 0);
  EXPECT_EQ(qx::GetReg(4), "");
}

}  // namespace
