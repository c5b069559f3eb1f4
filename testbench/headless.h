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

namespace tb {

class HeadlessPlatform : public qx::Platform {
 public:
  // answers: the input box's answer for each prompt; a prompt not among them is answered with its
  // default, as OK pressed at once. pauses: whether Pause waits. log_line: gets every line
  // appended to the log pane, without its line break.
  HeadlessPlatform(std::map<std::string, std::string> answers, bool pauses,
                   std::function<void(const std::string &)> log_line);

  std::string AskText(const std::string &prompt, const std::string &title, const std::string &default_text,
                      bool masked) override;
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
  std::map<std::string, std::string> answers_;
  bool pauses_;
  std::function<void(const std::string &)> log_line_;
  std::map<int, std::string> texts_;
};

// Runs the command line's battery or file mode on a headless platform made current for the run,
// printing to standard output (and warnings to standard error). Returns the exit code: 0 when
// the battery counted no error or the file was written, 1 otherwise, 2 when the JUnit report
// cannot be written.
int RunHeadless(const CommandLine &line);

}  // namespace tb

#endif
