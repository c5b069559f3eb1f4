// selftest_test.cpp  The built-in known-answer tests pass, leave the registers alone, and give the
// same answer when run again.
#include "crypto_test_util.h"

namespace {

TEST(SelfTest, EveryTableReportsNoFailure) {
  qx::PutReg("kept", 1);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(QX_CHECKTESTVECTORS_AES(), 0);
    EXPECT_EQ(QX_CHECKTESTVECTORS_ARC4(), 0);
    EXPECT_EQ(QX_CHECKTESTVECTORS_SHA_1(), 0);
    EXPECT_EQ(QX_CHECKTESTVECTORS_SHA_256(), 0);
    EXPECT_EQ(QX_CHECKTESTVECTORS_MD5(), 0);
  }
  EXPECT_EQ(qx::GetReg(1), "kept");
}

}  // namespace
