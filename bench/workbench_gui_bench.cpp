// workbench_gui_bench.cpp  The workbench in its real window (wx platform, run under Xvfb by
// bench/run.sh): seconds from the "&Calculate" click to the result on screen, for results of
// 100,000 and 1,000,000 digits. Built on the GUI test harness's driver, but a benchmark: it is not
// registered with CTest, asserts no timing and prints one "QXBENCH {json}" line per figure.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "wx_testing.h"
#include "workbench.h"

namespace {

using Clock = std::chrono::steady_clock;
using qx::wxtest::Ms;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// a ^ b with a = 7 and b chosen so that the power has exactly `digits` decimal digits.
std::string ExponentFor(long digits) {
  const long double l = std::log10(7.0L);
  long b = static_cast<long>((digits - 1) / l);
  while (static_cast<long>(std::floor(b * l)) + 1 < digits) ++b;
  while (static_cast<long>(std::floor(b * l)) + 1 > digits) --b;
  return std::to_string(b);
}

// Lets the toolkit finish what the new text queued (layout runs from idle handlers) and paints
// every window at once, so the time covers the result as the user sees it.
void FinishPainting() {
  wxTheApp->Yield(true);
  for (wxWindow *w : wxTopLevelWindows) w->Update();
  wxTheApp->Yield(true);
}

// Paints what the windows show now: the visible part of the text, as the user first sees it.
void PaintNow() {
  for (wxWindow *w : wxTopLevelWindows) w->Update();
}

void Measure(long digits, int runs) {
  const std::string exponent = ExponentFor(digits);
  const std::string caption = "Result ( " + std::to_string(digits) + " decimal digits)";
  for (int run = 0; run < runs; ++run) {
    qx::wxtest::Program p(wb::WorkbenchMain);
    ASSERT_TRUE(p.WaitForMainDialog());
    ASSERT_TRUE(p.WaitForIdle());
    ASSERT_TRUE(p.SelectListItem(wb::kOperationList, "a ^ b"));
    ASSERT_TRUE(p.WaitForIdle());
    ASSERT_TRUE(p.SetText(wb::kBoxA, "7"));
    ASSERT_TRUE(p.SetText(wb::kBoxB, exponent));
    ASSERT_TRUE(p.RunOnGuiThread(FinishPainting, Ms(60000)));

    const auto t0 = Clock::now();
    ASSERT_TRUE(p.Click(wb::kCalculateButton));
    ASSERT_TRUE(p.WaitForIdle(Ms(120000)));
    const double logic = Since(t0);
    ASSERT_TRUE(p.RunOnGuiThread(PaintNow, Ms(120000)));
    const double shown = Since(t0);
    ASSERT_TRUE(p.RunOnGuiThread(FinishPainting, Ms(120000)));
    const double laid_out = Since(t0);

    // Checked after the clock stopped: reading a million digits back takes time of its own.
    EXPECT_EQ(p.Control(wb::kResultCaption).text, caption);
    EXPECT_EQ(p.Control(wb::kResultBox).text.size(), static_cast<size_t>(digits));
    std::printf("QXBENCH {\"row\": \"workbench-gui-result/%ld\", \"run\": %d, \"seconds\": %.6f, "
                "\"logic_seconds\": %.6f, \"laid_out_seconds\": %.6f}\n", digits, run, shown, logic, laid_out);
    std::fflush(stdout);
    p.CloseMainDialog();
    ASSERT_TRUE(p.WaitForExit().has_value());
  }
}

int Runs() {
  const char *quick = std::getenv("QX_BENCH_QUICK");
  return quick && *quick == '1' ? 1 : 3;
}

}  // namespace

TEST(WorkbenchWindow, ResultOf100000Digits) { Measure(100000, Runs()); }
TEST(WorkbenchWindow, ResultOf1000000Digits) { Measure(1000000, Runs()); }
