// walk_dh_test.cpp  The Diffie-Hellman walk-through: its boxes and texts, the private-key loop and
// the way out of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbench_testing.h"

namespace wbtest {
namespace {

using DiffieHellman = WorkbenchTest;

const std::string kIntro =
    "Diffie-Hellman algorithm\r\n"
    "---------------------------\r\n"
    "We are going to exchange some NON-SECRET data with another party, called Bob.\r\n"
    "After the procedure, both parties will possess a common secret number.\r\n"
    "\r\n"
    "First, 2 parameters P and G are generated. You must enter the required bitlength for P.\r\n"
    "\r\n"
    "Depending on the bitlength, calculation may take some time...\r\n"
    "So, do not get worried when you don't see a message appear on your screen immediately..";
const std::string kBitsPrompt = "Enter the bitlength of the parameter P.\r\n";
const std::string kKeyPrompt = "Enter a private key. It must be a number larger than 0\r\nand smaller than P - 1";
const std::string kRejected = "The private key you entered was out of range.\r\n";
const std::string kSent =
    "We have sent our public key to Bob.\r\n"
    "Bob has sent his public key to us.\r\n"
    "\r\n"
    "We use that, together with our private key, to calculate the shared key.\r\n";

// The library's line-broken decimal text of register r's number.
std::string BrokenDecimalOf(int32_t r) {
  qx::Call(QX_HUGE2DEC, r, kScratch);
  qx::Call(QX_BREAKSTRING, kScratch, 50, 0, 1, kScratch);
  return qx::GetReg(kScratch);
}

int BitLengthOfBytes(const std::string &bytes) { return BitLengthOfDecimal(DecimalOfBytes(bytes)); }

// Every default accepted: four message boxes and two input boxes, P and G shown, equal keys.
TEST_F(DiffieHellman, AllDefaults) {
  Calc("Diffie-Hellman algorithm");
  for (int i = 0; i < 6; ++i) p.Ok();
  Run();
  // P, G and the keys are still in their registers.
  const std::string p_text = BrokenDecimalOf(wb::reg::kDhP), g_text = BrokenDecimalOf(wb::reg::kDhG);
  const std::string ours = qx::GetReg(wb::reg::kDhOurShared), bobs = qx::GetReg(wb::reg::kDhBobShared);
  EXPECT_EQ(p_text, qx::GetReg(wb::reg::kDhPText));
  EXPECT_EQ(BitLengthOfDecimal(p_text), 256);
  for (size_t from = 0, to; from < p_text.size(); from = to + 2) {
    to = p_text.find("\r\n", from);
    if (to == std::string::npos) to = p_text.size();
    EXPECT_LE(to - from, 50u);
  }
  const std::string parameters = "Parameter P:\r\n" + p_text + "\r\n\r\nParameter G:\r\n" + g_text +
                                 "\r\n\r\nThese parameters P and G must be sent to Bob.\r\n"
                                 "He must use the same parameters. Once we have agreed on using these\r\n"
                                 "parameters, we can reuse them the next time.\r\n"
                                 " \r\n"
                                 "We must now choose a private key for ourselves. This key must be kept secret!\r\n"
                                 "With this private key and parameters P and G, we will calculate our public key.\r\n";
  ASSERT_FALSE(ours.empty());
  EXPECT_EQ(ours, bobs);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{
                         MessageLine(kIntro), AskLine(kBitsPrompt, "256", "256"), MessageLine(parameters),
                         AskLine(kKeyPrompt, "7395", "7395"), MessageLine(kSent),
                         MessageLine("Our shared key:\r\n" + ours + "\r\n\r\nBobs shared key:\r\n" + bobs + "\r\n")}));
  // Bob's private key is 8 bits shorter than P; ours is the one typed.
  EXPECT_EQ(BitLengthOfBytes(qx::GetReg(wb::reg::kDhBobPrivate)), 248);
  EXPECT_EQ(DecimalOfBytes(qx::GetReg(wb::reg::kDhOurPrivate)), "7395");
  // The result display reads G's line-broken text left in the result register as a number.
  EXPECT_EQ(Text(wb::kResultBox), DecimalOfBytes(g_text));
  EXPECT_EQ(Text(wb::kStatusLine), "");
  EXPECT_NE(Text(wb::kTimeLabel), "1000 seconds");
}

// A rejected key brings the same box back; the next accepted key finishes the walk-through.
TEST_F(DiffieHellman, RejectedKeyAsksAgain) {
  for (const std::string &rejected : {std::string("0"), std::string(100, '9')}) {
    SCOPED_TRACE(rejected);
    qx::ScriptedPlatform run;
    qx::SetCurrentPlatform(&run);
    run.Select(wb::kOperationList, "Diffie-Hellman algorithm");
    run.Click(wb::kCalculateButton);
    run.Ok();
    run.Answer("64");
    run.Ok();
    run.Answer(rejected);
    run.Ok();
    run.Answer("12345");
    run.Ok();
    run.Ok();
    ASSERT_EQ(wb::WorkbenchMain(), 0);
    std::vector<std::string> keys;
    int rejections = 0;
    for (const std::string &line : run.Transcript()) {
      if (line.rfind("ask ", 0) == 0 && line.find(Quote(kKeyPrompt)) != std::string::npos) keys.push_back(line);
      if (line == MessageLine(kRejected)) ++rejections;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{AskLine(kKeyPrompt, "7395", rejected), AskLine(kKeyPrompt, "7395", "12345")}));
    EXPECT_EQ(rejections, 1);
    EXPECT_EQ(DecimalOfBytes(qx::GetReg(wb::reg::kDhOurPrivate)), "12345");
    EXPECT_EQ(qx::GetReg(wb::reg::kDhOurShared), qx::GetReg(wb::reg::kDhBobShared));
    EXPECT_EQ(BitLengthOfBytes(qx::GetReg(wb::reg::kDhBobPrivate)), 56);
  }
  qx::SetCurrentPlatform(&p);
}

// Cancel after a rejection leaves the loop, also when a cancelled bit length gave a P that admits
// no key at all; the calculation then ends without a result.
TEST_F(DiffieHellman, CancelAfterARejectionLeaves) {
  const struct {
    const char *bits, *key;
  } cases[] = {{"64", "0"}, {"", "7395"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bits);
    qx::ScriptedPlatform run;
    qx::SetCurrentPlatform(&run);
    run.Select(wb::kOperationList, "Diffie-Hellman algorithm");
    run.Click(wb::kCalculateButton);
    run.Ok();
    run.Answer(c.bits);
    run.Ok();
    run.Answer(c.key);
    run.Ok();
    run.Answer("");
    run.Click(wb::kClearResultButton);  // the dialog goes on afterwards
    ASSERT_EQ(wb::WorkbenchMain(), 0);
    const auto &t = run.Transcript();
    std::vector<std::string> boxes;
    for (const std::string &line : t)
      if (line.rfind("ask", 0) == 0 || line.rfind("message ", 0) == 0) boxes.push_back(line);
    ASSERT_EQ(boxes.size(), 6u);
    EXPECT_EQ(boxes[4], MessageLine(kRejected));
    EXPECT_EQ(boxes[5], AskLine(kKeyPrompt, "7395", ""));
    EXPECT_EQ(run.ControlTextOf(wb::kStatusLine), "");
    EXPECT_EQ(run.ControlTextOf(wb::kTimeLabel), "1000 seconds");
    EXPECT_EQ(run.ControlTextOf(wb::kResultCaption), "");
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[t.size() - 3], "user click 1023");
  }
  qx::SetCurrentPlatform(&p);
}

}  // namespace
}  // namespace wbtest
