// walk_aes_test.cpp  The AES walk-through: masked passphrase boxes, the round trip under the same
// passphrase and the mismatch report under different ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbench_testing.h"

namespace wbtest {
namespace {

using AesText = WorkbenchTest;

const char *const kMismatch = "Decryption error: decrypted ciphertext does not equal original plaintext!";

TEST_F(AesText, RoundTripsAndMismatches) {
  const std::string long_text(300, 'x');
  const struct {
    std::string plaintext, encrypt, decrypt;
    bool mismatch;
  } cases[] = {
      {"Attack at dawn", "secret", "secret", false},
      {"Attack at dawn", "secret", "Secret", true},
      {"Attack at dawn", "", "", false},  // the empty passphrase's digest is a key like any other
      {long_text, "p", "p", false},       // the box returns 255 characters
      {"", "one", "two", true},           // nothing to compare, but the decryption failed
      {"", "same", "same", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.plaintext.substr(0, 20) + " / " + c.encrypt + " / " + c.decrypt);
    qx::ScriptedPlatform run;
    qx::SetCurrentPlatform(&run);
    run.Select(wb::kOperationList, "AES encrypt/decrypt data");
    run.Type(wb::kTimeLabel, "earlier");
    run.Click(wb::kCalculateButton);
    run.Answer(c.plaintext);
    run.Answer(c.encrypt);
    run.Answer(c.decrypt);
    run.Ok();  // the mismatch message, if shown
    ASSERT_EQ(wb::WorkbenchMain(), 0);
    const std::string typed = c.plaintext.substr(0, 255);
    std::vector<std::string> asks, messages;
    for (const std::string &line : run.Transcript()) {
      if (line.rfind("ask", 0) == 0) asks.push_back(line);
      if (line.rfind("message ", 0) == 0) messages.push_back(line);
    }
    EXPECT_EQ(asks, (std::vector<std::string>{
                        AskLine("Enter a string (of any length) to encrypt", "", typed),
                        AskLine("Enter a passphrase to encrypt the string", "", c.encrypt, true),
                        AskLine("Enter a passphrase to decrypt the string", "", c.decrypt, true)}));
    EXPECT_EQ(run.ControlTextOf(wb::kBoxA), typed);
    // The IV and the padded ciphertext, as raw bytes.
    EXPECT_EQ(run.ControlTextOf(wb::kBoxB).size(), 16 + (typed.size() / 16 + 1) * 16);
    if (c.mismatch) {
      EXPECT_EQ(messages, (std::vector<std::string>{MessageLine(kMismatch)}));
      if (!typed.empty()) {
        EXPECT_NE(run.ControlTextOf(wb::kBoxC), typed);
      }
    } else {
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(run.ControlTextOf(wb::kBoxC), typed);
    }
    // Nothing shown as a result, and the box c fill comes before the message.
    if (!messages.empty()) {
      EXPECT_LT(run.TranscriptText().find("text 1008 "), run.TranscriptText().find(messages[0]));
    }
    EXPECT_EQ(run.ControlTextOf(wb::kResultBox), "");
    EXPECT_EQ(run.ControlTextOf(wb::kResultCaption), "");
    EXPECT_EQ(run.ControlTextOf(wb::kTimeLabel), "earlier");
    EXPECT_EQ(run.ControlTextOf(wb::kStatusLine), "");
  }
  qx::SetCurrentPlatform(&p);
}

}  // namespace
}  // namespace wbtest
