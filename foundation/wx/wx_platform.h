// wx_platform.h  The real platform on wxWidgets 3.2: the program's logic runs on its own thread and
// every dialog operation is carried over to the GUI thread, which keeps the window painting and
// answering the desktop during long library calls and pauses.
#ifndef QX_WX_PLATFORM_H
#define QX_WX_PLATFORM_H

namespace qx {

// Starts wxWidgets, makes the wx platform the current platform, runs program_main on the logic
// thread and returns its result as the process's exit code once the main dialog has ended.
int RunWxProgram(int argc, char **argv, int (*program_main)());

}  // namespace qx

#endif
