// shell_test.cpp  The testbench's frame on the scripted platform: the main dialog as data, the
// start-up log, the routing, closing, and commands that arrive while one runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness.h"
#include "quorix.h"
#include "services.h"

namespace {

using tbtest::ScriptedTest;

// Checks the testbench's frame from two sides: the dialog layout and version text as plain values,
// and the program's behaviour through the scripted platform. Most running tests queue clicks,
// typing and answers first, call RunProgram, then read the log pane and the transcript of what the
// platform saw. One test skips the run and hands messages straight to the callback, using an
// unanswered prompt as the sign that a command started.
class Shell : public ScriptedTest {};

TEST_F(Shell, DialogTableTitleAndGeometry) {
  qx::DialogLayout layout = tb::TestbenchDialogLayout();
  EXPECT_EQ(layout.title, "QUORIX - Testbench V1.03");
  EXPECT_EQ(std::vector<int>({layout.x, layout.y, layout.w, layout.h}), std::vector<int>({151, 114, 282, 189}));
  EXPECT_EQ(layout.font_face, "MS Sans Serif");
  EXPECT_EQ(layout.font_points, 8);
  const uint32_t label = qx::kCentre | qx::kVCentre | qx::kClientEdge;
  const uint32_t log = qx::kMultiline | qx::kNoWordWrap | qx::kVScroll | qx::kHScroll | qx::kTabStop |
                       qx::kClientEdge;
  struct Row {
    int id;
    qx::ControlKind kind;
    std::string text;
    int x, y, w, h;
    uint32_t style;
  } rows[] = {
      {1001, qx::ControlKind::Label, "Run battery of tests to check proper functioning of QUORIX.dll", 6, 4, 270,
       16, label},
      {1002, qx::ControlKind::Button, "Run battery of tests", 76, 22, 132, 16, qx::kTabStop},
      {1003, qx::ControlKind::Label, "Create file with random data", 6, 42, 270, 16, label},
      {1004, qx::ControlKind::Button, "Blum-Blum-Shub algorithm", 6, 60, 134, 16, qx::kTabStop},
      {1005, qx::ControlKind::Button, "RSA algorithm", 142, 60, 134, 16, qx::kTabStop},
      {1007, qx::ControlKind::Edit, "", 6, 80, 270, 102, log},
  };
  // The loop indexes the layout by row number, so a differing count has to stop the test here; the
  // order of the controls is checked along with their values.
  ASSERT_EQ(layout.controls.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const qx::ControlLayout &c = layout.controls[i];
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(c.id, rows[i].id);
    EXPECT_EQ(c.kind, rows[i].kind);
    EXPECT_EQ(c.text, rows[i].text);
    EXPECT_EQ(std::vector<int>({c.x, c.y, c.w, c.h}),
              std::vector<int>({rows[i].x, rows[i].y, rows[i].w, rows[i].h}));
    EXPECT_EQ(c.style, rows[i].style);
  }
}

TEST_F(Shell, StartUpWritesTheBannerAndVersionAndClosesWithZero) {
  EXPECT_EQ(RunProgram(), 0);
  // The text starts with a line break because each appended line puts its break in front of
  // itself, and none follows the last line.
  EXPECT_EQ(P().ControlTextOf(tb::kLogPane),
            "\r\nTestprogram for QUORIX.dll\r\nLarge Operand Arithmetic and Ciphers library\r\n" +
                std::string(40, '-') + "\r\nVersion of loaded QUORIX.dll: 1.03");
  EXPECT_TRUE(P().Closed());
  EXPECT_EQ(P().DefaultCaption(), "QUORIX - Testbench V1.03");
  // rfind with position 0 matches only at the start, so this says that no transcript line begins
  // with "message".
  for (const std::string &line : P().Transcript()) EXPECT_NE(line.rfind("message", 0), 0u) << line;
  // Created, banner written, then run.
  const std::vector<std::string> &t = P().Transcript();
  // front() and back() are undefined on an empty vector, so this must stop the test.
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.front().rfind("dialog ", 0), 0u);
  EXPECT_EQ(t.back(), "closed");
  EXPECT_EQ(std::count(t.begin(), t.end(), "run"), 1);
}

