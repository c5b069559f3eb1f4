// no_handles.cpp  no_handles COMMAND-LINE
// Starts COMMAND-LINE as cmd starts a GUI-subsystem program from a console: with no standard
// handles of its own, so that what it prints reaches the console only if it attaches to it
// (foundation/windows/console.cpp). Waits for it and exits with its exit code.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <vector>

int main() {
  // The command line after this program's own name, as typed.
  const wchar_t *line = GetCommandLineW();
  bool quoted = false;
  for (; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line)
    if (*line == L'"') quoted = !quoted;
  while (*line == L' ' || *line == L'\t') ++line;
  if (!*line) {
    std::fprintf(stderr, "usage: no_handles COMMAND-LINE\n");
    return 2;
  }
  std::vector<wchar_t> command(line, line + wcslen(line) + 1);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // all three null
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    std::fprintf(stderr, "no_handles: cannot start the command (error %lu)\n", GetLastError());
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 2;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}
