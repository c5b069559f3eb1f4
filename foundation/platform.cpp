// platform.cpp  The current platform and the one-command-at-a-time rule shared by both platforms.
#include "platform.h"

#include <chrono>
#include <ctime>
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

double LocalClockSeconds() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  const long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const long long total =
      local.tm_hour * 3600000LL + local.tm_min * 60000LL + local.tm_sec * 1000LL + (ms < 0 ? ms + 1000 : ms);
  return static_cast<double>(total) / 1000.0;
}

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
