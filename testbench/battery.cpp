// battery.cpp  The test battery: the duration prompt, the constant registers, the one-time tests of
// the library's test vectors, the Diffie-Hellman parameters, the timed cycles and the summary.
#include <cstdint>
#include <string>

#include "battery.h"
#include "quorix_call.h"
#include "services.h"
#include "testbench.h"

namespace tb {

void Failure(Battery &b, std::initializer_list<std::string> lines, int pause_ms) {
  for (const std::string &line : lines) AppendLogLine(line);
  ++b.errors;
  if (pause_ms > 0) qx::Pause(pause_ms);
}

void DrawSize(Battery &b, int lo, int hi) { b.size = 8 * qx::RandomInt(lo, hi); }

namespace {

struct OneTimeTest {
  const char *checking;
  int32_t (*call)();
  const char *failure;
};

const OneTimeTest kOneTimeTests[] = {
    {"Checking AES testvectors", QX_CHECKTESTVECTORS_AES, "Error(s) in qx_CheckTestVectors_AES:"},
    {"Checking ArcFour testvectors", QX_CHECKTESTVECTORS_ARC4, "Error(s) in qx_CheckTestVectors_Arc4:"},
    {"Checking SHA-1 testvectors", QX_CHECKTESTVECTORS_SHA_1, "Error(s) in qx_CheckTestVectors_SHA_1:"},
    {"Checking SHA-256 testvectors", QX_CHECKTESTVECTORS_SHA_256,
     "Error(s) in qx_CheckTestVectors_SHA_256:"},
    {"Checking MD5 testvectors", QX_CHECKTESTVECTORS_MD5, "Error(s) in qx_CheckTestVectors_MD5:"},
};

void RunOneTimeTests(Battery &b) {
  for (const OneTimeTest &test : kOneTimeTests) {
    ++b.tests_done;
    AppendLogLine(test.checking);
    int32_t failing = test.call();
    if (failing != 0) Failure(b, {test.failure + qx::NumberToText(failing) + " error(s)"}, kLongPause);
  }
}

void GenerateDiffieHellmanParameters(Battery &b) {
  AppendLogLine("Diffie-Hellman: Generating parameters P and G");
  b.dh_bits = 96;
  qx::Call(QX_DH_GENPARAMS, b.dh_bits, 1, 2);
  b.saved_p = qx::GetReg(1);
  b.saved_g = qx::GetReg(2);
}

}  // namespace

void RunCycle(Battery &b) {
  qx::PumpOneEvent();
  CheckAddSub(b);
  CheckAddDouble(b);
  CheckDivMul(b);
  CheckDivHalf(b);
  CheckMulDouble(b);
  CheckDivHalfLarge(b);
  CheckDecimal(b);
  CheckPow(b);
  CheckPowMod(b);
  CheckLess(b);
  CheckZero(b);
  CheckOdd(b);
  CheckEqual(b);
  CheckGcdOfPrimes(b);
  CheckModInv(b);
  qx::PumpOneEvent();
  CheckPrimeGcd(b);
  CheckFastPrimeTests(b);
  CheckFastEvenTests(b);
  CheckSlowPrime(b);
  CheckSlowEven(b);
  CheckRsa(b);
  CheckAes(b, AesMode::Cbc, 50, 128);
  CheckAes(b, AesMode::Cbc, 50, 192);
  CheckAes(b, AesMode::Cbc, 150, 256);
  CheckAes(b, AesMode::Ecb, 50, 128);
  CheckAes(b, AesMode::Ecb, 50, 192);
  CheckAes(b, AesMode::Ecb, 150, 256);
  CheckAesBlock(b, 128);
  CheckAesBlock(b, 192);
  CheckAesBlock(b, 256);
  CheckHex(b);
  CheckBase64(b);
  CheckDiffieHellman(b);
  CheckBinary(b);
  CheckIncr(b);
  CheckDecr(b);
  CheckArcFour(b);
  qx::PumpOneEvent();
}

}  // namespace tb

void RunTestBattery() {
  tb::Battery b;
  std::string answer =
      qx::AskText("For how long do you want to perform tests (in minutes):", kTestbenchTitle, "1");
  // Seconds, in single precision; no rounding and no range test (0, a negative number or a text
  // that is no number give one cycle).
  const float duration = static_cast<float>(60.0 * qx::TextToNumber(answer));

  qx::PutReg(qx::Int32Image(0), 7);
  qx::PutReg(qx::Int32Image(1), 8);
  qx::PutReg(qx::Int32Image(2), 9);
  AppendLogLine("Tests started...");
  AppendLogLine("One-time tests running..");
  qx::SetMousePointer(qx::Pointer::Busy);
  for (int i = 0; i < 10; ++i) qx::PumpOneEvent();

  // Everything from here counts toward the duration. Readings stay in double precision and the
  // elapsed time is summed cycle by cycle, each step allowing for midnight, so every run ends on
  // time at any hour, also one that lasts longer than a day.
  const double start = qx::ClockSeconds();
  tb::RunOneTimeTests(b);
  tb::GenerateDiffieHellmanParameters(b);
  AppendLogLine("");
  AppendLogLine("Continuous tests running..");

  double last = start, elapsed = 0;
  do {
    tb::RunCycle(b);
    double now = qx::ClockSeconds();
    elapsed += qx::ClockDifference(last, now);
    last = now;
  } while (!(elapsed > duration));

  AppendLogLine(qx::NumberToText(static_cast<double>(b.tests_done)) + " tests done, " +
                qx::NumberToText(static_cast<double>(b.errors)) + " errors");
  AppendLogLine("GlobalError:" + qx::NumberToText(QX_GETGLOBALERROR()));
  AppendLogLine(std::string(27, '-'));
  qx::SetMousePointer(qx::Pointer::Arrow);
}
