// checks_cipher.cpp  The battery's cipher and encoding checks, (19) to (30)b: fresh random data is
// encrypted or encoded and brought back, and must come back unchanged.
#include <string>

#include "battery.h"
#include "quorix_call.h"
#include "services.h"
#include "testbench.h"

namespace tb {

using qx::Call;

namespace {
constexpr int32_t kOne = 8;
}

void CheckRsa(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 6, 16);
  Call(QX_GENERATERSAKEYS, b.size, 5, 1, 2, 3);
  // The plaintext, below the modulus: with a working library the first draw, 8 bits shorter than
  // the modulus, is. The bound keeps a library that never says "less" from holding the battery.
  bool below = false;
  for (int draw = 0; draw < kRedrawBound && !below; ++draw) {
    Call(QX_GENERATERANDOM, b.size - 8, 4);
    below = Call(QX_ISLESS, 4, 3) != 0;
  }
  if (!below) {
    Failure(b, {"Error in (19) qx_IsLess: no plaintext below the modulus in " + std::to_string(kRedrawBound) +
                    " draws"},
            kShortPause);
    return;
  }
  int32_t r = Call(QX_ENCRYPT_RSA, 4, 1, 3, 5);
  if (r == 1) {
    AppendLogLine("Plaintext length is not a multiple of 4 bytes!");
    qx::Pause(kShortPause);
  } else if (r == 2) {
    AppendLogLine("Plaintext is larger than modulus!");
    qx::Pause(kShortPause);
  }
  r = Call(QX_DECRYPT_RSA, 5, 2, 3, 6);
  if (r == 1) {
    AppendLogLine("Ciphertext length is not a multiple of 4 bytes!");
    qx::Pause(kShortPause);
  } else if (r == 2) {
    AppendLogLine("Ciphertext is larger than modulus!");
    qx::Pause(kShortPause);
  }
  if (Call(QX_ISNOTEQUAL, 4, 6) != 0)
    Failure(b, {"Error in (19) qx_Encrypt_RSA, qx_Decrypt_RSA",
                "Decrypted ciphertext does not equal original plaintext..."},
            kShortPause);
}

void CheckAes(Battery &b, AesMode mode, int max_bytes, int key_bits) {
  ++b.tests_done;
  // Any byte value, zero included, anywhere in the plaintext.
  int n = qx::RandomInt(2, max_bytes);
  std::string plaintext;
  for (int i = 0; i < n; ++i) plaintext.push_back(static_cast<char>(qx::RandomInt(0, 255)));
  qx::PutReg(plaintext, 1);
  b.size = key_bits;
  Call(QX_GENERATERANDOM, b.size, 2);
  std::string name;
  if (mode == AesMode::Cbc) {
    b.size = 128;
    Call(QX_GENERATERANDOM, b.size, 3);
    Call(QX_ENCRYPT_AES_CBC, 1, 2, 3, 4);
    Call(QX_DECRYPT_AES_CBC, 4, 2, 5);  // the ciphertext carries the IV
    name = "CBC";
  } else {
    Call(QX_ENCRYPT_AES_ECB, 1, 2, 4);
    Call(QX_DECRYPT_AES_ECB, 4, 2, 5);
    name = "ECB";
  }
  if (Call(QX_ISNOTEQUAL, 5, 1) != 0)
    Failure(b, {"(21) qx_Encrypt_AES_" + name + ", qx_Decrypt_AES_" + name + ", " + std::to_string(key_bits) +
                " bit key"},
            kShortPause);
}

void CheckAesBlock(Battery &b, int key_bits) {
  ++b.tests_done;
  b.size = 128;
  Call(QX_GENERATERANDOM, b.size, 1);
  b.size = key_bits;
  Call(QX_GENERATERANDOM, b.size, 2);
  Call(QX_ENCRYPT_AES_1BLOCK, 1, 2, 4);
  Call(QX_DECRYPT_AES_1BLOCK, 4, 2, 5);
  if (Call(QX_ISNOTEQUAL, 5, 1) != 0)
    Failure(b, {"(23) qx_Encrypt_AES_1Block, qx_Decrypt_AES_1Block, " + std::to_string(key_bits) + " bit key"},
            kShortPause);
}

void CheckHex(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 3, 50);
  Call(QX_GENERATERANDOM, b.size, 1);
  Call(QX_HUGE2HEX, 1, 2);
  Call(QX_HEX2HUGE, 2, 3);
  if (Call(QX_ISNOTEQUAL, 1, 3) == 1) Failure(b, {"Error in (24) qx_Huge2Hex, qx_Hex2Huge"}, kShortPause);
}

