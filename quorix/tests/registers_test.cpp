// registers_test.cpp  Registers: exact bytes in and out, copies, swaps, reversal, bad numbers.
#include <gtest/gtest.h>

#include "quorix_call.h"

namespace {

TEST(Registers, ExactBytesSurviveEveryMove) {
  const std::string odd("\x00\x01\xff\x00", 4);  // high zero byte and a NUL inside
  ASSERT_EQ(qx::PutReg(odd, 10), 0);
  EXPECT_EQ(qx::GetReg(10), odd);
  EXPECT_EQ(qx::Call(QX_COPYREG, 10, 11), 0);
  EXPECT_EQ(qx::GetReg(11), odd);
  qx::PutReg("ab", 12);
  EXPECT_EQ(qx::Call(QX_SWAPREG, 11, 12), 0);
  EXPECT_EQ(qx::GetReg(11), "ab");
  EXPECT_EQ(qx::GetReg(12), odd);
  EXPECT_EQ(qx::Call(QX_REGREVERSE, 12, 12), 0);
  EXPECT_EQ(qx::GetReg(12), std::string("\x00\xff\x01\x00", 4));
}

TEST(Registers, BadNumbersAreRefused) {
  for (int32_t r : {0, -1, 256, 100000}) {
    EXPECT_LT(qx::PutReg("x", r), 0) << r;
    EXPECT_EQ(qx::GetReg(r), "") << r;
    EXPECT_EQ(QX_GETGLOBALERROR(), QX_ERR_REGISTER);
  }
  EXPECT_EQ(qx::PutReg("x", 255), 0);
  EXPECT_EQ(qx::GetReg(255), "x");
  EXPECT_EQ(QX_VERSION(), 103);
}

}  // namespace
