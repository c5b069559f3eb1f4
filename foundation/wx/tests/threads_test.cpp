// threads_test.cpp  The logic on its own thread: one command at a time, a GUI that keeps
// answering during pauses and boxes, the busy pointer, and how closing ends the program.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "services.h"
#include "wx_test_support.h"

namespace qx::wxtest {
namespace {

using std::chrono::steady_clock;

TEST(Threads, CommandsWhileACommandRunsAreDropped) {
  CommandLog log;
  std::atomic<bool> release{false};
  Program program([&] {
    return RunDialog(TinyLayout(), log, [&](uint32_t) {
      // A long command: it holds until the test lets it go (bounded, so nothing hangs).
      const auto deadline = steady_clock::now() + std::chrono::seconds(10);
      while (!release && steady_clock::now() < deadline) CurrentPlatform().PumpOneEvent();
    });
  });
  ASSERT_TRUE(program.WaitForMainDialog());
  CurrentPlatform().AddListItem(kListId, "item");
  ASSERT_TRUE(program.Click(kButtonId));
  EXPECT_FALSE(program.Click(kButtonId));
  EXPECT_FALSE(program.SelectListItem(kListId, "item"));
  EXPECT_FALSE(program.WaitForIdle(Ms(100)));
  release = true;
  ASSERT_TRUE(program.WaitForIdle());
  EXPECT_EQ(log.Get(), std::vector<uint32_t>{PackCommand(kButtonId, kClicked)});
  // Dropped, not queued: nothing more runs afterwards, and the next click is taken again.
  std::this_thread::sleep_for(Ms(100));
  EXPECT_EQ(log.Get().size(), 1u);
  ASSERT_TRUE(program.Click(kButtonId));
  ASSERT_TRUE(program.WaitForIdle());
  EXPECT_EQ(log.Get().size(), 2u);
  program.CloseMainDialog();
  EXPECT_EQ(program.WaitForExit(), 0);
}

TEST(Threads, TheGuiAnswersDuringALongPauseAndABox) {
  CommandLog log;
  std::atomic<bool> paused{false};
  Program program([&] {
    return RunDialog(TinyLayout(), log, [&](uint32_t) {
      CurrentPlatform().SetMousePointer(Pointer::Busy);
      paused = true;
      CurrentPlatform().Pause(2000);
      paused = false;
      CurrentPlatform().SetControlText(kLabelId, CurrentPlatform().AskText("More?", "t", "", false));
      CurrentPlatform().SetMousePointer(Pointer::Arrow);
    });
  });
  ASSERT_TRUE(program.WaitForMainDialog());
  EXPECT_FALSE(program.PointerIsBusy());
  ASSERT_TRUE(program.Click(kButtonId));
  const auto deadline = steady_clock::now() + std::chrono::seconds(5);
  while (!paused && steady_clock::now() < deadline) std::this_thread::sleep_for(Ms(5));
  ASSERT_TRUE(paused);
  // While the logic sleeps, the GUI thread still runs calls, and the pointer shows it is busy.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(program.RunOnGuiThread([] {}, Ms(250)));
  EXPECT_TRUE(paused);
  EXPECT_TRUE(program.PointerIsBusy());
  EXPECT_TRUE(program.MainDialog().shown);
  // While the box waits for the user, the GUI still runs and the main dialog drops clicks.
  ASSERT_TRUE(program.WaitForBox());
  EXPECT_TRUE(program.RunOnGuiThread([] {}, Ms(250)));
  EXPECT_FALSE(program.Click(kButtonId));
  ASSERT_TRUE(program.AnswerBox(BoxAction::Ok, std::string("yes")));
  ASSERT_TRUE(program.WaitForIdle());
  EXPECT_EQ(program.Control(kLabelId).text, "yes");
  EXPECT_FALSE(program.PointerIsBusy());
  program.CloseMainDialog();
  EXPECT_EQ(program.WaitForExit(), 0);
}

TEST(Threads, ServicesAnswerFromTheLogicThread) {
  double clock = -1;
  int pumped = 0;
  Program program([&] {
    clock = CurrentPlatform().ClockSeconds();
    for (; pumped < 300; ++pumped) CurrentPlatform().PumpOneEvent();
    CurrentPlatform().OpenWebAddress("file:///nowhere/README.md");
    return 9;
  });
  EXPECT_EQ(program.WaitForExit(), 9);
  EXPECT_EQ(pumped, 300);
  EXPECT_GE(clock, 0.0);
  EXPECT_LT(clock, 86400.0);
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  const double expected = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  // Within a few seconds of the test's own reading (unless midnight fell in between).
  if (expected > 10) {
    EXPECT_NEAR(clock, expected, 5.0);
  }
  EXPECT_EQ(program.OpenedAddresses(), std::vector<std::string>{"file:///nowhere/README.md"});
}

// Closing while a command runs ends the whole process at once, with exit code 0.
TEST(ThreadsDeathTest, CloseDuringACommandEndsTheProcessWithZero) {
  EXPECT_EXIT(
      {
        CommandLog log;
        Program program([&] {
          return RunDialog(TinyLayout(), log, [](uint32_t) { CurrentPlatform().Pause(20000); }, 4);
        });
        if (program.WaitForMainDialog() && program.Click(kButtonId)) {
          while (!program.Busy()) std::this_thread::sleep_for(Ms(5));
          program.CloseMainDialog();
          std::this_thread::sleep_for(Ms(5000));
        }
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qx::wxtest
