// platform.cpp  The current platform and the one-command-at-a-time rule shared by both platforms.
#include "platform.h"

#include <stdexcept>

namespace qx {
namespace {
Platform *g_platform = nullptr;
}

Platform &CurrentPlatform() {
  if (!g_platform) throw std::logic_error("no platform set");
  return *g_platform;
}

void SetCurrentPlatform(Platform *platform) { g_platform = platform; }

bool Platform::DeliverCommand(const DialogCallback &callback, uint32_t message, uint32_t param) {
  if (message != kCommandMessage) {
    callback(message, param);
    return true;
  }
  bool expected = false;
  if (!busy_.compare_exchange_strong(expected, true)) return false;
  struct Reset {
    std::atomic<bool> &flag;
    ~Reset() { flag = false; }
  } reset{busy_};
  callback(message, param);
  return true;
}

}  // namespace qx
