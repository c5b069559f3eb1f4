// main_wx.cpp  The testbench program: the window on the wx platform, or with arguments one of the
// modes that need no display (entry.h), which never start the toolkit.
#include "entry.h"
#include "testbench.h"
#include "wx_platform.h"

namespace {

int RunWindow(int argc, char **argv) { return qx::RunWxProgram(argc, argv, tb::TestbenchMain); }

}  // namespace

int main(int argc, char **argv) { return tb::ProgramMain(argc, argv, {"testbench", RunWindow}); }
