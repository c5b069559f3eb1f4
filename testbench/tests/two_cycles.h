// two_cycles.h  A headless battery of exactly two cycles for the report's tests: the clock moves a
// second a reading and the battery lasts 1.5 s.
#ifndef QX_TESTBENCH_TESTS_TWO_CYCLES_H
#define QX_TESTBENCH_TESTS_TWO_CYCLES_H

#include <string>

#include "battery_report.h"
#include "headless.h"
#include "platform.h"
#include "testbench.h"

namespace tbtest {

// Runs the battery on the headless platform, which hands each line to `report` as it is written,
// with `observer` told of every test (the report itself, or one that passes it on), and finishes
// the report.
inline void RunTwoCycles(tb::BatteryReport &report, tb::BatteryObserver *observer) {
  struct SteppedClock : tb::HeadlessPlatform {
    using tb::HeadlessPlatform::HeadlessPlatform;
    double now = 1000;
    double ClockSeconds() override { return now += 1.0; }
  } platform({{tb::Question::BatteryMinutes, "0.025"}}, false, [&report](const std::string &line) { report.Line(line); });
  qx::SetCurrentPlatform(&platform);
  tb::RunTestBattery(observer);
  report.Finish();
  qx::SetCurrentPlatform(nullptr);
}

}  // namespace tbtest

#endif
