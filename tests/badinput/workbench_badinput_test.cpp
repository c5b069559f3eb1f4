// workbench_badinput_test.cpp  The workbench against bad input, through the scripted platform and
// the real library: every parameter box of every operation, every prompt and the bit length box
// answered with the table of bad answers. Each case runs in a child process with a time bound and
// must end cleanly: the status line emptied, a message where the library refused, no silently
// empty result, and a following "a + b" that works.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bounded.h"
#include "quorix.h"
#include "quorix_call.h"
#include "scripted_platform.h"
#include "services.h"
#include "workbench.h"

namespace {

using badinput::BadAnswer;
using badinput::BadAnswers;
using badinput::ExpectClean;
using badinput::Problem;
using badinput::RunBounded;

std::string Q(const std::string &text) { return qx::ScriptedPlatform::Quote(text); }
std::string MessageLine(const std::string &text) { return "message " + Q(wb::kDefaultCaption) + " " + Q(text); }
bool StartsWith(const std::string &s, const std::string &prefix) { return s.rfind(prefix, 0) == 0; }

const char *const kRefusedPrefix = "The library refused the calculation";

// One script entry for a box: a typed answer, or OK pressed at once (the default; dismisses a
// message box).
struct Entry {
  bool ok;
  std::string text;
};
Entry Ok() { return {true, {}}; }
Entry Say(const std::string &text) { return {false, text}; }

// What the transcript shows of the command under test (up to the follow-up) and of the follow-up.
struct Observed {
  std::vector<std::string> command, follow_up;
  std::string ResultBox, StatusLine, Caption, BoxA, BoxC;

  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (const std::string &line : command)
      if (StartsWith(line, "message ")) m.push_back(line);
    return m;
  }
  bool HasMessage(const std::string &text) const {
    for (const std::string &line : Messages())
      if (line == MessageLine(text)) return true;
    return false;
  }
  bool HasMessageStarting(const std::string &text) const {
    const std::string prefix = "message " + Q(wb::kDefaultCaption) + " \"" + text;
    for (const std::string &line : Messages())
      if (StartsWith(line, prefix)) return true;
    return false;
  }
  int CountMessages(const std::string &text) const {
    int n = 0;
    for (const std::string &line : Messages()) n += line == MessageLine(text);
    return n;
  }
  // The last text the command gave a control, as the transcript quotes it ("" when none).
  std::string LastText(int id) const {
    const std::string prefix = "text " + std::to_string(id) + " ";
    std::string last;
    for (const std::string &line : command)
      if (StartsWith(line, prefix)) last = line.substr(prefix.size());
    return last;
  }
  // The answer the box with this prompt received, quoted; empty when it was never asked.
  std::string AnswerOf(const std::string &prompt) const {
    for (const std::string &line : command) {
      if (!StartsWith(line, "ask")) continue;
      size_t at = line.find(" " + Q(prompt) + " ");
      size_t arrow = line.rfind(" -> ");
      if (at != std::string::npos && arrow != std::string::npos) return line.substr(arrow + 4);
    }
    return "";
  }
};

// Runs the workbench: the case's actions and answers, then the follow-up "a + b" with 2 and 3.
// Returns the problems of the common checks and fills `run` for the case's own.
using Script = std::function<void(qx::ScriptedPlatform &)>;

std::string RunWorkbench(const Script &script, const std::vector<Entry> &answers, Observed &run) {
  std::string problems;
  qx::ScriptedPlatform p;
  qx::SetCurrentPlatform(&p);
  p.SetClock(36000.0, 0.25);
  wb::g_stored_rsa_key = {};
  script(p);
  for (const Entry &e : answers) e.ok ? p.Ok() : p.Answer(e.text);
  // Spare OKs for message boxes a case may show beyond its script.
  for (int i = 0; i < 3; ++i) p.Ok();
  p.Select(wb::kOperationList, "a + b");
  p.Type(wb::kBoxA, "2");
  p.Type(wb::kBoxB, "3");
  p.Click(wb::kCalculateButton);
  const int result = wb::WorkbenchMain();
  if (result != 0) Problem(problems, "WorkbenchMain returned " + std::to_string(result));

  const std::vector<std::string> &t = p.Transcript();
  size_t follow = t.size();
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == "user select " + std::to_string(wb::kOperationList) + " " + Q("a + b")) follow = i;
  size_t first = 0;
  while (first < t.size() && t[first] != "run") ++first;
  run.command.assign(t.begin() + static_cast<long>(first), t.begin() + static_cast<long>(follow));
  run.follow_up.assign(t.begin() + static_cast<long>(follow), t.end());
  run.ResultBox = run.LastText(wb::kResultBox);
  run.StatusLine = run.LastText(wb::kStatusLine);
  run.Caption = run.LastText(wb::kResultCaption);
  run.BoxA = run.LastText(wb::kBoxA);
  run.BoxC = run.LastText(wb::kBoxC);

  // Every way a calculation ends empties the status line.
  if (!run.StatusLine.empty() && run.StatusLine != "\"\"")
    Problem(problems, "the command left the status line at " + run.StatusLine);
  // The program is still usable: the follow-up gives 5, shows no box and closes normally.
  if (p.ControlTextOf(wb::kResultBox) != "5") Problem(problems, "follow-up a + b gave " + Q(p.ControlTextOf(wb::kResultBox)));
  if (p.ControlTextOf(wb::kResultCaption) != "Result ( 1 decimal digits)")
    Problem(problems, "follow-up caption " + Q(p.ControlTextOf(wb::kResultCaption)));
  for (const std::string &line : run.follow_up)
    if (StartsWith(line, "message ") || StartsWith(line, "ask")) Problem(problems, "follow-up showed " + line);
  if (!p.Closed()) Problem(problems, "the dialog did not close at the end of the script");
  qx::SetCurrentPlatform(nullptr);
  return problems;
}


