// report_fault_test.cpp  The headless battery's report against the fault stand-in: a failing
// one-time test, a check failing with the registers it uses, a check whose return-value line
// counts no error, and --quiet showing only the failing tests' lines and the summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battery_report.h"
#include "fault.h"
#include "harness.h"
#include "headless.h"
#include "two_cycles.h"
#include "quorix_call.h"
#include "registers.h"

namespace {

class HeadlessReport : public ::testing::Test {
 protected:
  HeadlessReport() { qxfault::Reset(); }
  ~HeadlessReport() override {
    qxfault::Reset();
    qx::SetCurrentPlatform(nullptr);
  }
  // One cycle on the headless platform, pauses skipped; returns the JUnit text.
  std::string RunOneCycle(bool quiet) {
    tb::BatteryReport report([this](const std::string &line) { printed_.push_back(line); }, quiet);
    tb::HeadlessPlatform platform({{tb::Question::BatteryMinutes, "0"}}, false,
                                  [&report](const std::string &line) { report.Line(line); });
    qx::SetCurrentPlatform(&platform);
    tb::RunTestBattery(&report);
    report.Finish();
    errors_ = report.Errors();
    qx::SetCurrentPlatform(nullptr);
    return report.JUnitXml();
  }
  // The element of the test case of that name, up to its end.
  static std::string CaseOf(const std::string &xml, const std::string &name) {
    size_t at = xml.find("name=\"" + name + "\"");
    if (at == std::string::npos) return "";
    size_t end = xml.find("<testcase ", at);
    return xml.substr(at, end == std::string::npos ? std::string::npos : end - at);
  }
  std::vector<std::string> printed_;
  int64_t errors_ = 0;
};

TEST_F(HeadlessReport, FailuresCarryTheirLinesAndRegistersAndOtherLinesGoToTheOutput) {
  qxfault::ArmReturn("QX_CHECKTESTVECTORS_SHA_1", 2);
  qxfault::ArmReturnAfter("QX_ENCRYPT_RSA", 2);
  qxfault::ArmWrongResult("QX_DIVBY2");
  const std::string xml = RunOneCycle(false);
  // SHA-1, (2)b and (4).
  EXPECT_EQ(errors_, 3);
  EXPECT_NE(xml.find("<testsuites name=\"testbench battery\" tests=\"" +
                     std::to_string(tb::OneTimeTests().size() + tb::CycleChecks().size()) + "\" failures=\"3\""),
            std::string::npos);

  std::string sha = CaseOf(xml, "Checking SHA-1 testvectors");
  EXPECT_NE(sha.find("<failure message=\"Error(s) in qx_CheckTestVectors_SHA_1: 2 error(s)\" type=\"test vectors "
                     "failed\">Checking SHA-1 testvectors\nError(s) in qx_CheckTestVectors_SHA_1: 2 error(s)\n</failure>"),
            std::string::npos)
      << sha;

  std::string large = CaseOf(xml, "(4) qx_Div, qx_DivBy2");
  EXPECT_NE(large.find("<failure message=\"Error in (4) qx_Div, qx_DivBy2 (failed in 1 of 1 cycle)\" type=\"check "
                       "failed\">cycle 1:\nError in (4) qx_Div, qx_DivBy2\n"),
            std::string::npos)
      << large;
  // The registers of the row, in its order, as the check left them (the constant 2 among them).
  std::vector<std::string> numbers;
  for (size_t at = large.find("\nregister "); at != std::string::npos; at = large.find("\nregister ", at + 1))
    numbers.push_back(large.substr(at + 10, large.find(' ', at + 10) - at - 10));
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "9", "2", "5", "3", "6"}));
  EXPECT_NE(large.find("\nregister 9 = 0x00000002 (4 bytes, 2)\n"), std::string::npos);

  std::string rsa = CaseOf(xml, "(19) qx_Encrypt_RSA, qx_Decrypt_RSA");
  EXPECT_EQ(rsa.find("<failure"), std::string::npos) << rsa;
  EXPECT_NE(rsa.find("<system-out>Plaintext is larger than modulus!\n</system-out>"), std::string::npos) << rsa;
}

TEST_F(HeadlessReport, QuietShowsOnlyTheFailingTestsLinesAndTheSummary) {
  qxfault::ArmReturn("QX_CHECKTESTVECTORS_MD5", 1);
  qxfault::ArmReturnAfter("QX_ENCRYPT_RSA", 2);
  qxfault::ArmPredicate("QX_ISLESS", 0, 1, 1);
  qxfault::ArmPredicate("QX_ISLESS", 1, 1, 2);
  RunOneCycle(true);
  EXPECT_EQ(printed_, (std::vector<std::string>{"Checking MD5 testvectors",
                                                "Error(s) in qx_CheckTestVectors_MD5: 1 error(s)",
                                                "Error in (8a) qx_IsLess", "Error in (8b) q_IsLess",
                                                tbtest::SummaryLine(1, 3), "GlobalError: 0",
                                                "---------------------------"}));
}

// The counts a CI server shows are of failing cases: two checks failing in each of two cycles are
// two failures, in the report's head and in its suite, each failing in 2 of 2 cycles.
TEST(BatteryReportCounts, FailuresCountFailingCasesNotFailingRuns) {
  qxfault::Reset();
  qxfault::ArmWrongResult("QX_SUB");  // (1)a and (28)a, in every cycle
  tb::BatteryReport report([](const std::string &) {}, true);
  tbtest::RunTwoCycles(report, &report);
  qxfault::Reset();
  ASSERT_EQ(report.Cycles(), 2);
  EXPECT_EQ(report.Errors(), 4);
  const std::string xml = report.JUnitXml();
  EXPECT_NE(xml.find("<testsuites name=\"testbench battery\" tests=\"42\" failures=\"2\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<testsuite name=\"testbench.cycle\" tests=\"37\" failures=\"2\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("message=\"Error in (1)a qx_Add , qx_Sub (failed in 2 of 2 cycles)\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("message=\"(28)a: qx_Incr (failed in 2 of 2 cycles)\""), std::string::npos) << xml;
}

// A check that warns without counting an error in every cycle of a long run keeps the lines of
// its first cycles only, so the report stays small.
TEST(BatteryReportOutput, KeepsTheLinesOfTheFirstRunsOnly) {
  tb::BatteryReport report([](const std::string &) {}, false);
  const auto &checks = tb::CycleChecks();
  auto row = std::find_if(checks.begin(), checks.end(), [](const tb::CheckRow &c) { return std::string(c.label) == "(19)"; });
  ASSERT_NE(row, checks.end());
  const tb::CheckRow &rsa = *row;
  tb::Battery b;
  const int64_t cycles = tb::BatteryReport::kKeptFailures + 2;
  for (int64_t cycle = 1; cycle <= cycles; ++cycle) {
    report.CycleStarts(cycle);
    report.CheckStarts(rsa);
    report.Line("Plaintext is larger than modulus!");
    report.CheckEnds(rsa, b);
  }
  const std::string xml = report.JUnitXml();
  size_t lines = 0;
  for (size_t at = xml.find("Plaintext is larger"); at != std::string::npos; at = xml.find("Plaintext is larger", at + 1))
    ++lines;
  EXPECT_EQ(lines, static_cast<size_t>(tb::BatteryReport::kKeptFailures));
  EXPECT_NE(xml.find("(lines of 2 more cycles not shown)\n</system-out>"), std::string::npos) << xml;
}

}  // namespace
