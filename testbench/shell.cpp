// shell.cpp  The testbench's frame: start-up, the main dialog and its log pane, the version check
// and the routing of the three commands.
#include <string>

#include "quorix.h"
#include "services.h"
#include "testbench.h"

namespace tb {

namespace {

constexpr uint32_t kLabelStyle = qx::kCentre | qx::kVCentre | qx::kClientEdge;
constexpr uint32_t kLogStyle =
    qx::kMultiline | qx::kNoWordWrap | qx::kVScroll | qx::kHScroll | qx::kTabStop | qx::kClientEdge;

}  // namespace

qx::DialogLayout TestbenchDialogLayout() {
  using qx::ControlKind;
  qx::DialogLayout layout;
  layout.title = kTestbenchTitle;
  layout.icon = "quorix-testbench";
  layout.x = 151;
  layout.y = 114;
  layout.w = 282;
  layout.h = 189;
  layout.controls = {
      {kBatteryLabel, ControlKind::Label,
       std::string("Run battery of tests to check proper ") + "functioning of QUORIX.dll", 6, 4, 270, 16,
       kLabelStyle},
      {kBatteryButton, ControlKind::Button, "Run battery of tests", 76, 22, 132, 16, qx::kTabStop},
      {kFileLabel, ControlKind::Label, "Create file with random data", 6, 42, 270, 16, kLabelStyle},
      {kBbsButton, ControlKind::Button, "Blum-Blum-Shub algorithm", 6, 60, 134, 16, qx::kTabStop},
      {kRsaButton, ControlKind::Button, "RSA algorithm", 142, 60, 134, 16, qx::kTabStop},
      {kLogPane, ControlKind::Edit, "", 6, 80, 270, 102, kLogStyle},
  };
  return layout;
}

void AppendLogLine(const std::string &line) {
  qx::CurrentPlatform().AppendControlText(kLogPane, "\r\n" + line);
}

void TestbenchCallback(uint32_t message, uint32_t param) {
  if (message != qx::kCommandMessage) return;
  int code = qx::CommandCode(param);
  if (code != qx::kClicked && code != qx::kSelChange) return;
  switch (qx::CommandId(param)) {
    case kBatteryButton:
      RunTestBattery();
      break;
    case kBbsButton:
      GenerateBbsFile();
      break;
    case kRsaButton:
      GenerateRsaFile();
      break;
    default:
      break;
  }
}

std::string Ask(Question question, const std::string &prompt, const std::string &title, const std::string &default_text) {
  return qx::Ask(static_cast<int>(question), prompt, title, default_text);
}

std::string OlderVersionWarning(int32_t version) {
  if (version >= kMinimumLibraryVersion) return "";
  return "Loaded QUORIX.dll is an older version!\r\nIt must be atleast version V" +
         qx::VersionText(kMinimumLibraryVersion);
}

void WriteBanner() {
  AppendLogLine("Testprogram for QUORIX.dll");
  AppendLogLine("Large Operand Arithmetic and Ciphers library");
  AppendLogLine(std::string(40, '-'));
  int32_t version = QX_VERSION();
  AppendLogLine("Version of loaded QUORIX.dll: " + qx::VersionText(version));
  std::string warning = OlderVersionWarning(version);
  if (!warning.empty()) qx::ShowMessage(warning, kTestbenchTitle);
}

void StartUp() {
  qx::Platform &platform = qx::CurrentPlatform();
  platform.SetDefaultCaption(kTestbenchTitle);
  qx::SeedRandom(qx::ClockSeconds());
  platform.CreateMainDialog(TestbenchDialogLayout());
  WriteBanner();
}

int TestbenchMain() {
  StartUp();
  // Every command goes through the platform's DeliverCommand, which drops a command that arrives
  // while another one runs.
  qx::CurrentPlatform().RunMainDialog(TestbenchCallback);
  return 0;
}

}  // namespace tb
