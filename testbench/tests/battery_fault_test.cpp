// battery_fault_test.cpp  The shell and the battery against the fault stand-in: library versions,
// failing test vectors, a check that fails twice in a cycle, and the global error line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fault.h"
#include "harness.h"
#include "services.h"

namespace {

class FaultedProgram : public tbtest::ScriptedTest {
 protected:
  FaultedProgram() { qxfault::Reset(); }
  ~FaultedProgram() override { qxfault::Reset(); }
  // Index of the first transcript line equal to line (the transcript's size when none is).
  size_t At(const std::string &line) {
    const std::vector<std::string> &t = P().Transcript();
    return std::find(t.begin(), t.end(), line) - t.begin();
  }
  // One battery answered "0" (one cycle), then the dialog closes.
  void RunOneCycle() {
    P().Click(tb::kBatteryButton);
    P().Answer("0");
    ASSERT_EQ(RunProgram(), 0);
  }
};

const std::string kOlderMessage =
    "message \"QUORIX - Testbench V1.03\" \"Loaded QUORIX.dll is an older version!\\r\\nIt must be atleast version "
    "V1.03\"";

TEST_F(FaultedProgram, VersionLineAndTheWarningForOlderLibraries) {
  struct Case {
    int32_t version;
    const char *text;
    bool warned;
  } cases[] = {{102, "1.02", true}, {99, ".99", true}, {103, "1.03", false}, {110, "1.10", false},
               {1234, "12.34", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    FreshPlatform();
    qxfault::Reset();
    qxfault::ArmVersion(c.version);
    if (c.warned) P().Ok();
    // Every command still works afterwards.
    P().Click(tb::kBatteryButton);
    P().Answer("0");
    ASSERT_EQ(RunProgram(), 0);
    EXPECT_EQ(Log()[3], std::string("Version of loaded QUORIX.dll: ") + c.text);
    size_t message = At(kOlderMessage);
    if (c.warned) {
      EXPECT_LT(message, At("run"));  // before the main window is shown
    } else {
      EXPECT_EQ(message, P().Transcript().size());
    }
    EXPECT_EQ(CountLines(tbtest::SummaryLine(1)), 1);
    EXPECT_EQ(P().RemainingAnswers(), 0u);
  }
}

TEST_F(FaultedProgram, FailingTestVectorsAreLoggedCountedOnceAndPauseTenSeconds) {
  struct Case {
    const char *function;
    int32_t failing;
    const char *checking, *failure, *next;
  } cases[] = {
      {"QX_CHECKTESTVECTORS_SHA_1", 2, "Checking SHA-1 testvectors",
       "Error(s) in qx_CheckTestVectors_SHA_1: 2 error(s)", "Checking SHA-256 testvectors"},
      {"QX_CHECKTESTVECTORS_AES", 3, "Checking AES testvectors", "Error(s) in qx_CheckTestVectors_AES: 3 error(s)",
       "Checking ArcFour testvectors"},
      {"QX_CHECKTESTVECTORS_ARC4", 1, "Checking ArcFour testvectors",
       "Error(s) in qx_CheckTestVectors_Arc4: 1 error(s)", "Checking SHA-1 testvectors"},
      {"QX_CHECKTESTVECTORS_SHA_256", 7, "Checking SHA-256 testvectors",
       "Error(s) in qx_CheckTestVectors_SHA_256: 7 error(s)", "Checking MD5 testvectors"},
      {"QX_CHECKTESTVECTORS_MD5", -1, "Checking MD5 testvectors", "Error(s) in qx_CheckTestVectors_MD5:-1 error(s)",
       "Diffie-Hellman: Generating parameters P and G"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.function);
    FreshPlatform();
    qxfault::Reset();
    qxfault::ArmReturn(c.function, c.failing);
    RunOneCycle();
    std::vector<std::string> from = LogFrom(c.checking);
    ASSERT_GE(from.size(), 3u);
    EXPECT_EQ(from[1], c.failure);
    EXPECT_EQ(from[2], c.next);
    EXPECT_EQ(CountLines(tbtest::SummaryLine(1, 1)), 1);
    EXPECT_EQ(P().PauseTotalMs(), 10000);
    // The pause comes between the failure line and the next test.
    size_t pause = At("pause 10000");
    EXPECT_LT(At("append 1007 " + qx::ScriptedPlatform::Quote("\r\n" + std::string(c.failure))), pause);
    EXPECT_LT(pause, At("append 1007 " + qx::ScriptedPlatform::Quote("\r\n" + std::string(c.next))));
  }
}

TEST_F(FaultedProgram, ComparisonFailingBothWaysCountsTwice) {
  // The first QX_ISLESS of a cycle is (2)a's; (8a) and (8b) are the next two.
  qxfault::ArmPredicate("QX_ISLESS", 0, 1, 1);
  qxfault::ArmPredicate("QX_ISLESS", 1, 1, 2);
  RunOneCycle();
  std::vector<std::string> from = LogFrom("Error in (8a) qx_IsLess");
  ASSERT_GE(from.size(), 2u);
  EXPECT_EQ(from[1], "Error in (8b) q_IsLess");
  EXPECT_EQ(CountLines(tbtest::SummaryLine(1, 2)), 1);
  EXPECT_EQ(P().PauseTotalMs(), 4000);
}

TEST_F(FaultedProgram, GlobalErrorIsShownWithItsSignAndParametersAreMadeOncePerRun) {
  qxfault::ArmReturn("QX_GETGLOBALERROR", -3);
  P().Click(tb::kBatteryButton);
  P().Answer("1");
  // Two cycles: the end of the first is 60 s after the start, the second later.
  ClockReadings({0, 1000, 1060, 1060.5});
  ASSERT_EQ(RunProgram(), 0);
  EXPECT_EQ(LogFrom("Tests started..."), tbtest::BatteryLines(tbtest::SummaryLine(2), "-3"));
  EXPECT_EQ(qxfault::CallCount("QX_DH_GENPARAMS"), 1);
  // (26) puts the saved parameters back in each cycle and agrees on a key in both.
  EXPECT_EQ(qxfault::CallCount("QX_DH_STEP1"), 4);
}

}  // namespace
