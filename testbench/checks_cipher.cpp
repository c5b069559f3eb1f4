// checks_cipher.cpp  The battery's cipher and encoding checks, (19) to (30)b: fresh random data is
// encrypted or encoded and brought back, and must come back unchanged.
#include <string>

#include "battery.h"
#include "quorix_call.h"
#include "registers.h"
#include "services.h"
#include "testbench.h"

namespace tb {

using qx::Call;

using namespace reg;

void CheckRsa(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 6, 16);
  Call(QX_GENERATERSAKEYS, b.size, kW5, kRsaE, kRsaD, kRsaN);
  // The plaintext, below the modulus: with a working library the first draw, 8 bits shorter than
  // the modulus, is. The bound keeps a library that never says "less" from holding the battery.
  bool below = false;
  for (int draw = 0; draw < kRedrawBound && !below; ++draw) {
    Call(QX_GENERATERANDOM, b.size - 8, kRsaPlain);
    below = Call(QX_ISLESS, kRsaPlain, kRsaN) != 0;
  }
  if (!below) {
    Failure(b, {"Error in (19) qx_IsLess: no plaintext below the modulus in " + std::to_string(kRedrawBound) +
                    " draws"},
            kShortPause);
    return;
  }
  int32_t r = Call(QX_ENCRYPT_RSA, kRsaPlain, kRsaE, kRsaN, kRsaCipher);
  if (r == 1) {
    AppendLogLine("Plaintext length is not a multiple of 4 bytes!");
    qx::Pause(kShortPause);
  } else if (r == 2) {
    AppendLogLine("Plaintext is larger than modulus!");
    qx::Pause(kShortPause);
  }
  r = Call(QX_DECRYPT_RSA, kRsaCipher, kRsaD, kRsaN, kRsaDecrypted);
  if (r == 1) {
    AppendLogLine("Ciphertext length is not a multiple of 4 bytes!");
    qx::Pause(kShortPause);
  } else if (r == 2) {
    AppendLogLine("Ciphertext is larger than modulus!");
    qx::Pause(kShortPause);
  }
  if (Call(QX_ISNOTEQUAL, kRsaPlain, kRsaDecrypted) != 0)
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
  qx::PutReg(plaintext, kAesPlain);
  b.size = key_bits;
  Call(QX_GENERATERANDOM, b.size, kAesKey);
  std::string name;
  if (mode == AesMode::Cbc) {
    b.size = 128;
    Call(QX_GENERATERANDOM, b.size, kAesIv);
    Call(QX_ENCRYPT_AES_CBC, kAesPlain, kAesKey, kAesIv, kAesCipher);
    Call(QX_DECRYPT_AES_CBC, kAesCipher, kAesKey, kAesDecrypted);  // the ciphertext carries the IV
    name = "CBC";
  } else {
    Call(QX_ENCRYPT_AES_ECB, kAesPlain, kAesKey, kAesCipher);
    Call(QX_DECRYPT_AES_ECB, kAesCipher, kAesKey, kAesDecrypted);
    name = "ECB";
  }
  if (Call(QX_ISNOTEQUAL, kAesDecrypted, kAesPlain) != 0)
    Failure(b, {"(21) qx_Encrypt_AES_" + name + ", qx_Decrypt_AES_" + name + ", " + std::to_string(key_bits) +
                " bit key"},
            kShortPause);
}

void CheckAesBlock(Battery &b, int key_bits) {
  ++b.tests_done;
  b.size = 128;
  Call(QX_GENERATERANDOM, b.size, kAesPlain);
  b.size = key_bits;
  Call(QX_GENERATERANDOM, b.size, kAesKey);
  Call(QX_ENCRYPT_AES_1BLOCK, kAesPlain, kAesKey, kAesCipher);
  Call(QX_DECRYPT_AES_1BLOCK, kAesCipher, kAesKey, kAesDecrypted);
  if (Call(QX_ISNOTEQUAL, kAesDecrypted, kAesPlain) != 0)
    Failure(b, {"(23) qx_Encrypt_AES_1Block, qx_Decrypt_AES_1Block, " + std::to_string(key_bits) + " bit key"},
            kShortPause);
}

void CheckHex(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 3, 50);
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_HUGE2HEX, kW1, kW2);
  Call(QX_HEX2HUGE, kW2, kW3);
  if (Call(QX_ISNOTEQUAL, kW1, kW3) == 1) Failure(b, {"Error in (24) qx_Huge2Hex, qx_Hex2Huge"}, kShortPause);
}

