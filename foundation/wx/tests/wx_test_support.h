// wx_test_support.h  Shared pieces of the wx platform's tests: a tiny control table and a
// program that runs it and records the commands it receives.
#ifndef QX_WX_TEST_SUPPORT_H
#define QX_WX_TEST_SUPPORT_H

#include <mutex>
#include <string>
#include <vector>

#include "platform.h"
#include "wx_testing.h"

namespace qx::wxtest {

constexpr int kLabelId = 1001, kEditId = 1002, kButtonId = 1003, kListId = 1004, kGroupId = 1005,
              kLineId = 1006, kStatusId = 1007, kCaptionId = 1008;

// One control of every kind, with the styles the programs use.
inline DialogLayout TinyLayout() {
  DialogLayout layout;
  layout.title = "Tiny dialog";
  layout.x = 40;
  layout.y = 30;
  layout.w = 220;
  layout.h = 150;
  layout.controls = {
      {kLabelId, ControlKind::Label, "Centred label", 6, 4, 208, 16, kCentre | kVCentre | kClientEdge},
      {kEditId, ControlKind::Edit, "", 6, 24, 150, 60,
       kMultiline | kNoWordWrap | kVScroll | kHScroll | kTabStop | kClientEdge},
      {kButtonId, ControlKind::Button, "&Run", 162, 24, 52, 14, kTabStop},
      {kListId, ControlKind::ListBox, "", 6, 88, 90, 56, kVScroll | kHScroll | kTabStop | kNotify | kClientEdge},
      {kGroupId, ControlKind::GroupBox, "Group", 102, 88, 112, 56, 0},
      {kLineId, ControlKind::Edit, "120", 110, 100, 40, 12, kAutoHScroll | kTabStop | kClientEdge},
      {kStatusId, ControlKind::Label, "status", 110, 120, 96, 16, kCentre | kSystemFont},
      {kCaptionId, ControlKind::Label, "Caption", 162, 44, 52, 12, kSunken},
  };
  return layout;
}

// The commands a program received, in order (filled on the logic thread, read by the test).
struct CommandLog {
  std::mutex mutex;
  std::vector<uint32_t> params;
  void Add(uint32_t param) {
    std::lock_guard<std::mutex> lock(mutex);
    params.push_back(param);
  }
  std::vector<uint32_t> Get() {
    std::lock_guard<std::mutex> lock(mutex);
    return params;
  }
};

// Runs the dialog until it ends; on_command runs for every command after it is logged.
inline int RunDialog(const DialogLayout &layout, CommandLog &log,
                     std::function<void(uint32_t)> on_command = nullptr, int result = 0) {
  Platform &platform = CurrentPlatform();
  platform.SetDefaultCaption("Default caption");
  platform.CreateMainDialog(layout);
  platform.RunMainDialog([&](uint32_t message, uint32_t param) {
    if (message != kCommandMessage) return;
    log.Add(param);
    if (on_command) on_command(param);
  });
  return result;
}

}  // namespace qx::wxtest

#endif
