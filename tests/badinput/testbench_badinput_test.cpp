// testbench_badinput_test.cpp  The testbench against bad answers to its prompts, through the
// scripted platform and the real library. Each case runs in a child process with a time bound, in a
// temporary current directory, and must end cleanly with its log lines and files as they should be,
// followed by a Blum-Blum-Shub file of one chunk that works.
//
// Left out: durations and kbyte counts that ask for legitimately huge work ("1e9", "&H7FFFFFFF",
// 255 nines, 100,000 digits as minutes of testing or as 1000-byte chunks: thousands of years of
// battery, or files of a terabyte and more). Those numbers go to no library call; they are the
// user's request.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bounded.h"
#include "scripted_platform.h"
#include "services.h"
#include "testbench.h"
#include "../../testbench/tests/harness.h"

namespace {

using badinput::BadAnswer;
using badinput::BadAnswers;
using badinput::ExpectClean;
using badinput::Problem;
using badinput::RunBounded;

const std::string kDashes(27, '-');

bool Huge(const BadAnswer &bad) {
  return bad.label == "1e9" || bad.label == "&H7FFFFFFF" || bad.label == "255 characters" ||
         bad.label == "100000 digits";
}

bool Has(const std::vector<std::string> &lines, const std::string &line) {
  for (const std::string &l : lines)
    if (l == line) return true;
  return false;
}

long FileSize(const char *name) {
  std::error_code ec;
  auto size = std::filesystem::file_size(name, ec);
  return ec ? -1 : static_cast<long>(size);
}

// The log lines of the command under test (after the banner, before the follow-up).
struct Observed {
  std::vector<std::string> command;
  long bbs_before_follow_up = -1, rsa_size = -1;
};

// Runs the testbench: one click with its answers, then the follow-up BBS file of one chunk.
std::string RunTestbench(int button, const std::vector<std::string> &answers, Observed &seen,
                         std::function<void(qx::ScriptedPlatform &)> clock = nullptr) {
  std::string problems;
  {
    std::ofstream stale("BBS.txt");
    stale << "stale bytes of an earlier run";
  }
  qx::ScriptedPlatform p;
  qx::SetCurrentPlatform(&p);
  p.SetClock(36000.0, 0.0);
  if (clock) clock(p);
  p.Click(button);
  for (const std::string &a : answers) p.Answer(a);
  // The follow-up runs after the command under test has ended.
  p.Click(tb::kBbsButton);
  for (const char *a : {"64", "y", "1"}) p.Answer(a);
  const int result = tb::TestbenchMain();
  if (result != 0) Problem(problems, "TestbenchMain returned " + std::to_string(result));

  std::vector<std::string> lines = tbtest::SplitLog(p.ControlTextOf(tb::kLogPane));
  size_t follow_at = lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == "BBS modulus bitlenght:  64") follow_at = i;
  // Banner: the empty first piece, three lines and the version line.
  const size_t banner = 5;
  if (follow_at < banner) {
    Problem(problems, "the follow-up did not run");
    follow_at = lines.size();
  }
  seen.command.assign(lines.begin() + static_cast<long>(std::min(banner, lines.size())),
                      lines.begin() + static_cast<long>(follow_at));
  seen.rsa_size = FileSize("RSA.txt");
  // The follow-up: one chunk of 1000 bytes, and the success line.
  std::vector<std::string> rest(lines.begin() + static_cast<long>(follow_at), lines.end());
  if (FileSize("BBS.txt") != 1000) Problem(problems, "follow-up BBS.txt has " + std::to_string(FileSize("BBS.txt")) + " bytes");
  if (!Has(rest, "Data was generated...") || Has(rest, "Length of h <> ChunkLen!!"))
    Problem(problems, "follow-up log is not a clean run");
  if (p.RemainingAnswers() != 0) Problem(problems, std::to_string(p.RemainingAnswers()) + " answers were never asked for");
  qx::SetCurrentPlatform(nullptr);
  return problems;
}


std::string Dump(const std::vector<std::string> &lines) {
  std::string out;
  for (const std::string &l : lines) out += "    | " + qx::ScriptedPlatform::Quote(l) + "\n";
  return out;
}

// Not a number, empty or negative: zero minutes, so exactly one cycle.
TEST(TestbenchBadInput, BatteryDurationThatIsNoNumberRunsOneCycle) {
  for (const BadAnswer &bad : BadAnswers()) {
    if (Huge(bad)) continue;
    ExpectClean("duration = " + bad.label, [&] {
      Observed seen;
      std::string problems = RunTestbench(tb::kBatteryButton, {bad.text}, seen);
      if (!Has(seen.command, tbtest::SummaryLine(1)) || seen.command.empty() || seen.command.back() != kDashes)
        Problem(problems, "not one clean cycle:\n" + Dump(seen.command));
      return problems;
    });
  }
}

