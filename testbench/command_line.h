// command_line.h  The testbench's command line: without arguments the window; with them one of the
// modes that run without a display (the battery, the two random-data files, help, version).
#ifndef QX_TESTBENCH_COMMAND_LINE_H
#define QX_TESTBENCH_COMMAND_LINE_H

#include <string>
#include <vector>

namespace tb {

enum class Mode { Window, Battery, Bbs, Rsa, Help, Version };

// What the command line asks for. Answers are kept as typed; an empty one takes the window's
// default for that prompt.
struct CommandLine {
  Mode mode = Mode::Window;
  std::string minutes;     // --battery MINUTES
  std::string kbytes;      // --bbs KBYTES, --rsa KBYTES
  std::string bits;        // --bits N
  std::string multi;       // --multi y|n
  std::string junit_file;  // --junit FILE
  bool quiet = false;      // --quiet
  bool pauses = true;      // --no-pauses skips the pauses after a failure
  std::string error;       // a usage error: the message; empty when the line is good
};

// Reads the arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string> &args);

// The text of --help.
std::string UsageText();

}  // namespace tb

#endif
