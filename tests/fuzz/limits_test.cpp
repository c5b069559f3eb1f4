// limits_test.cpp  Arguments beyond the library's caps are refused at once, with a negative code and
// empty destinations; bad registers and null pointers are refused; and the regressions of inputs
// the fuzzer found.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "quorix.h"
#include "quorix_call.h"

namespace {

using qx::Call;
using qx::GetReg;
using qx::PutReg;

// Registers of these tests; the destinations are filled first so that emptying them shows.
constexpr int32_t kX = 20, kE = 21, kD = 22, kN = 23, kOut = 24, kOut2 = 25;

void Fill(std::initializer_list<int32_t> regs) {
  for (int32_t r : regs) ASSERT_EQ(PutReg("stale", r), 0);
}

// A call of one row and the destinations it must leave empty.
struct Refusal {
  std::string what;
  std::function<int32_t()> call;
  std::vector<int32_t> dests;
};

// Runs every row, prints its time (for the report, not asserted) and checks the refusal.
void ExpectRefused(const std::vector<Refusal> &rows) {
  for (const Refusal &row : rows) {
    SCOPED_TRACE(row.what);
    for (int32_t d : row.dests) Fill({d});
    const auto start = std::chrono::steady_clock::now();
    const int32_t code = row.call();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("  %-60s -> %3d in %8.2f ms\n", row.what.c_str(), code, ms);
    EXPECT_LT(code, 0);
    EXPECT_EQ(QX_GETGLOBALERROR(), code);
    for (int32_t d : row.dests) EXPECT_EQ(GetReg(d), "") << "destination " << d;
  }
}

class LimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A small RSA key (e, d, n) and a BBS state, for the generator rows.
    int32_t bits = 128;
    ASSERT_EQ(Call(QX_GENERATERSAKEYS, bits, 4, kE, kD, kN), 0);
    ASSERT_EQ(PutReg(std::string("\x05\x01", 2), kX), 0);
  }
};

TEST_F(LimitsTest, GeneratorSizesBeyondTheirCapsAreRefused) {
  std::vector<Refusal> rows;
  for (int32_t bits : {QX_MAX_BITS + 1, INT32_MAX})
    rows.push_back({"QX_GENERATERANDOM bits " + std::to_string(bits), [bits] { return Call(QX_GENERATERANDOM, bits, kOut); }, {kOut}});
  for (int32_t bits : {QX_MAX_PRIME_BITS + 1, INT32_MAX, INT32_MIN, 1, -5}) {
    rows.push_back({"QX_GENERATEPRIME bits " + std::to_string(bits), [bits] { return Call(QX_GENERATEPRIME, bits, 5, kOut); }, {kOut}});
    rows.push_back({"QX_GENERATERSAKEYS bits " + std::to_string(bits),
                    [bits] { return Call(QX_GENERATERSAKEYS, bits, 4, kOut, kOut2, 26); }, {kOut, kOut2, 26}});
    rows.push_back({"QX_INITBBS bits " + std::to_string(bits), [bits] { return Call(QX_INITBBS, bits, 5, kOut, kOut2); }, {kOut, kOut2}});
    rows.push_back({"QX_DH_GENPARAMS bits " + std::to_string(bits), [bits] { return Call(QX_DH_GENPARAMS, bits, kOut, kOut2); }, {kOut, kOut2}});
  }
  rows.push_back({"QX_DH_GENPARAMS bits QX_MAX_DH_BITS + 1", [] { return Call(QX_DH_GENPARAMS, QX_MAX_DH_BITS + 1, kOut, kOut2); }, {kOut, kOut2}});
  for (int32_t bytes : {QX_MAX_GENERATOR_BYTES + 1, INT32_MAX}) {
    rows.push_back({"QX_GENERATERSARANDOMBITS bytes " + std::to_string(bytes),
                    [bytes] { return Call(QX_GENERATERSARANDOMBITS, bytes, kX, kE, kN, kOut, kOut2); }, {kOut, kOut2}});
    rows.push_back({"QX_GENERATEBBSRANDOMBITS bytes " + std::to_string(bytes),
                    [bytes] { return Call(QX_GENERATEBBSRANDOMBITS, bytes, 1, kX, kN, kOut, kOut2); }, {kOut, kOut2}});
  }
  for (int32_t count : {0, -1, QX_MAX_PRIME_TABLE + 1, INT32_MAX})
    rows.push_back({"QX_READPRIMES count " + std::to_string(count), [count] { return Call(QX_READPRIMES, count); }, {}});
  for (int32_t drop : {(1 << 24) + 1, INT32_MAX, -1, INT32_MIN})
    rows.push_back({"QX_ENCRYPT_ARC4 drop " + std::to_string(drop), [drop] { return Call(QX_ENCRYPT_ARC4, kX, kE, kOut, drop); }, {kOut}});
  ExpectRefused(rows);

  // A refused table size keeps the table that was there.
  ASSERT_EQ(PutReg(std::string("\x61", 1), kX), 0);  // 97
  EXPECT_EQ(Call(QX_ISPRIME_DIV, kX), 1);
}

