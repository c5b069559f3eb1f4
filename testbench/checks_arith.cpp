// checks_arith.cpp  The battery's arithmetic, conversion and primality checks, (1)a to (18): each
// computes one quantity two ways, or asks a predicate whose answer is known by construction.
#include <string>

#include "battery.h"
#include "quorix_call.h"
#include "registers.h"
#include "services.h"
#include "testbench.h"

namespace tb {

using qx::Call;

using namespace reg;

namespace {
// e := RandomInt(2, 10), loaded into register kW2 as its 4-byte image; returns e.
int32_t LoadSmallExponent() {
  // The value goes two ways: the register feeds the library's power functions, and the returned
  // int lets CheckPow count its own multiplications.
  int32_t e = qx::RandomInt(2, 10);
  qx::PutReg(qx::Int32Image(e), kW2);
  return e;
}
}  // namespace

// Adding and then subtracting the same number must give the first one back: 5 + 9 = 14, 14 - 9 =
// 5.
void CheckAddSub(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 3, 14);
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_GENERATERANDOM, b.size, kW2);
  Call(QX_ADD, kW1, kW2, kW3);
  Call(QX_SUB, kW3, kW2, kW4);
  // Anything but 0 counts as unequal here, so an unexpected return value is reported as a failure
  // too.
  if (Call(QX_ISNOTEQUAL, kW1, kW4) != 0) Failure(b, {"Error in (1)a qx_Add , qx_Sub"}, kLongPause);
}

// x + x and the doubling function must agree. Register 1 is both operands of the addition and must
// come through it unchanged for the second call.
void CheckAddDouble(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 3, 14);
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_ADD, kW1, kW1, kW2);
  Call(QX_MULBY2, kW1, kW3);
  if (Call(QX_ISNOTEQUAL, kW2, kW3) != 0) Failure(b, {"Error in (1)b qx_Add , qx_MulBy2"}, kLongPause);
}

// Rebuilds the dividend from quotient and remainder: 17 and 5 give 3 and 2, then 3 * 5 + 2 = 17.
void CheckDivMul(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 4, 32);
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_GENERATERANDOM, b.size, kW2);
  // Only exactly 1 swaps: register 1 must not be the smaller.
  if (Call(QX_ISLESS, kW1, kW2) == 1) Call(QX_SWAPREG, kW1, kW2);
  // The quotient goes to register kW3 and the remainder to kW4; the next two calls depend on that
  // order.
  Call(QX_DIV, kW1, kW2, kW3, kW4);
  Call(QX_MUL, kW3, kW2, kW5);
  Call(QX_ADD, kW5, kW4, kW6);
  if (Call(QX_ISNOTEQUAL, kW1, kW6) != 0) Failure(b, {"Error in (2)a qx_Mul, qx_Div"}, kNoPause);
}

// Division by 2 done two ways, comparing quotient and remainder: 13 must give 6 and 1 both times.
void CheckDivHalf(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 4, 32);
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_GENERATERANDOM, b.size, kW2);  // drawn, not used
  Call(QX_DIV, kW1, kTwo, kW3, kW4);
  Call(QX_DIVBY2, kW1, kW5, kW6);
  if (Call(QX_ISNOTEQUAL, kW3, kW5) != 0 || Call(QX_ISNOTEQUAL, kW4, kW6) != 0)
    Failure(b, {"Error in (2)b qx_Div , qx_DivBy2"}, kNoPause);
}

// Relies on register kTwo holding 2. No check in this file writes it, so its value has to be in
// place beforehand.
void CheckMulDouble(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 4, 64);
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_MUL, kW1, kTwo, kW2);
  Call(QX_MULBY2, kW1, kW3);
  if (Call(QX_ISNOTEQUAL, kW2, kW3) != 0) Failure(b, {"Error in (3) qx_Mul, qx_MulBy2"}, kNoPause);
}

// The comparison of (2)b over a wider range of sizes, with the quotients in registers kW2 and kW3
// and the remainders in kW5 and kW6.
void CheckDivHalfLarge(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 4, 64);
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_DIV, kW1, kTwo, kW2, kW5);
  Call(QX_DIVBY2, kW1, kW3, kW6);
  if (Call(QX_ISNOTEQUAL, kW2, kW3) != 0 || Call(QX_ISNOTEQUAL, kW5, kW6) != 0)
    Failure(b, {"Error in (4) qx_Div, qx_DivBy2"}, kNoPause);
}

