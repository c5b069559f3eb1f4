// battery_soak_test.cpp  Soak: the testbench's battery for thousands of cycles against the real
// library on a scripted clock, with no errors and a flat resident memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "quorix.h"
#include "scripted_platform.h"
#include "services.h"
#include "testbench.h"
#include "../../testbench/tests/summary_line.h"

#ifndef QX_SOAK_CYCLES
#define QX_SOAK_CYCLES 5000
#endif

// Under AddressSanitizer freed memory waits in a quarantine of up to 256 MiB, so the resident size
// grows whatever the program does; there LeakSanitizer checks for leaks at the binary's exit
// instead, and the figures are only reported.
#if defined(__SANITIZE_ADDRESS__)
#define QX_SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_SOAK_UNDER_ASAN 1
#endif
#endif
#ifndef QX_SOAK_UNDER_ASAN
#define QX_SOAK_UNDER_ASAN 0
#endif

namespace {

// Resident memory of this process, in KiB.
long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The cycles of a soak: QX_SOAK_CYCLES in the environment overrides the build's count.
int Cycles() {
  if (const char *env = std::getenv("QX_SOAK_CYCLES")) return std::max(1, std::atoi(env));
  return QX_SOAK_CYCLES;
}

std::string LastLines(const std::string &log, int n) {
  size_t at = log.size();
  for (int i = 0; i < n && at != std::string::npos && at > 0; ++i) at = log.rfind("\r\n", at - 1);
  return at == std::string::npos ? log : log.substr(at);
}

// Runs one battery of exactly `cycles` cycles: the clock moves one second per reading, the start
// is one reading and every cycle ends with one, and the duration is cycles - 0.5 seconds.
// Returns the battery's summary line.
std::string RunBattery(int cycles) {
  qx::ScriptedPlatform p;
  qx::SetCurrentPlatform(&p);
  double now = 3600.0;
  p.SetClockFunction([&now] { return now += 1.0; });
  char minutes[64];
  std::snprintf(minutes, sizeof minutes, "%.17g", (cycles - 0.5) / 60.0);
  p.Click(tb::kBatteryButton);
  p.Answer(minutes);
  EXPECT_EQ(tb::TestbenchMain(), 0);
  const std::string log = p.ControlTextOf(tb::kLogPane);
  qx::SetCurrentPlatform(nullptr);
  // The summary is the third line from the end: tests done, GlobalError, dashes.
  size_t end = log.rfind("\r\nGlobalError:");
  size_t begin = end == std::string::npos ? std::string::npos : log.rfind("\r\n", end - 1);
  if (begin == std::string::npos) {
    ADD_FAILURE() << "no summary in the log:" << LastLines(log, 20);
    return "";
  }
  const std::string summary = log.substr(begin + 2, end - begin - 2);
  if (summary.find(" 0 errors") == std::string::npos) std::printf("log end:%s\n", LastLines(log, 40).c_str());
  return summary;
}

TEST(BatterySoak, ThousandsOfCyclesWithoutErrorsAndWithFlatMemory) {
  const int cycles = Cycles();
  // A warm-up battery fills the library's registers and the allocators' pools first.
  const int warm_up = std::max(1, cycles / 10);
  EXPECT_EQ(RunBattery(warm_up), tbtest::SummaryLine(warm_up));
  const long before = ResidentKiB();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunBattery(cycles), tbtest::SummaryLine(cycles));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long after = ResidentKiB();
  std::printf("soak: %d cycles (%lld checks) in %.1f s; resident memory %ld KiB before, %ld KiB after\n", cycles,
              static_cast<long long>(tb::TestsDone(cycles)), seconds, before, after);
  RecordProperty("cycles", cycles);
  RecordProperty("resident_kib_before", static_cast<int>(before));
  RecordProperty("resident_kib_after", static_cast<int>(after));
  // Flat: what one battery run keeps (its log text, the registers' last contents) is far below
  // this; a leak of a few hundred bytes per cycle passes it.
  if (!QX_SOAK_UNDER_ASAN) {
    EXPECT_LE(after - before, 4096) << "resident memory grew by " << (after - before) << " KiB";
  }
}

}  // namespace
