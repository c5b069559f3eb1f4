// desktop_opener.cpp  xdg-open started with posix_spawnp, its exit status awaited for a bounded time.
#include "desktop_opener.h"

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace qx {

bool OpenWithDesktopOpener(const std::string &address, int wait_ms) {
  std::string program = "xdg-open";
  std::string argument = address;
  std::vector<char *> argv = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  for (int waited_ms = 0; waited_ms < wait_ms; waited_ms += 10) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0) return errno == ECHILD;  // reaped by another handler: its result is unknown
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace qx
#endif
