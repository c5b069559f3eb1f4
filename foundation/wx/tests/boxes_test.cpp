// boxes_test.cpp  The real input box and message box: controls, texts, geometry in dialog units
// and the answers each way of closing them gives.
#include <gtest/gtest.h>

#include <wx/gdicmn.h>

#include <cstdlib>
#include <string>

#include "wx_test_support.h"

namespace qx::wxtest {
namespace {

struct AskResult {
  std::string answer;
};

// A program that asks once (before any main dialog, as the battery's first prompt does).
int AskOnce(AskResult &result, const std::string &prompt, const std::string &title,
            const std::string &default_text, bool masked) {
  CurrentPlatform().SetDefaultCaption("Default caption");
  result.answer = CurrentPlatform().AskText(prompt, title, default_text, masked);
  return 0;
}

TEST(InputBox, LooksAsDrawnInDialogUnits) {
  AskResult result;
  const std::string prompt = "How many minutes?\r\n(&H10 = 16)";
  Program program([&] { return AskOnce(result, prompt, "Battery of tests", "1", false); });
  const std::optional<BoxInfo> box = program.WaitForBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->kind, BoxKind::Input);
  EXPECT_EQ(box->window.title, "Battery of tests");
  EXPECT_EQ(box->text, prompt);
  EXPECT_FALSE(box->has_icon);
  EXPECT_FALSE(box->masked);
  EXPECT_FALSE(box->window.resizable);

  const WindowInfo &window = box->window;
  const Rect client = window.DialogUnitsToPixels(0, 0, 150, 100);
  EXPECT_EQ(window.client.w, client.w);
  EXPECT_EQ(window.client.h, client.h);
  wxSize screen;
  ASSERT_TRUE(program.RunOnGuiThread([&] { screen = wxGetDisplaySize(); }));
  EXPECT_NEAR(window.frame.x + window.frame.w / 2, screen.GetWidth() / 2, 1);
  EXPECT_NEAR(window.frame.y + window.frame.h / 2, screen.GetHeight() / 2, 1);

  struct Expected {
    ControlKind kind;
    std::string text;
    int x, y, w, h;
  };
  const std::vector<Expected> expected = {
      {ControlKind::Label, "How many minutes?\n(&H10 = 16)", 5, 5, 95, 72},
      {ControlKind::Button, "OK", 104, 5, 40, 10},
      {ControlKind::Button, "CANCEL", 104, 19, 40, 10},
      {ControlKind::Edit, "1", 2, 82, 146, 12},
  };
  ASSERT_EQ(box->controls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("control " + std::to_string(i));
    const ControlInfo &control = box->controls[i];
    EXPECT_EQ(control.kind, expected[i].kind);
    EXPECT_EQ(control.text, expected[i].text);
    EXPECT_EQ(control.rect, window.DialogUnitsToPixels(expected[i].x, expected[i].y,
                                                       expected[i].w, expected[i].h));
    EXPECT_TRUE(control.visible);
  }
  EXPECT_EQ(box->buttons, (std::vector<std::string>{"OK", "CANCEL"}));
  EXPECT_EQ(box->default_button, "OK");
  // The default text is all selected, in the edit that has the focus.
  EXPECT_EQ(box->edit_text, "1");
  EXPECT_EQ(box->selection_from, 0);
  EXPECT_EQ(box->selection_to, 1);
  EXPECT_TRUE(box->edit_focused);

