// entry.h  The main that the testbench's two programs share: quorix-testbench (with its window)
// and quorix-battery (without one) read the same command line, bind the library the same way and
// run the same headless modes by the same code; only what no arguments mean differs.
#ifndef QX_TESTBENCH_ENTRY_H
#define QX_TESTBENCH_ENTRY_H

namespace tb {

// What a program adds to the shared main.
struct ProgramKind {
  const char *name;     // the program's own name, for --version and when argv[0] gives none
  // Runs the window (no arguments); nullptr for the program that has none, to which no arguments
  // are a usage error.
  int (*window)(int argc, char **argv);
};

// The whole program: the exit code.
int ProgramMain(int argc, char **argv, const ProgramKind &kind);

}  // namespace tb

#endif
