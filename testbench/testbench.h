// testbench.h  The testbench program's procedures: the shell with its main dialog and log pane, the
// test battery and the two random-data file generators.
#ifndef QX_TESTBENCH_H
#define QX_TESTBENCH_H

#include <cstdint>
#include <string>
#include <string_view>

#include "platform.h"
#include "services.h"

namespace tb {

// The main dialog's caption, also the title of the battery's prompt and the default caption.
inline constexpr const char *kTestbenchTitle = "QUORIX - Testbench V1.03";
// The testbench's own version, as its title shows it.
inline constexpr const char *kTestbenchVersion = "1.03";
static_assert(std::string_view(kTestbenchTitle).ends_with(kTestbenchVersion));
// The oldest library version the testbench expects, in hundredths.
inline constexpr int32_t kMinimumLibraryVersion = 103;

// Control ids of the main dialog.
enum TestbenchControl : int {
  kBatteryLabel = 1001,
  kBatteryButton = 1002,
  kFileLabel = 1003,
  kBbsButton = 1004,
  kRsaButton = 1005,
  kLogPane = 1007,
};

// The program's entry: seeds the pseudo-random generator, runs the main dialog, returns 0.
int TestbenchMain();
// Creates the main dialog, writes the banner, checks the library version and runs the dialog
// until it is closed.
void BuildTestbenchDialog();
// The log's first lines: the banner and the loaded library's version, with the warning (a message
// box) when the library is older than the testbench expects.
void WriteBanner();
// The main dialog as data: title, geometry and the control table.
qx::DialogLayout TestbenchDialogLayout();
// The main dialog's command handler: routes the three buttons.
void TestbenchCallback(uint32_t message, uint32_t param);
// Appends one line to the log pane (after a line break) and shows the end of the log.
void AppendLogLine(const std::string &line);
// The version line's text of a library version (foundation's).
using qx::VersionText;

class BatteryObserver;
// The test battery: asks for the minutes, runs the one-time tests and cycles of checks, and logs
// the summary; an observer (battery.h) sees each test as it runs.
void RunTestBattery(BatteryObserver *observer = nullptr);

// Files of random bytes from the library's Blum-Blum-Shub and RSA generators, in the current
// directory ("BBS.txt", "RSA.txt").
void GenerateBbsFile();
void GenerateRsaFile();

}  // namespace tb

#endif
