// workbench_gui_bench.cpp  The workbench in its real window (wx platform, run under Xvfb by
// bench/run.sh): seconds from the "&Calculate" click to the result on screen, for results of
// 100,000, 1,000,000 and 10,000,000 digits. Built on the GUI test harness's driver, but a benchmark: it is not
// registered with CTest, asserts no timing and prints one "QXBENCH {json}" line per figure.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "result_digits.h"
#include "wx_testing.h"
#include "workbench.h"

namespace {

using Clock = std::chrono::steady_clock;
using qx::wxtest::Ms;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The first paint of a text view that holds the result: GTK's "draw" signal of the multi-line
// edits' text views, reached through the toolkit's C API (looked up at run time, so the benchmark
// needs no GTK development files).
std::atomic<long> g_draw_target{0};
std::atomic<bool> g_drawn{false};
Clock::time_point g_first_draw;

using SignalConnect = unsigned long (*)(void *, const char *, void (*)(), void *, void *, int);
using GetBuffer = void *(*)(void *);
using CharCount = int (*)(void *);

int OnDraw(void *view, void *, void *) {
  static auto get_buffer = reinterpret_cast<GetBuffer>(dlsym(RTLD_DEFAULT, "gtk_text_view_get_buffer"));
  static auto char_count = reinterpret_cast<CharCount>(dlsym(RTLD_DEFAULT, "gtk_text_buffer_get_char_count"));
  if (!g_drawn && get_buffer && char_count && char_count(get_buffer(view)) >= g_draw_target) {
    g_first_draw = Clock::now();
    g_drawn = true;
  }
  return 0;  // let the other handlers run
}

void WatchDraws(wxWindow *w) {
  static auto connect = reinterpret_cast<SignalConnect>(dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
  if (auto *edit = dynamic_cast<wxTextCtrl *>(w); edit && edit->IsMultiLine() && connect)
    connect(edit->GetConnectWidget(), "draw", reinterpret_cast<void (*)()>(OnDraw), nullptr, nullptr,
            1 /* G_CONNECT_AFTER */);
  for (wxWindow *child : w->GetChildren()) WatchDraws(child);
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
  const std::string exponent = qxb::ExponentFor(digits);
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

    g_draw_target = digits;
    g_drawn = false;
    ASSERT_TRUE(p.RunOnGuiThread([] {
      for (wxWindow *w : wxTopLevelWindows) WatchDraws(w);
    }));

    const auto t0 = Clock::now();
    ASSERT_TRUE(p.Click(wb::kCalculateButton));
    ASSERT_TRUE(p.WaitForIdle(Ms(120000)));
    const double logic = Since(t0);
    ASSERT_TRUE(p.RunOnGuiThread(PaintNow, Ms(120000)));
    ASSERT_TRUE(p.RunOnGuiThread(FinishPainting, Ms(120000)));
    const double laid_out = Since(t0);
    // The result on screen: its first paint, or (when no paint was seen) the end of the layout.
    const double shown = g_drawn ? std::chrono::duration<double>(g_first_draw - t0).count() : laid_out;

    // Checked after the clock stopped: reading a million digits back takes time of its own.
    EXPECT_EQ(p.Control(wb::kResultCaption).text, caption);
    EXPECT_EQ(p.Control(wb::kResultBox).text.size(), static_cast<size_t>(digits));
    std::printf("QXBENCH {\"row\": \"workbench-gui-result/%ld\", \"run\": %d, \"seconds\": %.6f, "
                "\"logic_seconds\": %.6f, \"laid_out_seconds\": %.6f, \"paint_seen\": %s}\n", digits, run, shown,
                logic, laid_out, g_drawn ? "true" : "false");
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
// Ten million digits, the size the huge-number calls are for: one run, the text alone is 10 MB.
TEST(WorkbenchWindow, ResultOf10000000Digits) { Measure(10000000, 1); }
