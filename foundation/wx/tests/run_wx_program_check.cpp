// run_wx_program_check.cpp  A whole program through RunWxProgram, as the real programs start:
// its dialog runs until another thread closes it, and its result becomes the exit code.
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform.h"
#include "wx_platform.h"

namespace {

int ProgramMain() {
  qx::Platform &platform = qx::CurrentPlatform();
  qx::DialogLayout layout;
  layout.title = "Run check";
  layout.x = 10;
  layout.y = 10;
  layout.w = 120;
  layout.h = 40;
  layout.controls = {{1001, qx::ControlKind::Label, "running", 4, 4, 100, 12, 0}};
  platform.CreateMainDialog(layout);
  platform.SetControlText(1001, "still running");
  if (platform.GetControlText(1001) != "still running") return 1;
  std::thread closer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    qx::CurrentPlatform().CloseMainDialog();
  });
  platform.RunMainDialog([](uint32_t, uint32_t) {});
  closer.join();
  return 42;
}

}  // namespace

int main(int argc, char **argv) {
  const int result = qx::RunWxProgram(argc, argv, ProgramMain);
  if (result != 42) std::fprintf(stderr, "RunWxProgram gave %d, expected 42\n", result);
  return result == 42 ? 0 : 1;
}
