// predicates_test.cpp  Zero, odd, order, equality and coprimality on numbers, stored high zero
// bytes included; failures answer 0 and set the global error.
#include <gtest/gtest.h>

#include "qx_test_util.h"

namespace {

using qxt::LeBytes;

TEST(Predicates, AnswerOnNumbersNotBytes) {
  struct Case {
    std::string a, b;
    int32_t zero, odd, less, equal, relprime;
  };
  const std::string z3("\0\0\0", 3), one_padded("\x01\x00", 2), big = LeBytes("10000000000000000");
  const Case cases[] = {
      {"", "", 1, 0, 0, 1, 0},             // gcd(0, 0) = 0
      {"", z3, 1, 0, 0, 1, 0},             // stored zeros are zero
      {"", "\x01", 1, 0, 1, 0, 1},         // gcd(0, 1) = 1
      {"\x01", "", 0, 1, 0, 0, 1},
      {one_padded, "\x01", 0, 1, 0, 1, 1},
      {"\x02", "\x04", 0, 0, 1, 0, 0},
      {"\x0f", "\x1c", 0, 1, 1, 0, 1},     // 15, 28
      {big, LeBytes("ffffffffffffffff"), 0, 0, 0, 0, 1},
      {LeBytes("ffffffffffffffff"), big, 0, 1, 1, 0, 1},
      {big, big + std::string(5, '\0'), 0, 0, 0, 1, 0},
      {LeBytes("1000000000000000000"), LeBytes("ff00000000000000000"), 0, 0, 1, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(qxt::HexOf(c.a) + " vs " + qxt::HexOf(c.b));
    qx::PutReg(c.a, 1);
    qx::PutReg(c.b, 2);
    EXPECT_EQ(qx::Call(QX_ISZERO, 1), c.zero);
    EXPECT_EQ(qx::Call(QX_ISODD, 1), c.odd);
    EXPECT_EQ(qx::Call(QX_ISLESS, 1, 2), c.less);
    EXPECT_EQ(qx::Call(QX_ISEQUAL, 1, 2), c.equal);
    EXPECT_EQ(qx::Call(QX_ISNOTEQUAL, 1, 2), 1 - c.equal);
    EXPECT_EQ(qx::Call(QX_ISRELPRIME, 1, 2), c.relprime);
    EXPECT_EQ(qx::Call(QX_ISLESS, 1, 1), 0);
    EXPECT_EQ(qx::Call(QX_ISEQUAL, 2, 2), 1);
    EXPECT_EQ(qx::GetReg(1), c.a);  // predicates never change what they read
    EXPECT_EQ(qx::GetReg(2), c.b);
  }
}

TEST(Predicates, FailuresAnswerZero) {
  qx::PutReg("\x05", 1);
  for (int32_t bad : {0, -1, 256}) {
    EXPECT_EQ(qx::Call(QX_ISZERO, bad), 0);
    EXPECT_EQ(qx::Call(QX_ISODD, bad), 0);
    EXPECT_EQ(qx::Call(QX_ISLESS, 1, bad), 0);
    EXPECT_EQ(qx::Call(QX_ISEQUAL, bad, 1), 0);
    EXPECT_EQ(qx::Call(QX_ISNOTEQUAL, 1, bad), 0);
    EXPECT_EQ(qx::Call(QX_ISRELPRIME, bad, 1), 0);
    EXPECT_EQ(QX_GETGLOBALERROR(), QX_ERR_REGISTER);
  }
  EXPECT_EQ(QX_ISZERO(nullptr), 0);
  EXPECT_EQ(QX_GETGLOBALERROR(), QX_ERR_NULL);
}

}  // namespace