  const std::string shot = std::string(QX_WX_TEST_OUTPUT_DIR) + "/input_box.png";
  ASSERT_TRUE(program.SaveBoxScreenshot(shot));
  std::printf("screenshot of the input box: %s\n", shot.c_str());
  ASSERT_TRUE(program.AnswerBox(BoxAction::Ok));
  ASSERT_TRUE(program.WaitForExit());
  EXPECT_EQ(result.answer, "1");
}

TEST(InputBox, EachWayOfClosingGivesItsAnswer) {
  struct Case {
    const char *name;
    BoxAction action;
    std::optional<std::string> typed;
    std::string answer;
  };
  const std::string default_text = "  default, untouched \x01\xff";
  const std::vector<Case> cases = {
      {"OK at once", BoxAction::Ok, std::nullopt, default_text},
      {"Enter at once", BoxAction::Enter, std::nullopt, default_text},
      {"OK after typing", BoxAction::Ok, std::string("typed"), "typed"},
      {"Enter after typing", BoxAction::Enter, std::string("42"), "42"},
      {"CANCEL", BoxAction::Cancel, std::string("typed"), ""},
      {"Escape", BoxAction::Escape, std::nullopt, ""},
      {"close box", BoxAction::CloseBox, std::nullopt, ""},
      {"long answer cut", BoxAction::Ok, std::string(300, 'x'), std::string(255, 'x')},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AskResult result;
    result.answer = "not answered";
    Program program([&] { return AskOnce(result, "Prompt", "Title", default_text, false); });
    ASSERT_TRUE(program.AnswerNextBox(c.action, c.typed));
    ASSERT_TRUE(program.WaitForExit());
    EXPECT_EQ(result.answer, c.answer);
    EXPECT_FALSE(program.BoxOpen());
  }
}

TEST(InputBox, CaptionsAndMasking) {
  struct Case {
    std::string title;
    bool masked;
    std::string caption;
  };
  const std::vector<Case> cases = {
      {"", false, "Default caption"},
      {std::string(80, 'T'), false, std::string(60, 'T')},
      {"Passphrase", true, "Passphrase"},
  };
  for (const Case &c : cases) {
    AskResult result;
    Program program([&] { return AskOnce(result, "Enter it", c.title, "secret", c.masked); });
    const std::optional<BoxInfo> box = program.AnswerNextBox(BoxAction::Ok);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->window.title, c.caption);
    EXPECT_EQ(box->masked, c.masked);
    ASSERT_TRUE(program.WaitForExit());
    EXPECT_EQ(result.answer, "secret");
  }
}

TEST(MessageBox, OneOkButtonNoIconTheCaption) {
  struct Case {
    std::string title;
    BoxAction action;
    std::string caption;
  };
  const std::vector<Case> cases = {
      {"QUORIX - Testbench V1.03", BoxAction::Ok, "QUORIX - Testbench V1.03"},
      {"", BoxAction::Enter, "Default caption"},
      {"", BoxAction::Escape, "Default caption"},
      {"", BoxAction::CloseBox, "Default caption"},
  };
  const std::string text = "Loaded QUORIX.dll is an older version!\r\nIt must be atleast version V1.03 & up";
  for (const Case &c : cases) {
    bool returned = false;
    Program program([&] {
      CurrentPlatform().SetDefaultCaption("Default caption");
      CurrentPlatform().ShowMessage(text, c.title);
      returned = true;
      return 0;
    });
    const std::optional<BoxInfo> box = program.WaitForBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->kind, BoxKind::Message);
    EXPECT_EQ(box->window.title, c.caption);
    EXPECT_EQ(box->text, text);
    ASSERT_FALSE(box->controls.empty());
    EXPECT_EQ(box->controls[0].text, "Loaded QUORIX.dll is an older version!\nIt must be atleast version V1.03 & up");
    EXPECT_EQ(box->buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(box->default_button, "OK");
    EXPECT_FALSE(box->has_icon);
    if (c.title.empty() && c.action == BoxAction::Enter) {
      const std::string shot = std::string(QX_WX_TEST_OUTPUT_DIR) + "/message_box.png";
      ASSERT_TRUE(program.SaveBoxScreenshot(shot));
      std::printf("screenshot of the message box: %s\n", shot.c_str());
    }
    EXPECT_FALSE(program.WaitForExit(Ms(100)).has_value());
    ASSERT_TRUE(program.AnswerBox(c.action));
    ASSERT_TRUE(program.WaitForExit());
    EXPECT_TRUE(returned);
  }
}

}  // namespace
}  // namespace qx::wxtest
