// harness.h  What the testbench's tests share: a scripted platform as the current platform, the log
// pane's lines, a scripted clock that reads from a list, and a temporary current directory.
#ifndef QX_TESTBENCH_TESTS_HARNESS_H
#define QX_TESTBENCH_TESTS_HARNESS_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "scripted_platform.h"
#include "summary_line.h"
#include "testbench.h"

namespace tbtest {

// The lines of a log text: every line is preceded by a line break, so the first piece, before the
// first break, is what stood there before the first append (empty for a fresh pane).
inline std::vector<std::string> SplitLog(const std::string &text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (;;) {
    size_t at = text.find("\r\n", from);
    lines.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return lines;
    from = at + 2;
  }
}

// A scripted platform made current for the test's lifetime.
class ScriptedTest : public ::testing::Test {
 protected:
  ScriptedTest() { FreshPlatform(); }
  ~ScriptedTest() override { qx::SetCurrentPlatform(nullptr); }

  // The current scripted platform.
  qx::ScriptedPlatform &P() { return *platform_; }
  const qx::ScriptedPlatform &P() const { return *platform_; }
  // Replaces the platform by a fresh one (a new script, transcript and clock).
  void FreshPlatform() {
    platform_ = std::make_unique<qx::ScriptedPlatform>();
    qx::SetCurrentPlatform(platform_.get());
  }

  // The log pane's appended lines (without the text before the first break).
  std::vector<std::string> Log() const {
    std::vector<std::string> lines = SplitLog(P().ControlTextOf(tb::kLogPane));
    lines.erase(lines.begin());
    return lines;
  }
  // The appended lines from the first one equal to `first` on.
  std::vector<std::string> LogFrom(const std::string &first) const {
    std::vector<std::string> lines = Log();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == first) return std::vector<std::string>(lines.begin() + i, lines.end());
    return {};
  }
  int CountLines(const std::string &line) const {
    int n = 0;
    for (const std::string &l : Log()) n += l == line;
    return n;
  }
  // Runs the program to its end (the script's actions decide how far) and returns its result.
  int RunProgram() { return tb::TestbenchMain(); }

  // A clock that gives the readings in order and fails the run (instead of hanging it) when read
  // once more than the list allows.
  void ClockReadings(std::vector<double> readings) {
    readings_ = std::move(readings);
    next_reading_ = 0;
    P().SetClockFunction([this] {
      if (next_reading_ >= readings_.size()) throw std::runtime_error("the clock was read too often");
      return readings_[next_reading_++];
    });
  }
  size_t ReadingsTaken() const { return next_reading_; }


 private:
  std::unique_ptr<qx::ScriptedPlatform> platform_;
  std::vector<double> readings_;
  size_t next_reading_ = 0;
};

// The battery's lines of a run without failures; `summary` is the tests-done line.
inline std::vector<std::string> BatteryLines(const std::string &summary, const std::string &global_error) {
  return {"Tests started...",
          "One-time tests running..",
          "Checking AES testvectors",
          "Checking ArcFour testvectors",
          "Checking SHA-1 testvectors",
          "Checking SHA-256 testvectors",
          "Checking MD5 testvectors",
          "Diffie-Hellman: Generating parameters P and G",
          "",
          "Continuous tests running..",
          summary,
          "GlobalError:" + global_error,
          "---------------------------"};
}

// A fresh temporary directory as the current directory, for the file generator.
class TempCwd {
 public:
  TempCwd() {
#ifdef _WIN32
    // No mkdtemp: a new directory of a random name in the temporary folder.
    std::random_device seed;
    for (int tries = 0; dir_.empty(); ++tries) {
      if (tries == 100) throw std::runtime_error("no temporary directory");
      std::filesystem::path candidate =
          std::filesystem::temp_directory_path() / ("testbench-files-" + std::to_string(seed()));
      if (std::filesystem::create_directory(candidate)) dir_ = candidate;
    }
#else
    char tmpl[] = "/tmp/testbench-files-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
#endif
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  ~TempCwd() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path &Dir() const { return dir_; }

 private:
  std::filesystem::path dir_, old_;
};

inline std::string ReadFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tbtest

#endif
