// console.cpp  Windows: a GUI-subsystem program gets no console of its own. When it is started
// with command-line options from a console (cmd, PowerShell), its standard output and error go to
// that console, unless they were already redirected (to a file or a pipe), so that the headless
// modes print where they were asked from. Linked into each program; runs before main.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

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

// Points the standard handle, the C runtime's descriptor and the stdio stream at the console.
void ToConsole(DWORD which, int fd, std::FILE *stream) {
  HANDLE h = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  SetStdHandle(which, h);
  const int console = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_TEXT);
  if (console < 0) return;
  // The descriptor for writes through it, the stream itself for stdio and iostreams: a stream
  // that had no handle at start-up stays unusable, so it takes over a fresh one on the console.
  _dup2(console, fd);
  if (std::FILE *fresh = _fdopen(console, "w")) *stream = *fresh;
  std::setvbuf(stream, nullptr, _IONBF, 0);  // each line shows as it is written
}

struct AttachParentConsole {
  AttachParentConsole() {
    if (!HasOption()) return;
    const bool out = Usable(STD_OUTPUT_HANDLE), err = Usable(STD_ERROR_HANDLE);
    if (out && err) return;
    // The parent's console; ERROR_ACCESS_DENIED: the process has one already (Wine hands it down).
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
    if (!out) ToConsole(STD_OUTPUT_HANDLE, 1, stdout);
    if (!err) ToConsole(STD_ERROR_HANDLE, 2, stderr);
  }
} attach_parent_console;

}  // namespace
#endif
