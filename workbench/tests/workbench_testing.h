// workbench_testing.h  The fixture of the workbench's scripted tests: a scripted platform, helpers
// that queue a calculation, and readers for the transcript and for numbers in the boxes.
#ifndef QX_WORKBENCH_TESTING_H
#define QX_WORKBENCH_TESTING_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quorix_call.h"
#include "registers.h"
#include "scripted_platform.h"
#include "workbench.h"

namespace wbtest {

// Scratch register of the tests, far from the ones the workbench uses.
constexpr int32_t kScratch = 200;

inline std::string Quote(const std::string &text) { return qx::ScriptedPlatform::Quote(text); }

// The transcript line of a message box with the workbench's caption.
inline std::string MessageLine(const std::string &text) {
  return "message " + Quote(wb::kDefaultCaption) + " " + Quote(text);
}

// Bit length of a number given as decimal text (-1 when the library does not read it as decimal).
inline int BitLengthOfDecimal(const std::string &decimal) {
  qx::PutReg(decimal, kScratch);
  if (qx::Call(QX_DEC2HUGE, kScratch, kScratch) != 0) return -1;
  const std::string bytes = qx::GetReg(kScratch);
  if (bytes.empty()) return 0;
  int bits = 8 * static_cast<int>(bytes.size() - 1);
  for (unsigned top = static_cast<unsigned char>(bytes.back()); top; top >>= 1) ++bits;
  return bits;
}

// The library's decimal reading of a byte string taken as a number.
inline std::string DecimalOfBytes(const std::string &bytes) {
  qx::PutReg(bytes, kScratch);
  qx::Call(QX_HUGE2DEC, kScratch, kScratch);
  return qx::GetReg(kScratch);
}

class WorkbenchTest : public ::testing::Test {
 protected:
  // Every clock reading advances the scripted clock by a quarter second, so an elapsed time over
  // two readings is exactly " .25".
  static constexpr double kStart = 36000.0;

  void SetUp() override {
    qx::SetCurrentPlatform(&p);
    p.SetClock(kStart, 0.25);
    wb::g_stored_rsa_key = {};
  }
  void TearDown() override { qx::SetCurrentPlatform(nullptr); }

  // Runs the workbench over the actions and answers queued so far; the dialog closes when the
  // actions run out.
  void Run() { ASSERT_EQ(wb::WorkbenchMain(), 0); }

  // Queues the selection of an operation, the three parameter texts and a click on "&Calculate".
  void Calc(const std::string &operation, const std::string &a = "0", const std::string &b = "0",
            const std::string &c = "0") {
    p.Select(wb::kOperationList, operation);
    p.Type(wb::kBoxA, a);
    p.Type(wb::kBoxB, b);
    p.Type(wb::kBoxC, c);
    p.Click(wb::kCalculateButton);
  }

  std::string Text(int id) const { return p.ControlTextOf(id); }

  // The transcript lines of the boxes (ask and message lines), in order.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    for (const std::string &line : p.Transcript())
      if (line.rfind("ask", 0) == 0 || line.rfind("message ", 0) == 0) boxes.push_back(line);
    return boxes;
  }
  // The message texts shown (quoted as the transcript writes them), in order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const std::string &line : p.Transcript())
      if (line.rfind("message ", 0) == 0) messages.push_back(line);
    return messages;
  }
  // The input box lines: ask "<caption>" "<prompt>" "<default>" -> "<answer>".
  std::vector<std::string> Asks() const {
    std::vector<std::string> asks;
    for (const std::string &line : p.Transcript())
      if (line.rfind("ask", 0) == 0) asks.push_back(line);
    return asks;
  }
  // A masked box shows (and the transcript writes) one '*' per typed character.
  static std::string AskLine(const std::string &prompt, const std::string &default_text, const std::string &answer,
                             bool masked = false) {
    return std::string(masked ? "ask* " : "ask ") + Quote(wb::kDefaultCaption) + " " + Quote(prompt) + " " +
           Quote(default_text) + " -> " + Quote(masked ? std::string(answer.size(), '*') : answer);
  }
  // Position of the first transcript line equal to line, from `from` on; -1 when there is none.
  int Find(const std::string &line, int from = 0) const {
    const auto &t = p.Transcript();
    for (int i = from; i < static_cast<int>(t.size()); ++i)
      if (t[static_cast<size_t>(i)] == line) return i;
    return -1;
  }

  qx::ScriptedPlatform p;
};

}  // namespace wbtest

#endif