void CheckBase64(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 3, 50);
  Call(QX_GENERATERANDOM, b.size, 1);
  Call(QX_HUGE2BASE64, 1, 2);
  Call(QX_BREAKSTRING, 2, 4, 1, 3, 3);
  // The decoder has to read the broken-up text.
  if (Call(QX_BASE642HUGE, 3, 4) != 0)
    Failure(b, {"Error in (25) qx_Huge2Base64, qx_Base642Huge", "Base64 string was not a multiple of 4 bytes!"},
            kShortPause);
  if (Call(QX_ISNOTEQUAL, 1, 4) == 1) Failure(b, {"Error in (25) qx_Huge2Base64, qx_Base642Huge"}, kShortPause);
}

namespace {
// A failing key-agreement step: the heading, its result and its own line.
void DiffieHellmanStep(Battery &b, int32_t r, const char *line) {
  if (r != 0)
    Failure(b, {"Error in (26) Test for Diffie-Hellman algorithm", "Return value:" + qx::NumberToText(r), line},
            kShortPause);
}
}  // namespace

void CheckDiffieHellman(Battery &b) {
  ++b.tests_done;
  // The same P and G in every cycle of a run; only the secrets change. Every step runs on whatever
  // the earlier ones left.
  qx::PutReg(b.saved_p, 1);
  qx::PutReg(b.saved_g, 2);
  Call(QX_GENERATERANDOM, b.dh_bits - 8, 3);
  DiffieHellmanStep(b, Call(QX_DH_STEP1, 1, 2, 3, 4), "Alice: Illegal input parameter");
  Call(QX_GENERATERANDOM, b.dh_bits - 8, 13);
  DiffieHellmanStep(b, Call(QX_DH_STEP1, 1, 2, 13, 14), "Bob: Illegal input parameter");
  DiffieHellmanStep(b, Call(QX_DH_STEP2, 1, 14, 3, 5), "Calculating Alices shared key: Illegal input parameter");
  DiffieHellmanStep(b, Call(QX_DH_STEP2, 1, 4, 13, 15), "Calculating Bobs shared key: Illegal input parameter");
  if (Call(QX_ISNOTEQUAL, 5, 15) != 0)
    Failure(b, {"Error in (26) Test for Diffie-Hellman algorithm", "Calculated shared keys do NOT match!"},
            kShortPause);
}

void CheckBinary(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 1, 10);
  Call(QX_GENERATERANDOM, b.size, 1);
  Call(QX_HUGE2BIN, 1, 2);
  Call(QX_BIN2HUGE, 2, 3);
  if (Call(QX_ISNOTEQUAL, 1, 3) != 0) Failure(b, {"Error in (27) qx_Huge2Bin , qx_Bin2Huge"}, kNoPause);
}

void CheckIncr(Battery &b) {
  ++b.tests_done;
  qx::PutReg(qx::Int32Image(1), kOne);  // the constant 1, restored in every cycle
  DrawSize(b, 3, 14);
  Call(QX_GENERATERANDOM, b.size, 1);
  Call(QX_INCR, 1, 3);
  Call(QX_SUB, 3, kOne, 4);
  if (Call(QX_ISNOTEQUAL, 1, 4) != 0) Failure(b, {"(28)a: qx_Incr"}, kLongPause);
}

void CheckDecr(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 3, 14);
  Call(QX_GENERATERANDOM, b.size, 1);
  Call(QX_DECR, 1, 3);
  Call(QX_ADD, 3, kOne, 4);
  if (Call(QX_ISNOTEQUAL, 1, 4) != 0) Failure(b, {"(29)a: qx_Decr"}, kLongPause);
}

void CheckArcFour(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 3, 32);
  Call(QX_GENERATERANDOM, b.size, 1);  // the plaintext
  DrawSize(b, 3, 32);
  Call(QX_GENERATERANDOM, b.size, 2);  // the key
  Call(QX_ENCRYPT_ARC4, 1, 2, 3, 0);
  Call(QX_DECRYPT_ARC4, 3, 2, 4, 0);
  if (Call(QX_ISNOTEQUAL, 1, 4) != 0) Failure(b, {"(30)a:  qx_Encrypt_Arc4, qx_Decrypt_Arc4"}, kLongPause);
  // The same data with the first 256 keystream bytes dropped.
  Call(QX_ENCRYPT_ARC4, 1, 2, 3, 256);
  Call(QX_DECRYPT_ARC4, 3, 2, 4, 256);
  if (Call(QX_ISNOTEQUAL, 1, 4) != 0) Failure(b, {"(30)b:  qx_Encrypt_Arc4, qx_Decrypt_Arc4"}, kLongPause);
}

}  // namespace tb