// ---- Parameter boxes ----

// Each operation's own boxes, answered with small, quick sizes; the operations come from the
// workbench's own table (wb::Operations()), with the parameters each reads as numbers.
const std::vector<Entry> &AnswersFor(const std::string &operation) {
  static const std::map<std::string, std::vector<Entry>> answers = {
      {"Generate prime number", {Say("4"), Say("5")}},
      {"Generate random number", {Say("4")}},
      {"Generate RSA random number", {Say("16"), Say("64")}},
      {"Generate BBS random number", {Say("16"), Say("64")}},
      {"Generate RSA public key", {Say("64")}},
      {"RSA encrypt/decrypt data", {Say("64"), Say("hi")}},
      {"AES encrypt/decrypt data", {Say("secret"), Say("pw"), Say("pw")}},
      {"Diffie-Hellman algorithm", {Ok(), Say("64"), Ok(), Ok(), Ok(), Ok()}},
      {"a is prime? (Fermat, <>100%)", {Say("5")}},
      {"a is prime? (Rabin-Miller, <>100%)", {Say("5")}},
  };
  static const std::vector<Entry> none;
  const auto it = answers.find(operation);
  return it == answers.end() ? none : it->second;
}

bool IsDecimal(const std::string &text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Operations that end without a result display on success (their boxes hold the outcome).
bool EndsWithoutDisplay(const std::string &name) {
  return name == "AES encrypt/decrypt data" || name == "SHA-256 hash algorithm";
}

class ParameterBoxes : public ::testing::TestWithParam<size_t> {};

TEST_P(ParameterBoxes, EveryBadTextInEveryBoxEndsCleanly) {
  const wb::Operation &op = wb::Operations()[GetParam()];
  const int boxes[3] = {wb::kBoxA, wb::kBoxB, wb::kBoxC};
  const unsigned reads[3] = {wb::kReadsA, wb::kReadsB, wb::kReadsC};
  int cases = 0;
  for (int field = 0; field < 3; ++field) {
    for (const BadAnswer &bad : BadAnswers()) {
      ++cases;
      const std::string what = std::string(op.name) + ", box " + static_cast<char>('a' + field) + " = " + bad.label;
      ExpectClean(what, [&] {
        std::string values[3] = {"7", "3", "5"};
        values[field] = bad.text;
        Observed run;
        std::string problems = RunWorkbench(
            [&](qx::ScriptedPlatform &p) {
              p.Select(wb::kOperationList, op.name);
              for (int i = 0; i < 3; ++i) p.Type(boxes[i], values[i]);
              p.Click(wb::kCalculateButton);
            },
            AnswersFor(op.name), run);
        const bool read = op.reads & reads[field];
        const std::string refused = std::string("Parameter '") + static_cast<char>('a' + field) + "' is not a decimal number.";
        if (read && !IsDecimal(bad.text)) {
          if (!run.HasMessage(refused)) Problem(problems, "no message " + Q(refused));
          if (run.ResultBox != "\"\"") Problem(problems, "a result was shown for a refused parameter: " + run.ResultBox.substr(0, 60));
        } else {
          for (const std::string &m : run.Messages())
            if (m.find("Parameter '") != std::string::npos) Problem(problems, "unexpected " + m);
        }
        // No silent failure: a result, a verdict, or a message says what happened.
        if ((run.ResultBox.empty() || run.ResultBox == "\"\"") && run.Messages().empty() && !EndsWithoutDisplay(op.name))
          Problem(problems, "the command ended with an empty result box and no message");
        return problems;
      });
    }
  }
  EXPECT_EQ(cases, 21);
}

// The 28 operations and the separator line, in list order.
INSTANTIATE_TEST_SUITE_P(AllOperations, ParameterBoxes, ::testing::Range<size_t>(0, wb::Operations().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                           std::string name = "op" + std::to_string(info.param + 1) + "_";
                           for (char c : std::string(wb::Operations()[info.param].name))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// ---- Prompts ----

// A prompt case: the operation, its script with the bad answer in place, the prompt that must
// receive it, and the case's own expectation.
struct PromptCase {
  const char *label;
  const char *operation;
  std::string box_a;  // parameter a, for the prime tests
  std::function<std::vector<Entry>(const std::string &bad)> answers;
  std::string prompt;
  bool masked;
  std::function<void(const Observed &, const std::string &bad, std::string &problems)> expect;
};

void ExpectRefused(const Observed &run, const std::string &, std::string &problems) {
  if (!run.HasMessageStarting(kRefusedPrefix)) Problem(problems, "no message that the library refused");
  if (run.ResultBox != "\"\"") Problem(problems, "a result was shown after a refusal: " + run.ResultBox.substr(0, 60));
}

void ExpectResult(const Observed &run, const std::string &, std::string &problems) {
  if (run.HasMessageStarting(kRefusedPrefix)) Problem(problems, "the library refused: " + run.Messages().front());
  if (!StartsWith(run.Caption, "\"Result (")) Problem(problems, "no result shown (caption " + run.Caption + ")");
}

// A count of generator bytes: refused beyond the generator's cap, else a result (empty for <= 0).
void ExpectByteCount(const Observed &run, const std::string &bad, std::string &problems) {
  if (qx::TextToInt32(bad) > QX_MAX_GENERATOR_BYTES)
    ExpectRefused(run, bad, problems);
  else
    ExpectResult(run, bad, problems);
}

void ExpectVerdict(const Observed &run, const std::string &, std::string &problems) {
  if (run.Caption != "\"Result\"") Problem(problems, "no verdict (caption " + run.Caption + ")");
  if (run.ResultBox != Q("a is possibly a prime..")) Problem(problems, "97 judged " + run.ResultBox);
}

std::string Filled(std::string text) {
  if (text.size() > 255) text.resize(255);
  while (text.size() % 4 != 0) text += '-';
  return text;
}

const std::vector<PromptCase> &PromptCases() {
  const char *const kLength = "Enter the length of the random number to be generated (in bytes)";
  const char *const kRsaBits = "Enter the length of the RSA modulus (in bits)";
  const char *const kBbsBits = "Enter the length of the BBS modulus (in bits)";
  const char *const kDhBits = "Enter the bitlength of the parameter P.\r\n";
  const char *const kDhKey = "Enter a private key. It must be a number larger than 0\r\nand smaller than P - 1";
  const char *const kOutOfRange = "The private key you entered was out of range.\r\n";
  static const std::vector<PromptCase> cases = {
      {"prime length", "Generate prime number", "0",
       [](const std::string &x) { return std::vector<Entry>{Say(x), Say("5")}; },
       "Enter the length of the prime number to be generated (in bytes)", false, ExpectRefused},
      {"prime tests", "Generate prime number", "0",
       [](const std::string &x) { return std::vector<Entry>{Say("4"), Say(x)}; },
       "Number of tests to be performed by Rabin-Miller test [2-15]", false, ExpectResult},
      // Every bad length is at most 0 bits, which gives zero.
      {"random length", "Generate random number", "0", [](const std::string &x) { return std::vector<Entry>{Say(x)}; },
       kLength, false,
       [](const Observed &run, const std::string &x, std::string &problems) {
         ExpectResult(run, x, problems);
         if (run.ResultBox != "\"0\"") Problem(problems, "result " + run.ResultBox);
       }},
      {"RSA generator count", "Generate RSA random number", "0",
       [](const std::string &x) { return std::vector<Entry>{Say(x), Say("64")}; }, kLength, false, ExpectByteCount},
      {"RSA generator modulus", "Generate RSA random number", "0",
       [](const std::string &x) { return std::vector<Entry>{Say("16"), Say(x)}; }, kRsaBits, false, ExpectRefused},
      {"BBS generator count", "Generate BBS random number", "0",
       [](const std::string &x) { return std::vector<Entry>{Say(x), Say("64")}; }, kLength, false, ExpectByteCount},
      {"BBS generator modulus", "Generate BBS random number", "0",
       [](const std::string &x) { return std::vector<Entry>{Say("16"), Say(x)}; }, kBbsBits, false, ExpectRefused},
      {"RSA key modulus", "Generate RSA public key", "0", [](const std::string &x) { return std::vector<Entry>{Say(x)}; },
       kRsaBits, false, ExpectRefused},
      {"RSA text modulus", "RSA encrypt/decrypt data", "0",
       [](const std::string &x) { return std::vector<Entry>{Say(x), Say("hi")}; }, kRsaBits, false, ExpectRefused},
      {"RSA text", "RSA encrypt/decrypt data", "0",
       [](const std::string &x) { return std::vector<Entry>{Say("128"), Say(x)}; },
       "Enter a string to encrypt (max. length: 16 bytes)", false,
       [](const Observed &run, const std::string &x, std::string &problems) {
         const std::string m = Filled(x);
         if (run.BoxA != Q(m)) Problem(problems, "box a " + run.BoxA.substr(0, 60));
         if (m.size() > 16) {
           if (!run.HasMessage("Message is too long!!")) Problem(problems, "no \"Message is too long!!\"");
         } else {
           ExpectResult(run, x, problems);
           if (run.BoxC != Q(m)) Problem(problems, "decrypted " + run.BoxC + " for " + Q(m));
         }
       }},
      {"AES text", "AES encrypt/decrypt data", "0",
       [](const std::string &x) { return std::vector<Entry>{Say(x), Say("pw"), Say("pw")}; },
       "Enter a string (of any length) to encrypt", false,
       [](const Observed &run, const std::string &x, std::string &problems) {
         if (!run.Messages().empty()) Problem(problems, "unexpected " + run.Messages().front());
         std::string text = x.substr(0, 255);
         if (run.BoxC != Q(text)) Problem(problems, "decrypted text " + run.BoxC.substr(0, 60));
       }},
      {"AES passphrase", "AES encrypt/decrypt data", "0",
       [](const std::string &x) { return std::vector<Entry>{Say("secret"), Say(x), Say("pw")}; },
       "Enter a passphrase to encrypt the string", true,
       [](const Observed &run, const std::string &, std::string &problems) {
         if (!run.HasMessage("Decryption error: decrypted ciphertext does not equal original plaintext!"))
           Problem(problems, "different passphrases gave no decryption error");
       }},
      {"AES passphrase again", "AES encrypt/decrypt data", "0",
       [](const std::string &x) { return std::vector<Entry>{Say("secret"), Say(x), Say(x)}; },
       "Enter a passphrase to decrypt the string", true,
       [](const Observed &run, const std::string &, std::string &problems) {
         if (!run.Messages().empty()) Problem(problems, "equal passphrases gave " + run.Messages().front());
         if (run.BoxC != Q("secret")) Problem(problems, "decrypted text " + run.BoxC);
       }},
      // A refused bit length leaves no P, so every key is out of range; Cancel then leaves.
      {"DH bit length", "Diffie-Hellman algorithm", "0",
       [](const std::string &x) { return std::vector<Entry>{Ok(), Say(x), Ok(), Ok(), Ok(), Say("")}; }, kDhBits, false,
       [kOutOfRange](const Observed &run, const std::string &, std::string &problems) {
         if (!run.HasMessage(kOutOfRange)) Problem(problems, "no out-of-range message");
         if (run.HasMessageStarting("Our shared key:")) Problem(problems, "shared keys shown without a P");
       }},
      {"DH private key", "Diffie-Hellman algorithm", "0",
       [](const std::string &x) { return std::vector<Entry>{Ok(), Say("64"), Ok(), Say(x), Ok(), Ok(), Ok(), Ok()}; },
       kDhKey, false,
       [kOutOfRange](const Observed &run, const std::string &, std::string &problems) {
         if (run.CountMessages(kOutOfRange) != 1) Problem(problems, "the bad key was not rejected exactly once");
         if (!run.HasMessageStarting("Our shared key:")) Problem(problems, "the default key after it did not finish");
         if (run.HasMessageStarting("Both our and Bobs")) Problem(problems, "shared keys differ");
       }},
      {"Fermat count", "a is prime? (Fermat, <>100%)", "97",
       [](const std::string &x) { return std::vector<Entry>{Say(x)}; },
       "Number of tests to be performed by Fermat test [1-100]", false, ExpectVerdict},
      {"Rabin-Miller count", "a is prime? (Rabin-Miller, <>100%)", "97",
       [](const std::string &x) { return std::vector<Entry>{Say(x)}; },
       "Number of tests to be performed by Rabin-Miller test [1-100]", false, ExpectVerdict},
  };
  return cases;
}

class Prompts : public ::testing::TestWithParam<size_t> {};

TEST_P(Prompts, EveryBadAnswerEndsCleanly) {
  const PromptCase &pc = PromptCases()[GetParam()];
  for (const BadAnswer &bad : BadAnswers()) {
    ExpectClean(std::string(pc.label) + " = " + bad.label, [&] {
      Observed run;
      std::string problems = RunWorkbench(
          [&](qx::ScriptedPlatform &p) {
            p.Select(wb::kOperationList, pc.operation);
            p.Type(wb::kBoxA, pc.box_a);
            p.Click(wb::kCalculateButton);
          },
          pc.answers(bad.text), run);
      // The bad answer reached the prompt under test (cut to the box's 255 bytes).
      const std::string typed = bad.text.substr(0, 255);
      const std::string shown = Q(pc.masked ? std::string(typed.size(), '*') : typed);
      if (run.AnswerOf(pc.prompt) != shown)
        Problem(problems, "prompt " + Q(pc.prompt) + " got " + run.AnswerOf(pc.prompt).substr(0, 40));
      pc.expect(run, bad.text, problems);
      return problems;
    });
  }
}

INSTANTIATE_TEST_SUITE_P(AllPrompts, Prompts, ::testing::Range<size_t>(0, PromptCases().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                           std::string name;
                           for (char c : std::string(PromptCases()[info.param].label))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// ---- The bit length box of "&Random parameters" ----

// The bad answers, and one bit past the library's number size (QX_MAX_BITS): the three numbers are
// refused at once and the boxes get zeros. Left out: "1e9", three numbers of 10^9 bits, which the
// library holds (its size is 2^30 bits): legitimately huge work, their decimal texts alone about
// 25 s each.
TEST(BitLengthBox, BadLengthsFillTheBoxesWithZeroAndNoMessage) {
  std::vector<BadAnswer> answers;
  for (const BadAnswer &bad : BadAnswers()) {
    if (bad.label != "1e9") answers.push_back(bad);
  }
  const std::string past = std::to_string(static_cast<long long>(QX_MAX_BITS) + 1);
  answers.push_back({"QX_MAX_BITS + 1", past});
  for (const BadAnswer &bad : answers) {
    ExpectClean("bit length = " + bad.label, [&] {
      Observed run;
      std::string problems = RunWorkbench(
          [&](qx::ScriptedPlatform &p) {
            p.Type(wb::kBitLengthBox, bad.text);
            p.Click(wb::kRandomButton);
          },
          {}, run);
      for (int id : {wb::kBoxA, wb::kBoxB, wb::kBoxC})
        if (run.LastText(id) != "\"0\"") Problem(problems, "box " + std::to_string(id) + " = " + run.LastText(id));
      if (!run.Messages().empty()) Problem(problems, "unexpected " + run.Messages().front());
      return problems;
    });
  }
}

// ---- Wrong verdicts ----

// A prime larger than the library proves: the refusal must not become the verdict "a is definitely
// NOT prime". Either the proof or a message that the library refused is sound. 2^4200 + 8335 is
// the least prime above 2^4200, past the proof's 4096 bits, made here with the library's calls.
TEST(WrongVerdicts, APrimeBeyondTheProofSizeIsNotCalledNotPrime) {
  ExpectClean("4201-bit prime, a is prime? (Slow, 100%)", [&] {
    std::string problems;
    bool made = qx::PutReg("2", 101) == 0 && qx::PutReg("4200", 102) == 0 && qx::PutReg("8335", 103) == 0;
    for (int32_t r : {101, 102, 103}) made = made && qx::Call(QX_DEC2HUGE, r, r) == 0;
    made = made && qx::Call(QX_POW, 101, 102, 100) == 0 && qx::Call(QX_ADD, 100, 103, 100) == 0 &&
           qx::Call(QX_HUGE2DEC, 100, 100) == 0;
    if (!made) return std::string("no prime to test\n");
    const std::string prime = qx::GetReg(100);
    Observed run;
    problems = RunWorkbench(
        [&](qx::ScriptedPlatform &p) {
          p.Select(wb::kOperationList, "a is prime? (Slow, 100%)");
          p.Type(wb::kBoxA, prime);
          p.Click(wb::kCalculateButton);
        },
        {}, run);
    if (run.ResultBox == Q("a is definitely NOT prime"))
      Problem(problems, "a 4201-bit prime was called \"a is definitely NOT prime\"");
    return problems;
  });
}

}  // namespace
