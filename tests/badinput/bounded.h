// bounded.h  Runs one bad-input case in a child process with a time bound, so that a case that
// hangs or crashes fails on its own instead of stopping the suite; and the table of bad answers.
#ifndef QX_BADINPUT_BOUNDED_H
#define QX_BADINPUT_BOUNDED_H

#include <functional>
#include <string>
#include <vector>

namespace badinput {

// Far above what a correct run needs (milliseconds; seconds under the sanitizers).
constexpr double kCaseSeconds = 60.0;

struct Outcome {
  bool hung = false;     // killed at the time bound
  std::string problems;  // empty when the case passed; else what went wrong, one line each
  double seconds = 0;
};

// Runs case_body in a forked child, in a fresh temporary current directory, and collects the
// problems it returns (a thrown exception or a crash is a problem too).
Outcome RunBounded(const std::function<std::string()> &case_body, double limit_seconds = kCaseSeconds);

// One bad answer of the table: its label and the text typed.
struct BadAnswer {
  std::string label;
  std::string text;
};

// "", "abc", "-5", "1e9", "&H7FFFFFFF", 255 characters, a 100,000-digit number. An input box
// returns the empty text for Cancel and for an empty OK alike, so "" stands for both there.
const std::vector<BadAnswer> &BadAnswers();

// Problems are gathered as lines.
void Problem(std::string &problems, const std::string &line);

// Runs body bounded and fails the current test with its problems; names cases slower than 5 s.
void ExpectClean(const std::string &what, const std::function<std::string()> &body);

}  // namespace badinput

#endif
