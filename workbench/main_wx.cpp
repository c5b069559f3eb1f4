// main_wx.cpp  The workbench program on the wx platform. Without arguments it opens its window;
// --help and --version answer on standard output without starting the toolkit.
#include <cstdio>
#include <string>

#include "program.h"
#include "quorix.h"
#include "workbench.h"
#include "wx/wx_platform.h"

namespace {

// The workbench's version, as its title shows it.
constexpr const char *kWorkbenchVersion = "1.03";

std::string Usage(const std::string &program) {
  return "Usage: " + program + "\n       " + program +
         " --help | --version\n"
         "\n"
         "Without arguments the workbench opens its window: an interactive calculator over the QUORIX\n"
         "library. --version prints the workbench's version and the loaded library's.\n";
}

}  // namespace

int main(int argc, char **argv) {
  const std::string program = qx::ProgramName(argc > 0 ? argv[0] : nullptr, "workbench");
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(Usage(program).c_str(), stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    qx::PrintVersion("workbench", kWorkbenchVersion, QX_VERSION(),
                     qx::LibraryFileOf(reinterpret_cast<const void *>(&QX_VERSION)));
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr, "%s: unknown argument \"%s\"\nTry \"%s --help\".\n", program.c_str(), argv[1],
                 program.c_str());
    return 2;
  }
  if (qx::NoDisplay()) {
    std::fprintf(stderr,
                 "%s: no display to open the window on (DISPLAY is not set).\n"
                 "The workbench is a window program; \"%s --help\" lists what it answers without one, and\n"
                 "quorix-script runs it over a script with no display.\n",
                 program.c_str(), program.c_str());
    return 1;
  }
  return qx::RunWxProgram(argc, argv, wb::WorkbenchMain);
}
