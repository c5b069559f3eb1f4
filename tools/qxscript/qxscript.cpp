// qxscript.cpp  Runs the testbench's or the workbench's logic over a script file on the scripted
// platform and prints the transcript: `qxscript testbench|workbench SCRIPT_FILE`.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "scripted_platform.h"
#include "testbench.h"
#include "workbench.h"

namespace {

constexpr int kUsageOrScriptError = 2;

int Usage() {
  std::cerr << "usage: qxscript testbench|workbench SCRIPT_FILE\n"
               "Runs the program's logic over the script (see README.md, \"Scripted runs\") and prints\n"
               "the transcript to stdout.\n";
  return kUsageOrScriptError;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) return Usage();
  std::string program = argv[1];
  int (*entry)() = nullptr;
  if (program == "testbench")
    entry = tb::TestbenchMain;
  else if (program == "workbench")
    entry = wb::WorkbenchMain;
  else
    return Usage();

  std::ifstream file(argv[2], std::ios::binary);
  if (!file) {
    std::cerr << "qxscript: cannot read " << argv[2] << "\n";
    return kUsageOrScriptError;
  }
  std::ostringstream text;
  text << file.rdbuf();

  qx::ScriptedPlatform platform;
  try {
    platform.LoadScript(text.str());
  } catch (const std::exception &e) {
    std::cerr << "qxscript: " << argv[2] << ": " << e.what() << "\n";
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
    std::cerr << "qxscript: " << failure << "\n";
    return kUsageOrScriptError;
  }
  if (platform.RemainingAnswers() || platform.RemainingActions())
    std::cerr << "qxscript: note: " << platform.RemainingAnswers() << " answer(s) and " << platform.RemainingActions()
              << " action(s) of the script were not used\n";
  return code;
}
