// console.cpp  Windows: a GUI-subsystem program gets no console of its own. When it is started
// with command-line options from a console (cmd, PowerShell), its standard output and error go to
// that console, unless they were already redirected (to a file or a pipe), so that the headless
// modes print where they were asked from. Linked into each program; runs before main.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

// A standard handle the program was given (redirected to a file, a pipe or a console).
bool Usable(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// True when any argument is an option ("--..."): the window alone needs no console.
bool HasOption() {
  for (int i = 1; i < __argc; ++i)
    if (__argv && __argv[i] && __argv[i][0] == '-' && __argv[i][1] == '-') return true;
  return false;
}

struct AttachParentConsole {
  AttachParentConsole() {
    if (!HasOption()) return;
    const bool out = Usable(STD_OUTPUT_HANDLE), err = Usable(STD_ERROR_HANDLE);
    if (out && err) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out && std::freopen("CONOUT$", "w", stdout)) std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!err && std::freopen("CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
  }
} attach_parent_console;

}  // namespace
#endif