// A round trip: kW2 holds the decimal text between the two conversions, and the result goes to a
// third register so that the original stays for the comparison.
void CheckDecimal(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 4, 5);
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_HUGE2DEC, kW1, kW2);
  Call(QX_DEC2HUGE, kW2, kW3);
  if (Call(QX_ISNOTEQUAL, kW1, kW3) != 0) Failure(b, {"Error in (5) qx_Huge2Dec , qx_Dec2Huge"}, kNoPause);
}

// Compares the library's power with repeated multiplication. For base 3 and e = 4 the product runs
// 1, 3, 9, 27, 81.
void CheckPow(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 4, 16);
  Call(QX_GENERATERANDOM, b.size, kW1);
  int32_t e = LoadSmallExponent();
  Call(QX_POW, kW1, kW2, kW3);
  // Starting from 1 makes the number of multiplications exactly e; starting from the base would
  // need one fewer.
  Call(QX_COPYREG, kOne, kW4);
  for (int32_t i = 0; i < e; ++i) Call(QX_MUL, kW4, kW1, kW4);
  if (Call(QX_ISNOTEQUAL, kW3, kW4) != 0) Failure(b, {"Error in (6) qx_Pow"}, kShortPause);
}

// Takes the full power and then the remainder, and compares that with the modular power: 7^3 =
// 343, and 343 mod 10 = 3. The exponent stays small because the full power is really computed.
void CheckPowMod(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 16, 64);
  Call(QX_GENERATERANDOM, b.size, kW1);
  LoadSmallExponent();
  // The modulus gets a size of its own, so it can be shorter or longer than the base.
  DrawSize(b, 8, 64);
  Call(QX_GENERATERANDOM, b.size, kW3);
  Call(QX_POW, kW1, kW2, kW4);
  Call(QX_MOD, kW4, kW3, kW5);
  Call(QX_POWMOD, kW1, kW2, kW3, kW6);
  if (Call(QX_ISNOTEQUAL, kW5, kW6) != 0) Failure(b, {"Error in (7) qx_PowMod"}, kShortPause);
}

// Compares x with x + 1 in both directions. The two tests are separate, so one run can report both
// (8a) and (8b).
void CheckLess(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 4, 16);
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_COPYREG, kW1, kW2);
  Call(QX_ADD, kW2, kOne, kW2);
  if (Call(QX_ISLESS, kW1, kW2) == 0) Failure(b, {"Error in (8a) qx_IsLess"}, kShortPause);
  if (Call(QX_ISLESS, kW2, kW1) == 1) Failure(b, {"Error in (8b) q_IsLess"}, kShortPause);
}

void CheckZero(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 4, 16);
  Call(QX_GENERATERANDOM, b.size, kW1);
  if (Call(QX_ISZERO, kW1) == 1 || Call(QX_ISZERO, kZero) == 0)
    Failure(b, {"Error in (9) qx_IsZero"}, kShortPause);
}

// Doubling makes any number even, and adding 1 then makes it odd: 21 gives 42 and 43.
void CheckOdd(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 4, 16);
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_MULBY2, kW1, kW1);
  Call(QX_ADD, kW1, kOne, kW2);
  if (Call(QX_ISODD, kW1) == 1 || Call(QX_ISODD, kW2) == 0) Failure(b, {"Error in (10) qx_IsOdd"}, kShortPause);
}

// A copy must be equal, and the double of a nonzero number must not be.
void CheckEqual(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 4, 16);
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_COPYREG, kW1, kW2);
  Call(QX_MULBY2, kW2, kW3);
  if (Call(QX_ISEQUAL, kW1, kW2) == 0 || Call(QX_ISEQUAL, kW3, kW2) == 1)
    Failure(b, {"Error in (11) qx_IsEqual"}, kShortPause);
}

// Two different primes share no factor, so their greatest common divisor must be 1.
void CheckGcdOfPrimes(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 4, 12);
  Call(QX_GENERATEPRIME, b.size, 9, kW1);
  Call(QX_GENERATEPRIME, b.size, 9, kW2);
  Call(QX_GCD, kW1, kW2, kW3);
  if (Call(QX_ISEQUAL, kW3, kOne) == 0) Failure(b, {"Error in (12) qx_GCD"}, kShortPause);
}

