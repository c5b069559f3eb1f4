// battery.h  Inside the test battery: the state of one run, the check protocol and the checks of a
// cycle, each one procedure.
#ifndef QX_TESTBENCH_BATTERY_H
#define QX_TESTBENCH_BATTERY_H

#include <cstdint>
#include <initializer_list>
#include <string>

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
void CheckArcFour(Battery &b);                                    // (30)a, (30)b

// One cycle: the 37 checks with the three event pumps.
void RunCycle(Battery &b);

}  // namespace tb

#endif