TEST_F(LimitsTest, PowersBeyondTheSizeLimitAreRefusedBeforeTheyAreComputed) {
  // Exponents whose result would pass QX_MAX_BITS: the library must refuse them from the sizes
  // alone (GMP would abort or run for minutes).
  ASSERT_EQ(PutReg(qx::Int32Image(INT32_MAX), 30), 0);
  ASSERT_EQ(PutReg(qx::Int32Image(1 << 30), 31), 0);
  ASSERT_EQ(PutReg(std::string(8, '\xff'), 32), 0);  // 2^64 - 1
  ASSERT_EQ(PutReg("\x02", 40), 0);
  ASSERT_EQ(PutReg("\x03", 41), 0);
  ASSERT_EQ(Call(QX_GENERATERANDOM, 1000, 42), 0);
  // POWMOD cost beyond its cap: an exponent of 2^20 bits modulo 2^15 bits.
  ASSERT_EQ(Call(QX_GENERATERANDOM, 1 << 20, 43), 0);
  ASSERT_EQ(Call(QX_GENERATERANDOM, 1 << 15, 44), 0);
  ExpectRefused({
      {"QX_POW 2 ^ (2^31 - 1)", [] { return Call(QX_POW, 40, 30, kOut); }, {kOut}},
      {"QX_POW 3 ^ 2^30", [] { return Call(QX_POW, 41, 31, kOut); }, {kOut}},
      {"QX_POW 2 ^ (2^64 - 1)", [] { return Call(QX_POW, 40, 32, kOut); }, {kOut}},
      {"QX_POW (1000 bits) ^ 2^30", [] { return Call(QX_POW, 42, 31, kOut); }, {kOut}},
      {"QX_POW in place, 3 ^ 2^30", [] { return Call(QX_POW, 41, 31, 41); }, {41}},
      {"QX_POWMOD 2^20-bit exponent, 2^15-bit modulus", [] { return Call(QX_POWMOD, 42, 43, 44, kOut); }, {kOut}},
  });
}

TEST_F(LimitsTest, RoundCountsAreCappedNotRefused) {
  // 2^127 - 1 is prime: huge and negative round counts still answer, promptly, with the cap.
  ASSERT_EQ(PutReg(std::string(15, '\xff') + "\x7f", kX), 0);
  for (int32_t rounds : {INT32_MAX, QX_MAX_ROUNDS + 1, 0, -1, INT32_MIN}) {
    SCOPED_TRACE(rounds);
    EXPECT_EQ(Call(QX_ISPRIME_RB, rounds, kX), 1);
    EXPECT_EQ(Call(QX_ISPRIME_F, rounds, kX), 1);
  }
  EXPECT_EQ(Call(QX_GENERATEPRIME, 64, INT32_MAX, kOut), 0);
  EXPECT_EQ(Call(QX_ISPRIME_SLOW, kOut), 1);
}

