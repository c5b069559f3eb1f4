// main.cpp  The battery program: the testbench's command-line modes (the battery, the two
// random-data files, help, version) with no window and nothing of the window toolkit.
#include "entry.h"

int main(int argc, char **argv) { return tb::ProgramMain(argc, argv, {"battery", nullptr}); }
