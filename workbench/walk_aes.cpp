// walk_aes.cpp  The AES walk-through: a typed text encrypted in CBC mode under the SHA-256 digest
// of a passphrase, then decrypted under the digest of a second passphrase and compared.
#include <cstdint>
#include <string>

#include "platform.h"
#include "quorix_call.h"
#include "registers.h"
#include "services.h"
#include "workbench.h"

namespace wb {

namespace {

void Set(int id, const std::string &text) { qx::CurrentPlatform().SetControlText(id, text); }
void Message(const std::string &text) { qx::ShowMessage(text, ""); }

// The key: the 32-byte digest of the passphrase as the library leaves it (no byte reversal).
void LoadKey(const std::string &passphrase) {
  qx::PutReg(passphrase, reg::kAesPassphrase);
  qx::Call(QX_HASH_SHA_256, reg::kAesPassphrase, reg::kAesKey);
}

// The library's codes 1 (bad key length) and 2 (bad length of the IV or the ciphertext) as their
// messages; true when the code was one of them.
bool ReportedKeyOrLength(int32_t code, const char *bad_length) {
  if (code == 1) {
    Message("AES key is NOT equal to 16, 24 or 32 bytes");
  } else if (code == 2) {
    Message(bad_length);
  } else {
    return false;
  }
  return true;
}

}  // namespace

Finish AesTextWalkThrough(Calculation &) {
  const std::string plaintext = qx::AskText("Enter a string (of any length) to encrypt", "", "");
  Set(kBoxA, plaintext);
  // Passphrases are secrets: their boxes mask what is typed.
  LoadKey(qx::AskSecret("Enter a passphrase to encrypt the string", "", ""));
  qx::PutReg(plaintext, reg::kAesPlain);
  qx::PutReg("", reg::kAesIv);  // an empty IV: the library draws a fresh one
  int32_t code = qx::Call(QX_ENCRYPT_AES_CBC, reg::kAesPlain, reg::kAesKey, reg::kAesIv, reg::kAesCipher);
  if (ReportedKeyOrLength(code, "IV is not empty and not equal to blocklength (16 bytes)")) return Finish::kEnd;
  Set(kBoxB, qx::GetReg(reg::kAesCipher));  // the ciphertext's bytes as characters

  LoadKey(qx::AskSecret("Enter a passphrase to decrypt the string", "", ""));
  code = qx::Call(QX_DECRYPT_AES_CBC, reg::kAesCipher, reg::kAesKey, reg::kAesDecrypted);
  if (ReportedKeyOrLength(code, "Ciphertext length is not a multiple of an AES block (16 bytes)")) return Finish::kEnd;
  Set(kBoxC, qx::GetReg(reg::kAesDecrypted));
  // A decryption the library refused (bad padding under a wrong key) never restored the text, even
  // when the comparison of the numbers cannot tell (an empty plaintext against an empty result).
  if (code != 0 || qx::Call(QX_ISNOTEQUAL, reg::kAesPlain, reg::kAesDecrypted))
    Message("Decryption error: decrypted ciphertext does not equal original plaintext!");
  return Finish::kEnd;
}

}  // namespace wb
