// shell_test.cpp  The workbench's start-up state, its main dialog and the routing of commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "workbench_testing.h"

namespace wbtest {
namespace {

using Shell = WorkbenchTest;

// The test program lies outside the build tree's bin folder, so the website button finds the build
// tree's reference page.
std::string BuildTreesReferencePage() {
#ifdef _WIN32
  return std::filesystem::path(QX_BUILD_DOCDIR "/reference.html").make_preferred().string();
#else
  return "file://" QX_BUILD_DOCDIR "/reference.html";
#endif
}

const std::vector<std::string> kOperations = {
    "a + b", "a - b", "a * b", "a * 2", "a \\ b", "a \\ 2", "a ^ b", "a mod b", "a ^ b mod c", "a ^ -1 mod b",
    "GCD a, b", "Generate prime number", "Generate random number", "Generate RSA random number",
    "Generate BBS random number", "Generate RSA public key", "RSA encrypt/decrypt data", "AES encrypt/decrypt data",
    "SHA-256 hash algorithm", "Diffie-Hellman algorithm", "--------------------", "a = 0?", "a < b?", "a is odd?",
    "a is prime? (Div. lower primes)", "a is prime? (Slow, 100%)", "a is prime? (Fermat, <>100%)",
    "a is prime? (Rabin-Miller, <>100%)", "a, b relative primes?"};

const std::string kNotes =
    "NOTE: This workbench program has NOT all QUORIX functions implemented.\r\n"
    "QUORIX Workbench was intended to let you discover and test SOME of QUORIX's functions and routines.\r\n"
    "Read the QUORIX help file for an overview of all the QUORIX functions.\r\n";

// The operations' table and the list the user sees: every item but the separator has exactly one
// row that runs a function, the separator's row runs none, and every row is an item.
TEST_F(Shell, EveryListItemButTheSeparatorHasARowAndEveryRowAnItem) {
  Run();
  const std::vector<std::string> items = p.ListItems(wb::kOperationList);
  ASSERT_FALSE(items.empty());
  for (const std::string &item : items) {
    int rows = 0;
    for (const wb::Operation &operation : wb::Operations()) {
      if (item != operation.name) continue;
      ++rows;
      if (item == "--------------------")
        EXPECT_EQ(operation.run, nullptr) << "the separator runs nothing";
      else
        EXPECT_NE(operation.run, nullptr) << Quote(item) << " has no function";
    }
    EXPECT_EQ(rows, 1) << Quote(item);
  }
  for (const wb::Operation &operation : wb::Operations())
    EXPECT_EQ(std::count(items.begin(), items.end(), operation.name), 1) << Quote(operation.name) << " is not in the list";
}

TEST_F(Shell, StartUpStateOfEveryControl) {
  Run();
  const qx::DialogLayout &layout = p.Layout();
  EXPECT_EQ(layout.title, "QUORIX (Large Operand Arithmetic and Ciphers) library - Workbench V1.03 -");
  EXPECT_EQ((std::vector<int>{layout.x, layout.y, layout.w, layout.h}), (std::vector<int>{89, 114, 464, 278}));
  EXPECT_EQ(layout.font_face, "MS Sans Serif");
  EXPECT_EQ(layout.font_points, 8);

  struct Expected {
    int id;
    qx::ControlKind kind;
    std::string text;  // at start, after the notes went in
    int x, y, w, h;
  };
  using K = qx::ControlKind;
  const std::vector<Expected> expected = {
      {1001, K::ListBox, "", 2, 48, 104, 226},
      {1002, K::Label, "Choose an operation, enter parameters and hit 'calculate' button", 2, 4, 458, 18},
      {1003, K::Label, "Operation", 4, 36, 62, 10},
      {1004, K::Edit, "0", 110, 48, 232, 36},
      {1005, K::Label, "Parameter 'a'", 110, 36, 68, 12},
      {1006, K::Edit, "0", 110, 104, 232, 36},
      {1007, K::Label, "Parameter 'b'", 110, 92, 68, 12},
      {1008, K::Edit, "0", 110, 160, 232, 36},
      {1009, K::Edit, kNotes, 110, 216, 232, 56},
      {1010, K::Label, "Parameter 'c'", 110, 148, 68, 12},
      {1011, K::Label, "Result", 110, 202, 204, 12},
      {1013, K::Label, "Bitlength:", 356, 48, 52, 10},
      {1014, K::Edit, "120", 410, 46, 36, 12},
      {1012, K::Button, "&Random parameters", 362, 60, 84, 14},
      {1015, K::GroupBox, "Modify parameters", 348, 36, 110, 58},
      {1016, K::Button, "Clear &parameters", 362, 76, 84, 14},
      {1017, K::Label, "1000 seconds", 360, 110, 94, 10},
      {1018, K::GroupBox, "Calculation time", 348, 100, 110, 22},
      {1019, K::Button, "&Calculate", 362, 132, 84, 14},
      {1022, K::Label, "", 352, 152, 106, 16},
      {1024, K::Button, "Open QUORIX website", 362, 200, 84, 14},
      {1023, K::Button, "Clear result", 362, 236, 84, 14},
      {1020, K::Button, "&Exit", 362, 258, 84, 14},
  };
  ASSERT_EQ(layout.controls.size(), expected.size());
  std::vector<int> tab_stops;
  for (size_t i = 0; i < expected.size(); ++i) {
    const qx::ControlLayout &c = layout.controls[i];
    const Expected &e = expected[i];
    SCOPED_TRACE(e.id);
    EXPECT_EQ(c.id, e.id);  // creation order
    EXPECT_EQ(c.kind, e.kind);
    EXPECT_EQ((std::vector<int>{c.x, c.y, c.w, c.h}), (std::vector<int>{e.x, e.y, e.w, e.h}));
    EXPECT_EQ(Text(e.id), e.text);
    EXPECT_TRUE(p.ControlVisible(e.id));
    if (c.style & qx::kTabStop) tab_stops.push_back(c.id);
  }
  EXPECT_EQ(tab_stops, (std::vector<int>{1001, 1004, 1006, 1008, 1009, 1014, 1012, 1016, 1019, 1024, 1023, 1020}));
  const auto style_of = [&](int id) {
    for (const qx::ControlLayout &c : layout.controls)
      if (c.id == id) return c.style;
    return 0u;
  };
  EXPECT_TRUE(style_of(1001) & qx::kNotify);
  EXPECT_TRUE(style_of(1004) & qx::kMultiline);
  EXPECT_FALSE(style_of(1009) & qx::kReadOnly);
  EXPECT_TRUE(style_of(1022) & qx::kSystemFont);
  EXPECT_TRUE(style_of(1013) & qx::kRight);

  EXPECT_EQ(p.ListItems(1001), kOperations);
  EXPECT_EQ(wb::g_operation_count, 29);
  EXPECT_EQ(p.GetSelectedListItem(1001), "");
  // The notes go in after the list is filled and before the dialog is shown.
  const int notes = Find("text 1009 " + Quote(kNotes));
  EXPECT_GT(notes, Find("item 1001 " + Quote("a, b relative primes?")));
  EXPECT_LT(notes, Find("run"));
  EXPECT_EQ(p.DefaultCaption(), wb::kDefaultCaption);
}

TEST_F(Shell, ClearResultEmptiesOnlyTheResultBox) {
  Calc("a + b", "2", "3");
  p.Click(wb::kClearResultButton);
  Run();
  EXPECT_EQ(Text(wb::kResultBox), "");
  EXPECT_EQ(Text(wb::kResultCaption), "Result ( 1 decimal digits)");
  EXPECT_EQ(Text(wb::kTimeLabel), " .25");
  EXPECT_EQ(Text(wb::kBoxA), "2");
  EXPECT_EQ(Text(wb::kBoxB), "3");
}

TEST_F(Shell, ExitEndsTheDialogAndTheWebsiteButtonOpensTheAddress) {
  p.Click(wb::kWebsiteButton);
  p.Click(wb::kExitButton);
  p.Click(wb::kClearResultButton);  // never reached
  Run();
  EXPECT_TRUE(p.Closed());
  EXPECT_GE(Find("open " + Quote(BuildTreesReferencePage())), 0);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(Text(wb::kResultBox), kNotes);
  EXPECT_EQ(p.Transcript().back(), "closed");
}

// With no opener (or one that fails) the user is told the address, and the window stays as it was.
TEST_F(Shell, WebsiteThatCannotBeOpenedIsShownInAMessageBox) {
  p.FailOpenWebAddress();
  Run();  // the window's texts without the click
  std::vector<std::string> before;
  for (const qx::ControlLayout &control : p.Layout().controls) before.push_back(Text(control.id));
  p.Click(wb::kWebsiteButton);
  p.Ok();
  Run();
  const std::string address = BuildTreesReferencePage();
  const std::string message = MessageLine(
      "The QUORIX website could not be opened.\r\nOpen this address in a web browser:\r\n" + address);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{message}));
  EXPECT_EQ(Find("open failed"), Find("open " + Quote(address)) + 1);
  EXPECT_LT(Find("open failed"), Find(message));
  std::vector<std::string> after;
  for (const qx::ControlLayout &control : p.Layout().controls) after.push_back(Text(control.id));
  EXPECT_EQ(after, before);
}

