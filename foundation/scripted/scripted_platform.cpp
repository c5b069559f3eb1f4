// scripted_platform.cpp  The scripted platform: the dialog model, the answer and action queues,
// the scripted clock, the transcript and the script-file reader.
#include "scripted_platform.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace qx {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr size_t kMaxAnswerBytes = 255;

const char *KindWord(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label: return "label";
    case ControlKind::Button: return "button";
    case ControlKind::Edit: return "edit";
    case ControlKind::ListBox: return "listbox";
    case ControlKind::GroupBox: return "groupbox";
  }
  return "?";
}

// Style words in flag order, as the transcript's control lines write them.
std::string StyleWords(uint32_t style) {
  static const char *const kWords[] = {"tabstop",   "centre",      "vcentre",     "right",
                                       "clientedge", "staticedge", "sunken",      "multiline",
                                       "nowordwrap", "vscroll",    "hscroll",     "autovscroll",
                                       "autohscroll", "notify",    "readonly",    "systemfont"};
  std::string out;
  for (size_t bit = 0; bit < sizeof kWords / sizeof kWords[0]; ++bit) {
    if (style & (1u << bit)) {
      if (!out.empty()) out += ' ';
      out += kWords[bit];
    }
  }
  return out;
}

double WrapDay(double seconds) {
  double s = std::fmod(seconds, kSecondsPerDay);
  return s < 0 ? s + kSecondsPerDay : s;
}

// ---- Script-file reading ----

[[noreturn]] void BadLine(int line, const std::string &why) {
  throw std::runtime_error("script line " + std::to_string(line) + ": " + why);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A script text: the rest of the line with C escapes; in double quotes when its ends matter.
std::string ScriptText(const std::string &raw, int line) {
  bool quoted = !raw.empty() && raw[0] == '"';
  std::string out;
  for (size_t i = quoted ? 1 : 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (quoted && c == '"') {
      if (i + 1 != raw.size()) BadLine(line, "text after the closing quote");
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= raw.size()) BadLine(line, "a backslash ends the text");
    switch (raw[i]) {
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '0': out += '\0'; break;
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'x': {
        int hi = i + 1 < raw.size() ? HexValue(raw[i + 1]) : -1;
        int lo = i + 2 < raw.size() ? HexValue(raw[i + 2]) : -1;
        if (hi < 0 || lo < 0) BadLine(line, "\\x needs two hex digits");
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: BadLine(line, std::string("unknown escape \\") + raw[i]);
    }
  }
  if (quoted) BadLine(line, "unterminated quoted text");
  return out;
}

// Splits off the first blank-separated word; rest is what follows that one blank.
std::string FirstWord(const std::string &s, std::string &rest) {
  size_t blank = s.find(' ');
  if (blank == std::string::npos) {
    rest.clear();
    return s;
  }
  rest = s.substr(blank + 1);
  return s.substr(0, blank);
}

// Trailing blanks and tabs of a line that holds no text do not count.
std::string Trimmed(const std::string &s) {
  size_t end = s.find_last_not_of(" \t");
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

int ScriptId(const std::string &word, int line) {
  int id = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), id);
  if (word.empty() || ec != std::errc() || end != word.data() + word.size() || id < 0 || id > 0xffff)
    BadLine(line, "bad control id \"" + word + "\"");
  return id;
}

double ScriptSeconds(const std::string &word, int line) {
  double v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (word.empty() || ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v))
    BadLine(line, "bad number \"" + word + "\"");
  return v;
}

}  // namespace

ScriptedPlatform::ScriptedPlatform() = default;

// ---- The script ----

void ScriptedPlatform::Answer(const std::string &text) {
  answers_.push_back(text);
  answer_is_ok_.push_back(false);
}

void ScriptedPlatform::Ok() {
  answers_.push_back(std::string());
  answer_is_ok_.push_back(true);
}

void ScriptedPlatform::Select(int list_id, const std::string &item) {
  actions_.push_back({Action::Select, list_id, item});
}
void ScriptedPlatform::Type(int id, const std::string &text) { actions_.push_back({Action::Type, id, text}); }
void ScriptedPlatform::Click(int id) { actions_.push_back({Action::Click, id, {}}); }
void ScriptedPlatform::Close() { actions_.push_back({Action::Close, 0, {}}); }
void ScriptedPlatform::ClickDuringCommand(int id) {
  if (running_ && Busy()) {
    // Given while a command runs (from a clock function, say): it arrives now, after the clicks
    // already waiting for this command.
    auto at = actions_.begin();
    while (at != actions_.end() && at->kind == Action::During) ++at;
    actions_.insert(at, {Action::During, id, {}});
    return;
  }
  actions_.push_back({Action::During, id, {}});
}

void ScriptedPlatform::SetClock(double start, double per_reading) {
  clock_fn_ = nullptr;
  clock_ = WrapDay(start);
  per_reading_ = per_reading;
}