TEST_F(LimitsTest, BadRegistersAreRefusedAndLeaveNoTrace) {
  const int32_t before = PutReg("kept", kOut);
  ASSERT_EQ(before, 0);
  for (int32_t bad : {0, -1, QX_REGISTER_COUNT + 1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(GetReg(bad), "");
    EXPECT_EQ(PutReg("x", bad), QX_ERR_REGISTER);
    EXPECT_EQ(Call(QX_ADD, bad, kX, kOut), QX_ERR_REGISTER);
    EXPECT_EQ(GetReg(kOut), "");  // a failed call empties its valid destination
    EXPECT_EQ(Call(QX_ADD, kX, kX, bad), QX_ERR_REGISTER);
    EXPECT_EQ(Call(QX_SWAPREG, bad, kX), QX_ERR_REGISTER);
    EXPECT_EQ(Call(QX_ISLESS, bad, kX), 0);
    EXPECT_EQ(QX_GETGLOBALERROR(), QX_ERR_REGISTER);
    EXPECT_EQ(Call(QX_GENERATERANDOM, 64, bad), QX_ERR_REGISTER);
    EXPECT_LT(Call(QX_DIV, kX, kX, kOut, bad), 0);
    EXPECT_LT(Call(QX_HASH_SHA_256, bad, kOut), 0);
    ASSERT_EQ(PutReg("kept", kOut), 0);
  }
  // The sources of the refused calls are untouched.
  EXPECT_EQ(GetReg(kX), std::string("\x05\x01", 2));
}

TEST_F(LimitsTest, NullPointersAreRefused) {
  int32_t r = kX, d = kOut, count = 8;
  EXPECT_EQ(QX_ADD(nullptr, &r, &d), QX_ERR_NULL);
  EXPECT_EQ(QX_ADD(&r, &r, nullptr), QX_ERR_NULL);
  EXPECT_EQ(QX_GENERATERANDOM(nullptr, &d), QX_ERR_NULL);
  EXPECT_EQ(QX_ISZERO(nullptr), 0);
  EXPECT_EQ(QX_GETGLOBALERROR(), QX_ERR_NULL);
  EXPECT_LT(QX_PUTREG(nullptr, &r), 0);
  QX_STRING missing{nullptr, 5};
  EXPECT_LT(QX_PUTREG(&missing, &r), 0);
  QX_STRING negative{reinterpret_cast<unsigned char *>(&count), -1};
  EXPECT_LT(QX_PUTREG(&negative, &r), 0);
  QX_STRING s = QX_GETREG(nullptr);
  EXPECT_EQ(s.length, 0);
  QX_FREESTRING(&s);
  QX_FREESTRING(nullptr);
  int32_t w = 4, sep = 1;
  EXPECT_EQ(QX_BREAKSTRING(&r, &w, &sep, nullptr, &d), QX_ERR_NULL);
}

// ---- The work caps: each call at its cap, accepted and timed, and one past it, refused at once ----
// At their caps the calls take seconds to tens of seconds on a Release build (the times are printed
// for the report, not asserted). Those runs are left out under the sanitizers, where they would only
// be slower; the refusals one past each cap run everywhere.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAtCapRuns = false;
#else
constexpr bool kAtCapRuns = true;
#endif

// A call at its cap: it must be accepted (`accepted` says which results are; any of them is right).
struct AtCap {
  std::string what;
  std::function<int32_t()> call;
  std::function<bool(int32_t)> accepted;
};

bool Success(int32_t code) { return code == 0; }
bool Answer(int32_t code) { return code == 0 || code == 1; }

void ExpectAccepted(const std::vector<AtCap> &rows) {
  if (!kAtCapRuns) {
    std::printf("  (the calls at their caps are not run under the sanitizers)\n");
    return;
  }
  for (const AtCap &row : rows) {
    SCOPED_TRACE(row.what);
    const int32_t errors_before = QX_GETGLOBALERROR();
    const auto start = std::chrono::steady_clock::now();
    const int32_t code = row.call();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("  %-60s -> %3d in %8.2f s\n", row.what.c_str(), code, s);
    EXPECT_TRUE(row.accepted(code)) << "code " << code;
    EXPECT_EQ(QX_GETGLOBALERROR(), errors_before);
  }
}

// Registers of the cap tests.
constexpr int32_t kBig = 70, kCapped = 71, kPast = 72, kPast2 = 73, kText = 74, kRes = 75, kRes2 = 76;

void Random(int32_t bits, int32_t r) { ASSERT_EQ(Call(QX_GENERATERANDOM, bits, r), 0); }

// A stored byte string one byte longer than the largest number, top byte non-zero: no call may
// read it as a number.
void PutOneBytePastTheLargestNumber(int32_t r) {
  std::string bytes(QX_MAX_BITS / 8 + 1, '\x5a');
  ASSERT_EQ(PutReg(bytes, r), 0);
}

class WorkCaps : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int32_t r = kBig; r <= kRes2; ++r) PutReg("", r);
  }
};