// Only command messages, and only the notification codes of the routing table, do anything.
TEST_F(Shell, RoutingHonoursMessageAndNotificationCodes) {
  Run();
  const auto result_after = [&](uint32_t message, int id, int code) {
    p.SetControlText(wb::kResultBox, "kept");
    wb::MainDialogCallback(message, qx::PackCommand(id, code));
    return Text(wb::kResultBox);
  };
  EXPECT_EQ(result_after(272, wb::kClearResultButton, 0), "kept");
  EXPECT_EQ(result_after(qx::kCommandMessage, wb::kClearResultButton, 2), "kept");
  EXPECT_EQ(result_after(qx::kCommandMessage, wb::kClearResultButton, 1), "");
  // The list reacts to a selection change only (a double click, code 2, does nothing more).
  EXPECT_EQ(result_after(qx::kCommandMessage, wb::kOperationList, 0), "kept");
  EXPECT_EQ(result_after(qx::kCommandMessage, wb::kOperationList, 2), "kept");
  EXPECT_EQ(result_after(qx::kCommandMessage, wb::kOperationList, 1), "");
  EXPECT_EQ(result_after(qx::kCommandMessage, 1002, 0), "kept");
  // Clear parameters with a code it ignores.
  p.SetControlText(wb::kBoxA, "9");
  wb::MainDialogCallback(qx::kCommandMessage, qx::PackCommand(wb::kClearParametersButton, 3));
  EXPECT_EQ(Text(wb::kBoxA), "9");
}

// Clicks that arrive while a calculation pumps events are dropped, not run nested: "Clear result"
// would empty the result before it is shown, "&Exit" would end the program under the calculation.
TEST_F(Shell, CommandsDuringACalculationAreIgnored) {
  double now = kStart;
  bool clicked = false;
  p.SetClockFunction([&] {
    if (p.Busy() && !clicked) {  // the calculation's first clock reading
      clicked = true;
      p.ClickDuringCommand(wb::kClearResultButton);
      p.ClickDuringCommand(wb::kExitButton);
    }
    return now += 0.25;
  });
  Calc("a * b", "6", "7");
  p.Click(wb::kRandomButton);  // still runs: the dialog was not closed
  Run();
  ASSERT_TRUE(clicked);
  EXPECT_GE(Find("ignored 1023"), 0);
  EXPECT_GE(Find("ignored 1020"), 0);
  EXPECT_EQ(Text(wb::kResultBox), "42");
  EXPECT_EQ(Text(wb::kResultCaption), "Result ( 2 decimal digits)");
  EXPECT_EQ(BitLengthOfDecimal(Text(wb::kBoxA)), 120);
}

}  // namespace
}  // namespace wbtest
