// main_wx.cpp  The workbench program on the wx platform.
#include "wx/wx_platform.h"
#include "workbench.h"

int main(int c, char **v) { return qx::RunWxProgram(c, v, wb::WorkbenchMain); }