TEST_F(WorkCaps, DecimalTextOfTheLargestNumberBothWays) {
  // The largest number, 2^QX_MAX_BITS - 1, has this many digits; one digit more is more than any
  // number the library holds has.
  const size_t max_digits = static_cast<size_t>(std::floor(QX_MAX_BITS * std::log10(2.0L))) + 1;
  PutOneBytePastTheLargestNumber(kPast);
  ASSERT_EQ(PutReg("1" + std::string(max_digits, '0'), kPast2), 0);
  ExpectRefused({
      {"QX_HUGE2DEC of one byte past the largest number", [] { return Call(QX_HUGE2DEC, kPast, kRes); }, {kRes}},
      {"QX_DEC2HUGE of " + std::to_string(max_digits + 1) + " digits", [] { return Call(QX_DEC2HUGE, kPast2, kRes); }, {kRes}},
  });
  if (!kAtCapRuns) return;
  // The largest number, 2^QX_MAX_BITS - 1, and its digits.
  ASSERT_EQ(PutReg(std::string(QX_MAX_BITS / 8, '\xff'), kBig), 0);
  ExpectAccepted({{"QX_HUGE2DEC of 2^" + std::to_string(QX_MAX_BITS) + " - 1", [] { return Call(QX_HUGE2DEC, kBig, kText); }, Success}});
  EXPECT_EQ(GetReg(kText).size(), max_digits);
  ExpectAccepted({{"QX_DEC2HUGE of " + std::to_string(max_digits) + " digits", [] { return Call(QX_DEC2HUGE, kText, kRes); }, Success}});
  EXPECT_EQ(Call(QX_ISEQUAL, kRes, kBig), 1);
}

TEST_F(WorkCaps, GcdAndCoprimalityOfTheLargestOperands) {
  Random(QX_MAX_BITS, kBig);
  Random(QX_MAX_GCD_BITS + 1, kPast);
  Random(QX_MAX_GCD_BITS + 1, kPast2);
  const std::string past = std::to_string(QX_MAX_GCD_BITS + 1);
  ExpectRefused({
      {"QX_GCD of two of " + past + " bits", [] { return Call(QX_GCD, kPast, kPast2, kRes); }, {kRes}},
      {"QX_GCD of " + std::to_string(QX_MAX_BITS) + " and " + past + " bits", [] { return Call(QX_GCD, kBig, kPast, kRes); }, {kRes}},
      // A refused predicate answers 0 and sets the global error; another error is set first.
      {"QX_ISRELPRIME of two of " + past + " bits", [] {
         Call(QX_COPYREG, 0, kRes);
         return Call(QX_ISRELPRIME, kPast, kPast2) == 0 && QX_GETGLOBALERROR() == QX_ERR_SIZE ? QX_ERR_SIZE : 1;
       }, {}},
  });
  if (!kAtCapRuns) return;
  Random(QX_MAX_GCD_BITS, kCapped);
  Random(QX_MAX_GCD_BITS, kPast);  // now at the cap as well
  const std::string cap = std::to_string(QX_MAX_GCD_BITS);
  ExpectAccepted({
      {"QX_GCD of two of " + cap + " bits", [] { return Call(QX_GCD, kCapped, kPast, kRes); }, Success},
      {"QX_ISRELPRIME of two of " + cap + " bits", [] { return Call(QX_ISRELPRIME, kCapped, kPast); }, Answer},
      {"QX_GCD of " + std::to_string(QX_MAX_BITS) + " and " + cap + " bits", [] { return Call(QX_GCD, kBig, kCapped, kRes2); }, Success},
  });
  EXPECT_EQ(Call(QX_ISRELPRIME, kCapped, kPast), GetReg(kRes) == "\x01" ? 1 : 0);
}