void CheckBase64(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 3, 50);
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_HUGE2BASE64, kW1, kW2);
  Call(QX_BREAKSTRING, kW2, kW4, kW1, kW3, kW3);
  // The decoder has to read the broken-up text.
  if (Call(QX_BASE642HUGE, kW3, kW4) != 0)
    Failure(b, {"Error in (25) qx_Huge2Base64, qx_Base642Huge", "Base64 string was not a multiple of 4 bytes!"},
            kShortPause);
  if (Call(QX_ISNOTEQUAL, kW1, kW4) == 1) Failure(b, {"Error in (25) qx_Huge2Base64, qx_Base642Huge"}, kShortPause);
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
  qx::PutReg(b.saved_p, kDhP);
  qx::PutReg(b.saved_g, kDhG);
  Call(QX_GENERATERANDOM, b.dh_bits - 8, kAliceSecret);
  DiffieHellmanStep(b, Call(QX_DH_STEP1, kDhP, kDhG, kAliceSecret, kAlicePublic), "Alice: Illegal input parameter");
  Call(QX_GENERATERANDOM, b.dh_bits - 8, kBobSecret);
  DiffieHellmanStep(b, Call(QX_DH_STEP1, kDhP, kDhG, kBobSecret, kBobPublic), "Bob: Illegal input parameter");
  DiffieHellmanStep(b, Call(QX_DH_STEP2, kDhP, kBobPublic, kAliceSecret, kAliceShared),
                    "Calculating Alices shared key: Illegal input parameter");
  DiffieHellmanStep(b, Call(QX_DH_STEP2, kDhP, kAlicePublic, kBobSecret, kBobShared),
                    "Calculating Bobs shared key: Illegal input parameter");
  if (Call(QX_ISNOTEQUAL, kAliceShared, kBobShared) != 0)
    Failure(b, {"Error in (26) Test for Diffie-Hellman algorithm", "Calculated shared keys do NOT match!"},
            kShortPause);
}

void CheckBinary(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 1, 10);
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_HUGE2BIN, kW1, kW2);
  Call(QX_BIN2HUGE, kW2, kW3);
  if (Call(QX_ISNOTEQUAL, kW1, kW3) != 0) Failure(b, {"Error in (27) qx_Huge2Bin , qx_Bin2Huge"}, kNoPause);
}

void CheckIncr(Battery &b) {
  ++b.tests_done;
  qx::PutReg(qx::Int32Image(1), kOne);  // the constant 1, restored in every cycle
  DrawSize(b, 3, 14);
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_INCR, kW1, kW3);
  Call(QX_SUB, kW3, kOne, kW4);
  if (Call(QX_ISNOTEQUAL, kW1, kW4) != 0) Failure(b, {"(28)a: qx_Incr"}, kLongPause);
}

void CheckDecr(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 3, 14);
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_DECR, kW1, kW3);
  Call(QX_ADD, kW3, kOne, kW4);
  if (Call(QX_ISNOTEQUAL, kW1, kW4) != 0) Failure(b, {"(29)a: qx_Decr"}, kLongPause);
}

void CheckArcFour(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 3, 32);
  Call(QX_GENERATERANDOM, b.size, kW1);  // the plaintext
  DrawSize(b, 3, 32);
  Call(QX_GENERATERANDOM, b.size, kW2);  // the key
  Call(QX_ENCRYPT_ARC4, kW1, kW2, kW3, 0);
  Call(QX_DECRYPT_ARC4, kW3, kW2, kW4, 0);
  if (Call(QX_ISNOTEQUAL, kW1, kW4) != 0) Failure(b, {"(30)a:  qx_Encrypt_Arc4, qx_Decrypt_Arc4"}, kLongPause);
  // The same data with the first 256 keystream bytes dropped.
  Call(QX_ENCRYPT_ARC4, kW1, kW2, kW3, 256);
  Call(QX_DECRYPT_ARC4, kW3, kW2, kW4, 256);
  if (Call(QX_ISNOTEQUAL, kW1, kW4) != 0) Failure(b, {"(30)b:  qx_Encrypt_Arc4, qx_Decrypt_Arc4"}, kLongPause);
}

}  // namespace tb
