// walk_rsa.cpp  The RSA text walk-through: a typed text encrypted with the stored RSA key's public
// exponent and decrypted again with its private one.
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

}  // namespace

Finish RsaTextWalkThrough(Calculation &calc) {
  if (g_stored_rsa_key.n.empty()) {
    // No key in this process yet: make one as "Generate RSA public key" does.
    const int32_t modbits = AskNumber("Enter the length of the RSA modulus (in bits)", "256");
    calc.start = qx::ClockSeconds();
    const int32_t code = MakeStoredRsaKey(modbits);
    if (code < 0) return ReportLibraryFailure(code);
  } else {
    qx::PutReg(g_stored_rsa_key.e, reg::kKeyE);
    qx::PutReg(g_stored_rsa_key.d, reg::kKeyD);
    qx::PutReg(g_stored_rsa_key.n, reg::kKeyN);
  }

  // The length named is advice only; the numeric comparison below decides.
  std::string message = qx::AskText("Enter a string to encrypt (max. length:" +
                                        qx::NumberToText(static_cast<double>(g_stored_rsa_key.n.size())) + " bytes)",
                                    "", "");
  // Hyphens fill the text to a multiple of 4 characters.
  while (message.size() % 4 != 0) message += '-';
  Set(kBoxA, message);
  qx::PutReg(message, reg::kRsaMessage);
  if (qx::Call(QX_ISLESS, reg::kKeyN, reg::kRsaMessage)) {
    qx::ShowMessage("Message is too long!!", "");
    return Finish::kEnd;
  }

  calc.start = qx::ClockSeconds();  // the time shown covers encryption and decryption
  qx::Call(QX_ENCRYPT_RSA, reg::kRsaMessage, reg::kKeyE, reg::kKeyN, reg::kRsaCipher);
  Set(kBoxB, qx::GetReg(reg::kRsaCipher));  // the ciphertext's bytes as characters
  qx::Call(QX_DECRYPT_RSA, reg::kRsaCipher, reg::kKeyD, reg::kKeyN, reg::kRsaDecrypted);
  Set(kBoxC, qx::GetReg(reg::kRsaDecrypted));
  // The result register is not written: the result display reads what it held before.
  return Finish::kResult;
}

}  // namespace wb
