// main_wx.cpp  The testbench program on the wx platform.
#include "testbench.h"
#include "wx_platform.h"

int main(int argc, char **argv) { return qx::RunWxProgram(argc, argv, tb::TestbenchMain); }
