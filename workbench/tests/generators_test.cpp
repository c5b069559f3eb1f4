// generators_test.cpp  The prompts and sizes of the generators, the RSA key shown and stored, and
// the SHA-256 digest of box a's characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbench_testing.h"

namespace wbtest {
namespace {

using Generators = WorkbenchTest;

const char *const kPrimeLength = "Enter the length of the prime number to be generated (in bytes)";
const char *const kPrimeTests = "Number of tests to be performed by Rabin-Miller test [2-15]";
const char *const kLength = "Enter the length of the random number to be generated (in bytes)";
const char *const kRsaModulus = "Enter the length of the RSA modulus (in bits)";
const char *const kBbsModulus = "Enter the length of the BBS modulus (in bits)";

// A length in bytes becomes bits before rounding; each generator takes the start time again after
// its boxes (with a quarter second per clock reading, a time of .5 would mean it did not).
TEST_F(Generators, PrimeAndRandomNumberSizes) {
  const struct {
    const char *operation;
    bool ok;  // accept the default length
    const char *length;
    int bits;
  } cases[] = {
      {"Generate prime number", false, "12.5", 100},
      {"Generate prime number", true, "100", 800},
      {"Generate random number", false, "12.5", 100},
      {"Generate random number", true, "100", 800},
      {"Generate random number", false, "0.0625", 0},  // half a bit rounds to the even 0
      {"Generate random number", false, "0.1875", 2},  // 1.5 bits round to 2
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.length);
    qx::ScriptedPlatform run;
    qx::SetCurrentPlatform(&run);
    run.SetClock(kStart, 0.25);
    run.Select(wb::kOperationList, c.operation);
    run.Click(wb::kCalculateButton);
    if (c.ok)
      run.Ok();
    else
      run.Answer(c.length);
    const bool prime = std::string(c.operation) == "Generate prime number";
    if (prime) run.Answer("7");
    ASSERT_EQ(wb::WorkbenchMain(), 0);
    std::vector<std::string> expected_asks = {AskLine(prime ? kPrimeLength : kLength, "100", c.length)};
    if (prime) expected_asks.push_back(AskLine(kPrimeTests, "5", "7"));
    std::vector<std::string> asks;
    for (const std::string &line : run.Transcript())
      if (line.rfind("ask", 0) == 0) asks.push_back(line);
    EXPECT_EQ(asks, expected_asks);
    const std::string result = run.ControlTextOf(wb::kResultBox);
    EXPECT_EQ(BitLengthOfDecimal(result), c.bits) << result;
    if (prime) {
      qx::PutReg(result, kScratch);
      qx::Call(QX_DEC2HUGE, kScratch, kScratch);
      EXPECT_EQ(qx::Call(QX_ISPRIME_RB, 20, kScratch), 1);
    }
    EXPECT_EQ(run.ControlTextOf(wb::kTimeLabel), " .25");
    EXPECT_EQ(run.ControlTextOf(wb::kResultCaption),
              "Result ( " + std::to_string(result.size()) + " decimal digits)");
  }
  qx::SetCurrentPlatform(&p);
}

// The two bit generators take their length in bytes as typed and set themselves up on every use.
TEST_F(Generators, RsaAndBbsRandomBytesAskTheirModulusEveryTime) {
  const struct {
    const char *operation, *modulus_prompt, *initializing;
  } cases[] = {
      {"Generate RSA random number", kRsaModulus, "Initializing RSA generator. Only needed once..."},
      {"Generate BBS random number", kBbsModulus, "Initializing BBS generator. Only needed once..."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.operation);
    qx::ScriptedPlatform run;
    qx::SetCurrentPlatform(&run);
    run.SetClock(kStart, 0.25);
    run.Select(wb::kOperationList, c.operation);
    run.Click(wb::kCalculateButton);
    run.Ok();
    run.Ok();
    run.Click(wb::kCalculateButton);
    run.Answer("12.5");  // 12.5 bytes round to 12, not 100 bits
    run.Answer("256");
    ASSERT_EQ(wb::WorkbenchMain(), 0);
    std::vector<std::string> asks, results;
    std::vector<int> initializing;
    const auto &t = run.Transcript();
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i].rfind("ask", 0) == 0) asks.push_back(t[i]);
      if (t[i] == "text 1009 " + Quote(c.initializing)) initializing.push_back(static_cast<int>(asks.size()));
      if (t[i].rfind("text 1009 \"", 0) == 0 && t[i] != "text 1009 \"\"" && t[i].find("Preparing") == std::string::npos &&
          t[i].find("Initializing") == std::string::npos && !initializing.empty())
        results.push_back(t[i].substr(11, t[i].size() - 12));
    }
    EXPECT_EQ(asks, (std::vector<std::string>{AskLine(kLength, "100", "100"), AskLine(c.modulus_prompt, "128", "128"),
                                              AskLine(kLength, "100", "12.5"),
                                              AskLine(c.modulus_prompt, "128", "256")}));
    EXPECT_EQ(initializing, (std::vector<int>{2, 4}));  // after both boxes of each use
    ASSERT_EQ(results.size(), 2u);
    // 100 and 12 random bytes; the top bytes may be zero, but hardly three of them.
    const int first = BitLengthOfDecimal(results[0]);
    const int second = BitLengthOfDecimal(results[1]);
    EXPECT_GT(first, 97 * 8);
    EXPECT_LE(first, 100 * 8);
    EXPECT_GT(second, 9 * 8);
    EXPECT_LE(second, 12 * 8);
    EXPECT_EQ(run.ControlTextOf(wb::kTimeLabel), " .25");
  }
  qx::SetCurrentPlatform(&p);
}