void CheckModInv(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 4, 8);
  Call(QX_GENERATERANDOM, b.size, kW1);
  // Only m is drawn again. A working library finds a coprime m within a few draws; the bound keeps
  // a library whose QX_ISRELPRIME never says 1 from holding the battery.
  bool coprime = false;
  for (int draw = 0; draw < kRedrawBound && !coprime; ++draw) {
    Call(QX_GENERATERANDOM, b.size, kW2);
    // Only an answer of exactly 1 ends the search; an error code counts as not coprime and leads
    // to another draw.
    coprime = Call(QX_ISRELPRIME, kW1, kW2) == 1;
  }
  if (!coprime) {
    Failure(b, {"Error in (13) qx_IsRelPrime: no coprime modulus in " + std::to_string(kRedrawBound) + " draws"},
            kShortPause);
    return;
  }
  // The check ends here without counting an error, because there is no inverse to verify.
  if (Call(QX_MODINV, kW1, kW2, kW3) != 0) return;  // no verdict
  // An inverse times its number leaves 1 modulo m: for 3 modulo 7 the inverse is 5, and 15 mod 7 =
  // 1.
  Call(QX_MUL, kW1, kW3, kW4);
  Call(QX_MOD, kW4, kW2, kW5);
  if (Call(QX_ISEQUAL, kW5, kOne) == 0) {
    AppendLogLine("Error in (13) qx_ModInv");
    // Logs the number, the modulus and the inverse in hex. Register kW6 is free as scratch space,
    // as the verdict is already known, and Failure gets no lines because they are written here.
    for (int32_t k = kW1; k <= kW3; ++k) {
      Call(QX_HUGE2HEX, k, kW6);
      AppendLogLine(qx::GetReg(kW6));
    }
    Failure(b, {}, kShortPause);
  }
}

// Two products sharing the prime in register kW1 must have that prime as their divisor: 5 * 7 and
// 5 * 11 give 5. CheckFastPrimeTests reads the same register later, so this check must leave the
// prime there.
void CheckPrimeGcd(Battery &b) {
  ++b.tests_done;
  Call(QX_GENERATEPRIME, 32, 8, kW1);
  DrawSize(b, 5, 16);
  Call(QX_GENERATEPRIME, b.size, 8, kW2);
  DrawSize(b, 5, 16);
  Call(QX_GENERATEPRIME, b.size, 8, kW3);
  Call(QX_MUL, kW1, kW2, kW4);
  Call(QX_MUL, kW1, kW3, kW5);
  Call(QX_GCD, kW4, kW5, kW6);
  if (Call(QX_ISNOTEQUAL, kW1, kW6) != 0) Failure(b, {"Error in (14) qx_GeneratePrimes, qx_GCD"}, kShortPause);
}

void CheckFastPrimeTests(Battery &b) {
  ++b.tests_done;
  // Register 1 still holds the 32-bit prime of (14).
  if (Call(QX_ISPRIME_DIV, kW1) == 0 || Call(QX_ISPRIME_F, 4, kW1) == 0 || Call(QX_ISPRIME_RB, 4, kW1) == 0)
    Failure(b, {"Error in (15) (qx_IsPrime_Div, qx_IsPrime_F, qx_IsPrime_RB"}, kShortPause);
}

// A doubled number above 2 is never prime, so each test must reject it. The first one that answers
// 1 ends the condition and the others are not called.
void CheckFastEvenTests(Battery &b) {
  ++b.tests_done;
  DrawSize(b, 4, 16);
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_MULBY2, kW1, kW1);
  if (Call(QX_ISPRIME_DIV, kW1) == 1 || Call(QX_ISPRIME_F, 4, kW1) == 1 || Call(QX_ISPRIME_RB, 4, kW1) == 1)
    Failure(b, {"Error in (16) (qx_IsPrime_Div, qx_IsPrime_F, qx_IsPrime_RB"}, kShortPause);
}

// Draws its own prime, so unlike (15) it does not depend on an earlier check.
void CheckSlowPrime(Battery &b) {
  ++b.tests_done;
  Call(QX_GENERATEPRIME, 32, 8, kW1);
  if (Call(QX_ISPRIME_SLOW, kW1) == 0) Failure(b, {"Error in (17) qx_IsPrime_Slow"}, kShortPause);
}

void CheckSlowEven(Battery &b) {
  ++b.tests_done;
  // The size is fixed rather than drawn, and it stays in b.size after the check.
  b.size = 32;
  Call(QX_GENERATERANDOM, b.size, kW1);
  Call(QX_MULBY2, kW1, kW1);
  if (Call(QX_ISPRIME_SLOW, kW1) == 1) Failure(b, {"Error in (18) qx_IsPrime_Slow"}, kShortPause);
}

}  // namespace tb
