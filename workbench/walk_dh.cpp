// walk_dh.cpp  The Diffie-Hellman walk-through: key agreement between us and a simulated party
// called Bob, explained step by step in message boxes.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "quorix_call.h"
#include "registers.h"
#include "services.h"
#include "workbench.h"

namespace wb {

namespace {

void Message(const std::string &text) { qx::ShowMessage(text, ""); }

// Register r's number as decimal text in register text, broken into lines of 50 characters.
std::string BrokenDecimal(int32_t r, int32_t text) {
  qx::Call(QX_HUGE2DEC, r, text);
  qx::Call(QX_BREAKSTRING, text, 50, 0, 1, text);
  return qx::GetReg(text);
}

std::string Lines(std::initializer_list<const char *> lines) {
  std::string text;
  bool first = true;
  for (const char *line : lines) {
    if (!first) text += kCrLf;
    text += line;
    first = false;
  }
  return text;
}

}  // namespace

Finish DiffieHellmanWalkThrough(Calculation &) {
  Message(Lines({"Diffie-Hellman algorithm", "---------------------------",
                 "We are going to exchange some NON-SECRET data with another party, called Bob.",
                 "After the procedure, both parties will possess a common secret number.", "",
                 "First, 2 parameters P and G are generated. You must enter the required bitlength for P.", "",
                 "Depending on the bitlength, calculation may take some time...",
                 "So, do not get worried when you don't see a message appear on your screen immediately.."}));

  int32_t bits = AskNumber(std::string("Enter the bitlength of the parameter P.") + kCrLf, "256");
  qx::Call(QX_DH_GENPARAMS, bits, reg::kDhP, reg::kDhG);  // the library may write the bit length back

  const std::string p_text = BrokenDecimal(reg::kDhP, reg::kDhPText);
  const std::string g_text = BrokenDecimal(reg::kDhG, reg::kDhGText);
  Message(std::string("Parameter P:") + kCrLf + p_text + kCrLf + kCrLf + "Parameter G:" + kCrLf + g_text + kCrLf +
          kCrLf + "These parameters P and G must be sent to Bob." + kCrLf +
          "He must use the same parameters. Once we have agreed on using these" + kCrLf +
          "parameters, we can reuse them the next time." + kCrLf + " " + kCrLf +
          "We must now choose a private key for ourselves. This key must be kept secret!" + kCrLf +
          "With this private key and parameters P and G, we will calculate our public key." + kCrLf);

  // Our key pair, until the library accepts the private key. An empty answer (Cancel) after a
  // rejection leaves the walk-through, so that a P that admits no key cannot trap the user.
  const std::string prompt = std::string("Enter a private key. It must be a number larger than 0") + kCrLf +
                             "and smaller than P - 1";
  for (bool rejected = false;; rejected = true) {
    const std::string key = qx::AskText(prompt, "", "7395");
    if (rejected && key.empty()) return Finish::kEnd;
    qx::PutReg(key, reg::kDhOurPrivate);
    qx::Call(QX_DEC2HUGE, reg::kDhOurPrivate, reg::kDhOurPrivate);
    if (qx::Call(QX_DH_STEP1, reg::kDhP, reg::kDhG, reg::kDhOurPrivate, reg::kDhOurPublic) == 0) break;
    Message(std::string("The private key you entered was out of range.") + kCrLf);
  }

  // Bob's key pair: a random private key 8 bits shorter than P.
  int32_t bob_bits = bits < INT32_MIN + 8 ? INT32_MIN : bits - 8;
  qx::Call(QX_GENERATERANDOM, bob_bits, reg::kDhBobPrivate);
  qx::Call(QX_DH_STEP1, reg::kDhP, reg::kDhG, reg::kDhBobPrivate, reg::kDhBobPublic);

  qx::Call(QX_DH_STEP2, reg::kDhP, reg::kDhBobPublic, reg::kDhOurPrivate, reg::kDhOurShared);
  qx::Call(QX_DH_STEP2, reg::kDhP, reg::kDhOurPublic, reg::kDhBobPrivate, reg::kDhBobShared);
  Message(std::string("We have sent our public key to Bob.") + kCrLf + "Bob has sent his public key to us." + kCrLf +
          kCrLf + "We use that, together with our private key, to calculate the shared key." + kCrLf);

  if (qx::Call(QX_ISNOTEQUAL, reg::kDhOurShared, reg::kDhBobShared))
    Message(std::string("Both our and Bobs shared key are not the same! ") + kCrLf +
            "Obviously something went wrong..." + kCrLf);

  const std::string ours = BrokenDecimal(reg::kDhOurShared, reg::kDhOurShared);
  const std::string bobs = BrokenDecimal(reg::kDhBobShared, reg::kDhBobShared);
  Message(std::string("Our shared key:") + kCrLf + ours + kCrLf + kCrLf + "Bobs shared key:" + kCrLf + bobs + kCrLf);
  // The result register keeps G's line-broken decimal text, which the result display reads as a number.
  return Finish::kResult;
}

}  // namespace wb
