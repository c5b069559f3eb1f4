// panel_test.cpp  The parameter panel each operation gets, the random and clear buttons, and the
// result displays' captions and times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbench_testing.h"

namespace wbtest {
namespace {

using Panel = WorkbenchTest;

struct Layout {
  const char *operation;
  bool a, b, c;  // fields shown
  const char *label_a, *label_b, *label_c;
};

const char *const kA = "Parameter 'a'";
const char *const kB = "Parameter 'b'";
const char *const kC = "Parameter 'c'";

// Each layout is chosen after one that relabels and hides fields, so a stale label or a field left
// hidden shows.
TEST_F(Panel, EachOperationGetsItsFieldsAndLabels) {
  const std::vector<Layout> layouts = {
      {"a + b", true, true, false, kA, kB, kC},
      {"a * 2", true, false, false, kA, kB, kC},
      {"a \\ b", true, true, true, kA, kB, kC},
      {"a \\ 2", true, false, true, kA, kB, kC},
      {"a ^ b mod c", true, true, true, kA, kB, kC},
      {"Generate prime number", false, false, false, kA, kB, kC},
      {"Diffie-Hellman algorithm", false, false, false, kA, kB, kC},
      {"Generate RSA public key", true, true, true, "Modulus n", "Public key e", "Private key d"},
      {"RSA encrypt/decrypt data", true, true, true, "Plaintext", "Encrypted text", "Decrypted text"},
      {"AES encrypt/decrypt data", true, true, true, "Plaintext", "Encrypted text", "Decrypted text"},
      {"SHA-256 hash algorithm", true, true, false, "Text", "Hash value", kC},
      {"--------------------", true, true, true, kA, kB, kC},
      {"a is prime? (Rabin-Miller, <>100%)", true, false, false, kA, kB, kC},
      {"a, b relative primes?", true, true, false, kA, kB, kC},
  };
  for (const Layout &layout : layouts) {
    SCOPED_TRACE(layout.operation);
    qx::ScriptedPlatform run;
    qx::SetCurrentPlatform(&run);
    run.Select(wb::kOperationList, "Generate RSA public key");  // relabels all three
    run.Select(wb::kOperationList, "Generate BBS random number");  // hides all three
    run.Select(wb::kOperationList, "SHA-256 hash algorithm");
    run.Type(wb::kResultBox, "old result");
    run.Type(wb::kBoxA, "11");
    run.Select(wb::kOperationList, layout.operation);
    ASSERT_EQ(wb::WorkbenchMain(), 0);
    EXPECT_EQ(run.ControlVisible(wb::kBoxA), layout.a);
    EXPECT_EQ(run.ControlVisible(wb::kLabelA), layout.a);
    EXPECT_EQ(run.ControlVisible(wb::kBoxB), layout.b);
    EXPECT_EQ(run.ControlVisible(wb::kLabelB), layout.b);
    EXPECT_EQ(run.ControlVisible(wb::kBoxC), layout.c);
    EXPECT_EQ(run.ControlVisible(wb::kLabelC), layout.c);
    EXPECT_EQ(run.ControlTextOf(wb::kLabelA), layout.label_a);
    EXPECT_EQ(run.ControlTextOf(wb::kLabelB), layout.label_b);
    EXPECT_EQ(run.ControlTextOf(wb::kLabelC), layout.label_c);
    EXPECT_EQ(run.ControlTextOf(wb::kResultBox), "");
    // Typed values carry over; caption, time and status are not touched.
    EXPECT_EQ(run.ControlTextOf(wb::kBoxA), "11");
    EXPECT_EQ(run.ControlTextOf(wb::kResultCaption), "Result");
    EXPECT_EQ(run.ControlTextOf(wb::kTimeLabel), "1000 seconds");
    EXPECT_TRUE(run.ControlVisible(wb::kResultBox));
  }
  qx::SetCurrentPlatform(&p);
}

// The bit length box is read as a number and rounded halves-to-even; what is not a number is 0.
TEST_F(Panel, RandomParametersUseTheRoundedBitLength) {
  const struct {
    const char *box;
    int bits;
  } cases[] = {{"120", 120}, {"64.5", 64}, {"65.5", 66}, {"abc", 0}, {"", 0}, {" 80xyz", 80}, {"-5", 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.box);
    qx::ScriptedPlatform run;
    qx::SetCurrentPlatform(&run);
    run.Select(wb::kOperationList, "Generate prime number");  // all fields hidden: filled all the same
    run.Type(wb::kBitLengthBox, c.box);
    run.Type(wb::kResultBox, "kept");
    run.Click(wb::kRandomButton);
    ASSERT_EQ(wb::WorkbenchMain(), 0);
    std::vector<std::string> numbers;
    for (int box : {wb::kBoxA, wb::kBoxB, wb::kBoxC}) {
      numbers.push_back(run.ControlTextOf(box));
      EXPECT_EQ(BitLengthOfDecimal(numbers.back()), c.bits) << numbers.back();
    }
    if (c.bits >= 64) {
      EXPECT_NE(numbers[0], numbers[1]);
      EXPECT_NE(numbers[1], numbers[2]);
    }
    EXPECT_EQ(run.ControlTextOf(wb::kResultBox), "kept");
    EXPECT_EQ(run.ControlTextOf(wb::kLabelA), "Parameter 'a'");
  }
  qx::SetCurrentPlatform(&p);
}

TEST_F(Panel, ClearParametersEmptiesTheBoxesAndTheResult) {
  p.Select(wb::kOperationList, "SHA-256 hash algorithm");
  p.Type(wb::kBoxA, "1");
  p.Type(wb::kBoxB, "2");
  p.Type(wb::kBoxC, "3");
  p.Type(wb::kResultBox, "4");
  p.Click(wb::kClearParametersButton);
  Run();
  for (int box : {wb::kBoxA, wb::kBoxB, wb::kBoxC, wb::kResultBox}) EXPECT_EQ(Text(box), "") << box;
  EXPECT_EQ(Text(wb::kLabelA), "Text");
  EXPECT_FALSE(p.ControlVisible(wb::kBoxC));
  EXPECT_EQ(Text(wb::kResultCaption), "Result");
}

// The result display fixes the time before it converts, shows the preparing texts, pumps, and
// counts the digits of the decimal text.
TEST_F(Panel, ResultDisplayOrderAndDigitCount) {
  Calc("a ^ b", "2", "100");
  Run();
  EXPECT_EQ(Text(wb::kResultBox), "1267650600228229401496703205376");
  EXPECT_EQ(Text(wb::kResultCaption), "Result ( 31 decimal digits)");
  EXPECT_EQ(Text(wb::kTimeLabel), " .25");
  EXPECT_EQ(Text(wb::kStatusLine), "");
  const int time = Find("text 1017 \" .25\"");
  const int status = Find("text 1022 \"Preparing result\"");
  const int preparing = Find("text 1009 \"Preparing result to display. May take a while...\"");
  const int result = Find("text 1009 \"1267650600228229401496703205376\"");
  EXPECT_GE(time, 0);
  EXPECT_LT(time, status);
  EXPECT_LT(status, preparing);
  EXPECT_LT(preparing, result);
}

// Elapsed times never go negative: a calculation across midnight shows its real duration. They are
// shown to the clock's millisecond, without the binary noise of subtracting two readings.
TEST_F(Panel, ElapsedTimes) {
  const struct {
    double start, per_reading;
    const char *shown;
  } cases[] = {{86399.75, 0.25, " .25"},  // the second reading is 0.0 of the next day
               {50000.122, 0.001, " .001"},
               {3599.5, 2.125, " 2.125"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.start);
    qx::ScriptedPlatform run;
    qx::SetCurrentPlatform(&run);
    run.SetClock(c.start, c.per_reading);
    run.Select(wb::kOperationList, "a = 0?");
    run.Click(wb::kCalculateButton);
    ASSERT_EQ(wb::WorkbenchMain(), 0);
    EXPECT_EQ(run.ControlTextOf(wb::kResultBox), "a = 0");
    EXPECT_EQ(run.ControlTextOf(wb::kTimeLabel), c.shown);
  }
  qx::SetCurrentPlatform(&p);
}

}  // namespace
}  // namespace wbtest
