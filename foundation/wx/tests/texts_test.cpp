// texts_test.cpp  Texts as byte strings in real controls: every byte value survives, typed text
// reads back byte for byte, appends keep a log, and very long lines stay exact.
#include <gtest/gtest.h>

#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdio>

#include "wx_test_support.h"

namespace qx::wxtest {
namespace {

constexpr int kWrapId = 1101;  // a wrapping multi-line edit, as the workbench's boxes are

DialogLayout TextLayout() {
  DialogLayout layout = TinyLayout();
  layout.h = 260;
  layout.controls.push_back({kWrapId, ControlKind::Edit, "0", 6, 150, 208, 100,
                           kMultiline | kVScroll | kAutoVScroll | kTabStop | kClientEdge});
  return layout;
}

std::string AllBytes() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  return bytes;
}

wxTextCtrl *EditOf(int id) { return dynamic_cast<wxTextCtrl *>(wxWindow::FindWindowById(id)); }

class Texts : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::make_unique<Program>([this] { return RunDialog(TextLayout(), log_); });
    ASSERT_TRUE(program_->WaitForMainDialog());
  }
  void TearDown() override {
    program_->CloseMainDialog();
    EXPECT_EQ(program_->WaitForExit(), 0);
    program_.reset();
  }
  CommandLog log_;
  std::unique_ptr<Program> program_;
};

TEST_F(Texts, EveryByteValueSurvivesEveryKindOfControl) {
  const std::string bytes = AllBytes();
  for (int id : {kEditId, kWrapId, kLineId, kLabelId, kButtonId}) {
    SCOPED_TRACE("control " + std::to_string(id));
    CurrentPlatform().SetControlText(id, bytes);
    EXPECT_EQ(CurrentPlatform().GetControlText(id), bytes);
  }
  // The zero byte is shown as a visible stand-in, the others as the character of their value.
  wxString shown;
  ASSERT_TRUE(program_->RunOnGuiThread([&] { shown = EditOf(kEditId)->GetValue(); }));
  ASSERT_EQ(shown.length(), 256u);
  EXPECT_EQ(shown[0].GetValue(), 0x2400u);
  EXPECT_EQ(shown[0xe9].GetValue(), 0xe9u);
  EXPECT_EQ(shown[0xff].GetValue(), 0xffu);

  CurrentPlatform().AddListItem(kListId, bytes);
  ASSERT_TRUE(program_->SelectListItem(kListId, bytes));
  EXPECT_EQ(CurrentPlatform().GetSelectedListItem(kListId), bytes);
}

TEST_F(Texts, TypedTextReadsBackByteForByte) {
  // What the user types is read from the control itself.
  const std::string bytes = AllBytes();
  for (int id : {kEditId, kWrapId}) {
    ASSERT_TRUE(program_->SetText(id, bytes));
    EXPECT_EQ(CurrentPlatform().GetControlText(id), bytes);
  }
  ASSERT_TRUE(program_->SetText(kLineId, "4096 \xe9\x01"));
  EXPECT_EQ(CurrentPlatform().GetControlText(kLineId), "4096 \xe9\x01");
  // Characters beyond ISO 8859-1 become '?'.
  ASSERT_TRUE(program_->RunOnGuiThread([] { EditOf(kEditId)->SetValue(L"a\u20acb\u4e2d"); }));
  EXPECT_EQ(CurrentPlatform().GetControlText(kEditId), "a?b?");
}

TEST_F(Texts, AppendsKeepTheLogAndShowItsEnd) {
  CurrentPlatform().SetControlText(kEditId, "");
  for (int line = 0; line < 200; ++line)
    CurrentPlatform().AppendControlText(kEditId, "\r\nline " + std::to_string(line));
  const std::string after_appends = CurrentPlatform().GetControlText(kEditId);
  EXPECT_EQ(after_appends.substr(0, 9), "\r\nline 0\r");
  EXPECT_EQ(after_appends.substr(after_appends.size() - 10), "\r\nline 199");
  long caret = -1, last = -2;
  ASSERT_TRUE(program_->RunOnGuiThread([&] {
    caret = EditOf(kEditId)->GetInsertionPoint();
    last = EditOf(kEditId)->GetLastPosition();
  }));
  EXPECT_EQ(caret, last);
  // Text the user typed into the pane stays; the next line follows it.
  ASSERT_TRUE(program_->SetText(kEditId, "typed"));
  CurrentPlatform().AppendControlText(kEditId, "\r\nnext");
  EXPECT_EQ(CurrentPlatform().GetControlText(kEditId), "typed\r\nnext");
  // Setting the text again starts over.
  CurrentPlatform().SetControlText(kEditId, "x");
  CurrentPlatform().AppendControlText(kEditId, std::string("\0y", 2));
  EXPECT_EQ(CurrentPlatform().GetControlText(kEditId), std::string("x\0y", 3));
}

TEST_F(Texts, AMillionDigitLineStaysExact) {
  std::string digits;
  digits.reserve(1000000);
  for (int i = 0; i < 1000000; ++i) digits.push_back(static_cast<char>('0' + (i * 7 + i / 13) % 10));
  const auto start = std::chrono::steady_clock::now();
  CurrentPlatform().SetControlText(kWrapId, digits);
  ASSERT_TRUE(program_->RunOnGuiThread([] { EditOf(kWrapId)->Update(); }, Ms(60000)));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("1,000,000 digits shown in a wrapping edit in %.3f s\n", seconds);
  EXPECT_EQ(CurrentPlatform().GetControlText(kWrapId), digits);

  // The display breaks the line into pieces; reading after a user's edit drops those breaks.
  wxString shown;
  ASSERT_TRUE(program_->RunOnGuiThread([&] { shown = EditOf(kWrapId)->GetValue(); }));
  EXPECT_GT(shown.length(), digits.size());
  ASSERT_TRUE(program_->RunOnGuiThread([] { EditOf(kWrapId)->AppendText("7"); }));
  EXPECT_EQ(CurrentPlatform().GetControlText(kWrapId), digits + "7");
}

}  // namespace
}  // namespace qx::wxtest
