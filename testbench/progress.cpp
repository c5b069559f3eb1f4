// progress.cpp  The progress line: carriage return, the text, and blanks over the rest of the line
// shown before (no terminal escape sequences, so any console shows it).
#include "progress.h"

#include <cmath>
#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tb {

bool ProgressLine::StderrIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

void ProgressLine::Show(const std::string &text) {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  if (now - last_ < kInterval) return;
  last_ = now;
  std::string out = "\r" + text;
  if (text.size() < shown_) out += std::string(shown_ - text.size(), ' ') + "\r" + text;
  shown_ = text.size();
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

void ProgressLine::Clear() {
  if (!enabled_ || shown_ == 0) return;
  std::string out = "\r" + std::string(shown_, ' ') + "\r";
  shown_ = 0;
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

std::string ClockText(double seconds) {
  long long s = seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
  char text[48];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

std::string BatteryProgressText(int64_t cycles, int64_t tests, int64_t errors, double elapsed, double duration) {
  double left = duration - elapsed;
  return "cycle " + std::to_string(cycles) + ", " + std::to_string(tests) + " tests, " + std::to_string(errors) +
         (errors == 1 ? " error, " : " errors, ") + ClockText(elapsed) + " elapsed, " + ClockText(left > 0 ? left : 0) +
         " left";
}

std::string FileProgressText(uint64_t written, uint64_t total, double elapsed) {
  return std::to_string(written) + " of " + std::to_string(total) + " bytes written, " + ClockText(elapsed) +
         " elapsed";
}

}  // namespace tb
