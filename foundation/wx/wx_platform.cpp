// wx_platform.cpp  The real programs' start: wxWidgets on the main thread, the logic on its own.
#include "wx_platform.h"

#include <cstdio>
#include <exception>
#include <thread>

#include "wx_app.h"
#include "wx_platform_impl.h"

namespace qx {

int RunWxProgram(int argc, char **argv, int (*program_main)()) {
  if (!wxapp::Start(argc, argv)) {
    std::fprintf(stderr, "cannot start the windows (is a display available?)\n");
    return 1;
  }
  int result = 1;
  {
    WxPlatform platform;
    SetCurrentPlatform(&platform);
    std::thread logic([&] {
      try {
        result = program_main();
      } catch (const std::exception &error) {
        std::fprintf(stderr, "program failed: %s\n", error.what());
      }
      wxapp::Stop();
    });
    wxapp::RunLoop();
    logic.join();
    SetCurrentPlatform(nullptr);
  }
  wxapp::End();
  return result;
}

}  // namespace qx
