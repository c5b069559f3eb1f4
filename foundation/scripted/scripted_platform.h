// scripted_platform.h  The scripted platform: the main dialog as an in-memory model, driven by a
// script of user actions and box answers, with a scriptable clock; every observable effect is
// written to a transcript, one line each. Used by the tests and by the qxscript command-line tool.
//
// Transcript lines (texts quoted with C escapes: \r \n \t \\ \" and \xNN for other bytes below 0x20
// or from 0x7f on):
//   dialog "<title>" <x>,<y> <w>x<h>
//   control <id> <kind> "<text>" <x>,<y> <w>x<h> <style words>
//   run                                   the dialog is shown and run
//   text <id> "<text>"                    SetControlText
//   append <id> "<text>"                  AppendControlText
//   show <id> | hide <id>                 ShowControl
//   item <id> "<text>"                    AddListItem
//   ask "<title>" "<prompt>" "<default>" -> "<answer>"     (masked boxes: ask* ... the answer shown,
//                                         i.e. default and answer as one '*' a byte)
//   message "<title>" "<text>"
//   pause <ms>
//   pointer busy | pointer arrow
//   open "<address>"                      OpenWebAddress (then "open failed" when the script
//                                         made it fail)
//   user select <id> "<item>" | user type <id> "<text>" | user click <id> | user close
//   ignored <id>                          a command dropped because another was running
//   closed                                the dialog ended
// Titles in ask and message lines are the shown caption (the default caption for an empty title).
#ifndef QX_SCRIPTED_PLATFORM_H
#define QX_SCRIPTED_PLATFORM_H

#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform.h"

namespace qx {

// Thrown when a box opens and the script has no answer left: a clear error instead of a hang.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class ScriptedPlatform : public Platform {
 public:
  ScriptedPlatform();

  // ---- The script ----
  // Answers for the boxes, taken in order by AskText (the typed text; "" is Cancel) and
  // ShowMessage (any entry dismisses it; use Ok()). One queue for both kinds of box.
  void Answer(const std::string &text);
  void Ok();
  // User actions, taken in order by RunMainDialog; when they run out the dialog is closed.
  void Select(int list_id, const std::string &item);  // selects the item with that text
  void Type(int id, const std::string &text);         // replaces the control's text
  void Click(int id);
  void Close();
  // A user click that arrives during the running command, at its next PumpOneEvent or box. It
  // takes its place among the actions: it arrives during the command of the action queued before
  // it; a command that never hands over an event meets it only after it ended, and drops it too.
  // Given while a command runs (from a clock function, say), it arrives during that command.
  void ClickDuringCommand(int id);
  // Every OpenWebAddress from now on fails, as with no opener installed (script line "open fails").
  void FailOpenWebAddress() { open_fails_ = true; }

  // ---- The clock ----
  // The clock starts at `start` seconds since midnight; it advances by Pause(ms), by 1 ms per
  // PumpOneEvent and by `per_reading` seconds at every ClockSeconds() reading (after the reading).
  void SetClock(double start, double per_reading = 0.0);
  // Or a function of its own, called at every reading.
  void SetClockFunction(std::function<double()> clock);

  // ---- What the script sees ----
  const std::vector<std::string> &Transcript() const { return transcript_; }
  std::string TranscriptText() const;  // all lines, each followed by "\n"
  std::string ControlTextOf(int id) const;
  bool ControlVisible(int id) const;
  std::vector<std::string> ListItems(int id) const;
  const DialogLayout &Layout() const { return layout_; }
  int PauseTotalMs() const { return pause_total_ms_; }
  bool Closed() const { return closed_; }
  // Script entries never used: box answers and user actions still queued.
  size_t RemainingAnswers() const { return answers_.size(); }
  size_t RemainingActions() const { return actions_.size(); }

  // Reads a script file's text (see the README: one action or answer a line) into the queues.
  // Throws std::runtime_error with the line number for a line it does not understand.
  void LoadScript(const std::string &script_text);

  // ---- Platform ----
  std::string AskText(const std::string &prompt, const std::string &title, const std::string &default_text,
                      bool masked) override;
  void ShowMessage(const std::string &text, const std::string &title) override;
  void PumpOneEvent() override;
  void Pause(int ms) override;
  double ClockSeconds() override;
  void SetMousePointer(Pointer kind) override;
  bool OpenWebAddress(const std::string &address) override;
  void CreateMainDialog(const DialogLayout &layout) override;
  void RunMainDialog(DialogCallback callback) override;
  void CloseMainDialog() override;
  void SetControlText(int id, const std::string &text) override;
  std::string GetControlText(int id) override;
  void AppendControlText(int id, const std::string &text) override;
  void ShowControl(int id, bool visible) override;
  void AddListItem(int id, const std::string &text) override;
  std::string GetSelectedListItem(int id) override;

  // C-escaped, quoted form of a text as the transcript writes it.
  static std::string Quote(const std::string &text);

 private:
  struct Action {
    enum Kind { Select, Type, Click, Close, During } kind;
    int id;
    std::string text;
  };
  struct Control {
    ControlLayout layout;
    std::string text;
    bool visible = true;
    std::vector<std::string> items;
    int selected = -1;
  };
  void Record(std::string line);
  void Perform(const Action &action);
  // Delivers the click of a During action at the head of the actions while a command runs.
  bool DeliverDuringCommand();
  void DeliverAllDuringCommand();
  void AdvanceClock(double seconds);
  std::string Caption(const std::string &title) const;
  Control *Find(int id);
  const Control *Find(int id) const;

  DialogLayout layout_;
  std::map<int, Control> controls_;
  std::deque<std::string> answers_;
  std::deque<bool> answer_is_ok_;  // per answer: Ok(), i.e. OK pressed at once
  std::deque<Action> actions_;
  std::vector<std::string> transcript_;
  DialogCallback callback_;
  std::function<double()> clock_fn_;
  double clock_ = 0.0;
  bool open_fails_ = false;
  double per_reading_ = 0.0;
  int pause_total_ms_ = 0;
  bool running_ = false;
  bool closed_ = false;
  bool close_requested_ = false;
};

}  // namespace qx

#endif
