// generators.cpp  The operations that make numbers or a digest: a prime, a random number, random
// bytes from the RSA and Blum-Blum-Shub generators, an RSA key, and the SHA-256 digest of a text.
#include <cstdint>
#include <string>

#include "platform.h"
#include "quorix_call.h"
#include "registers.h"
#include "services.h"
#include "workbench.h"

namespace wb {

RsaKey g_stored_rsa_key;

namespace {

void Set(int id, const std::string &text) { qx::CurrentPlatform().SetControlText(id, text); }

const char *const kLengthPrompt = "Enter the length of the random number to be generated (in bytes)";
const char *const kRsaModulusPrompt = "Enter the length of the RSA modulus (in bits)";

// bits - 8 without overflowing at the bottom of the range.
int32_t EightBitsShorter(int32_t bits) { return bits < INT32_MIN + 8 ? INT32_MIN : bits - 8; }

// The decimal text of register r, by way of the scratch register.
std::string DecimalOf(int32_t r) {
  qx::Call(QX_HUGE2DEC, r, reg::kScratch);
  return qx::GetReg(reg::kScratch);
}

}  // namespace

// The time shown covers the library's work, not the typing: each generator takes the start time
// again after its input boxes.

Finish GeneratePrime(Calculation &calc) {
  int32_t bits = AskBytesAsBits("Enter the length of the prime number to be generated (in bytes)", "100");
  int32_t tests = AskNumber("Number of tests to be performed by Rabin-Miller test [2-15]", "5");
  calc.start = qx::ClockSeconds();
  const int32_t code = qx::Call(QX_GENERATEPRIME, bits, tests, reg::kResult);
  return code < 0 ? ReportLibraryFailure(code) : Finish::kResult;
}

Finish GenerateRandomNumber(Calculation &calc) {
  int32_t bits = AskBytesAsBits(kLengthPrompt, "100");
  calc.start = qx::ClockSeconds();
  const int32_t code = qx::Call(QX_GENERATERANDOM, bits, reg::kResult);
  return code < 0 ? ReportLibraryFailure(code) : Finish::kResult;
}

// The generator is set up afresh every time: its key lives in the parameters' registers, which the
// next calculation reloads with the parameters.
Finish GenerateRsaRandomNumber(Calculation &calc) {
  int32_t count = AskNumber(kLengthPrompt, "100");
  int32_t modbits = AskNumber(kRsaModulusPrompt, "128");
  Set(kResultBox, "Initializing RSA generator. Only needed once...");
  int32_t code = qx::Call(QX_GENERATERSAKEYS, modbits, 3, reg::kKeyE, reg::kKeyD, reg::kKeyN);
  if (code < 0) return ReportLibraryFailure(code);
  int32_t seed_bits = EightBitsShorter(modbits);
  code = qx::Call(QX_GENERATERANDOM, seed_bits, reg::kRsaSeed);
  if (code < 0) return ReportLibraryFailure(code);
  calc.start = qx::ClockSeconds();  // only the making of the bytes is timed
  code = qx::Call(QX_GENERATERSARANDOMBITS, count, reg::kRsaSeed, reg::kKeyE, reg::kKeyN, reg::kResult, reg::kRsaSeed);
  return code < 0 ? ReportLibraryFailure(code) : Finish::kResult;
}

Finish GenerateBbsRandomNumber(Calculation &calc) {
  int32_t count = AskNumber(kLengthPrompt, "100");
  int32_t modbits = AskNumber("Enter the length of the BBS modulus (in bits)", "128");
  Set(kResultBox, "Initializing BBS generator. Only needed once...");
  int32_t code = qx::Call(QX_INITBBS, modbits, 4, reg::kBbsModulus, reg::kBbsState);
  if (code < 0) return ReportLibraryFailure(code);
  calc.start = qx::ClockSeconds();
  // Switch 1: several bits per generator step.
  code = qx::Call(QX_GENERATEBBSRANDOMBITS, count, 1, reg::kBbsState, reg::kBbsModulus, reg::kResult,
                  reg::kBbsState);
  return code < 0 ? ReportLibraryFailure(code) : Finish::kResult;
}

int32_t MakeStoredRsaKey(int32_t modbits) {
  const int32_t code = qx::Call(QX_GENERATERSAKEYS, modbits, 4, reg::kKeyE, reg::kKeyD, reg::kKeyN);
  if (code < 0) return code;
  g_stored_rsa_key.n = qx::GetReg(reg::kKeyN);
  Set(kBoxA, DecimalOf(reg::kKeyN));
  g_stored_rsa_key.e = qx::GetReg(reg::kKeyE);
  Set(kBoxB, DecimalOf(reg::kKeyE));
  g_stored_rsa_key.d = qx::GetReg(reg::kKeyD);
  Set(kBoxC, DecimalOf(reg::kKeyD));
  return code;
}

// The result register is not written: the result display shows the decimal reading of what it held
// before.
Finish GenerateRsaPublicKey(Calculation &calc) {
  const int32_t modbits = AskNumber(kRsaModulusPrompt, "256");
  calc.start = qx::ClockSeconds();
  const int32_t code = MakeStoredRsaKey(modbits);
  return code < 0 ? ReportLibraryFailure(code) : Finish::kResult;
}

// The digest of the characters of box a (not of its number), written first digest byte first.
Finish HashSha256(Calculation &calc) {
  qx::PutReg(calc.a, reg::kHashText);
  qx::Call(QX_HASH_SHA_256, reg::kHashText, reg::kHashDigest);
  // The hex text is written most significant byte first; the reversal puts the digest's first byte there.
  qx::Call(QX_REGREVERSE, reg::kHashDigest, reg::kHashDigest);
  qx::Call(QX_HUGE2HEX, reg::kHashDigest, reg::kHashHex);
  Set(kBoxB, qx::GetReg(reg::kHashHex));
  return Finish::kEnd;
}

}  // namespace wb
