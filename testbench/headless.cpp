// headless.cpp  The headless platform and the runs of the command line's modes on it: the same
// start-up log, battery and file generators as the window, with the log printed as it grows.
#include "headless.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "battery_report.h"
#include "services.h"
#include "testbench.h"

namespace tb {

namespace {

// CR LF as a newline, for text printed to a terminal or a log file.
std::string WithNewlines(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

void PrintLine(const std::string &line) {
  std::string out = WithNewlines(line) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(std::map<std::string, std::string> answers, bool pauses,
                                   std::function<void(const std::string &)> log_line)
    : answers_(std::move(answers)), pauses_(pauses), log_line_(std::move(log_line)) {}

std::string HeadlessPlatform::AskText(const std::string &prompt, const std::string &, const std::string &default_text,
                                      bool) {
  auto it = answers_.find(prompt);
  return it == answers_.end() ? default_text : it->second;
}

void HeadlessPlatform::ShowMessage(const std::string &text, const std::string &) {
  std::string out = "testbench: " + WithNewlines(text) + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

void HeadlessPlatform::Pause(int ms) {
  if (pauses_ && ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}


void HeadlessPlatform::RunMainDialog(qx::DialogCallback) {
  throw std::logic_error("the headless platform has no main dialog to run");
}

void HeadlessPlatform::AppendControlText(int id, const std::string &text) {
  texts_[id] += text;
  if (id != kLogPane) return;
  // Every log line comes with the line break before it.
  std::string line = text.rfind("\r\n", 0) == 0 ? text.substr(2) : text;
  log_line_(line);
}

int RunHeadless(const CommandLine &line) {
  std::map<std::string, std::string> answers;
  auto answer = [&answers](const char *prompt, const std::string &value) {
    if (!value.empty()) answers[prompt] = value;
  };

  if (line.mode == Mode::Battery) {
    answer("For how long do you want to perform tests (in minutes):", line.minutes);
    // Fails early, before the battery has run, when the report cannot be written.
    std::ofstream junit;
    if (!line.junit_file.empty()) {
      junit.open(line.junit_file, std::ios::binary | std::ios::trunc);
      if (!junit) {
        std::fprintf(stderr, "testbench: cannot write the JUnit report %s\n", line.junit_file.c_str());
        return 2;
      }
    }
    BatteryReport report([&line](const std::string &text) { PrintLine(text); }, line.quiet);
    HeadlessPlatform platform(answers, line.pauses, [&report](const std::string &text) { report.Line(text); });
    qx::SetCurrentPlatform(&platform);
    platform.SetDefaultCaption(kTestbenchTitle);
    qx::SeedRandom(qx::ClockSeconds());
    WriteBanner();
    RunTestBattery(&report);
    report.Finish();
    qx::SetCurrentPlatform(nullptr);
    if (junit.is_open()) {
      junit << report.JUnitXml();
      junit.close();
      if (!junit) {
        std::fprintf(stderr, "testbench: cannot write the JUnit report %s\n", line.junit_file.c_str());
        return 2;
      }
    }
    return report.Errors() == 0 ? 0 : 1;
  }

  const bool bbs = line.mode == Mode::Bbs;
  answer(bbs ? "Enter bitlength of BBS modulus:" : "Enter bitlength of RSA modulus:", line.bits);
  answer("Multiple bits per calculation? (y/n):", line.multi);
  answer("How many kbytes to generate:", line.kbytes);
  // A run that wrote its file ends with "Data was generated..."; one that did not says why instead.
  bool generated = false;
  HeadlessPlatform platform(answers, true, [&generated](const std::string &text) {
    PrintLine(text);
    if (text == "Data was generated...") generated = true;
  });
  qx::SetCurrentPlatform(&platform);
  platform.SetDefaultCaption(kTestbenchTitle);
  qx::SeedRandom(qx::ClockSeconds());
  WriteBanner();
  if (bbs)
    GenerateBbsFile();
  else
    GenerateRsaFile();
  qx::SetCurrentPlatform(nullptr);
  return generated ? 0 : 1;
}

}  // namespace tb
