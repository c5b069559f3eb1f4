// entry.cpp  The shared main: usage errors (exit 2, naming the program as it was started), help,
// the library bound and checked before anything runs, --version, the window or a headless mode,
// and the worker of --jobs.
#include "entry.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "command_line.h"
#include "headless.h"
#include "jobs.h"
#include "library_binding.h"
#include "program.h"
#include "quorix.h"
#include "testbench.h"

namespace tb {

namespace {

int UsageError(const std::string &program, const std::string &message) {
  std::fprintf(stderr, "%s: %s\nTry \"%s --help\".\n", program.c_str(), message.c_str(), program.c_str());
  return 2;
}

}  // namespace

int ProgramMain(int argc, char **argv, const ProgramKind &kind) {
  const std::string program = qx::ProgramName(argc > 0 ? argv[0] : nullptr, kind.name);
  // With argc 0 both ends are argv itself, so the list is empty instead of starting one past the
  // end.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // A worker is recognised only when kJobArgument is the sole argument. It skips the parser, so
  // its line keeps the defaults: mode Window, jobs 1 and no error. The tests below that look at
  // the mode must therefore look at worker too.
  const bool worker = args.size() == 1 && args[0] == kJobArgument;
  const CommandLine line = worker ? CommandLine{} : ParseCommandLine(args);
  if (!line.error.empty()) return UsageError(program, line.error);
  if (line.mode == Mode::Help) {
    std::fputs(UsageText(program, kind.window != nullptr).c_str(), stdout);
    return 0;
  }
  if (line.mode == Mode::Window && !worker) {
    if (!kind.window) return UsageError(program, "no mode given: --battery, --bbs, --rsa, --help or --version");
    if (qx::NoDisplay()) {
      std::fprintf(stderr,
                   "%s: no display to open the window on (DISPLAY is not set).\n"
                   "The battery and the file generators run without one: --battery MINUTES, --bbs KBYTES\n"
                   "or --rsa KBYTES; \"%s --help\" tells more.\n",
                   program.c_str(), program.c_str());
      return 1;
    }
  }
  // 0 (one per core) is refused here as well, even where it would come to one process.
  if (line.jobs != 1 && !JobsAvailable())
    return UsageError(program, "--jobs other than 1 is not available on this system; the cycles run in one process");

  std::string error;
  // Usage errors and --help have returned by now, so they work without the library. Everything
  // below needs it, --version included, since QX_VERSION is a call into it.
  if (!BindLibrary(error)) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
    return 2;
  }
  try {
    // Must come before the Window test: a worker's default mode is Window too, and it would open
    // one.
    if (worker) return RunCycleJob(program);
    if (line.mode == Mode::Window) return kind.window(argc, argv);
    if (line.mode == Mode::Version) {
      const int32_t version = QX_VERSION();
      qx::PrintVersion(kind.name, kTestbenchVersion, version, LibraryPath());
      std::string warning = OlderVersionWarning(version);
      if (!warning.empty()) std::fprintf(stderr, "%s: %s\n", program.c_str(), WithNewlines(warning).c_str());
      return 0;
    }
    return RunHeadless(line, program);
  } catch (const std::exception &failure) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), failure.what());
    return 2;
  }
}

}  // namespace tb