TEST_F(WorkCaps, InverseOfTheLargestOperands) {
  Random(QX_MAX_BITS, kBig);
  Random(QX_MAX_GCD_BITS + 1, kPast);
  Random(QX_MAX_GCD_BITS + 1, kPast2);
  const std::string past = std::to_string(QX_MAX_GCD_BITS + 1);
  ExpectRefused({
      {"QX_MODINV of two of " + past + " bits", [] { return Call(QX_MODINV, kPast, kPast2, kRes); }, {kRes}},
      {"QX_MODINV of " + past + " bits mod " + std::to_string(QX_MAX_BITS) + " bits", [] { return Call(QX_MODINV, kPast, kBig, kRes); }, {kRes}},
  });
  if (!kAtCapRuns) return;
  Random(QX_MAX_GCD_BITS, kCapped);
  Random(QX_MAX_GCD_BITS, kPast);
  ASSERT_EQ(Call(QX_INCR, kPast, kPast), 0);  // gcd 1 is likelier between an odd and a random number
  ASSERT_EQ(Call(QX_INCR, kBig, kBig), 0);
  const std::string cap = std::to_string(QX_MAX_GCD_BITS);
  ExpectAccepted({
      {"QX_MODINV of two of " + cap + " bits", [] { return Call(QX_MODINV, kCapped, kPast, kRes); }, Answer},
      {"QX_MODINV of " + cap + " bits mod " + std::to_string(QX_MAX_BITS) + " bits", [] { return Call(QX_MODINV, kCapped, kBig, kRes); }, Answer},
      {"QX_MODINV of " + std::to_string(QX_MAX_BITS) + " bits mod " + cap + " bits", [] { return Call(QX_MODINV, kBig, kCapped, kRes); }, Answer},
  });
}

TEST_F(WorkCaps, ProductsPowersAndDivisionsOfTheLargestNumbers) {
  // The powers of 3 next to the limit: 3^e has floor(e log2 3) + 1 bits, at most QX_MAX_BITS
  // while e log2 3 < QX_MAX_BITS.
  const long double log2_3 = std::log2(3.0L);
  const int32_t e_cap = static_cast<int32_t>(std::floor(QX_MAX_BITS / log2_3));
  const size_t cap_bits = static_cast<size_t>(std::floor(e_cap * log2_3)) + 1;
  ASSERT_LE(cap_bits, static_cast<size_t>(QX_MAX_BITS));
  ASSERT_GT(static_cast<size_t>(std::floor((e_cap + 1) * log2_3)) + 1, static_cast<size_t>(QX_MAX_BITS));
  ASSERT_EQ(PutReg("\x03", kCapped), 0);
  ASSERT_EQ(PutReg(qx::Int32Image(e_cap + 1), kPast2), 0);
  Random(QX_MAX_BITS / 2 + 1, kPast);
  PutOneBytePastTheLargestNumber(kText);
  ExpectRefused({
      {"QX_MUL of two of " + std::to_string(QX_MAX_BITS / 2 + 1) + " bits", [] { return Call(QX_MUL, kPast, kPast, kRes); }, {kRes}},
      {"QX_POW 3 ^ " + std::to_string(e_cap + 1) + " (one bit past the limit)", [] { return Call(QX_POW, kCapped, kPast2, kRes); }, {kRes}},
      {"QX_DIV of one byte past the largest number", [] { return Call(QX_DIV, kText, kPast, kRes, kRes2); }, {kRes, kRes2}},
      {"QX_MOD of one byte past the largest number", [] { return Call(QX_MOD, kText, kPast, kRes); }, {kRes}},
  });
  if (!kAtCapRuns) return;
  ASSERT_EQ(PutReg(qx::Int32Image(e_cap), kPast2), 0);
  Random(QX_MAX_BITS / 2, kPast);
  Random(QX_MAX_BITS, kBig);
  ExpectAccepted({
      {"QX_MUL of two of " + std::to_string(QX_MAX_BITS / 2) + " bits", [] { return Call(QX_MUL, kPast, kPast, kRes); }, Success},
      {"QX_POW 3 ^ " + std::to_string(e_cap), [] { return Call(QX_POW, kCapped, kPast2, kRes); }, Success},
      {"QX_DIV of " + std::to_string(QX_MAX_BITS) + " by " + std::to_string(QX_MAX_BITS / 2) + " bits", [] { return Call(QX_DIV, kBig, kPast, kRes, kRes2); }, Success},
      {"QX_MOD of " + std::to_string(QX_MAX_BITS) + " by " + std::to_string(QX_MAX_BITS / 2) + " bits", [] { return Call(QX_MOD, kBig, kPast, kRes); }, Success},
  });
  ASSERT_EQ(Call(QX_POW, kCapped, kPast2, kRes), 0);
  EXPECT_EQ(Call(QX_HUGE2BIN, kRes, kRes), 0);
  EXPECT_EQ(GetReg(kRes).size(), cap_bits);
}

