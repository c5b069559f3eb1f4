// desktop_opener.h  The desktop's "open" action outside Windows: xdg-open.
#ifndef QX_DESKTOP_OPENER_H
#define QX_DESKTOP_OPENER_H

#include <string>

namespace qx {

#ifndef _WIN32
// Opens an address with xdg-open (found on PATH), started from the calling thread and given up to
// wait_ms to answer. False when it is not installed or exits with a failure; one still running
// then has started a program in the foreground, and the address counts as opened.
bool OpenWithDesktopOpener(const std::string &address, int wait_ms = 5000);
#endif

}  // namespace qx

#endif
