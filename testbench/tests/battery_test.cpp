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

}  // namespace
