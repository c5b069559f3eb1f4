// walk_rsa_test.cpp  The RSA text walk-through: the key made once and reused, the hyphen fill, the
// too-long text and the raw ciphertext in box b.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbench_testing.h"

namespace wbtest {
namespace {

using RsaText = WorkbenchTest;

const char *const kModulusPrompt = "Enter the length of the RSA modulus (in bits)";
std::string TextPrompt(int bytes) {
  return "Enter a string to encrypt (max. length: " + std::to_string(bytes) + " bytes)";
}

// The first run makes the key (asking for its length), later runs reuse it; each text is filled with
// hyphens to a multiple of 4 and comes back decrypted.
TEST_F(RsaText, FillsAndTheKeyMadeOnce) {
  const struct {
    const char *typed, *filled;
  } cases[] = {{"abc", "abc-"}, {"abcd", "abcd"}, {"abcde", "abcde---"}, {"", ""}};
  std::vector<std::string> expected_asks = {AskLine(kModulusPrompt, "256", "256")};
  for (const auto &c : cases) {
    Calc("RSA encrypt/decrypt data");
    if (expected_asks.size() == 1) p.Ok();
    p.Answer(c.typed);
    expected_asks.push_back(AskLine(TextPrompt(32), "", c.typed));
  }
  Run();
  EXPECT_EQ(Asks(), expected_asks);
  int from = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    // Box a shows the filled text before box c shows it decrypted.
    const int shown = Find("text 1004 " + Quote(c.filled), from);
    const int decrypted = Find("text 1008 " + Quote(c.filled), shown);
    EXPECT_GE(shown, 0);
    EXPECT_GT(decrypted, shown);
    from = decrypted;
  }
  EXPECT_EQ(wb::g_stored_rsa_key.n.size(), 32u);
  EXPECT_TRUE(Messages().empty());
}

// Box b receives the ciphertext's bytes as they are, whatever their values.
TEST_F(RsaText, RawCiphertextInBoxB) {
  Calc("RSA encrypt/decrypt data");
  p.Answer("128");
  p.Answer("Attack at dawn");
  Run();
  const std::string cipher = qx::GetReg(wb::reg::kRsaCipher);
  EXPECT_EQ(Text(wb::kBoxB), cipher);
  EXPECT_FALSE(cipher.empty());
  EXPECT_NE(cipher, "Attack at dawn--");
  EXPECT_EQ(Text(wb::kBoxC), "Attack at dawn--");
  // Read back from the box, the ciphertext decrypts to the text.
  qx::PutReg(Text(wb::kBoxB), 30);
  qx::PutReg(wb::g_stored_rsa_key.d, 31);
  qx::PutReg(wb::g_stored_rsa_key.n, 32);
  qx::Call(QX_DECRYPT_RSA, 30, 31, 32, 33);
  EXPECT_EQ(qx::GetReg(33), "Attack at dawn--");
}

// After "Generate RSA public key" the walk-through uses that key and names its length in bytes.
TEST_F(RsaText, UsesTheGeneratedKey) {
  Calc("Generate RSA public key");
  p.Answer("512");
  Calc("RSA encrypt/decrypt data");
  p.Answer("hello");
  Run();
  EXPECT_EQ(Asks(), (std::vector<std::string>{AskLine(kModulusPrompt, "256", "512"),
                                              AskLine(TextPrompt(64), "", "hello")}));
  EXPECT_EQ(Text(wb::kBoxA), "hello---");
  EXPECT_EQ(Text(wb::kBoxC), "hello---");
  EXPECT_EQ(wb::g_stored_rsa_key.n.size(), 64u);
}

// The time shown covers only encryption and decryption: with a clock that advances one second per
// transcript line, the two box texts between the start and the result display give 2 seconds.
TEST_F(RsaText, TimeCoversTheCipherCalls) {
  p.SetClockFunction([this] { return kStart + static_cast<double>(p.Transcript().size()); });
  Calc("RSA encrypt/decrypt data");
  p.Ok();
  p.Answer("abcd");
  Run();
  EXPECT_EQ(Text(wb::kTimeLabel), " 2");
}

TEST_F(RsaText, TooLongMessageEndsTheCalculation) {
  Calc("RSA encrypt/decrypt data");
  p.Answer("128");
  p.Answer(std::string(17, 'z'));  // 20 bytes after the fill, above a 16-byte modulus
  p.Ok();
  Run();
  EXPECT_EQ(Messages(), (std::vector<std::string>{MessageLine("Message is too long!!")}));
  EXPECT_EQ(Text(wb::kBoxA), std::string(17, 'z') + "---");
  EXPECT_EQ(Text(wb::kStatusLine), "");
  EXPECT_EQ(Text(wb::kTimeLabel), "1000 seconds");
  EXPECT_EQ(Text(wb::kResultBox), "");
  EXPECT_EQ(Text(wb::kResultCaption), "");
  EXPECT_EQ(Find("text 1022 \"Preparing result\""), -1);
}

}  // namespace
}  // namespace wbtest
