// command_line_test.cpp  The command line's accepted forms, and the headless battery's report over
// a scripted battery against the real library: a case for every row of the tables, the lines each
// test wrote, and text that XML readers take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battery.h"
#include "battery_report.h"
#include "command_line.h"
#include "harness.h"

namespace {

TEST(CommandLine, KeepsTheValuesAsTypedAndLeavesTheRestToTheWindowsDefaults) {
  struct Case {
    std::vector<std::string> args;
    tb::Mode mode;
    const char *minutes, *kbytes, *bits, *multi, *junit;
    bool quiet, pauses;
  } cases[] = {
      {{}, tb::Mode::Window, "", "", "", "", "", false, true},
      {{"--battery", "0"}, tb::Mode::Battery, "0", "", "", "", "", false, true},
      {{"--battery=2.5", "--junit", "r.xml", "--quiet", "--no-pauses"}, tb::Mode::Battery, "2.5", "", "", "", "r.xml",
       true, false},
      {{"--junit=r.xml", "--battery", ".5"}, tb::Mode::Battery, ".5", "", "", "", "r.xml", false, true},
      {{"--bbs", "10"}, tb::Mode::Bbs, "", "10", "", "", "", false, true},
      {{"--bits", "256", "--bbs", "1", "--multi=n"}, tb::Mode::Bbs, "", "1", "256", "n", "", false, true},
      {{"--rsa", "0", "--bits", "512"}, tb::Mode::Rsa, "", "0", "512", "", "", false, true},
      {{"--help"}, tb::Mode::Help, "", "", "", "", "", false, true},
      {{"--version"}, tb::Mode::Version, "", "", "", "", "", false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    tb::CommandLine line = tb::ParseCommandLine(c.args);
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.mode, c.mode);
    EXPECT_EQ(line.minutes, c.minutes);
    EXPECT_EQ(line.kbytes, c.kbytes);
    EXPECT_EQ(line.bits, c.bits);
    EXPECT_EQ(line.multi, c.multi);
    EXPECT_EQ(line.junit_file, c.junit);
    EXPECT_EQ(line.quiet, c.quiet);
    EXPECT_EQ(line.pauses, c.pauses);
  }
}

TEST(CommandLine, RefusesWhatIsNoNumberOrDoesNotBelong) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--battery", "1e3"}, {"--battery", "."}, {"--battery", "1.2.3"}, {"--battery", "1234567890"},
           {"--bbs", "2147483648"}, {"--bbs", "-1"}, {"--bits", "128"}, {"--rsa", "1", "--rsa", "2"},
           {"--version", "--help"}, {"--battery", "0", "--junit", ""}, {"battery"}, {"--multi", "y"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_NE(tb::ParseCommandLine(args).error, "");
  }
}

TEST(BatteryReportText, RegistersInHexWithDecimalUpToEightBytesAndXmlSafeText) {
  EXPECT_EQ(tb::RegisterLine(4, ""), "register 4 = 0 (empty)");
  EXPECT_EQ(tb::RegisterLine(4, std::string("\xff\x01", 2)), "register 4 = 0x01ff (2 bytes, 511)");
  EXPECT_EQ(tb::RegisterLine(1, std::string(8, '\xff')), "register 1 = 0xffffffffffffffff (8 bytes, 18446744073709551615)");
  EXPECT_EQ(tb::RegisterLine(9, std::string("\x00\x00\x00\x00\x00\x00\x00\x00\x01", 9)),
            "register 9 = 0x010000000000000000 (9 bytes)");
  EXPECT_EQ(tb::XmlText("a<b>&\"c'\n\t"), "a&lt;b&gt;&amp;&quot;c&apos;\n\t");
  EXPECT_EQ(tb::XmlText(std::string("\r\x00\x7f\xe9", 4)), "\\x0d\\x00\\x7f\\xe9");
}

class Report : public tbtest::ScriptedTest {};

TEST_F(Report, SeesEveryTestOfEveryCycleAndPrintsTheLogAsItGrows) {
  std::vector<std::string> printed;
  tb::BatteryReport report([&printed](const std::string &line) { printed.push_back(line); }, false);
  struct Recorder : tb::BatteryObserver {
    tb::BatteryReport *report;
    std::vector<const void *> seen;
    void OneTimeTestStarts(const tb::OneTimeTest &t) override {
      seen.push_back(&t);
      report->OneTimeTestStarts(t);
    }
    void OneTimeTestEnds(const tb::OneTimeTest &t, const tb::Battery &b) override { report->OneTimeTestEnds(t, b); }
    void CycleStarts(int64_t cycle) override { report->CycleStarts(cycle); }
    void CheckStarts(const tb::CheckRow &c) override {
      seen.push_back(&c);
      report->CheckStarts(c);
    }
    void CheckEnds(const tb::CheckRow &c, const tb::Battery &b) override { report->CheckEnds(c, b); }
  } recorder;
  recorder.report = &report;
  // Two cycles: the clock moves a second a reading, and the battery lasts 1.5 s.
  double now = 1000;
  P().SetClockFunction([&now] { return now += 1.0; });
  P().Answer("0.025");
  tb::RunTestBattery(&recorder);
  for (const std::string &line : Log()) report.Line(line);
  report.Finish();

  std::vector<const void *> expected;
  for (const tb::OneTimeTest &t : tb::OneTimeTests()) expected.push_back(&t);
  for (int cycle = 0; cycle < 2; ++cycle)
    for (const tb::CheckRow &c : tb::CycleChecks()) expected.push_back(&c);
  EXPECT_EQ(recorder.seen, expected);
  EXPECT_EQ(report.Cycles(), 2);
  EXPECT_EQ(report.Errors(), 0);
  EXPECT_EQ(printed, Log());

  const std::string xml = report.JUnitXml();
  size_t cases = 0;
  for (size_t at = xml.find("<testcase "); at != std::string::npos; at = xml.find("<testcase ", at + 1)) ++cases;
  EXPECT_EQ(cases, tb::OneTimeTests().size() + tb::CycleChecks().size());
  EXPECT_EQ(xml.find("<failure"), std::string::npos);
  EXPECT_NE(xml.find("<property name=\"cycles\" value=\"2\"/>"), std::string::npos);
}

}  // namespace
