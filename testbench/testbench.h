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

// What the testbench's input boxes ask, named for the platform that answers by meaning.
enum class Question : int { BatteryMinutes = 1, BbsBits, BbsMultipleBits, RsaBits, Kbytes };
// The input box for one of them (qx::Ask).
std::string Ask(Question question, const std::string &prompt, const std::string &title, const std::string &default_text);

// The program's entry in the window: starts up (StartUp), runs the main dialog until it is
// closed, returns 0.
int TestbenchMain();
// The start-up of the window and of the headless modes alike: the default caption, the seed of the
// pseudo-random generator, the main dialog created (hidden; the headless platform has none) and
// the banner written.
void StartUp();
// The log's first lines: the banner and the loaded library's version, with the warning (a message
// box) when the library is older than the testbench expects.
void WriteBanner();
// The warning for a library older than the testbench expects (empty for any other version).
std::string OlderVersionWarning(int32_t version);
// The main dialog as data: title, geometry and the control table.
qx::DialogLayout TestbenchDialogLayout();
// The main dialog's command handler: routes the three buttons.
void TestbenchCallback(uint32_t message, uint32_t param);
// Appends one line to the log pane (after a line break) and shows the end of the log.
void AppendLogLine(const std::string &line);

class BatteryObserver;
// The test battery: asks for the minutes, runs the one-time tests and cycles of checks, and logs
// the summary; an observer (battery.h) sees each test as it runs.
void RunTestBattery(BatteryObserver *observer = nullptr);

// What a file run reports as it writes: the bytes on disk so far of the total it was asked for.
class FileObserver {
 public:
  virtual ~FileObserver() = default;
  virtual void BytesWritten(uint64_t written, uint64_t total) = 0;
};

// Files of random bytes from the library's Blum-Blum-Shub and RSA generators, in the current
// directory ("BBS.txt", "RSA.txt").
void GenerateBbsFile(FileObserver *observer = nullptr);
void GenerateRsaFile(FileObserver *observer = nullptr);

}  // namespace tb

#endif
