// bounded.cpp  The child-process runner of the bad-input cases and the table of bad answers.
#include "bounded.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>

namespace badinput {

void Problem(std::string &problems, const std::string &line) { problems += line + "\n"; }

const std::vector<BadAnswer> &BadAnswers() {
  static const std::vector<BadAnswer> answers = [] {
    std::vector<BadAnswer> a = {{"empty", ""},  {"abc", "abc"},   {"-5", "-5"},
                                {"1e9", "1e9"}, {"&H7FFFFFFF", "&H7FFFFFFF"}};
    a.push_back({"255 characters", std::string(255, '9')});
    // 100,000 digits, not all alike: 1234567890 repeated, so no reader can take a shortcut.
    std::string digits;
    while (digits.size() < 100000) digits += "1234567890";
    a.push_back({"100000 digits", digits});
    return a;
  }();
  return answers;
}

namespace {

void WriteAll(int fd, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

[[noreturn]] void Child(int fd, const std::function<std::string()> &case_body) {
  std::string problems;
  char tmpl[] = "/tmp/qx-badinput-XXXXXX";
  const char *dir = mkdtemp(tmpl);
  if (!dir || chdir(dir) != 0) {
    problems = "no temporary directory\n";
  } else {
    try {
      problems = case_body();
    } catch (const std::exception &e) {
      problems = std::string("exception: ") + e.what() + "\n";
    } catch (...) {
      problems = "unknown exception\n";
    }
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(dir, ec);
  }
  WriteAll(fd, problems.empty() ? std::string("ok") : problems);
  close(fd);
  // No destructors, no exit handlers: the parent owns the process's state.
  _exit(problems.empty() ? 0 : 1);
}

}  // namespace

Outcome RunBounded(const std::function<std::string()> &case_body, double limit_seconds) {
  Outcome out;
  int fds[2];
  if (pipe(fds) != 0) {
    out.problems = "pipe failed\n";
    return out;
  }
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) {
    out.problems = "fork failed\n";
    close(fds[0]);
    close(fds[1]);
    return out;
  }
  if (pid == 0) {
    close(fds[0]);
    Child(fds[1], case_body);
  }
  close(fds[1]);
  std::string report;
  const auto deadline = start + std::chrono::duration<double>(limit_seconds);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      kill(pid, SIGKILL);
      out.hung = true;
      break;
    }
    const int wait_ms = static_cast<int>(std::chrono::duration<double, std::milli>(deadline - now).count()) + 1;
    pollfd p{fds[0], POLLIN, 0};
    int ready = poll(&p, 1, wait_ms);
    if (ready < 0) continue;
    if (ready == 0) continue;
    char buf[4096];
    ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;  // the child closed its end
    report.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (out.hung) {
    out.problems = "no end within " + std::to_string(static_cast<int>(limit_seconds)) + " s\n";
  } else if (WIFSIGNALED(status)) {
    out.problems = report + "crashed with signal " + std::to_string(WTERMSIG(status)) + "\n";
  } else if (report != "ok" || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    out.problems = report.empty() || report == "ok" ? "exit status " + std::to_string(status) + "\n" : report;
  }
  return out;
}

void ExpectClean(const std::string &what, const std::function<std::string()> &body) {
  const Outcome out = RunBounded(body);
  EXPECT_TRUE(out.problems.empty()) << what << ":\n" << out.problems;
  if (out.seconds > 5) std::printf("  slow case (%.1f s): %s\n", out.seconds, what.c_str());
}

}  // namespace badinput
