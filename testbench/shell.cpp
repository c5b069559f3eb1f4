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

void WriteBanner() {
  AppendLogLine("Testprogram for QUORIX.dll");
  AppendLogLine("Large Operand Arithmetic and Ciphers library");
  AppendLogLine(std::string(40, '-'));
  int32_t version = QX_VERSION();
  AppendLogLine("Version of loaded QUORIX.dll: " + VersionText(version));
  if (version < kMinimumLibraryVersion) {
    qx::ShowMessage("Loaded QUORIX.dll is an older version!\r\nIt must be atleast version V" +
                        VersionText(kMinimumLibraryVersion),
                    kTestbenchTitle);
  }
}

void BuildTestbenchDialog() {
  qx::Platform &platform = qx::CurrentPlatform();
  platform.CreateMainDialog(TestbenchDialogLayout());
  WriteBanner();
  // Every command goes through the platform's DeliverCommand, which drops a command that arrives
  // while another one runs.
  platform.RunMainDialog(TestbenchCallback);
}

int TestbenchMain() {
  qx::CurrentPlatform().SetDefaultCaption(kTestbenchTitle);
  qx::SeedRandom(qx::ClockSeconds());
  BuildTestbenchDialog();
  return 0;
}

}  // namespace tb
