// checks_fault_test.cpp  Every numbered check against the fault-injecting stand-in: it passes on the
// real library, and the fault that breaks its identity gives exactly its failure lines, error count
// and pause; the or-else joins, the return-value lines and the bounded redraw loops.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "battery.h"
#include "fault.h"
#include "harness.h"
#include "quorix_call.h"
#include "registers.h"

namespace {

using tb::AesMode;
using tb::Battery;

class Checks : public tbtest::ScriptedTest {
 protected:
  // A fresh platform with the main dialog, the stand-in disarmed, the constant registers and a
  // parameter set for (26), as the battery leaves them before its cycles.
  void Prepare(Battery &b) {
    FreshPlatform();
    P().CreateMainDialog(tb::TestbenchDialogLayout());
    // Disarms before the library is used: a fault left armed by the previous case could otherwise
    // spoil the constants or the parameter generation below.
    qxfault::Reset();
    qx::PutReg(qx::Int32Image(0), tb::reg::kZero);
    qx::PutReg(qx::Int32Image(1), tb::reg::kOne);
    qx::PutReg(qx::Int32Image(2), tb::reg::kTwo);
    // The check for (26) takes its parameters from saved_p and saved_g, so a Battery that skipped
    // this step would have none to put back.
    qx::Call(QX_DH_GENPARAMS, b.dh_bits, tb::reg::kDhP, tb::reg::kDhG);
    b.saved_p = qx::GetReg(tb::reg::kDhP);
    b.saved_g = qx::GetReg(tb::reg::kDhG);
    // The second reset clears the calls counted during the setup, such as QX_DH_GENPARAMS, so that
    // the counts a test reads afterwards belong to the check alone.
    qxfault::Reset();
  }
  // GoogleTest runs this even after a fatal assertion has ended the test body, so an armed fault
  // cannot reach the next test.
  void TearDown() override { qxfault::Reset(); }
};

// One fault and its full outcome. The lines are compared with the whole log, so an additional line
// fails the case just as a lost one does. The errors and the pause are totals over the single
// armed run.
struct Case {
  const char *label;
  std::function<void(Battery &)> check;
  std::function<void()> arm;
  std::vector<std::string> lines;
  int errors;
  int pause_ms;
  std::function<void()> after = nullptr;  // further expectations, faults still armed
};

// Heading that comes before every (26) failure, so it appears once per error: three times when
// Alice's step, Bob's shared key and the key comparison all fail.
const char kDh[] = "Error in (26) Test for Diffie-Hellman algorithm";

// Builds the table without arming anything: each fault sits in a function that the test calls
// later, after Prepare. The helpers capture by value because the functions they return outlive the
// helper's own parameters. The captured names are string literals, so the copied pointers stay
// valid.
std::vector<Case> FailureCases() {
  using qxfault::ArmPredicate;
  using qxfault::ArmReturn;
  using qxfault::ArmReturnAfter;
  using qxfault::ArmWrongResult;
  // With times at -1 every call gives a wrong result, and skip lets that many calls through first.
  // Check (30) shows all three uses: times 1 breaks only (30)a, times 1 with skip 1 breaks only
  // (30)b, and the defaults break both, for two errors and 20000 ms.
  auto wrong = [](const char *name, int times = -1, int skip = 0, int arg = -1) {
    return [=] { ArmWrongResult(name, times, skip, arg); };
  };
  // The forced value comes first here, before times and skip. For (9), value 1 once makes the
  // random number look like zero on the first call, while value 0 with skip 1 leaves that call
  // alone and denies the real zero on the second.
  auto forced = [](const char *name, int32_t value, int times = -1, int skip = 0) {
    return [=] { ArmPredicate(name, value, times, skip); };
  };
  // Makes an after step that proves which calls were made or left out, for instance that
  // QX_ISPRIME_RB is not reached once QX_ISPRIME_F has said no in (15).
  auto calls = [](const char *name, int n) { return [=] { EXPECT_EQ(qxfault::CallCount(name), n) << name; }; };
  // CheckAes needs a mode, a size limit and a key length, so they are bound here to fit the
  // one-argument signature that the table stores.
  auto aes = [](AesMode mode, int max_bytes, int bits) {
    return [=](Battery &b) { tb::CheckAes(b, mode, max_bytes, bits); };
  };
  auto block = [](int bits) { return [=](Battery &b) { tb::CheckAesBlock(b, bits); }; };
  // (15) needs a prime in its work register 1: 2^32 - 5.
  auto fast_on_prime = [](Battery &b) {
    // Registers hold the least significant byte first, so these bytes read as 0xfffffffb =
    // 4294967291. None of them is zero, so the literal is not cut short when it is taken as a C
    // string.
    qx::PutReg("\xfb\xff\xff\xff", tb::reg::kW1);
    tb::CheckFastPrimeTests(b);
  };
  // Empties register r before the check, so a skipped call leaves a known value.
  auto emptied = [](int32_t r, void (*check)(Battery &)) {
    // Prepare sets only the constant and parameter registers, so r would still hold the value from
    // the unarmed run. In the Alice 3 case that would be a usable public value, and Bob's step 2
    // would not return 2.
    return [=](Battery &b) {
      qx::PutReg("", r);
      check(b);
    };
  };
  // ArmReturn gives the code in place of the call, so nothing is written, while ArmReturnAfter
  // lets the call do its work and changes only the returned code. That is why a faked decrypt code
  // in (19) logs one line with 0 errors, but a faked encrypt code also fails the comparison.
  // Pauses add up per report: 2000 ms for the code and 2000 ms for the comparison make 4000, with
  // one error.
  return {
      {"(1)a", tb::CheckAddSub, wrong("QX_SUB"), {"Error in (1)a qx_Add , qx_Sub"}, 1, 10000},
      {"(1)b", tb::CheckAddDouble, wrong("QX_MULBY2"), {"Error in (1)b qx_Add , qx_MulBy2"}, 1, 10000},
      {"(2)a", tb::CheckDivMul, wrong("QX_ADD"), {"Error in (2)a qx_Mul, qx_Div"}, 1, 0},
      // Both halves of the or-else wrong: one line, one error, the second comparison not made.
      {"(2)b", tb::CheckDivHalf, [] { ArmWrongResult("QX_DIVBY2", -1, 0, 1); ArmWrongResult("QX_DIVBY2", -1, 0, 2); },
       {"Error in (2)b qx_Div , qx_DivBy2"}, 1, 0, calls("QX_ISNOTEQUAL", 1)},
      {"(3)", tb::CheckMulDouble, wrong("QX_MULBY2"), {"Error in (3) qx_Mul, qx_MulBy2"}, 1, 0},
      {"(4)", tb::CheckDivHalfLarge, wrong("QX_DIVBY2", -1, 0, 2), {"Error in (4) qx_Div, qx_DivBy2"}, 1, 0,
       calls("QX_ISNOTEQUAL", 2)},
      {"(5)", tb::CheckDecimal, wrong("QX_DEC2HUGE"), {"Error in (5) qx_Huge2Dec , qx_Dec2Huge"}, 1, 0},
      {"(6)", tb::CheckPow, wrong("QX_POW"), {"Error in (6) qx_Pow"}, 1, 2000},
      {"(7)", tb::CheckPowMod, wrong("QX_POWMOD"), {"Error in (7) qx_PowMod"}, 1, 2000},
      // (8a) sees "not less", (8b) sees "less": two lines, two errors, both pauses.
      {"(8)", tb::CheckLess, [] { ArmPredicate("QX_ISLESS", 0, 1); ArmPredicate("QX_ISLESS", 1, 1, 1); },
       {"Error in (8a) qx_IsLess", "Error in (8b) q_IsLess"}, 2, 4000},
      {"(9) random is zero", tb::CheckZero, forced("QX_ISZERO", 1, 1), {"Error in (9) qx_IsZero"}, 1, 2000,
       calls("QX_ISZERO", 1)},
      {"(9) zero is not", tb::CheckZero, forced("QX_ISZERO", 0, 1, 1), {"Error in (9) qx_IsZero"}, 1, 2000},
      {"(10)", tb::CheckOdd, forced("QX_ISODD", 0, 1, 1), {"Error in (10) qx_IsOdd"}, 1, 2000},
      {"(11)", tb::CheckEqual, forced("QX_ISEQUAL", 1, 1, 1), {"Error in (11) qx_IsEqual"}, 1, 2000},
      {"(12)", tb::CheckGcdOfPrimes, wrong("QX_GCD"), {"Error in (12) qx_GCD"}, 1, 2000},
      // No inverse reported: no verdict at all.
      {"(13) no inverse", tb::CheckModInv, [] { ArmReturn("QX_MODINV", 1); }, {}, 0, 0, calls("QX_MUL", 0)},
      {"(13) bound", tb::CheckModInv, forced("QX_ISRELPRIME", 0),
       {"Error in (13) qx_IsRelPrime: no coprime modulus in 1000 draws"}, 1, 2000,
       [] {
         // With every modulus reported as not coprime, only the bound can end the loop.
         EXPECT_EQ(qxfault::CallCount("QX_ISRELPRIME"), tb::kRedrawBound);
         // Just one draw more than there are coprimality tests: a loop that redrew both operands
         // each time would need about twice the bound.
         EXPECT_EQ(qxfault::CallCount("QX_GENERATERANDOM"), tb::kRedrawBound + 1);
         // Giving up must also skip the inversion, as the last modulus drawn was not accepted.
         EXPECT_EQ(qxfault::CallCount("QX_MODINV"), 0);
       }},
      {"(14)", tb::CheckPrimeGcd, wrong("QX_GCD"), {"Error in (14) qx_GeneratePrimes, qx_GCD"}, 1, 2000},
      {"(15)", fast_on_prime, forced("QX_ISPRIME_F", 0),
       {"Error in (15) (qx_IsPrime_Div, qx_IsPrime_F, qx_IsPrime_RB"}, 1, 2000, calls("QX_ISPRIME_RB", 0)},
      {"(16)", tb::CheckFastEvenTests, forced("QX_ISPRIME_RB", 1),
       {"Error in (16) (qx_IsPrime_Div, qx_IsPrime_F, qx_IsPrime_RB"}, 1, 2000},
      {"(17)", tb::CheckSlowPrime, forced("QX_ISPRIME_SLOW", 0), {"Error in (17) qx_IsPrime_Slow"}, 1, 2000},
      {"(18)", tb::CheckSlowEven, forced("QX_ISPRIME_SLOW", 1), {"Error in (18) qx_IsPrime_Slow"}, 1, 2000},
      {"(19)", tb::CheckRsa, wrong("QX_DECRYPT_RSA"),
       {"Error in (19) qx_Encrypt_RSA, qx_Decrypt_RSA", "Decrypted ciphertext does not equal original plaintext..."},
       1, 2000},
      // The return-value lines only report; with the ciphertext skipped the comparison fails too.
      {"(19) encrypt 1", emptied(tb::reg::kRsaCipher, tb::CheckRsa), [] { ArmReturn("QX_ENCRYPT_RSA", 1); },
       {"Plaintext length is not a multiple of 4 bytes!", "Error in (19) qx_Encrypt_RSA, qx_Decrypt_RSA",
        "Decrypted ciphertext does not equal original plaintext..."},
       1, 4000},
      {"(19) encrypt 2", emptied(tb::reg::kRsaCipher, tb::CheckRsa), [] { ArmReturn("QX_ENCRYPT_RSA", 2); },
       {"Plaintext is larger than modulus!", "Error in (19) qx_Encrypt_RSA, qx_Decrypt_RSA",
        "Decrypted ciphertext does not equal original plaintext..."},
       1, 4000},
      {"(19) decrypt 1", tb::CheckRsa, [] { ArmReturnAfter("QX_DECRYPT_RSA", 1); },
       {"Ciphertext length is not a multiple of 4 bytes!"}, 0, 2000},
      {"(19) decrypt 2", tb::CheckRsa, [] { ArmReturnAfter("QX_DECRYPT_RSA", 2); },
       {"Ciphertext is larger than modulus!"}, 0, 2000},
      {"(19) bound", tb::CheckRsa, forced("QX_ISLESS", 0),
       {"Error in (19) qx_IsLess: no plaintext below the modulus in 1000 draws"}, 1, 2000,
       [] {
         // Equality with the bound shows that the check makes no random draws outside its redraw
         // loop.
         EXPECT_EQ(qxfault::CallCount("QX_GENERATERANDOM"), tb::kRedrawBound);
         // A plaintext that was not found to be below the modulus must not reach the encryption.
         EXPECT_EQ(qxfault::CallCount("QX_ENCRYPT_RSA"), 0);
       }},
      {"(21) CBC 128", aes(AesMode::Cbc, 50, 128), wrong("QX_DECRYPT_AES_CBC"),
       {"(21) qx_Encrypt_AES_CBC, qx_Decrypt_AES_CBC, 128 bit key"}, 1, 2000},
      {"(21) CBC 192", aes(AesMode::Cbc, 50, 192), wrong("QX_DECRYPT_AES_CBC"),
       {"(21) qx_Encrypt_AES_CBC, qx_Decrypt_AES_CBC, 192 bit key"}, 1, 2000},
      {"(21) CBC 256", aes(AesMode::Cbc, 150, 256), wrong("QX_DECRYPT_AES_CBC"),
       {"(21) qx_Encrypt_AES_CBC, qx_Decrypt_AES_CBC, 256 bit key"}, 1, 2000},
      {"(21) ECB 128", aes(AesMode::Ecb, 50, 128), wrong("QX_DECRYPT_AES_ECB"),
       {"(21) qx_Encrypt_AES_ECB, qx_Decrypt_AES_ECB, 128 bit key"}, 1, 2000},
      {"(21) ECB 192", aes(AesMode::Ecb, 50, 192), wrong("QX_DECRYPT_AES_ECB"),
       {"(21) qx_Encrypt_AES_ECB, qx_Decrypt_AES_ECB, 192 bit key"}, 1, 2000},
      {"(21) ECB 256", aes(AesMode::Ecb, 150, 256), wrong("QX_DECRYPT_AES_ECB"),
       {"(21) qx_Encrypt_AES_ECB, qx_Decrypt_AES_ECB, 256 bit key"}, 1, 2000},
      {"(23) 128", block(128), wrong("QX_DECRYPT_AES_1BLOCK"),
       {"(23) qx_Encrypt_AES_1Block, qx_Decrypt_AES_1Block, 128 bit key"}, 1, 2000},
      {"(23) 192", block(192), wrong("QX_DECRYPT_AES_1BLOCK"),
       {"(23) qx_Encrypt_AES_1Block, qx_Decrypt_AES_1Block, 192 bit key"}, 1, 2000},
      {"(23) 256", block(256), wrong("QX_DECRYPT_AES_1BLOCK"),
       {"(23) qx_Encrypt_AES_1Block, qx_Decrypt_AES_1Block, 256 bit key"}, 1, 2000},
      {"(24)", tb::CheckHex, wrong("QX_HEX2HUGE"), {"Error in (24) qx_Huge2Hex, qx_Hex2Huge"}, 1, 2000},
      {"(25) wrong number", tb::CheckBase64, wrong("QX_BASE642HUGE"),
       {"Error in (25) qx_Huge2Base64, qx_Base642Huge"}, 1, 2000},
      // The decoder rejects the broken-up text: both sub-tests fail.
      {"(25) rejected", emptied(tb::reg::kW4, tb::CheckBase64), [] { ArmReturn("QX_BASE642HUGE", 1); },
       {"Error in (25) qx_Huge2Base64, qx_Base642Huge", "Base64 string was not a multiple of 4 bytes!",
        "Error in (25) qx_Huge2Base64, qx_Base642Huge"},
       2, 4000},
      {"(26) keys differ", tb::CheckDiffieHellman, wrong("QX_DH_STEP2", 1),
       {kDh, "Calculated shared keys do NOT match!"}, 1, 2000},
      // Alice's step returns 3 and writes nothing: every later step still runs, Bob's shared key
      // then fails on the empty public value, and the keys differ.
      {"(26) Alice 3", emptied(tb::reg::kAlicePublic, tb::CheckDiffieHellman), [] { ArmReturn("QX_DH_STEP1", 3, 1); },
       {kDh, "Return value: 3", "Alice: Illegal input parameter", kDh, "Return value: 2",
        "Calculating Bobs shared key: Illegal input parameter", kDh, "Calculated shared keys do NOT match!"},
       3, 6000,
       [] {
         // Two calls to each step show that Alice's failure does not cut the exchange short: Bob's
         // step 1 and both shared keys are still computed.
         EXPECT_EQ(qxfault::CallCount("QX_DH_STEP1"), 2);
         EXPECT_EQ(qxfault::CallCount("QX_DH_STEP2"), 2);
       }},
      {"(26) Bob 1", tb::CheckDiffieHellman, [] { ArmReturnAfter("QX_DH_STEP1", 1, 1, 1); },
       {kDh, "Return value: 1", "Bob: Illegal input parameter"}, 1, 2000},
      {"(26) Alice's key 2", tb::CheckDiffieHellman, [] { ArmReturnAfter("QX_DH_STEP2", 2, 1); },
       {kDh, "Return value: 2", "Calculating Alices shared key: Illegal input parameter"}, 1, 2000},
      {"(27)", tb::CheckBinary, wrong("QX_BIN2HUGE"), {"Error in (27) qx_Huge2Bin , qx_Bin2Huge"}, 1, 0},
      {"(28)a", tb::CheckIncr, wrong("QX_INCR"), {"(28)a: qx_Incr"}, 1, 10000},
      {"(29)a", tb::CheckDecr, wrong("QX_DECR"), {"(29)a: qx_Decr"}, 1, 10000},
      {"(30)a", tb::CheckArcFour, wrong("QX_DECRYPT_ARC4", 1), {"(30)a:  qx_Encrypt_Arc4, qx_Decrypt_Arc4"}, 1,
       10000},
      {"(30)b", tb::CheckArcFour, wrong("QX_DECRYPT_ARC4", 1, 1), {"(30)b:  qx_Encrypt_Arc4, qx_Decrypt_Arc4"}, 1,
       10000},
      {"(30)a and b", tb::CheckArcFour, wrong("QX_DECRYPT_ARC4"),
       {"(30)a:  qx_Encrypt_Arc4, qx_Decrypt_Arc4", "(30)b:  qx_Encrypt_Arc4, qx_Decrypt_Arc4"}, 2, 20000},
  };
}

// Every case runs twice. The unarmed run shows that the check passes on the real library, so the
// lines of the armed run can be put down to the fault and not to a check that fails anyway.
TEST_F(Checks, EachPassesUnarmedAndFailsWithItsExactLines) {
  for (const Case &c : FailureCases()) {
    SCOPED_TRACE(c.label);
    Battery unarmed;
    Prepare(unarmed);
    c.check(unarmed);
    // A passing check is silent, so the log has to be empty and not just free of error lines.
    EXPECT_EQ(Log(), std::vector<std::string>{});
    EXPECT_EQ(unarmed.errors, 0);
    EXPECT_EQ(unarmed.tests_done, 1);

    // A new Battery, because errors and tests_done add up in it; the unarmed run has already
    // brought tests_done to 1.
    Battery b;
    Prepare(b);
    // Has to follow Prepare, whose resets would wipe the fault out again.
    c.arm();
    c.check(b);
    EXPECT_EQ(Log(), c.lines);
    EXPECT_EQ(b.errors, c.errors);
    // A check counts as one test however many errors it reports: (8) gives two errors and still
    // one test.
    EXPECT_EQ(b.tests_done, 1);
    EXPECT_EQ(P().PauseTotalMs(), c.pause_ms);
    // Runs before the next Prepare clears the call counts it looks at.
    if (c.after) c.after();
  }
}

// The operands are random, so the expected lines cannot be written out. They are rebuilt from the
// work registers, which works only as long as the check leaves these as they were when it logged
// them.
TEST_F(Checks, ModInvFailureShowsTheOperandsAndTheInverseInHex) {
  Battery b;
  Prepare(b);
  qxfault::ArmWrongResult("QX_MODINV");
  tb::CheckModInv(b);
  // Disarmed before the test makes library calls of its own for the expected text.
  qxfault::Reset();
  std::vector<std::string> expected{"Error in (13) qx_ModInv"};
  const int32_t kScratch = 20;  // a register no check uses
  // Takes the three work registers in the order in which the log has to show them.
  for (int32_t k = tb::reg::kW1; k <= tb::reg::kW3; ++k) {
    qx::Call(QX_HUGE2HEX, k, kScratch);
    expected.push_back(qx::GetReg(kScratch));
    // Without this, a conversion that gave nothing would match an empty log line and the test
    // would still pass.
    EXPECT_FALSE(expected.back().empty());
  }
  EXPECT_EQ(Log(), expected);
  EXPECT_EQ(b.errors, 1);
  EXPECT_EQ(P().PauseTotalMs(), 2000);
}

// The value 2 is the telling one: it counts as true in a plain C++ condition, yet it must not
// cause a swap. Without a swap the identity still holds for a smaller dividend: 3 divided by 10
// gives q = 0 and r = 3, and 0 * 10 + 3 = 3.
TEST_F(Checks, DivMulSwapsOnlyOnExactlyOne) {
  for (int32_t less : {1, 2, 0}) {
    SCOPED_TRACE(less);
    Battery b;
    Prepare(b);
    qxfault::ArmPredicate("QX_ISLESS", less);
    tb::CheckDivMul(b);
    EXPECT_EQ(qxfault::CallCount("QX_SWAPREG"), less == 1 ? 1 : 0);
    EXPECT_EQ(b.errors, 0);  // q b + r = a holds either way
  }
}

TEST_F(Checks, PowMultipliesExactlyExponentTimesAndIncrRestoresTheConstantOne) {
  // The exponent is drawn at random, so repeated rounds try the range and the multiplication count
  // on several values.
  for (int round = 0; round < 20; ++round) {
    Battery b;
    Prepare(b);
    tb::CheckPow(b);
    std::string e = qx::GetReg(tb::reg::kW2);
    // The exponent is one 32-bit number stored low byte first. As it is at most 10, e[0] alone
    // holds its value.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_GE(e[0], 2);
    EXPECT_LE(e[0], 10);
    // Exactly e products means that the running product starts at one: for an exponent of 3 the
    // check multiplies three times, not twice.
    EXPECT_EQ(qxfault::CallCount("QX_MUL"), e[0]);
    // Registers 4 and 1 are multiplied and the product goes back to 4, so register 4 carries the
    // running product and register 1 the base.
    EXPECT_EQ(qxfault::LastArguments("QX_MUL"), (std::vector<int32_t>{4, 1, 4}));
  }
  Battery b;
  Prepare(b);
  // Spoils the constant after Prepare has set it, so the 1 found afterwards can only have been
  // written by the check.
  qx::PutReg(qx::Int32Image(5), tb::reg::kOne);
  tb::CheckIncr(b);
  EXPECT_EQ(qx::GetReg(tb::reg::kOne), qx::Int32Image(1));
  EXPECT_EQ(b.errors, 0);
}

}  // namespace