TEST_F(Generators, RefusedSizeIsReportedNotShownAsZero) {
  Calc("Generate prime number");
  p.Answer("");  // Cancel: 0 bits
  p.Ok();
  p.Ok();
  Run();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("The library refused the calculation (error -2"), std::string::npos);
  EXPECT_EQ(Text(wb::kResultBox), "");
  EXPECT_EQ(Text(wb::kStatusLine), "");
  EXPECT_EQ(Text(wb::kTimeLabel), "1000 seconds");
}

// The key goes into boxes a, b, c as n, e, d in decimal and is stored as raw register bytes; the
// result display reads the untouched register 9 (after a result of 7: 55).
TEST_F(Generators, RsaPublicKeyShownAndStored) {
  Calc("a + b", "3", "4");
  Calc("Generate RSA public key");
  p.Answer("512");
  Run();
  EXPECT_EQ(Asks(), (std::vector<std::string>{AskLine(kRsaModulus, "256", "512")}));
  const std::string n = Text(wb::kBoxA), e = Text(wb::kBoxB), d = Text(wb::kBoxC);
  EXPECT_EQ(BitLengthOfDecimal(n), 512);
  EXPECT_EQ(DecimalOfBytes(wb::g_stored_rsa_key.n), n);
  EXPECT_EQ(DecimalOfBytes(wb::g_stored_rsa_key.e), e);
  EXPECT_EQ(DecimalOfBytes(wb::g_stored_rsa_key.d), d);
  // (x^e)^d = x mod n.
  for (const auto &[text, r] : {std::pair{std::string("123456789"), 20}, {e, 21}, {n, 22}, {d, 23}}) {
    qx::PutReg(text, r);
    qx::Call(QX_DEC2HUGE, r, r);
  }
  qx::Call(QX_POWMOD, 20, 21, 22, 24);
  qx::Call(QX_POWMOD, 24, 23, 22, 25);
  EXPECT_EQ(qx::Call(QX_ISEQUAL, 20, 25), 1);
  EXPECT_EQ(Text(wb::kResultBox), "55");
  EXPECT_EQ(Text(wb::kLabelA), "Modulus n");
}

TEST_F(Generators, Sha256OfTheBoxsCharacters) {
  const struct {
    const char *text, *digest;
  } cases[] = {
      // FIPS 180-2, appendix B.1
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      // The characters are hashed, not the number: 10 and 010 differ.
      {"10", "4a44dc15364204a80fe80e9039455cc1608281820fe2b24f1e5233ade6af1dd5"},
      {"010", "13715f6c8b48ed1b00f509ca29bc826bd04fd6f1ce8d8ebe27fb286312ce3ba1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    qx::ScriptedPlatform run;
    qx::SetCurrentPlatform(&run);
    run.Select(wb::kOperationList, "SHA-256 hash algorithm");
    run.Type(wb::kBoxA, c.text);
    run.Click(wb::kCalculateButton);
    ASSERT_EQ(wb::WorkbenchMain(), 0);
    EXPECT_EQ(run.ControlTextOf(wb::kBoxB), c.digest);
    EXPECT_EQ(run.ControlTextOf(wb::kBoxA), c.text);
    EXPECT_EQ(run.ControlTextOf(wb::kResultBox), "");
    EXPECT_EQ(run.ControlTextOf(wb::kResultCaption), "");
    EXPECT_EQ(run.ControlTextOf(wb::kStatusLine), "");
    EXPECT_EQ(run.ControlTextOf(wb::kTimeLabel), "1000 seconds");
    EXPECT_EQ(run.TranscriptText().find("message "), std::string::npos);
  }
  qx::SetCurrentPlatform(&p);
}

}  // namespace
}  // namespace wbtest
