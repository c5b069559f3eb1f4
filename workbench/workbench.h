// workbench.h  The workbench program: its process-wide state, the main dialog's controls and the
// procedures of the shell, the parameter panel, the dispatcher, the generators and the walk-throughs.
#ifndef QX_WORKBENCH_H
#define QX_WORKBENCH_H

#include <cstdint>
#include <string>
#include <vector>

namespace wb {

// ---- Controls of the main dialog ----
enum ControlId : int {
  kOperationList = 1001,
  kBanner = 1002,
  kOperationLabel = 1003,
  kBoxA = 1004,
  kLabelA = 1005,
  kBoxB = 1006,
  kLabelB = 1007,
  kBoxC = 1008,
  kResultBox = 1009,
  kLabelC = 1010,
  kResultCaption = 1011,
  kRandomButton = 1012,
  kBitLengthLabel = 1013,
  kBitLengthBox = 1014,
  kModifyGroup = 1015,
  kClearParametersButton = 1016,
  kTimeLabel = 1017,
  kTimeGroup = 1018,
  kCalculateButton = 1019,
  kExitButton = 1020,
  kStatusLine = 1022,
  kClearResultButton = 1023,
  kWebsiteButton = 1024,
};

// The caption of every message and input box of the workbench (they are all given empty titles).
inline constexpr const char *kDefaultCaption = "QUORIX Workbench";

// ---- Process-wide state ----
// The operation names in list order (position 1 is element 0) and their count.
extern int32_t g_operation_count;
extern std::vector<std::string> g_operation_list;

// The stored RSA key: raw register contents (QX_GETREG), empty until a key has been made.
struct RsaKey {
  std::string e, d, n;
};
extern RsaKey g_stored_rsa_key;

// ---- Shell (shell.cpp) ----
// The program's entry: fills the operation list, loads the prime table, runs the main dialog;
// returns 0 when the dialog has ended.
int WorkbenchMain();
// Creates the main dialog, fills it and runs it until it is closed.
void BuildMainDialog();
void FillOperationList(int list_id, int32_t count);
// The main dialog's handler: routes command messages (273) by control id.
void MainDialogCallback(uint32_t message, uint32_t param);
// The selected item of the operation list, empty when none is selected.
std::string GetSelectedOperationName();

// ---- Parameter panel (panel.cpp) ----
void SetUpParameterPanel();
void FillRandomParameters();
void ClearParameters();
void ShowAllParameters();
void HideAllParameters();
void HideParameterB();
void HideParameterC();
void HideParametersBC();
// Both take the calculation start time (ClockSeconds at the start).
void FinishVerdict(double start);
void ShowResultRegister(double start);

// ---- Dispatcher (calculate.cpp) ----
// How a calculation ends once its operation has run.
enum class Finish {
  kResult,   // ShowResultRegister
  kVerdict,  // FinishVerdict (the verdict is already in the result box)
  kEnd,      // no result procedure; the status line is emptied
  kFailed,   // a library failure was reported; result box and status line are emptied
};

// What one calculation knows: the parameter texts as read at its start and its start time, which
// the generators and walk-throughs may take again.
struct Calculation {
  std::string a, b, c;
  double start = 0.0;
};

// The parameters an operation reads as numbers: a failed decimal reading of one of them is
// reported before the operation runs.
enum Reads : unsigned { kReadsNone = 0, kReadsA = 1, kReadsB = 2, kReadsC = 4 };

// One row per item of the operation list, in list order: the list, the parameter panel, the
// dispatcher (and the tests' sweeps) all read this table, so an operation is one row plus its
// function.
struct Operation {
  const char *name;                                         // the list item
  bool show_a = false, show_b = false, show_c = false;      // the parameter boxes it shows (b or c only with a)
  const char *label_a = "", *label_b = "", *label_c = "";   // its own labels; empty: the default label
  unsigned reads = kReadsNone;                              // Reads bits
  Finish (*run)(Calculation &) = nullptr;                   // nullptr for the separator line, which runs nothing
};
const std::vector<Operation> &Operations();
// The row of the list item `name`; nullptr when there is none.
const Operation *FindOperation(const std::string &name);

// The parameter boxes' default labels, a to c: the dialog's first texts, which the panel restores
// and the dispatcher's messages name.
inline constexpr const char *kParameterLabels[3] = {"Parameter 'a'", "Parameter 'b'", "Parameter 'c'"};

void Calculate();
// Shows a library failure (a negative code) of the operation's own calculation and gives kFailed.
Finish ReportLibraryFailure(int32_t code);
// The text of that message box, e.g. "The library refused the calculation (error -5: division by zero)."
std::string LibraryFailureText(int32_t code);
// A whole number typed into an input box: the typed value, rounded (halves to even) into 32 bits.
int32_t AskNumber(const std::string &prompt, const std::string &default_text);
// A length in bytes typed into an input box, as bits: the typed value times 8, rounded as a 64-bit
// integer, of which the low 32 bits are taken.
int32_t AskBytesAsBits(const std::string &prompt, const std::string &default_text);

// ---- Generators and digest (generators.cpp) ----
Finish GeneratePrime(Calculation &calc);
Finish GenerateRandomNumber(Calculation &calc);
Finish GenerateRsaRandomNumber(Calculation &calc);
Finish GenerateBbsRandomNumber(Calculation &calc);
Finish GenerateRsaPublicKey(Calculation &calc);
Finish HashSha256(Calculation &calc);
// Makes an RSA key of modbits bits with the constant 4 into reg::kKeyE, kKeyD and kKeyN, stores
// it as the stored RSA key and shows n, e and d in decimal in boxes a, b and c. Returns the
// library's code (a negative one leaves the stored key and the boxes as they were).
int32_t MakeStoredRsaKey(int32_t modbits);

// ---- Walk-throughs ----
Finish DiffieHellmanWalkThrough(Calculation &calc);  // walk_dh.cpp
Finish RsaTextWalkThrough(Calculation &calc);        // walk_rsa.cpp
Finish AesTextWalkThrough(Calculation &calc);        // walk_aes.cpp

// Line break of every message text.
inline constexpr const char *kCrLf = "\r\n";

}  // namespace wb

#endif
