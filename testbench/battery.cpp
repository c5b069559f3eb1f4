// battery.cpp  The test battery: the duration prompt, the constant registers, the one-time tests of
// the library's test vectors, the Diffie-Hellman parameters, the timed cycles over the table of
// checks and the summary.
#include <cstdint>
#include <string>

#include "battery.h"
#include "quorix_call.h"
#include "registers.h"
#include "services.h"
#include "testbench.h"

namespace tb {

void Failure(Battery &b, std::initializer_list<std::string> lines, int pause_ms) {
  for (const std::string &line : lines) AppendLogLine(line);
  ++b.errors;
  if (pause_ms > 0) qx::Pause(pause_ms);
}

void DrawSize(Battery &b, int lo, int hi) { b.size = 8 * qx::RandomInt(lo, hi); }

const std::vector<OneTimeTest> &OneTimeTests() {
  static const std::vector<OneTimeTest> tests = {
      {"Checking AES testvectors", QX_CHECKTESTVECTORS_AES, "Error(s) in qx_CheckTestVectors_AES:"},
      {"Checking ArcFour testvectors", QX_CHECKTESTVECTORS_ARC4, "Error(s) in qx_CheckTestVectors_Arc4:"},
      {"Checking SHA-1 testvectors", QX_CHECKTESTVECTORS_SHA_1, "Error(s) in qx_CheckTestVectors_SHA_1:"},
      {"Checking SHA-256 testvectors", QX_CHECKTESTVECTORS_SHA_256, "Error(s) in qx_CheckTestVectors_SHA_256:"},
      {"Checking MD5 testvectors", QX_CHECKTESTVECTORS_MD5, "Error(s) in qx_CheckTestVectors_MD5:"},
  };
  return tests;
}

const std::vector<CheckRow> &CycleChecks() {
  using namespace reg;
  static const std::vector<CheckRow> checks = {
      {"(1)a", "qx_Add, qx_Sub", CheckAddSub, true, {kW1, kW2, kW3, kW4}},
      {"(1)b", "qx_Add, qx_MulBy2", CheckAddDouble, false, {kW1, kW2, kW3}},
      {"(2)a", "qx_Mul, qx_Div", CheckDivMul, false, {kW1, kW2, kW3, kW4, kW5, kW6}},
      {"(2)b", "qx_Div, qx_DivBy2", CheckDivHalf, false, {kW1, kTwo, kW3, kW4, kW5, kW6}},
      {"(3)", "qx_Mul, qx_MulBy2", CheckMulDouble, false, {kW1, kTwo, kW2, kW3}},
      {"(4)", "qx_Div, qx_DivBy2", CheckDivHalfLarge, false, {kW1, kTwo, kW2, kW5, kW3, kW6}},
      {"(5)", "qx_Huge2Dec, qx_Dec2Huge", CheckDecimal, false, {kW1, kW2, kW3}},
      {"(6)", "qx_Pow", CheckPow, false, {kW1, kW2, kW3, kW4, kOne}},
      {"(7)", "qx_PowMod", CheckPowMod, false, {kW1, kW2, kW3, kW4, kW5, kW6}},
      {"(8)", "qx_IsLess", CheckLess, false, {kW1, kW2, kOne}},
      {"(9)", "qx_IsZero", CheckZero, false, {kW1, kZero}},
      {"(10)", "qx_IsOdd", CheckOdd, false, {kW1, kW2, kOne}},
      {"(11)", "qx_IsEqual", CheckEqual, false, {kW1, kW2, kW3}},
      {"(12)", "qx_GCD", CheckGcdOfPrimes, false, {kW1, kW2, kW3, kOne}},
      {"(13)", "qx_ModInv", CheckModInv, false, {kW1, kW2, kW3, kW4, kW5, kW6, kOne}},
      {"(14)", "qx_GeneratePrimes, qx_GCD", CheckPrimeGcd, true, {kW1, kW2, kW3, kW4, kW5, kW6}},
      {"(15)", "qx_IsPrime_Div, qx_IsPrime_F, qx_IsPrime_RB", CheckFastPrimeTests, false, {kW1}},
      {"(16)", "qx_IsPrime_Div, qx_IsPrime_F, qx_IsPrime_RB on an even number", CheckFastEvenTests, false, {kW1}},
      {"(17)", "qx_IsPrime_Slow", CheckSlowPrime, false, {kW1}},
      {"(18)", "qx_IsPrime_Slow on an even number", CheckSlowEven, false, {kW1}},
      {"(19)", "qx_Encrypt_RSA, qx_Decrypt_RSA", CheckRsa, false,
       {kRsaE, kRsaD, kRsaN, kRsaPlain, kRsaCipher, kRsaDecrypted}},
      {"(21)", "qx_Encrypt_AES_CBC, qx_Decrypt_AES_CBC, 128 bit key",
       [](Battery &b) { CheckAes(b, AesMode::Cbc, 50, 128); }, false,
       {kAesPlain, kAesKey, kAesIv, kAesCipher, kAesDecrypted}},
      {"(21)", "qx_Encrypt_AES_CBC, qx_Decrypt_AES_CBC, 192 bit key",
       [](Battery &b) { CheckAes(b, AesMode::Cbc, 50, 192); }, false,
       {kAesPlain, kAesKey, kAesIv, kAesCipher, kAesDecrypted}},
      {"(21)", "qx_Encrypt_AES_CBC, qx_Decrypt_AES_CBC, 256 bit key",
       [](Battery &b) { CheckAes(b, AesMode::Cbc, 150, 256); }, false,
       {kAesPlain, kAesKey, kAesIv, kAesCipher, kAesDecrypted}},
      {"(21)", "qx_Encrypt_AES_ECB, qx_Decrypt_AES_ECB, 128 bit key",
       [](Battery &b) { CheckAes(b, AesMode::Ecb, 50, 128); }, false, {kAesPlain, kAesKey, kAesCipher, kAesDecrypted}},
      {"(21)", "qx_Encrypt_AES_ECB, qx_Decrypt_AES_ECB, 192 bit key",
       [](Battery &b) { CheckAes(b, AesMode::Ecb, 50, 192); }, false, {kAesPlain, kAesKey, kAesCipher, kAesDecrypted}},
      {"(21)", "qx_Encrypt_AES_ECB, qx_Decrypt_AES_ECB, 256 bit key",
       [](Battery &b) { CheckAes(b, AesMode::Ecb, 150, 256); }, false,
       {kAesPlain, kAesKey, kAesCipher, kAesDecrypted}},
      {"(23)", "qx_Encrypt_AES_1Block, qx_Decrypt_AES_1Block, 128 bit key", [](Battery &b) { CheckAesBlock(b, 128); },
       false, {kAesPlain, kAesKey, kAesCipher, kAesDecrypted}},
      {"(23)", "qx_Encrypt_AES_1Block, qx_Decrypt_AES_1Block, 192 bit key", [](Battery &b) { CheckAesBlock(b, 192); },
       false, {kAesPlain, kAesKey, kAesCipher, kAesDecrypted}},
      {"(23)", "qx_Encrypt_AES_1Block, qx_Decrypt_AES_1Block, 256 bit key", [](Battery &b) { CheckAesBlock(b, 256); },
       false, {kAesPlain, kAesKey, kAesCipher, kAesDecrypted}},
      {"(24)", "qx_Huge2Hex, qx_Hex2Huge", CheckHex, false, {kW1, kW2, kW3}},
      {"(25)", "qx_Huge2Base64, qx_Base642Huge", CheckBase64, false, {kW1, kW2, kW3, kW4}},
      {"(26)", "Diffie-Hellman", CheckDiffieHellman, false,
       {kDhP, kDhG, kAliceSecret, kAlicePublic, kAliceShared, kBobSecret, kBobPublic, kBobShared}},
      {"(27)", "qx_Huge2Bin, qx_Bin2Huge", CheckBinary, false, {kW1, kW2, kW3}},
      {"(28)a", "qx_Incr", CheckIncr, false, {kW1, kW3, kW4, kOne}},
      {"(29)a", "qx_Decr", CheckDecr, false, {kW1, kW3, kW4, kOne}},
      {"(30)", "qx_Encrypt_Arc4, qx_Decrypt_Arc4", CheckArcFour, false, {kW1, kW2, kW3, kW4}},
  };
  return checks;
}

int64_t TestsDone(int64_t cycles) {
  return static_cast<int64_t>(OneTimeTests().size()) + cycles * static_cast<int64_t>(CycleChecks().size());
}

namespace {

void RunOneTimeTests(Battery &b, BatteryObserver *observer) {
  for (const OneTimeTest &test : OneTimeTests()) {
    if (observer) observer->OneTimeTestStarts(test);
    ++b.tests_done;
    AppendLogLine(test.checking);
    int32_t failing = test.call();
    if (failing != 0) Failure(b, {test.failure + qx::NumberToText(failing) + " error(s)"}, kLongPause);
    if (observer) observer->OneTimeTestEnds(test, b);
  }
}

void GenerateDiffieHellmanParameters(Battery &b) {
  AppendLogLine("Diffie-Hellman: Generating parameters P and G");
  b.dh_bits = 96;
  qx::Call(QX_DH_GENPARAMS, b.dh_bits, reg::kDhP, reg::kDhG);
  b.saved_p = qx::GetReg(reg::kDhP);
  b.saved_g = qx::GetReg(reg::kDhG);
}

}  // namespace

void RunCycle(Battery &b, BatteryObserver *observer) {
  for (const CheckRow &check : CycleChecks()) {
    if (check.pump_before) qx::PumpOneEvent();
    if (observer) observer->CheckStarts(check);
    check.run(b);
    if (observer) observer->CheckEnds(check, b);
  }
  qx::PumpOneEvent();
}

BatteryClock StartBattery(Battery &b, BatteryObserver *observer) {
  std::string answer =
      Ask(Question::BatteryMinutes, "For how long do you want to perform tests (in minutes):", kTestbenchTitle, "1");
  // Seconds, in single precision; no rounding and no range test (0, a negative number or a text
  // that is no number give one cycle).
  BatteryClock clock;
  clock.duration = static_cast<float>(60.0 * qx::TextToNumber(answer));

  LoadConstants();
  AppendLogLine("Tests started...");
  AppendLogLine("One-time tests running..");
  qx::SetMousePointer(qx::Pointer::Busy);
  for (int i = 0; i < 10; ++i) qx::PumpOneEvent();

  // Everything from here counts toward the duration. Readings stay in double precision and the
  // elapsed time is summed cycle by cycle, each step allowing for midnight, so every run ends on
  // time at any hour, also one that lasts longer than a day.
  const double start = qx::ClockSeconds();
  RunOneTimeTests(b, observer);
  GenerateDiffieHellmanParameters(b);
  AppendLogLine("");
  AppendLogLine("Continuous tests running..");
  clock.last = start;
  return clock;
}

void LoadConstants() {
  qx::PutReg(qx::Int32Image(0), reg::kZero);
  qx::PutReg(qx::Int32Image(1), reg::kOne);
  qx::PutReg(qx::Int32Image(2), reg::kTwo);
}

int64_t RunCycles(Battery &b, BatteryClock &clock, BatteryObserver *observer) {
  int64_t cycle = 0;
  do {
    if (observer) observer->CycleStarts(++cycle);
    RunCycle(b, observer);
    double now = qx::ClockSeconds();
    clock.elapsed += qx::ClockDifference(clock.last, now);
    clock.last = now;
  } while (!(clock.elapsed > clock.duration));
  return cycle;
}

void EndBattery(int64_t tests_done, int64_t errors, int32_t global_error) {
  AppendLogLine(qx::NumberToText(static_cast<double>(tests_done)) + " tests done, " +
                qx::NumberToText(static_cast<double>(errors)) + " errors");
  AppendLogLine("GlobalError:" + qx::NumberToText(global_error));
  AppendLogLine(std::string(27, '-'));
  qx::SetMousePointer(qx::Pointer::Arrow);
}

void RunTestBattery(BatteryObserver *observer) {
  Battery b;
  BatteryClock clock = StartBattery(b, observer);
  RunCycles(b, clock, observer);
  EndBattery(b.tests_done, b.errors, QX_GETGLOBALERROR());
}

}  // namespace tb
