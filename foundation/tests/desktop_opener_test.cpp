// desktop_opener_test.cpp  The desktop opener's answer: xdg-open missing, failing, succeeding with
// the address as its one argument, or still running when the wait ends.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "desktop_opener.h"

namespace {

namespace fs = std::filesystem;

class DesktopOpener : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qx-opener-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const char *path = std::getenv("PATH");
    saved_path = path ? path : "";
    setenv("PATH", dir.c_str(), 1);  // only the stand-in opener (or none) is found
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    fs::remove_all(dir);
  }
  // An xdg-open that runs the shell commands given, with its arguments in "$@".
  void Opener(const std::string &commands) {
    const fs::path file = dir / "xdg-open";
    std::ofstream(file) << "#!/bin/sh\n" << commands << "\n";
    chmod(file.c_str(), 0755);
  }
  std::string Read(const std::string &name) {
    std::ifstream in(dir / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir;
  std::string saved_path;
};

TEST_F(DesktopOpener, NoOpenerInstalledFails) { EXPECT_FALSE(qx::OpenWithDesktopOpener("file:///x/a.html")); }

TEST_F(DesktopOpener, TheOpenersExitStatusDecides) {
  Opener("for a in \"$@\"; do echo \"[$a]\"; done > '" + (dir / "args").string() + "'; exit 0");
  EXPECT_TRUE(qx::OpenWithDesktopOpener("file:///x/a b.html"));
  EXPECT_EQ(Read("args"), "[file:///x/a b.html]\n");
  Opener("exit 4");  // xdg-open's "the action failed"
  EXPECT_FALSE(qx::OpenWithDesktopOpener("file:///x/a.html"));
  Opener("kill -9 $$");
  EXPECT_FALSE(qx::OpenWithDesktopOpener("file:///x/a.html"));
}

// An opener that keeps running (a browser in the foreground) has opened the address.
TEST_F(DesktopOpener, AnOpenerStillRunningWhenTheWaitEndsCounts) {
  Opener("exec /bin/sleep 2");  // PATH holds the opener's folder only
  EXPECT_TRUE(qx::OpenWithDesktopOpener("file:///x/a.html", 100));
}

}  // namespace
#endif