TEST(TestbenchBadInput, BbsBitLengthTheLibraryRefusesIsLoggedAndWritesNothing) {
  for (const BadAnswer &bad : BadAnswers()) {
    ExpectClean("BBS bit length = " + bad.label, [&] {
      Observed seen;
      std::string problems = RunTestbench(tb::kBbsButton, {bad.text, "y", "1"}, seen);
      const std::string bits_line = "BBS modulus bitlenght: " + qx::NumberToText(qx::TextToInt32(bad.text.substr(0, 255)));
      if (seen.command.empty() || seen.command.front() != bits_line) Problem(problems, "no line " + bits_line);
      // The refused set-up gives no bytes: the log says so, and nothing is claimed beyond it.
      if (!Has(seen.command, "No BBS generator for this bit length: no data written") &&
          !Has(seen.command, "Length of h <> ChunkLen!!") && !Has(seen.command, "Could not write BBS.txt"))
        Problem(problems, "the missing bytes are not in the log:\n" + Dump(seen.command));
      return problems;
    });
  }
}

TEST(TestbenchBadInput, BbsSwitchAnswersOtherThanYStillWriteTheFile) {
  for (const BadAnswer &bad : BadAnswers()) {
    ExpectClean("BBS switch = " + bad.label, [&] {
      Observed seen;
      std::string problems = RunTestbench(tb::kBbsButton, {"64", bad.text, "1"}, seen);
      if (!Has(seen.command, "Data was generated...") || Has(seen.command, "Length of h <> ChunkLen!!"))
        Problem(problems, "not a clean run:\n" + Dump(seen.command));
      return problems;
    });
  }
}

TEST(TestbenchBadInput, KbyteCountThatIsNoNumberWritesNoChunk) {
  for (int button : {tb::kBbsButton, tb::kRsaButton}) {
    for (const BadAnswer &bad : BadAnswers()) {
      if (Huge(bad)) continue;
      ExpectClean(std::string(button == tb::kBbsButton ? "BBS" : "RSA") + " count = " + bad.label, [&] {
        Observed seen;
        std::vector<std::string> answers = button == tb::kBbsButton ? std::vector<std::string>{"64", "y", bad.text}
                                                                : std::vector<std::string>{"64", bad.text};
        std::string problems = RunTestbench(button, answers, seen);
        if (!Has(seen.command, "Data was generated...")) Problem(problems, "no end line:\n" + Dump(seen.command));
        if (button == tb::kRsaButton && seen.rsa_size > 0) Problem(problems, "RSA.txt has bytes");
        return problems;
      });
    }
  }
}

// A bit length the key generation refuses: no seed can be drawn below a missing modulus, and the
// run must say so and end promptly, writing nothing.
TEST(TestbenchBadInput, RsaBitLengthTheLibraryRefusesEndsPromptlyWithoutData) {
  for (const BadAnswer &bad : BadAnswers()) {
    ExpectClean("RSA bit length = " + bad.label, [&] {
      Observed seen;
      std::string problems = RunTestbench(tb::kRsaButton, {bad.text, "1"}, seen);
      if (Has(seen.command, "Data was generated...")) Problem(problems, "data claimed without a key");
      if (seen.rsa_size > 0) Problem(problems, "RSA.txt has " + std::to_string(seen.rsa_size) + " bytes");
      if (seen.command.empty() || seen.command.back() != kDashes) Problem(problems, "no end line:\n" + Dump(seen.command));
      return problems;
    });
  }
}

// A battery of more than a day (1500 minutes) on a clock that moves 12 hours at every reading must
// end after its time has passed, three or four readings. The clock gives up after 40 readings, so a
// battery that never ends fails instead of running on.
TEST(TestbenchBadInput, BatteryLongerThanADayEndsOnceItsTimeHasPassed) {
  ExpectClean("duration = 1500 minutes", [&] {
    Observed seen;
    int readings = 0;
    double now = 36000.0;
    std::string problems = RunTestbench(tb::kBatteryButton, {"1500"}, seen, [&](qx::ScriptedPlatform &p) {
      p.SetClockFunction([&] {
        if (++readings > 40) throw std::runtime_error("clock read 40 times: the battery did not end after 1500 minutes");
        double reading = now;
        now += 43200.0;
        if (now >= 86400.0) now -= 86400.0;
        return reading;
      });
    });
    if (!Has(seen.command, tbtest::SummaryLine(3)) &&
        !Has(seen.command, tbtest::SummaryLine(4)))
      Problem(problems, "not three or four cycles:\n" + Dump(seen.command));
    return problems;
  });
}

}  // namespace
