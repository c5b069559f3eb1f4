// real_input_test.cpp  The windows under a real mouse and keyboard (events sent through the X
// server): group boxes let clicks through, mnemonics press their buttons, keys in the boxes.
#include <gtest/gtest.h>

#include <wx/defs.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "wx_test_support.h"

namespace qx::wxtest {
namespace {

constexpr int kInnerButton = 1201, kInnerEdit = 1202, kFrame = 1203;

// As in the workbench: the controls inside a group box are created before it.
DialogLayout GroupLayout() {
  DialogLayout layout = TinyLayout();
  layout.controls.erase(layout.controls.begin() + 4, layout.controls.end());
  layout.controls.push_back({kInnerEdit, ControlKind::Edit, "120", 110, 96, 36, 12, kAutoHScroll | kTabStop | kClientEdge});
  layout.controls.push_back({kInnerButton, ControlKind::Button, "&Random", 110, 112, 84, 14, kTabStop});
  layout.controls.push_back({kFrame, ControlKind::GroupBox, "Modify parameters", 102, 88, 112, 56, 0});
  return layout;
}

// Real input reaches the program after the X server and the GUI thread have passed it on.
bool WaitForCommands(CommandLog &log, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (log.Get().size() < count && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(Ms(10));
  return log.Get().size() >= count;
}

bool WaitForFocus(Program &program, int id,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!program.Control(id).focused && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(Ms(10));
  return program.Control(id).focused;
}

TEST(RealInput, ClicksReachButtonsInsideAGroupBoxAndMnemonicsPressButtons) {
  CommandLog log;
  Program program([&] { return RunDialog(GroupLayout(), log); });
  ASSERT_TRUE(program.WaitForMainDialog());
  ASSERT_TRUE(program.MouseClickOn(kInnerButton));
  ASSERT_TRUE(WaitForCommands(log, 1));
  ASSERT_TRUE(program.WaitForIdle());
  EXPECT_EQ(log.Get(), std::vector<uint32_t>{PackCommand(kInnerButton, kClicked)});

  // Clicking into the edit inside the frame gives it the focus.
  ASSERT_TRUE(program.MouseClickOn(kInnerEdit));
  EXPECT_TRUE(WaitForFocus(program, kInnerEdit));
  // Alt+R presses "&Run" (from the edit too); Escape and an unmarked Alt+letter do nothing.
  ASSERT_TRUE(program.PressKey('r', wxMOD_ALT));
  ASSERT_TRUE(WaitForCommands(log, 2));
  ASSERT_TRUE(program.WaitForIdle());
  ASSERT_TRUE(program.PressKey(WXK_ESCAPE));
  ASSERT_TRUE(program.PressKey('q', wxMOD_ALT));
  std::this_thread::sleep_for(Ms(100));
  ASSERT_TRUE(program.WaitForIdle());
  EXPECT_EQ(log.Get(), (std::vector<uint32_t>{PackCommand(kInnerButton, kClicked),
                                              PackCommand(kButtonId, kClicked)}));
  EXPECT_TRUE(program.MainDialog().shown);

  // Tab follows the creation order and passes over labels and frames: from the last button on
  // to the first edit.
  ASSERT_TRUE(program.MouseClickOn(kInnerButton));
  ASSERT_TRUE(WaitForCommands(log, 3));
  ASSERT_TRUE(program.WaitForIdle());
  EXPECT_TRUE(WaitForFocus(program, kInnerButton));
  ASSERT_TRUE(program.PressKey(WXK_TAB));
  EXPECT_TRUE(WaitForFocus(program, kEditId));
  program.CloseMainDialog();
  EXPECT_EQ(program.WaitForExit(), 0);
}

TEST(RealInput, AListFirstInTabOrderSelectsNothingUntilClicked) {
  DialogLayout layout = TinyLayout();
  std::rotate(layout.controls.begin(), layout.controls.begin() + 3, layout.controls.begin() + 4);
  ASSERT_EQ(layout.controls.front().id, kListId);
  CommandLog log;
  std::string selected = "unset";
  Program program([&] {
    CurrentPlatform().CreateMainDialog(layout);
    for (const char *item : {"a + b", "a - b", "a * b"}) CurrentPlatform().AddListItem(kListId, item);
    CurrentPlatform().RunMainDialog([&](uint32_t, uint32_t param) {
      log.Add(param);
      selected = CurrentPlatform().GetSelectedListItem(kListId);
    });
    return 0;
  });
  ASSERT_TRUE(program.WaitForMainDialog());
  // The list has the focus and, as a list box does, no selection and no command yet.
  // With no window manager the focus follows the pointer; on a loaded machine the first move can
  // arrive before the dialog is ready for it, so the pointer is moved in again until it takes.
  bool focused = false;
  for (int attempt = 0; attempt < 10 && !focused; ++attempt) {
    ASSERT_TRUE(program.FocusMainDialog());
    focused = WaitForFocus(program, kListId, std::chrono::milliseconds(500));
  }
  ASSERT_TRUE(focused);
  // GTK's own selection on focus, and its undoing, happen in the next turns of the event loop.
  std::this_thread::sleep_for(Ms(200));
  EXPECT_EQ(program.Control(kListId).selection, -1);
  EXPECT_EQ(CurrentPlatform().GetSelectedListItem(kListId), "");
  EXPECT_TRUE(log.Get().empty());
  // A click on the second row selects it and sends the selection change.
  const Rect row = program.DialogUnitsToPixels(0, 0, 0, 8);
  ASSERT_TRUE(program.MouseClickOn(kListId, 20, 4 + row.h + row.h / 2));
  ASSERT_TRUE(WaitForCommands(log, 1));
  ASSERT_TRUE(program.WaitForIdle());
  EXPECT_EQ(log.Get(), std::vector<uint32_t>{PackCommand(kListId, kSelChange)});
  EXPECT_EQ(selected, "a - b");
  program.CloseMainDialog();
  EXPECT_EQ(program.WaitForExit(), 0);
}

TEST(RealInput, EnterAndEscapeInTheInputBox) {
  struct Case {
    int key;
    std::string answer;
  };
  for (const Case &c : {Case{WXK_RETURN, "default"}, Case{WXK_ESCAPE, ""}}) {
    std::string answer = "unset";
    Program program([&] {
      answer = CurrentPlatform().AskText("Prompt", "Title", "default", false);
      return 0;
    });
    ASSERT_TRUE(program.WaitForBox());
    ASSERT_TRUE(program.PressKey(c.key, 0, true));
    ASSERT_TRUE(program.WaitForExit());
    EXPECT_EQ(answer, c.answer);
  }
}

}  // namespace
}  // namespace qx::wxtest
