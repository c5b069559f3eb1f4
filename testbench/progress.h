// progress.h  The progress line of a long headless run: when standard error is a terminal, one line
// there rewritten in place at most a few times a second, blanked before any other output and at
// the end, so that the log on standard output and a log file stay exactly as without it.
#ifndef QX_TESTBENCH_PROGRESS_H
#define QX_TESTBENCH_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <string>

namespace tb {

class ProgressLine {
 public:
  // Draws at most once in this time.
  static constexpr std::chrono::milliseconds kInterval{250};

  explicit ProgressLine(bool enabled) : enabled_(enabled) {}
  ~ProgressLine() { Clear(); }
  ProgressLine(const ProgressLine &) = delete;
  ProgressLine &operator=(const ProgressLine &) = delete;

  // Whether standard error is a terminal.
  static bool StderrIsTerminal();

  bool Enabled() const { return enabled_; }
  // Shows the text in place of the line shown before, unless one was drawn less than kInterval ago.
  void Show(const std::string &text);
  // Blanks the line (it is drawn again at the next Show that kInterval allows).
  void Clear();

 private:
  bool enabled_;
  size_t shown_ = 0;  // characters on the line now
  std::chrono::steady_clock::time_point last_{};
};

// Seconds as "m:ss", or "h:mm:ss" from an hour on.
std::string ClockText(double seconds);

// "cycle 3, 116 tests, 0 errors, 0:02 elapsed, 0:58 left"
std::string BatteryProgressText(int64_t cycles, int64_t tests, int64_t errors, double elapsed, double duration);
// "12000 of 100000 bytes written, 0:03 elapsed"
std::string FileProgressText(uint64_t written, uint64_t total, double elapsed);

}  // namespace tb

#endif
