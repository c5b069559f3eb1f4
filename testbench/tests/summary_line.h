// summary_line.h  The battery's summary line as the tests expect it, the count of tests done taken
// from the battery's tables (one-time tests, then the checks of each cycle).
#ifndef QX_TESTBENCH_TESTS_SUMMARY_LINE_H
#define QX_TESTBENCH_TESTS_SUMMARY_LINE_H

#include <cstdint>
#include <string>

#include "battery.h"
#include "services.h"

namespace tbtest {

// " 42 tests done,  0 errors" for one cycle without errors.
inline std::string SummaryLine(int64_t cycles, int64_t errors = 0) {
  return qx::NumberToText(static_cast<double>(tb::TestsDone(cycles))) + " tests done, " +
         qx::NumberToText(static_cast<double>(errors)) + " errors";
}

}  // namespace tbtest

#endif
