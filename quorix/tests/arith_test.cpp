// arith_test.cpp  Arithmetic: results against Python's integers, identities on seeded random
// operands, every destination aliasing each source, refusals, and numbers of 2^28 bits.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "qx_test_util.h"

namespace {

using qxt::HexOf;
using qxt::LeBytes;
using qxt::Load;

using Fn2 = int32_t (*)(int32_t *, int32_t *);
using Fn3 = int32_t (*)(int32_t *, int32_t *, int32_t *);

// Expected results from gen/arith.vec (Python's integers); each case runs with distinct registers.
TEST(Arithmetic, MatchesPythonIntegers) {
  const std::map<std::string, Fn3> binary = {{"add", QX_ADD}, {"sub", QX_SUB}, {"mul", QX_MUL},
                                             {"gcd", QX_GCD}, {"mod", QX_MOD}, {"pow", QX_POW}};
  const std::map<std::string, Fn2> unary = {{"mulby2", QX_MULBY2}, {"incr", QX_INCR}, {"decr", QX_DECR}};
  int checked = 0;
  for (const auto &v : qxt::ReadVectors()) {
    SCOPED_TRACE("arith.vec line " + std::to_string(v.line) + " (" + v.op + ")");
    for (size_t i = 0; i < v.in.size(); ++i) Load(v.in[i], static_cast<int32_t>(1 + i));
    if (binary.count(v.op)) {
      ASSERT_EQ(qx::Call(binary.at(v.op), 1, 2, 9), 0);
      EXPECT_EQ(HexOf(qx::GetReg(9)), HexOf(LeBytes(v.out[0])));
      EXPECT_EQ(qx::GetReg(9), LeBytes(v.out[0]));  // minimal form
    } else if (unary.count(v.op)) {
      ASSERT_EQ(qx::Call(unary.at(v.op), 1, 9), 0);
      EXPECT_EQ(qx::GetReg(9), LeBytes(v.out[0]));
    } else if (v.op == "div") {
      ASSERT_EQ(qx::Call(QX_DIV, 1, 2, 9, 10), 0);
      EXPECT_EQ(qx::GetReg(9), LeBytes(v.out[0]));
      EXPECT_EQ(qx::GetReg(10), LeBytes(v.out[1]));
    } else if (v.op == "divby2") {
      ASSERT_EQ(qx::Call(QX_DIVBY2, 1, 9, 10), 0);
      EXPECT_EQ(qx::GetReg(9), LeBytes(v.out[0]));
      EXPECT_EQ(qx::GetReg(10), LeBytes(v.out[1]));
    } else if (v.op == "powmod") {
      ASSERT_EQ(qx::Call(QX_POWMOD, 1, 2, 3, 9), 0);
      EXPECT_EQ(qx::GetReg(9), LeBytes(v.out[0]));
    } else if (v.op == "modinv") {
      qx::PutReg("stale", 9);
      EXPECT_EQ(qx::Call(QX_MODINV, 1, 2, 9), std::stoi(v.out[0]));
      EXPECT_EQ(qx::GetReg(9), LeBytes(v.out[1]));  // empty when there is no inverse
    } else {
      continue;  // text forms: textforms_test.cpp
    }
    ++checked;
  }
  EXPECT_GT(checked, 500) << "gen/arith.vec missing or short";
}

// Every operation with the destination equal to each source gives what distinct registers give,
// and sources that are not also the destination keep their bytes (GMP tests/mpz/reuse.c).
TEST(Arithmetic, DestinationMayBeAnySource) {
  // Registers 11, 12, 13 hold a, b and a small exponent; each case names the ones it reads.
  const std::string sources[3] = {LeBytes("f00dfeedbeef0123456789abcdef99"), LeBytes("1234567"), LeBytes("3")};
  using Call = std::function<int32_t(const std::vector<int32_t> &, int32_t)>;
  auto two = [](Fn3 f) -> Call { return [f](const std::vector<int32_t> &s, int32_t d) { return qx::Call(f, s[0], s[1], d); }; };
  auto one = [](Fn2 f) -> Call { return [f](const std::vector<int32_t> &s, int32_t d) { return qx::Call(f, s[0], d); }; };
  struct Case {
    const char *name;
    std::vector<int32_t> src;
    Call call;
  };
  const Case cases[] = {
      {"add", {11, 12}, two(QX_ADD)},
      {"sub", {12, 11}, two(QX_SUB)},
      {"mul", {11, 12}, two(QX_MUL)},
      {"mod", {11, 12}, two(QX_MOD)},
      {"gcd", {11, 12}, two(QX_GCD)},
      {"pow", {11, 13}, two(QX_POW)},
      {"modinv", {12, 11}, two(QX_MODINV)},
      {"powmod", {11, 13, 12}, [](const std::vector<int32_t> &s, int32_t d) { return qx::Call(QX_POWMOD, s[0], s[1], s[2], d); }},
      {"mulby2", {11}, one(QX_MULBY2)},
      {"incr", {11}, one(QX_INCR)},
      {"decr", {11}, one(QX_DECR)},
      {"div quotient", {11, 12}, [](const std::vector<int32_t> &s, int32_t d) { return qx::Call(QX_DIV, s[0], s[1], d, 20); }},
      {"div remainder", {11, 12}, [](const std::vector<int32_t> &s, int32_t d) { return qx::Call(QX_DIV, s[0], s[1], 20, d); }},
      {"divby2 quotient", {11}, [](const std::vector<int32_t> &s, int32_t d) { return qx::Call(QX_DIVBY2, s[0], d, 20); }},
      {"divby2 remainder", {11}, [](const std::vector<int32_t> &s, int32_t d) { return qx::Call(QX_DIVBY2, s[0], 20, d); }},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    for (int r = 0; r < 3; ++r) qx::PutReg(sources[r], 11 + r);
    ASSERT_EQ(k.call(k.src, 14), 0);
    const std::string expected = qx::GetReg(14);
    EXPECT_NE(expected, "");
    for (int32_t d : k.src) {
      for (int r = 0; r < 3; ++r) qx::PutReg(sources[r], 11 + r);
      ASSERT_EQ(k.call(k.src, d), 0) << "destination " << d;
      EXPECT_EQ(HexOf(qx::GetReg(d)), HexOf(expected)) << "destination " << d;
      for (int r = 0; r < 3; ++r) {
        if (11 + r != d) {
          EXPECT_EQ(qx::GetReg(11 + r), sources[r]) << "source " << 11 + r;
        }
      }
    }
  }
}

// Identities on seeded random operands, sizes from 0 to 100 bytes, some with high zero bytes stored.
TEST(Arithmetic, RandomIdentitiesHold) {
  std::mt19937_64 rng(qxt::Seed("Arithmetic.RandomIdentitiesHold"));
  const int32_t one = 30;
  qx::PutReg(LeBytes("1"), one);
  for (int iter = 0; iter < 300; ++iter) {
    SCOPED_TRACE("iteration " + std::to_string(iter));
    std::string a = qxt::RandomNumber(rng, rng() % 101), b = qxt::RandomNumber(rng, rng() % 101);
    if (iter % 7 == 0) a.append(3, '\0');  // stored high zeros: numbers, not bytes, count
    qx::PutReg(a, 1);
    qx::PutReg(b, 2);
    // (a + b) - b = a, and |a - b| = |b - a|
    ASSERT_EQ(qx::Call(QX_ADD, 1, 2, 3), 0);
    ASSERT_EQ(qx::Call(QX_SUB, 3, 2, 4), 0);
    EXPECT_EQ(qx::Call(QX_ISEQUAL, 4, 1), 1);
    qx::Call(QX_SUB, 1, 2, 5);
    qx::Call(QX_SUB, 2, 1, 6);
    EXPECT_EQ(qx::GetReg(5), qx::GetReg(6));
    if (b.empty()) continue;
    // q b + r = a with r < b
    ASSERT_EQ(qx::Call(QX_DIV, 1, 2, 3, 4), 0);
    EXPECT_EQ(qx::Call(QX_ISLESS, 4, 2), 1);
    qx::Call(QX_MUL, 3, 2, 5);
    qx::Call(QX_ADD, 5, 4, 6);
    EXPECT_EQ(qx::Call(QX_ISEQUAL, 6, 1), 1) << HexOf(a) << " / " << HexOf(b);
    // g = gcd(a, b) divides both, and the cofactors are coprime
    ASSERT_EQ(qx::Call(QX_GCD, 1, 2, 7), 0);
    qx::Call(QX_MOD, 1, 7, 5);
    EXPECT_EQ(qx::Call(QX_ISZERO, 5), 1);
    qx::Call(QX_DIV, 1, 7, 5, 6);
    qx::Call(QX_DIV, 2, 7, 6, 8);
    EXPECT_EQ(qx::Call(QX_ISRELPRIME, 5, 6), 1);
    // a ^ e mod b two ways
    qx::PutReg(std::string(1, static_cast<char>(rng() % 12)), 8);
    qx::Call(QX_POW, 1, 8, 5);
    qx::Call(QX_MOD, 5, 2, 5);
    ASSERT_EQ(qx::Call(QX_POWMOD, 1, 8, 2, 6), 0);
    EXPECT_EQ(qx::GetReg(5), qx::GetReg(6));
    // a a^-1 = 1 mod b, or no inverse and gcd(a, b) != 1
    int32_t code = qx::Call(QX_MODINV, 1, 2, 5);
    if (code == 0) {
      qx::Call(QX_MUL, 1, 5, 6);
      qx::Call(QX_MOD, 6, 2, 6);
      EXPECT_EQ(qx::Call(QX_ISEQUAL, 6, one), 1);
      EXPECT_EQ(qx::Call(QX_ISLESS, 5, 2), 1);
    } else {
      EXPECT_EQ(code, 1);
      EXPECT_TRUE(qx::Call(QX_ISRELPRIME, 1, 2) == 0 || qx::Call(QX_ISEQUAL, 2, one) == 1);
      EXPECT_EQ(qx::GetReg(5), "");
    }
    // 2a = a + a, a div 2 = (a div 2) by QX_DIV, decrement undoes increment
    qx::Call(QX_MULBY2, 1, 5);
    qx::Call(QX_ADD, 1, 1, 6);
    EXPECT_EQ(qx::GetReg(5), qx::GetReg(6));
    qx::PutReg(LeBytes("2"), 8);
    qx::Call(QX_DIVBY2, 1, 5, 6);
    qx::Call(QX_DIV, 1, 8, 7, 8);
    EXPECT_EQ(qx::GetReg(5), qx::GetReg(7));
    EXPECT_EQ(qx::GetReg(6), qx::GetReg(8));
    qx::Call(QX_INCR, 1, 5);
    qx::Call(QX_DECR, 5, 5);
    EXPECT_EQ(qx::Call(QX_ISEQUAL, 5, 1), 1);
  }
}

TEST(Arithmetic, EdgeValues) {
  qx::PutReg("", 1);
  ASSERT_EQ(qx::Call(QX_DECR, 1, 2), 0);
  EXPECT_EQ(qx::GetReg(2), LeBytes("1"));  // |0 - 1|
  qx::PutReg(LeBytes("5"), 1);
  qx::PutReg(LeBytes("1"), 2);
  EXPECT_EQ(qx::Call(QX_POWMOD, 1, 1, 2, 3), 0);
  EXPECT_EQ(qx::GetReg(3), "");  // mod 1 is 0
  qx::PutReg("stale", 3);
  EXPECT_EQ(qx::Call(QX_MODINV, 1, 2, 3), 1);  // no inverse mod 1
  EXPECT_EQ(qx::GetReg(3), "");
  // 0 and 1 to any power, even one far past the size limit for other bases.
  qx::PutReg(std::string(125, '\xff'), 2);
  for (const char *base : {"", "\x01"}) {
    qx::PutReg(base, 1);
    EXPECT_EQ(qx::Call(QX_POW, 1, 2, 3), 0);
    EXPECT_EQ(qx::GetReg(3), base);
  }
  // Results are minimal even from inputs stored with high zero bytes.
  qx::PutReg(std::string("\x07\x00\x00\x00", 4), 1);
  ASSERT_EQ(qx::Call(QX_ADD, 1, 1, 3), 0);
  EXPECT_EQ(qx::GetReg(3), "\x0e");
  EXPECT_EQ(qx::GetReg(1), std::string("\x07\x00\x00\x00", 4));  // the source keeps its bytes
}

// Each refusal: its code, the destination left empty, the global error set; none is attempted.
TEST(Arithmetic, RefusalsReturnAtOnce) {
  std::mt19937_64 rng(7);
  const std::string big = qxt::RandomNumber(rng, 125);  // 1000 bits
  struct Case {
    const char *what;
    std::string a, b, m;
    std::function<int32_t()> call;
    int32_t code;
    std::vector<int32_t> dests;
  };
  const std::string huge_exp = std::string(1 << 17, '\x55');  // 2^20 bits
  const Case cases[] = {
      {"1000-bit ^ 1000-bit", big, big, "", [] { return qx::Call(QX_POW, 1, 2, 9); }, QX_ERR_SIZE, {9}},
      {"3 ^ 2^30", LeBytes("3"), LeBytes("40000000"), "", [] { return qx::Call(QX_POW, 1, 2, 9); }, QX_ERR_SIZE, {9}},
      {"2 ^ 2^40", LeBytes("2"), LeBytes("10000000000"), "", [] { return qx::Call(QX_POW, 1, 2, 9); }, QX_ERR_SIZE, {9}},
      {"powmod of 2^20-bit exponent and modulus", huge_exp, huge_exp, huge_exp,
       [] { return qx::Call(QX_POWMOD, 1, 2, 3, 9); }, QX_ERR_SIZE, {9}},
      {"div by 0", big, "", "", [] { return qx::Call(QX_DIV, 1, 2, 9, 10); }, QX_ERR_DIVZERO, {9, 10}},
      {"div by stored zeros", big, std::string(4, '\0'), "", [] { return qx::Call(QX_DIV, 1, 2, 9, 10); }, QX_ERR_DIVZERO, {9, 10}},
      {"mod by 0", big, "", "", [] { return qx::Call(QX_MOD, 1, 2, 9); }, QX_ERR_DIVZERO, {9}},
      {"powmod mod 0", big, big, "", [] { return qx::Call(QX_POWMOD, 1, 2, 3, 9); }, QX_ERR_DIVZERO, {9}},
      {"modinv mod 0", big, "", "", [] { return qx::Call(QX_MODINV, 1, 2, 9); }, QX_ERR_DIVZERO, {9}},
      {"div q = r", big, big, "", [] { return qx::Call(QX_DIV, 1, 2, 9, 9); }, QX_ERR_ARGUMENT, {9}},
      {"divby2 q = r", big, "", "", [] { return qx::Call(QX_DIVBY2, 1, 9, 9); }, QX_ERR_ARGUMENT, {9}},
      {"add source 0", big, big, "", [] { return qx::Call(QX_ADD, 0, 2, 9); }, QX_ERR_REGISTER, {9}},
      {"mul source 256", big, big, "", [] { return qx::Call(QX_MUL, 1, 256, 9); }, QX_ERR_REGISTER, {9}},
      {"powmod modulus -1", big, big, "", [] { return qx::Call(QX_POWMOD, 1, 2, -1, 9); }, QX_ERR_REGISTER, {9}},
      {"div remainder 0", big, big, "", [] { return qx::Call(QX_DIV, 1, 2, 9, 0); }, QX_ERR_REGISTER, {9}},
      {"incr null", big, "", "", [] { return QX_INCR(nullptr, nullptr); }, QX_ERR_NULL, {}},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    qx::PutReg(k.a, 1);
    qx::PutReg(k.b, 2);
    qx::PutReg(k.m, 3);
    for (int32_t d : k.dests) qx::PutReg("stale", d);
    EXPECT_EQ(k.call(), k.code);
    EXPECT_EQ(QX_GETGLOBALERROR(), k.code);
    for (int32_t d : k.dests) EXPECT_EQ(qx::GetReg(d), "") << "register " << d;
    EXPECT_EQ(qx::GetReg(1), k.a);
  }
  // A positive code is an answer, not a failure: the global error stays.
  qx::Call(QX_ADD, 0, 0, 0);
  qx::PutReg(LeBytes("6"), 1);
  qx::PutReg(LeBytes("4"), 2);
  EXPECT_EQ(qx::Call(QX_MODINV, 1, 2, 9), 1);
  EXPECT_EQ(QX_GETGLOBALERROR(), QX_ERR_REGISTER);
}

// a mod (2^61 - 1) of little-endian bytes, by Horner's rule on 32-bit words with the Mersenne
// fold: independent of the library.
uint64_t Residue(const std::string &le) {
  const uint64_t p = (uint64_t{1} << 61) - 1;
  std::string padded = le;
  padded.resize((le.size() + 3) / 4 * 4, '\0');
  unsigned __int128 r = 0;
  for (size_t i = padded.size(); i >= 4; i -= 4) {
    uint64_t word = 0;
    for (int k = 3; k >= 0; --k) word = (word << 8) | static_cast<unsigned char>(padded[i - 4 + k]);
    r = (r << 32) | word;
    r = (r & p) + (r >> 61);
    r = (r & p) + (r >> 61);
  }
  uint64_t v = static_cast<uint64_t>(r);
  return v >= p ? v - p : v;
}

// Two numbers of 2^27 bits multiply to one of 2^28 bits, checked modulo a 61-bit prime.
TEST(Arithmetic, NumbersOfTwoToTheTwentyEightBits) {
  std::mt19937_64 rng(qxt::Seed("Arithmetic.NumbersOfTwoToTheTwentyEightBits"));
  const size_t bytes = (size_t{1} << 27) / 8;
  const std::string a = qxt::RandomNumber(rng, bytes), b = qxt::RandomNumber(rng, bytes);
  qx::PutReg(a, 1);
  qx::PutReg(b, 2);
  ASSERT_EQ(qx::Call(QX_MUL, 1, 2, 3), 0);
  const std::string product = qx::GetReg(3);
  EXPECT_GE(product.size(), 2 * bytes - 1);
  EXPECT_LE(product.size(), 2 * bytes);
  const uint64_t p = (uint64_t{1} << 61) - 1;
  unsigned __int128 expected = static_cast<unsigned __int128>(Residue(a)) * Residue(b) % p;
  EXPECT_EQ(Residue(product), static_cast<uint64_t>(expected));
  for (int32_t r : {1, 2, 3}) qx::PutReg("", r);
}

}  // namespace