TEST_F(WorkCaps, SafePrimeParametersAtTheirCap) {
  // The time is random (the count of candidates until a safe prime): seconds on average.
  ExpectAccepted({{"QX_DH_GENPARAMS bits " + std::to_string(QX_MAX_DH_BITS),
                   [] { return Call(QX_DH_GENPARAMS, QX_MAX_DH_BITS, kRes, kRes2); }, Success}});
}

TEST_F(WorkCaps, ModularPowerAtItsCap) {
  // (exponent bits / 1024) x (modulus bits / 1024)^1.5 up to 32768: 2^19 exponent bits modulo 2^14 bits.
  Random(1 << 14, kCapped);
  Random(1000, kBig);
  Random((1 << 19) + 1, kPast);
  ExpectRefused({{"QX_POWMOD exponent of 2^19 + 1 bits, 2^14-bit modulus", [] { return Call(QX_POWMOD, kBig, kPast, kCapped, kRes); }, {kRes}}});
  if (!kAtCapRuns) return;
  Random(1 << 19, kPast);
  ExpectAccepted({{"QX_POWMOD exponent of 2^19 bits, 2^14-bit modulus", [] { return Call(QX_POWMOD, kBig, kPast, kCapped, kRes); }, Success}});
}

// Inputs the fuzzer found: each row is the call sequence that broke an identity once.
TEST(FuzzRegressions, DifferenceFromZeroPlusTheSmallerIsTheLarger) {
  // |0 - 1| + 0 = 1: a register holding zero as empty bytes, the other one byte.
  ASSERT_EQ(PutReg("", 50), 0);
  ASSERT_EQ(PutReg("", 51), 0);
  ASSERT_EQ(Call(QX_INCR, 51, 51), 0);
  ASSERT_EQ(Call(QX_SUB, 50, 51, 52), 0);
  EXPECT_EQ(GetReg(52), "\x01");
  EXPECT_EQ(Call(QX_ISLESS, 50, 51), 1);
  ASSERT_EQ(Call(QX_ADD, 52, 50, 53), 0);
  EXPECT_EQ(GetReg(53), "\x01");
}

TEST(FuzzRegressions, HexOfRawBytesInPlaceIsTwoDigitsPerStoredByte) {
  // Raw bytes put by QX_PUTREG, converted in place; a high zero byte shows as "00".
  ASSERT_EQ(PutReg(std::string(24, '\x18'), 54), 0);
  ASSERT_EQ(Call(QX_HUGE2HEX, 54, 54), 0);
  std::string want;
  for (int i = 0; i < 24; ++i) want += "18";
  EXPECT_EQ(GetReg(54), want);
  ASSERT_EQ(PutReg(std::string("\x18\x00", 2), 54), 0);
  ASSERT_EQ(Call(QX_HUGE2HEX, 54, 54), 0);
  EXPECT_EQ(GetReg(54), "0018");
}

// Resident memory in KiB.
long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Found by the fuzzer's growing memory: a register overwritten with a short text kept the buffer of
// its earlier, long content. (Under AddressSanitizer freed memory stays in its quarantine.)
TEST(FuzzRegressions, AnOverwrittenRegisterGivesItsMemoryBack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "freed memory stays resident in AddressSanitizer's quarantine";
#endif
  const long before = ResidentKiB();
  for (int32_t r = 60; r < 64; ++r) ASSERT_EQ(PutReg(std::string(40 << 20, 'x'), r), 0);
  const long full = ResidentKiB();
  for (int32_t r = 60; r < 64; ++r) ASSERT_EQ(PutReg("short", r), 0);
  const long after = ResidentKiB();
  EXPECT_GT(full - before, 150 * 1024);
  EXPECT_LT(after - before, 16 * 1024) << "registers kept " << (after - before) << " KiB";
  for (int32_t r = 60; r < 64; ++r) EXPECT_EQ(GetReg(r), "short");
}

}  // namespace
