// main_wx.cpp  The testbench program: the window on the wx platform, or with arguments one of the
// modes that need no display (command_line.h), which never start the toolkit.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "command_line.h"
#include "headless.h"
#include "library_binding.h"
#include "quorix.h"
#include "testbench.h"
#include "wx_platform.h"

int main(int argc, char **argv) {
  const tb::CommandLine line = tb::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.error.empty()) {
    std::fprintf(stderr, "testbench: %s\nTry \"testbench --help\".\n", line.error.c_str());
    return 2;
  }
  if (line.mode == tb::Mode::Help) {
    std::fputs(tb::UsageText().c_str(), stdout);
    return 0;
  }
  std::string error;
  if (!tb::BindLibrary(error)) {
    std::fprintf(stderr, "testbench: %s\n", error.c_str());
    return 2;
  }
  if (line.mode == tb::Mode::Window) return qx::RunWxProgram(argc, argv, tb::TestbenchMain);
  if (line.mode == tb::Mode::Version) {
    const int32_t version = QX_VERSION();
    std::string path = tb::LibraryPath();
    std::printf("testbench %s\nlibquorix %s%s\n", tb::kTestbenchVersion, tb::VersionText(version).c_str(),
                path.empty() ? "" : (" (" + path + ")").c_str());
    if (version < tb::kMinimumLibraryVersion)
      std::fprintf(stderr, "testbench: Loaded QUORIX.dll is an older version!\nIt must be atleast version V%s\n",
                   tb::VersionText(tb::kMinimumLibraryVersion).c_str());
    return 0;
  }
  try {
    return tb::RunHeadless(line);
  } catch (const std::exception &failure) {
    std::fprintf(stderr, "testbench: %s\n", failure.what());
    return 2;
  }
}