// The last two digits follow the dot, padded with a zero, and a whole part of 0 is left out: 1234
// gives "12.34", 5 gives ".05". A minus sign stays in front, as in "-2.50".
TEST_F(Shell, VersionTexts) {
  struct Case {
    int32_t v;
    const char *text;
  } cases[] = {{103, "1.03"}, {102, "1.02"}, {110, "1.10"}, {1234, "12.34"}, {99, ".99"}, {5, ".05"},
               {100, "1.00"}, {0, ".00"}, {-250, "-2.50"}};
  for (const Case &c : cases) EXPECT_EQ(qx::VersionText(c.v), c.text) << c.v;
}

TEST_F(Shell, OnlyClickAndSelectionCodesOfTheThreeButtonsRun) {
  qx::Platform &p = qx::CurrentPlatform();
  // Created by hand, since the callback is called here without running the program.
  p.CreateMainDialog(tb::TestbenchDialogLayout());
  // Neither another message, nor another notification code, nor another id starts a command:
  // any box it opened would find no answer and throw.
  EXPECT_NO_THROW(tb::TestbenchCallback(272, qx::PackCommand(tb::kBatteryButton, qx::kClicked)));
  EXPECT_NO_THROW(tb::TestbenchCallback(qx::kCommandMessage, qx::PackCommand(tb::kBatteryButton, 2)));
  EXPECT_NO_THROW(tb::TestbenchCallback(qx::kCommandMessage, qx::PackCommand(tb::kBatteryLabel, qx::kClicked)));
  EXPECT_NO_THROW(tb::TestbenchCallback(qx::kCommandMessage, qx::PackCommand(tb::kLogPane, qx::kClicked)));
  // No answers are queued, so a command that starts throws at its first prompt. The six calls
  // follow one another, so a command left by an exception must not block the next.
  for (int code : {qx::kClicked, qx::kSelChange})
    for (int id : {tb::kBatteryButton, tb::kBbsButton, tb::kRsaButton})
      EXPECT_THROW(tb::TestbenchCallback(qx::kCommandMessage, qx::PackCommand(id, code)), qx::ScriptExhausted)
          << id << " " << code;
}

TEST_F(Shell, ACommandArrivingDuringAnotherIsIgnoredAndCloseStillEnds) {
  P().Click(tb::kBatteryButton);
  P().ClickDuringCommand(tb::kBbsButton);
  P().ClickDuringCommand(tb::kBatteryButton);
  // The single answer is for the battery's minutes, and 0 still runs one cycle. Had the BBS click
  // started a command too, its prompts would have needed answers of their own.
  P().Answer("0");
  P().Close();
  EXPECT_EQ(RunProgram(), 0);
  const std::vector<std::string> &t = P().Transcript();
  EXPECT_EQ(std::count(t.begin(), t.end(), "ignored 1004"), 1);
  EXPECT_EQ(std::count(t.begin(), t.end(), "ignored 1002"), 1);
  EXPECT_EQ(CountLines("Tests started..."), 1);
  EXPECT_EQ(CountLines(tbtest::SummaryLine(1)), 1);
  EXPECT_TRUE(LogFrom("BBS modulus bitlenght:  128").empty());
  EXPECT_TRUE(P().Closed());
  EXPECT_EQ(P().RemainingAnswers(), 0u);
}

TEST_F(Shell, TextTypedIntoTheLogStaysAndTheNextLineFollowsIt) {
  P().Type(tb::kLogPane, "typed by the user");
  P().Click(tb::kBbsButton);
  for (const char *answer : {"128", "y", "0"}) P().Answer(answer);
  // A count of 0 deletes BBS.txt in the current directory, so the run needs a temporary one.
  tbtest::TempCwd cwd;
  EXPECT_EQ(RunProgram(), 0);
  // Log() would drop the piece before the first break, which here is the typed text that replaced
  // the banner.
  std::vector<std::string> lines = tbtest::SplitLog(P().ControlTextOf(tb::kLogPane));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "typed by the user");
  EXPECT_EQ(lines[1], "BBS modulus bitlenght:  128");
}

}  // namespace