void ScriptedPlatform::SetClockFunction(std::function<double()> clock) { clock_fn_ = std::move(clock); }

void ScriptedPlatform::AdvanceClock(double seconds) {
  if (seconds > 0) clock_ = WrapDay(clock_ + seconds);
}

// ---- What the script sees ----

std::string ScriptedPlatform::TranscriptText() const {
  std::string out;
  for (const std::string &line : transcript_) out += line + "\n";
  return out;
}

std::string ScriptedPlatform::ControlTextOf(int id) const {
  const Control *c = Find(id);
  return c ? c->text : std::string();
}

bool ScriptedPlatform::ControlVisible(int id) const {
  const Control *c = Find(id);
  return c && c->visible;
}

std::vector<std::string> ScriptedPlatform::ListItems(int id) const {
  const Control *c = Find(id);
  return c ? c->items : std::vector<std::string>();
}

void ScriptedPlatform::LoadScript(const std::string &script_text) {
  std::istringstream in(script_text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    line.erase(0, start);
    std::string rest;
    std::string word = FirstWord(line, rest);
    if (word == "answer") {
      Answer(ScriptText(rest, number));
    } else if (word == "ok" && Trimmed(rest).empty()) {
      Ok();
    } else if (word == "select" || word == "type") {
      std::string text;
      int id = ScriptId(FirstWord(rest, text), number);
      if (word == "select")
        Select(id, ScriptText(text, number));
      else
        Type(id, ScriptText(text, number));
    } else if (word == "click" || word == "during") {
      int id = ScriptId(Trimmed(rest), number);
      if (word == "click")
        Click(id);
      else
        ClickDuringCommand(id);
    } else if (word == "close" && Trimmed(rest).empty()) {
      Close();
    } else if (word == "clock") {
      std::string per;
      double start = ScriptSeconds(FirstWord(Trimmed(rest), per), number);
      SetClock(start, per.empty() ? 0.0 : ScriptSeconds(per, number));
    } else if (word == "open" && Trimmed(rest) == "fails") {
      FailOpenWebAddress();
    } else {
      BadLine(number, "not understood: \"" + line + "\"");
    }
  }
}

// ---- Boxes, pump, pause, clock, pointer ----

std::string ScriptedPlatform::AskText(const std::string &prompt, const std::string &title,
                                      const std::string &default_text, bool masked) {
  DeliverAllDuringCommand();
  if (answers_.empty()) throw ScriptExhausted("no answer left for the input box " + Quote(prompt));
  std::string answer = answers_.front();
  if (answer_is_ok_.front()) answer = default_text;  // OK pressed at once
  answers_.pop_front();
  answer_is_ok_.pop_front();
  if (answer.size() > kMaxAnswerBytes) answer.resize(kMaxAnswerBytes);
  // A masked box shows one bullet a typed byte, never the secret itself, and so does the line.
  Record(std::string(masked ? "ask* " : "ask ") + Quote(Caption(title)) + " " + Quote(prompt) + " " +
         Quote(masked ? std::string(default_text.size(), '*') : default_text) + " -> " +
         Quote(masked ? std::string(answer.size(), '*') : answer));
  return answer;
}

void ScriptedPlatform::ShowMessage(const std::string &text, const std::string &title) {
  DeliverAllDuringCommand();
  if (answers_.empty()) throw ScriptExhausted("no answer left for the message box " + Quote(text));
  answers_.pop_front();
  answer_is_ok_.pop_front();
  Record("message " + Quote(Caption(title)) + " " + Quote(text));
}

void ScriptedPlatform::PumpOneEvent() {
  DeliverDuringCommand();
  AdvanceClock(0.001);
}

void ScriptedPlatform::Pause(int ms) {
  Record("pause " + std::to_string(ms));
  if (ms > 0) {
    pause_total_ms_ += ms;
    AdvanceClock(ms / 1000.0);
  }
}

double ScriptedPlatform::ClockSeconds() {
  if (clock_fn_) return clock_fn_();
  // Millisecond resolution, like the real clock.
  double reading = WrapDay(std::round(clock_ * 1000.0) / 1000.0);
  AdvanceClock(per_reading_);
  return reading;
}

void ScriptedPlatform::SetMousePointer(Pointer kind) {
  Record(kind == Pointer::Busy ? "pointer busy" : "pointer arrow");
}

bool ScriptedPlatform::OpenWebAddress(const std::string &address) {
  Record("open " + Quote(address));
  if (open_fails_) Record("open failed");
  return !open_fails_;
}

// ---- The main dialog ----

