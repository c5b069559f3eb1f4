// scripted_platform_test.cpp  The scripted platform over a tiny dialog of its own: the transcript,
// the answer queue, commands during a command, the scripted clock and the script-file reader.
#include "scripted_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "services.h"

namespace qx {
namespace {

constexpr int kList = 101, kEdit = 102, kGo = 103, kLabel = 104, kQuit = 105;

DialogLayout TinyDialog() {
  DialogLayout layout;
  layout.title = "Tiny";
  layout.x = 10, layout.y = 20, layout.w = 200, layout.h = 100;
  layout.controls = {
      {kList, ControlKind::ListBox, "", 5, 5, 80, 60, kNotify | kVScroll | kTabStop},
      {kEdit, ControlKind::Edit, "start", 90, 5, 60, 12, kClientEdge | kAutoHScroll},
      {kGo, ControlKind::Button, "&Go", 90, 20, 40, 14, kTabStop},
      {kLabel, ControlKind::Label, "", 90, 40, 100, 10, 0},
      {kQuit, ControlKind::Button, "Quit", 90, 60, 40, 14, 0},
  };
  return layout;
}

// A small program over the tiny dialog: what it does for each command is what the transcript shows.
struct TinyProgram {
  int go_runs = 0;
  bool pump_in_go = false;
  std::function<void()> on_go;  // runs first in every Go
  void Start(ScriptedPlatform &p) {
    SetCurrentPlatform(&p);
    p.SetDefaultCaption("Tiny program");
    p.CreateMainDialog(TinyDialog());
    p.AddListItem(kList, "alpha");
    p.AddListItem(kList, "a + b");
    p.RunMainDialog([this, &p](uint32_t message, uint32_t param) {
      ASSERT_EQ(message, kCommandMessage);
      int id = CommandId(param), code = CommandCode(param);
      if (id == kList && code == kSelChange) p.SetControlText(kLabel, "picked " + p.GetSelectedListItem(kList));
      if (id == kGo && code == kClicked) Go(p);
      if (id == kQuit) p.CloseMainDialog();
    });
    SetCurrentPlatform(nullptr);
  }
  void Go(ScriptedPlatform &p) {
    ++go_runs;
    if (on_go) on_go();
    SetMousePointer(Pointer::Busy);
    if (pump_in_go) PumpOneEvent();
    std::string answer = AskText("Bits?\r\n(8 to 64)", "", p.GetControlText(kEdit));
    ShowMessage("You said " + answer, "Result");
    Pause(250);
    p.AppendControlText(kLabel, answer);
    p.ShowControl(kGo, false);
    SetMousePointer(Pointer::Arrow);
  }
};

TEST(ScriptedPlatform, TranscriptOfASmallDialog) {
  ScriptedPlatform p;
  p.Select(kList, "a + b");
  p.Type(kEdit, "17");
  p.Click(kGo);
  p.Ok();  // OK at once: the default, i.e. the typed "17"
  p.Ok();
  TinyProgram program;
  program.Start(p);

  const char *expected =
      "dialog \"Tiny\" 10,20 200x100\n"
      "control 101 listbox \"\" 5,5 80x60 tabstop vscroll notify\n"
      "control 102 edit \"start\" 90,5 60x12 clientedge autohscroll\n"
      "control 103 button \"&Go\" 90,20 40x14 tabstop\n"
      "control 104 label \"\" 90,40 100x10\n"
      "control 105 button \"Quit\" 90,60 40x14\n"
      "item 101 \"alpha\"\n"
      "item 101 \"a + b\"\n"
      "run\n"
      "user select 101 \"a + b\"\n"
      "text 104 \"picked a + b\"\n"
      "user type 102 \"17\"\n"
      "user click 103\n"
      "pointer busy\n"
      "ask \"Tiny program\" \"Bits?\\r\\n(8 to 64)\" \"17\" -> \"17\"\n"
      "message \"Result\" \"You said 17\"\n"
      "pause 250\n"
      "append 104 \"17\"\n"
      "hide 103\n"
      "pointer arrow\n"
      "closed\n";
  EXPECT_EQ(p.TranscriptText(), expected);
  EXPECT_EQ(p.ControlTextOf(kLabel), "picked a + b17");
  EXPECT_EQ(p.ControlTextOf(kEdit), "17");
  EXPECT_FALSE(p.ControlVisible(kGo));
  EXPECT_TRUE(p.ControlVisible(kEdit));
  EXPECT_EQ(p.ListItems(kList), (std::vector<std::string>{"alpha", "a + b"}));
  EXPECT_EQ(p.PauseTotalMs(), 250);
  EXPECT_TRUE(p.Closed());
  EXPECT_EQ(p.RemainingAnswers(), 0u);
}

TEST(ScriptedPlatform, AnswersCancelAndLenientMessages) {
  ScriptedPlatform p;
  SetCurrentPlatform(&p);
  p.Answer("");        // Cancel
  p.Answer("typed");   // replaces the default
  p.Answer("ignored"); // a message box takes any entry
  p.Ok();
  EXPECT_EQ(AskText("p", "t", "default"), "");
  EXPECT_EQ(AskText("p", "t", "default"), "typed");
  ShowMessage("m1", "t");
  EXPECT_EQ(AskText("p", "t", "default"), "default");
  EXPECT_THROW(ShowMessage("m2", "t"), ScriptExhausted);
  SetCurrentPlatform(nullptr);
}

TEST(ScriptedPlatform, ABoxWithNoAnswerLeftThrowsNamingIt) {
  ScriptedPlatform p;
  try {
    p.AskText("How many minutes?", "", "1", false);
    FAIL() << "no exception";
  } catch (const ScriptExhausted &e) {
    EXPECT_NE(std::string(e.what()).find("\"How many minutes?\""), std::string::npos) << e.what();
  }
  try {
    p.ShowMessage("Version 1.02 found", "");
    FAIL() << "no exception";
  } catch (const ScriptExhausted &e) {
    EXPECT_NE(std::string(e.what()).find("\"Version 1.02 found\""), std::string::npos) << e.what();
  }
}

TEST(ScriptedPlatform, ClicksDuringACommandAreIgnored) {
  // At a pump, at a box, and when the command never hands over an event: each is dropped.
  ScriptedPlatform p;
  p.Click(kGo);
  p.ClickDuringCommand(kGo);   // at the pump
  p.ClickDuringCommand(kQuit); // at the input box
  p.ClickDuringCommand(kGo);   // at the input box too
  p.Answer("8");
  p.Ok();
  p.Click(kGo);                // hidden by now, still delivered
  p.ClickDuringCommand(kQuit); // at the second run's pump
  p.Answer("9");
  p.Ok();
  TinyProgram program;
  program.pump_in_go = true;
  program.Start(p);
  EXPECT_EQ(program.go_runs, 2);
  EXPECT_TRUE(p.Closed());
  std::vector<std::string> t = p.Transcript();
  auto at = [&](const std::string &line) { return std::find(t.begin(), t.end(), line) - t.begin(); };
  std::vector<std::string> first_run(t.begin() + at("user click 103"), t.begin() + at("pause 250"));
  EXPECT_EQ(first_run, (std::vector<std::string>{"user click 103", "pointer busy", "user click 103", "ignored 103",
                                                  "user click 105", "ignored 105", "user click 103", "ignored 103",
                                                  "ask \"Tiny program\" \"Bits?\\r\\n(8 to 64)\" \"start\" -> \"8\"",
                                                  "message \"Result\" \"You said 8\""}));
  // The ignored Quits did not end the dialog: the second click ran.
  EXPECT_EQ(p.ControlTextOf(kLabel), "89");
  EXPECT_EQ(std::count(t.begin(), t.end(), "ignored 105"), 2);
}

TEST(ScriptedPlatform, AClickQueuedForACommandThatNeverWaitsIsDropped) {
  ScriptedPlatform p;
  p.Select(kList, "alpha");
  p.ClickDuringCommand(kQuit);
  p.Click(kGo);
  p.Answer("1");
  p.Ok();
  TinyProgram program;
  program.Start(p);
  const std::vector<std::string> &t = p.Transcript();
  auto select = std::find(t.begin(), t.end(), "user select 101 \"alpha\"");
  ASSERT_NE(select, t.end());
  EXPECT_EQ(*(select + 1), "text 104 \"picked alpha\"");
  EXPECT_EQ(*(select + 2), "user click 105");
  EXPECT_EQ(*(select + 3), "ignored 105");
  EXPECT_EQ(program.go_runs, 1);
}

TEST(ScriptedPlatform, AClickGivenWhileACommandRunsArrivesDuringIt) {
  ScriptedPlatform p;
  bool given = false;
  p.SetClockFunction([&] {
    if (p.Busy() && !given) {
      given = true;
      p.ClickDuringCommand(kQuit);
    }
    return 1.0;
  });
  p.Click(kGo);
  p.Answer("4");
  p.Ok();
  p.Click(kGo);  // queued before the click was given, still after it
  p.Answer("5");
  p.Ok();
  TinyProgram program;
  program.on_go = [&p] { p.ClockSeconds(); };
  program.Start(p);
  const std::vector<std::string> &t = p.Transcript();
  auto ignored = std::find(t.begin(), t.end(), "ignored 105");
  auto second = std::find(t.begin(), t.end(), "message \"Result\" \"You said 5\"");
  ASSERT_NE(ignored, t.end());
  EXPECT_EQ(*(ignored + 1), "ask \"Tiny program\" \"Bits?\\r\\n(8 to 64)\" \"start\" -> \"4\"");
  EXPECT_LT(ignored, second);
  EXPECT_EQ(program.go_runs, 2);
}

TEST(ScriptedPlatform, CloseEndsTheRunAndLeavesActionsUnused) {
  for (bool by_program : {true, false}) {
    ScriptedPlatform p;
    if (by_program)
      p.Click(kQuit);  // the program calls CloseMainDialog
    else
      p.Close();
    p.Click(kGo);
    TinyProgram program;
    program.Start(p);
    EXPECT_EQ(program.go_runs, 0);
    EXPECT_EQ(p.Transcript().back(), "closed");
    EXPECT_EQ(p.Transcript()[p.Transcript().size() - 2], by_program ? "user click 105" : "user close");
    EXPECT_EQ(p.RemainingActions(), 1u);
  }
}

TEST(ScriptedPlatform, SelectingAMissingItemIsAScriptError) {
  ScriptedPlatform p;
  p.Select(kList, "ALPHA");  // texts compare case-sensitively
  TinyProgram program;
  EXPECT_THROW(program.Start(p), std::runtime_error);
  SetCurrentPlatform(nullptr);
}

TEST(ScriptedPlatform, ClockAdvancesByReadingPausePumpAndWrapsAtMidnight) {
  ScriptedPlatform p;
  p.SetClock(86399.0, 0.25);
  EXPECT_DOUBLE_EQ(p.ClockSeconds(), 86399.0);
  EXPECT_DOUBLE_EQ(p.ClockSeconds(), 86399.25);
  p.Pause(400);  // 86399.5 + 0.4
  EXPECT_DOUBLE_EQ(p.ClockSeconds(), 86399.9);
  p.PumpOneEvent();
  p.PumpOneEvent();  // 86400.15 + 0.002 wraps
  EXPECT_NEAR(p.ClockSeconds(), 0.152, 1e-9);
  EXPECT_EQ(p.PauseTotalMs(), 400);

  // Readings have millisecond resolution.
  p.SetClock(10.0004, 0);
  EXPECT_DOUBLE_EQ(p.ClockSeconds(), 10.0);
  p.SetClock(-1.0);
  EXPECT_DOUBLE_EQ(p.ClockSeconds(), 86399.0);

  double t = 5;
  p.SetClockFunction([&t] { return t += 2; });
  EXPECT_DOUBLE_EQ(p.ClockSeconds(), 7);
  EXPECT_DOUBLE_EQ(p.ClockSeconds(), 9);
}

TEST(ScriptedPlatform, QuoteEscapesEveryByteThatIsNotPrintable) {
  EXPECT_EQ(ScriptedPlatform::Quote("a\r\n\t\\\"b"), "\"a\\r\\n\\t\\\\\\\"b\"");
  EXPECT_EQ(ScriptedPlatform::Quote(std::string("\0\x1f\x7f\x80\xff~ ", 7)), "\"\\x00\\x1f\\x7f\\x80\\xff~ \"");
  EXPECT_EQ(ScriptedPlatform::Quote(""), "\"\"");
}

TEST(ScriptedPlatform, OpenAddressAndUnknownControls) {
  ScriptedPlatform p;
  EXPECT_TRUE(p.OpenWebAddress("file:///x/README.md"));
  EXPECT_EQ(p.Transcript().back(), "open \"file:///x/README.md\"");
  p.CreateMainDialog(TinyDialog());
  EXPECT_EQ(p.GetSelectedListItem(kList), "");
  EXPECT_EQ(p.ControlTextOf(999), "");
  EXPECT_FALSE(p.ControlVisible(999));
  p.SetControlText(999, "x");  // recorded, no control changes
  EXPECT_EQ(p.Transcript().back(), "text 999 \"x\"");
  EXPECT_EQ(p.ControlTextOf(999), "");
}

TEST(LoadScript, ReadsEveryKindOfLine) {
  ScriptedPlatform p;
  p.LoadScript(
      "# a comment, then a blank line\n"
      "\n"
      "clock 43200 0.5\r\n"
      "select 101 a + b\n"
      "type 102 17\n"
      "type 102\n"
      "  click 103 \t\n"
      "during 105\n"
      "answer 0.5\n"
      "answer\n"
      "answer  two blanks kept\n"
      "answer \" quoted \\\"ends\\\" \"\n"
      "answer tab\\there\\r\\n\\x00\\xFF\\\\\n"
      "ok \n"
      "close");
  TinyProgram program;
  program.pump_in_go = true;
  // The first answer goes to the input box, the empty one dismisses the message, four are left.
  program.Start(p);
  // The script's clock, advanced by the one pump and the pause.
  EXPECT_DOUBLE_EQ(p.ClockSeconds(), 43200.251);
  EXPECT_DOUBLE_EQ(p.ClockSeconds(), 43200.751);
  const std::vector<std::string> &t = p.Transcript();
  std::vector<std::string> user;
  for (const std::string &line : t)
    if (line.rfind("user ", 0) == 0 || line.rfind("ask", 0) == 0 || line == "ignored 105") user.push_back(line);
  EXPECT_EQ(user, (std::vector<std::string>{"user select 101 \"a + b\"", "user type 102 \"17\"", "user type 102 \"\"",
                                             "user click 103", "user click 105", "ignored 105",
                                             "ask \"Tiny program\" \"Bits?\\r\\n(8 to 64)\" \"\" -> \"0.5\"",
                                             "user close"}));
  EXPECT_EQ(p.RemainingAnswers(), 4u);
  EXPECT_EQ(p.AskText("", "", "d", false), " two blanks kept");
  EXPECT_EQ(p.AskText("", "", "d", false), " quoted \"ends\" ");
  EXPECT_EQ(p.AskText("", "", "d", false), std::string("tab\there\r\n\0\xff\\", 13));
  EXPECT_EQ(p.AskText("", "", "d", false), "d");
}

// "open fails" makes every later address fail to open, as with no opener installed.
TEST(LoadScript, OpenFailsMakesEveryAddressFail) {
  ScriptedPlatform p;
  p.LoadScript("open fails \t\n");
  EXPECT_FALSE(p.OpenWebAddress("file:///x/a.html"));
  EXPECT_FALSE(p.OpenWebAddress("file:///x/b.html"));
  EXPECT_EQ(p.Transcript(), (std::vector<std::string>{"open \"file:///x/a.html\"", "open failed",
                                                       "open \"file:///x/b.html\"", "open failed"}));
}

TEST(LoadScript, ABadLineNamesItsNumber) {
  struct Case {
    const char *line;
    const char *why;
  } cases[] = {
      {"press 1019", "not understood"},      {"click", "bad control id"},
      {"click 10x", "bad control id"},       {"click -1", "bad control id"},
      {"select abc x", "bad control id"},    {"clock noon", "bad number"},
      {"clock 1 fast", "bad number"},        {"answer \\q", "unknown escape"},
      {"answer a\\", "backslash ends"},      {"answer \\x4", "two hex digits"},
      {"answer \"open", "unterminated"},     {"answer \"a\" b", "after the closing quote"},
      {"ok 1", "not understood"},            {"close now", "not understood"},
      {"open", "not understood"},            {"open works", "not understood"},
  };
  for (const Case &c : cases) {
    ScriptedPlatform p;
    try {
      p.LoadScript(std::string("ok\n# fine\n") + c.line + "\n");
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const std::runtime_error &e) {
      std::string what = e.what();
      EXPECT_EQ(what.rfind("script line 3: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.why), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace qx
