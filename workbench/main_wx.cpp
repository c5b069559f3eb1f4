// main_wx.cpp  The workbench program on the wx platform. Without arguments it opens its window;
// --help and --version answer on standard output without starting the toolkit.
#if !defined(_WIN32)
#include <dlfcn.h>
#endif

#include <cstdio>
#include <string>

#include "quorix.h"
#include "services.h"
#include "workbench.h"
#include "wx/wx_platform.h"

namespace {

// The workbench's version, as its title shows it.
constexpr const char *kWorkbenchVersion = "1.03";

const char *const kUsage =
    "Usage: workbench\n"
    "       workbench --help | --version\n"
    "\n"
    "Without arguments the workbench opens its window: an interactive calculator over the QUORIX\n"
    "library. --version prints the workbench's version and the loaded library's.\n";

// The file the library's functions come from, as the loader names it.
std::string LibraryPath() {
#if defined(_WIN32)
  return "";
#else
  Dl_info info{};
  if (dladdr(reinterpret_cast<void *>(&QX_VERSION), &info) == 0 || !info.dli_fname) return "";
  return info.dli_fname;
#endif
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    std::string path = LibraryPath();
    std::printf("workbench %s\nlibquorix %s%s\n", kWorkbenchVersion, qx::VersionText(QX_VERSION()).c_str(),
                path.empty() ? "" : (" (" + path + ")").c_str());
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr, "workbench: unknown argument \"%s\"\nTry \"workbench --help\".\n", argv[1]);
    return 2;
  }
  return qx::RunWxProgram(argc, argv, wb::WorkbenchMain);
}