void ScriptedPlatform::CreateMainDialog(const DialogLayout &layout) {
  layout_ = layout;
  controls_.clear();
  closed_ = false;
  close_requested_ = false;
  char geometry[64];
  std::snprintf(geometry, sizeof geometry, " %d,%d %dx%d", layout.x, layout.y, layout.w, layout.h);
  Record("dialog " + Quote(layout.title) + geometry);
  for (const ControlLayout &c : layout.controls) {
    Control &control = controls_[c.id];
    control.layout = c;
    control.text = c.text;
    std::snprintf(geometry, sizeof geometry, " %d,%d %dx%d", c.x, c.y, c.w, c.h);
    std::string words = StyleWords(c.style);
    Record("control " + std::to_string(c.id) + " " + KindWord(c.kind) + " " + Quote(c.text) + geometry +
           (words.empty() ? "" : " " + words));
  }
}

void ScriptedPlatform::RunMainDialog(DialogCallback callback) {
  callback_ = std::move(callback);
  running_ = true;
  // A script error thrown out of a command still ends the run.
  struct EndRun {
    bool &running;
    ~EndRun() { running = false; }
  } end_run{running_};
  Record("run");
  while (!close_requested_ && !actions_.empty()) {
    Action action = actions_.front();
    actions_.pop_front();
    if (action.kind == Action::Close) {
      Record("user close");
      break;
    }
    if (action.kind == Action::During) {
      // It arrived while the previous command ran, which never handed over an event.
      Record("user click " + std::to_string(action.id));
      Record("ignored " + std::to_string(action.id));
      continue;
    }
    Perform(action);
  }
  running_ = false;
  closed_ = true;
  callback_ = nullptr;
  Record("closed");
}

void ScriptedPlatform::CloseMainDialog() { close_requested_ = true; }

void ScriptedPlatform::SetControlText(int id, const std::string &text) {
  Record("text " + std::to_string(id) + " " + Quote(text));
  if (Control *c = Find(id)) c->text = text;
}

std::string ScriptedPlatform::GetControlText(int id) { return ControlTextOf(id); }

void ScriptedPlatform::AppendControlText(int id, const std::string &text) {
  Record("append " + std::to_string(id) + " " + Quote(text));
  if (Control *c = Find(id)) c->text += text;
}

void ScriptedPlatform::ShowControl(int id, bool visible) {
  Record((visible ? "show " : "hide ") + std::to_string(id));
  if (Control *c = Find(id)) c->visible = visible;
}

void ScriptedPlatform::AddListItem(int id, const std::string &text) {
  Record("item " + std::to_string(id) + " " + Quote(text));
  if (Control *c = Find(id)) c->items.push_back(text);
}

std::string ScriptedPlatform::GetSelectedListItem(int id) {
  const Control *c = Find(id);
  if (!c || c->selected < 0 || c->selected >= static_cast<int>(c->items.size())) return std::string();
  return c->items[c->selected];
}

std::string ScriptedPlatform::Quote(const std::string &text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// ---- Internals ----

void ScriptedPlatform::Record(std::string line) { transcript_.push_back(std::move(line)); }

std::string ScriptedPlatform::Caption(const std::string &title) const {
  return title.empty() ? DefaultCaption() : title;
}

void ScriptedPlatform::Perform(const Action &action) {
  switch (action.kind) {
    case Action::Select: {
      Record("user select " + std::to_string(action.id) + " " + Quote(action.text));
      Control *c = Find(action.id);
      int index = -1;
      if (c) {
        for (size_t i = 0; i < c->items.size(); ++i)
          if (c->items[i] == action.text) {
            index = static_cast<int>(i);
            break;
          }
      }
      if (index < 0)
        throw std::runtime_error("list " + std::to_string(action.id) + " has no item " + Quote(action.text));
      c->selected = index;
      DeliverCommand(callback_, kCommandMessage, PackCommand(action.id, kSelChange));
      break;
    }
    case Action::Type: {
      Record("user type " + std::to_string(action.id) + " " + Quote(action.text));
      if (Control *c = Find(action.id)) c->text = action.text;
      break;
    }
    case Action::Click:
      Record("user click " + std::to_string(action.id));
      DeliverCommand(callback_, kCommandMessage, PackCommand(action.id, kClicked));
      break;
    case Action::Close:
    case Action::During:
      break;
  }
}

bool ScriptedPlatform::DeliverDuringCommand() {
  if (!running_ || !Busy() || actions_.empty() || actions_.front().kind != Action::During) return false;
  int id = actions_.front().id;
  actions_.pop_front();
  Record("user click " + std::to_string(id));
  if (!DeliverCommand(callback_, kCommandMessage, PackCommand(id, kClicked))) Record("ignored " + std::to_string(id));
  return true;
}

// A box runs its own event loop: every click that arrived meanwhile is handled.
void ScriptedPlatform::DeliverAllDuringCommand() {
  while (DeliverDuringCommand()) {
  }
}

ScriptedPlatform::Control *ScriptedPlatform::Find(int id) {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

const ScriptedPlatform::Control *ScriptedPlatform::Find(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

}  // namespace qx
