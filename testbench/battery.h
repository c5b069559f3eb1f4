// battery.h  Inside the test battery: the state of one run, the check protocol, the checks of a
// cycle (each one procedure), the tables of the one-time tests and of the checks, and what a report
// of a run sees.
#ifndef QX_TESTBENCH_BATTERY_H
#define QX_TESTBENCH_BATTERY_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tb {

// The state of one battery run.
struct Battery {
  int64_t tests_done = 0;
  int64_t errors = 0;
  int32_t size = 0;      // bit count handed to the generators, by reference
  int32_t dh_bits = 96;  // the Diffie-Hellman bit length, as the parameter generation left it
  std::string saved_p, saved_g;  // registers 1 and 2 right after the parameter generation
};

// Failure pauses, in milliseconds.
inline constexpr int kNoPause = 0;
inline constexpr int kShortPause = 2000;
inline constexpr int kLongPause = 10000;

// Draws beyond which a redraw loop gives up: a working library needs one or a few.
inline constexpr int kRedrawBound = 1000;

// A failure: appends the lines, counts one error and pauses.
void Failure(Battery &b, std::initializer_list<std::string> lines, int pause_ms);
// size := 8 x RandomInt(lo, hi): a size of lo to hi bytes, in bits.
void DrawSize(Battery &b, int lo, int hi);

// Checks (1)a to (18), positions 1 to 20 of a cycle.
void CheckAddSub(Battery &b);          // (1)a
void CheckAddDouble(Battery &b);       // (1)b
void CheckDivMul(Battery &b);          // (2)a
void CheckDivHalf(Battery &b);         // (2)b
void CheckMulDouble(Battery &b);       // (3)
void CheckDivHalfLarge(Battery &b);    // (4)
void CheckDecimal(Battery &b);         // (5)
void CheckPow(Battery &b);             // (6)
void CheckPowMod(Battery &b);          // (7)
void CheckLess(Battery &b);            // (8)
void CheckZero(Battery &b);            // (9)
void CheckOdd(Battery &b);             // (10)
void CheckEqual(Battery &b);           // (11)
void CheckGcdOfPrimes(Battery &b);     // (12)
void CheckModInv(Battery &b);          // (13)
void CheckPrimeGcd(Battery &b);        // (14)
void CheckFastPrimeTests(Battery &b);  // (15)
void CheckFastEvenTests(Battery &b);   // (16)
void CheckSlowPrime(Battery &b);       // (17)
void CheckSlowEven(Battery &b);        // (18)

// Checks (19) to (30)b, positions 21 to 37.
enum class AesMode { Cbc, Ecb };
void CheckRsa(Battery &b);                                        // (19)
void CheckAes(Battery &b, AesMode mode, int max_bytes, int key_bits);  // (21)
void CheckAesBlock(Battery &b, int key_bits);                     // (23)
void CheckHex(Battery &b);                                        // (24)
void CheckBase64(Battery &b);                                     // (25)
void CheckDiffieHellman(Battery &b);                              // (26)
void CheckBinary(Battery &b);                                     // (27)
void CheckIncr(Battery &b);                                       // (28)a
void CheckDecr(Battery &b);                                       // (29)a
void CheckArcFour(Battery &b);                                    // (30), failing as (30)a or (30)b

// A one-time test: its log line, the library's self-test it runs and the start of its failure line.
struct OneTimeTest {
  const char *checking;
  int32_t (*call)();
  const char *failure;
};
// The one-time tests in the order they run.
const std::vector<OneTimeTest> &OneTimeTests();

// A check of the cycle: its label as the failure lines give it ("(1)a", "(21)"), what it checks
// (unique with the label), its procedure, whether an event is pumped before it, and the registers
// it uses, for a report of a failure.
struct CheckRow {
  const char *label;
  const char *name;
  void (*run)(Battery &b);
  bool pump_before;
  std::vector<int32_t> registers;
};
// The checks of a cycle in the order they run; each one counts as one test done.
const std::vector<CheckRow> &CycleChecks();

// Tests done by a battery of `cycles` cycles.
int64_t TestsDone(int64_t cycles);

// What a report of a battery run sees: every one-time test and every check, before and after it
// runs (on the battery's thread; the log lines in between are the test's own).
class BatteryObserver {
 public:
  virtual ~BatteryObserver() = default;
  virtual void OneTimeTestStarts(const OneTimeTest &) {}
  virtual void OneTimeTestEnds(const OneTimeTest &, const Battery &) {}
  virtual void CycleStarts(int64_t /*cycle, from 1*/) {}
  virtual void CheckStarts(const CheckRow &) {}
  virtual void CheckEnds(const CheckRow &, const Battery &) {}
};

// One cycle: the checks of the table, with an event pumped before the first, before (14) and after
// the last.
void RunCycle(Battery &b, BatteryObserver *observer = nullptr);

// The battery (RunTestBattery, testbench.h) in its three parts, so that the cycles can also run in
// other processes (--jobs): the start with the duration's prompt, the one-time tests and the
// Diffie-Hellman parameters; the cycles until the duration is over; the summary.
struct BatteryClock {
  float duration = 0;   // seconds, as the prompt's answer gave them
  double last = 0;      // the clock's last reading
  double elapsed = 0;   // seconds since the start, summed reading by reading
};
BatteryClock StartBattery(Battery &b, BatteryObserver *observer);
// The constant registers 0, 1 and 2 (StartBattery loads them).
void LoadConstants();
// Returns the number of cycles run.
int64_t RunCycles(Battery &b, BatteryClock &clock, BatteryObserver *observer);
// The summary line, the global error line and the closing rule; the pointer back to the arrow.
void EndBattery(int64_t tests_done, int64_t errors, int32_t global_error);

}  // namespace tb

#endif
