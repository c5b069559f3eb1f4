// headless.h  The testbench without a display: a platform that answers the prompts from the command
// line, keeps the real clock and hands every log line to a sink, and the runs of the battery and of
// the two file generators on it.
#ifndef QX_TESTBENCH_HEADLESS_H
#define QX_TESTBENCH_HEADLESS_H

#include <functional>
#include <map>
#include <string>

#include "command_line.h"
#include "platform.h"
#include "testbench.h"

namespace tb {

class HeadlessPlatform : public qx::Platform {
 public:
  // answers: the answer to each question the run may ask (an empty one takes the box's default,
  // as OK pressed at once); a question not among them, or a box that names none, is an error
  // (std::logic_error), never a silent default. pauses: whether Pause waits. log_line: gets every
  // line appended to the log pane, without its line break. program: the name that starts a
  // message box's lines on standard error.
  HeadlessPlatform(std::map<Question, std::string> answers, bool pauses,
                   std::function<void(const std::string &)> log_line, std::string program = "testbench");

  std::string AskText(const std::string &prompt, const std::string &title, const std::string &default_text,
                      bool masked) override;
  std::string AskAbout(int question, const std::string &prompt, const std::string &title,
                       const std::string &default_text) override;
  // A message box has no one to read it: its text goes to standard error.
  void ShowMessage(const std::string &text, const std::string &title) override;
  void PumpOneEvent() override {}
  void Pause(int ms) override;
  double ClockSeconds() override { return qx::LocalClockSeconds(); }
  void SetMousePointer(qx::Pointer) override {}
  bool OpenWebAddress(const std::string &) override { return false; }
  void CreateMainDialog(const qx::DialogLayout &) override {}
  void RunMainDialog(qx::DialogCallback) override;
  void CloseMainDialog() override {}
  void SetControlText(int id, const std::string &text) override { texts_[id] = text; }
  std::string GetControlText(int id) override { return texts_[id]; }
  void AppendControlText(int id, const std::string &text) override;
  void ShowControl(int, bool) override {}
  void AddListItem(int, const std::string &) override {}
  std::string GetSelectedListItem(int) override { return ""; }

 private:
  std::map<Question, std::string> answers_;
  bool pauses_;
  std::function<void(const std::string &)> log_line_;
  std::string program_;
  std::map<int, std::string> texts_;
};

// CR LF as a newline, for text printed to a terminal or a log file.
std::string WithNewlines(const std::string &text);

// Runs the command line's battery or file mode on a headless platform made current for the run,
// printing to standard output (and warnings to standard error, their lines started by program).
// Returns the exit code: 0 when the battery counted no error or the file was written, 1
// otherwise, 2 when the JUnit report cannot be written.
int RunHeadless(const CommandLine &line, const std::string &program);

}  // namespace tb

#endif
