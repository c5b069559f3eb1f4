// battery_test.cpp  The test battery against the real library on the scripted platform: the lines
// of a run, the number of cycles for the answers and clocks that decide it, and the pauses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "quorix.h"
#include "services.h"

namespace {

class Battery : public tbtest::ScriptedTest {
 protected:
  // One battery run answered `answer`, then the dialog closes.
  void RunBattery(const std::string &answer) {
    P().Click(tb::kBatteryButton);
    P().Answer(answer);
    global_error_before_ = QX_GETGLOBALERROR();
    ASSERT_EQ(RunProgram(), 0);
    ASSERT_TRUE(P().Closed());
  }
  // The expected GlobalError text: what the library reports now, and 0 when it was 0 before the
  // run (a working library and well-formed calls leave it alone).
  std::string GlobalErrorText() {
    int32_t now = QX_GETGLOBALERROR();
    if (global_error_before_ == 0) {
      EXPECT_EQ(now, 0);
    }
    return qx::NumberToText(now);
  }
  int32_t global_error_before_ = 0;
};

// Answers that are 0, no number, Cancel or negative give the one-time part and one cycle.
class OneCycle : public Battery, public ::testing::WithParamInterface<const char *> {};

TEST_P(OneCycle, GivesTheFullSequenceOfLines) {
  RunBattery(GetParam());
  EXPECT_EQ(LogFrom("Tests started..."), tbtest::BatteryLines(tbtest::SummaryLine(1), GlobalErrorText()));
  EXPECT_EQ(P().PauseTotalMs(), 0);
  const std::vector<std::string> &t = P().Transcript();
  EXPECT_EQ(std::count(t.begin(), t.end(), "ask \"QUORIX - Testbench V1.03\" \"For how long do you want to perform "
                                           "tests (in minutes):\" \"1\" -> " +
                                               qx::ScriptedPlatform::Quote(GetParam())),
            1);
  auto busy = std::find(t.begin(), t.end(), "pointer busy");
  auto arrow = std::find(t.begin(), t.end(), "pointer arrow");
  EXPECT_LT(busy, arrow);
  EXPECT_NE(arrow, t.end());
}

INSTANTIATE_TEST_SUITE_P(Answers, OneCycle, ::testing::Values("0", "abc", "", "-5"));

TEST_F(Battery, CyclesEndWithTheFirstThatEndsBeyondTheDuration) {
  struct Case {
    const char *answer;
    std::vector<double> readings;  // seed, start, then one per cycle end
    int cycles;
  } cases[] = {
      // One minute: 60 s exactly is not beyond it.
      {"1", {0, 500, 560, 560.001}, 2},
      // Half a minute is 30 s.
      {"0.5", {0, 100, 129.999, 130, 130.001}, 3},
      // Across midnight: 23:59:40 to 00:00:40.5 is 60.5 s.
      {"1", {86000, 86380, 86399, 10, 39.9, 40.5}, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " " + tbtest::SummaryLine(c.cycles));
    FreshPlatform();
    size_t readings = c.readings.size();
    ClockReadings(c.readings);
    RunBattery(c.answer);
    EXPECT_EQ(ReadingsTaken(), readings);
    EXPECT_EQ(LogFrom("Tests started..."), tbtest::BatteryLines(tbtest::SummaryLine(c.cycles), GlobalErrorText()));
  }
}

TEST_F(Battery, ASecondRunCountsOnlyItsOwnTestsAndTheLogKeepsBoth) {
  P().Click(tb::kBatteryButton);
  P().Answer("0");
  RunBattery("0");
  std::vector<std::string> once = tbtest::BatteryLines(tbtest::SummaryLine(1), GlobalErrorText());
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(LogFrom("Tests started..."), twice);
}

// The battery as it is: its tests in order, written out once here, so that a test or check lost,
// doubled or moved in the tables fails, with the summary line of one cycle.
TEST_F(Battery, RunsExactlyTheseTestsInThisOrder) {
  const std::vector<std::string> one_time = {
      "Checking AES testvectors",     "Checking ArcFour testvectors", "Checking SHA-1 testvectors",
      "Checking SHA-256 testvectors", "Checking MD5 testvectors",
  };
  const std::vector<std::string> checks = {
      "(1)a qx_Add, qx_Sub",
      "(1)b qx_Add, qx_MulBy2",
      "(2)a qx_Mul, qx_Div",
      "(2)b qx_Div, qx_DivBy2",
      "(3) qx_Mul, qx_MulBy2",
      "(4) qx_Div, qx_DivBy2",
      "(5) qx_Huge2Dec, qx_Dec2Huge",
      "(6) qx_Pow",
      "(7) qx_PowMod",
      "(8) qx_IsLess",
      "(9) qx_IsZero",
      "(10) qx_IsOdd",
      "(11) qx_IsEqual",
      "(12) qx_GCD",
      "(13) qx_ModInv",
      "(14) qx_GeneratePrimes, qx_GCD",
      "(15) qx_IsPrime_Div, qx_IsPrime_F, qx_IsPrime_RB",
      "(16) qx_IsPrime_Div, qx_IsPrime_F, qx_IsPrime_RB on an even number",
      "(17) qx_IsPrime_Slow",
      "(18) qx_IsPrime_Slow on an even number",
      "(19) qx_Encrypt_RSA, qx_Decrypt_RSA",
      "(21) qx_Encrypt_AES_CBC, qx_Decrypt_AES_CBC, 128 bit key",
      "(21) qx_Encrypt_AES_CBC, qx_Decrypt_AES_CBC, 192 bit key",
      "(21) qx_Encrypt_AES_CBC, qx_Decrypt_AES_CBC, 256 bit key",
      "(21) qx_Encrypt_AES_ECB, qx_Decrypt_AES_ECB, 128 bit key",
      "(21) qx_Encrypt_AES_ECB, qx_Decrypt_AES_ECB, 192 bit key",
      "(21) qx_Encrypt_AES_ECB, qx_Decrypt_AES_ECB, 256 bit key",
      "(23) qx_Encrypt_AES_1Block, qx_Decrypt_AES_1Block, 128 bit key",
      "(23) qx_Encrypt_AES_1Block, qx_Decrypt_AES_1Block, 192 bit key",
      "(23) qx_Encrypt_AES_1Block, qx_Decrypt_AES_1Block, 256 bit key",
      "(24) qx_Huge2Hex, qx_Hex2Huge",
      "(25) qx_Huge2Base64, qx_Base642Huge",
      "(26) Diffie-Hellman",
      "(27) qx_Huge2Bin, qx_Bin2Huge",
      "(28)a qx_Incr",
      "(29)a qx_Decr",
      "(30) qx_Encrypt_Arc4, qx_Decrypt_Arc4",
  };
  ASSERT_EQ(one_time.size(), 5u);
  ASSERT_EQ(checks.size(), 37u);

  // What one cycle runs, as an observer sees it.
  struct Seen : tb::BatteryObserver {
    std::vector<std::string> one_time, checks;
    void OneTimeTestStarts(const tb::OneTimeTest &t) override { one_time.push_back(t.checking); }
    void CheckStarts(const tb::CheckRow &c) override { checks.push_back(std::string(c.label) + " " + c.name); }
  } seen;
  P().CreateMainDialog(tb::TestbenchDialogLayout());
  P().Answer("0");
  tb::RunTestBattery(&seen);
  EXPECT_EQ(seen.one_time, one_time);
  EXPECT_EQ(seen.checks, checks);
  EXPECT_EQ(CountLines(" 42 tests done,  0 errors"), 1);
  EXPECT_EQ(tbtest::SummaryLine(1), " 42 tests done,  0 errors");
}

}  // namespace
