// qxscript.cpp  Runs the testbench's or the workbench's logic over a script file on the scripted
// platform and prints the transcript: `qxscript testbench|workbench SCRIPT_FILE`.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "program.h"
#include "scripted_platform.h"
#include "testbench.h"
#include "workbench.h"

namespace {

constexpr int kUsageOrScriptError = 2;

std::string UsageText(const std::string &program) {
  return "usage: " + program +
         " testbench|workbench SCRIPT_FILE\n"
         "Runs the program's logic over the script (see README.md, \"Scripted runs\") and prints\n"
         "the transcript to stdout.\n";
}

int Usage(const std::string &program) {
  std::cerr << UsageText(program);
  return kUsageOrScriptError;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string name = qx::ProgramName(argc > 0 ? argv[0] : nullptr, "qxscript");
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << UsageText(name) << std::flush;
    return 0;
  }
  if (argc != 3) return Usage(name);
  std::string program = argv[1];
  int (*entry)() = nullptr;
  if (program == "testbench")
    entry = tb::TestbenchMain;
  else if (program == "workbench")
    entry = wb::WorkbenchMain;
  else
    return Usage(name);

  std::ifstream file(argv[2], std::ios::binary);
  if (!file) {
    std::cerr << name << ": cannot read " << argv[2] << "\n";
    return kUsageOrScriptError;
  }
  std::ostringstream text;
  text << file.rdbuf();

  qx::ScriptedPlatform platform;
  try {
    platform.LoadScript(text.str());
  } catch (const std::exception &e) {
    std::cerr << name << ": " << argv[2] << ": " << e.what() << "\n";
    return kUsageOrScriptError;
  }
  qx::SetCurrentPlatform(&platform);
  int code = 0;
  std::string failure;
  try {
    code = entry();
  } catch (const qx::ScriptExhausted &e) {
    failure = std::string("the script ran out: ") + e.what();
  } catch (const std::exception &e) {
    failure = std::string("the run stopped: ") + e.what();
  }
  qx::SetCurrentPlatform(nullptr);
  std::cout << platform.TranscriptText() << std::flush;
  if (!failure.empty()) {
    std::cerr << name << ": " << failure << "\n";
    return kUsageOrScriptError;
  }
  if (platform.RemainingAnswers() || platform.RemainingActions())
    std::cerr << name << ": note: " << platform.RemainingAnswers() << " answer(s) and " << platform.RemainingActions()
              << " action(s) of the script were not used\n";
  return code;
}
