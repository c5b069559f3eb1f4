// services_test.cpp  The shared services over a platform: forwarding, the answer cut, the elapsed
// time across midnight and the pseudo-random integers.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "scripted_platform.h"
#include "services.h"

namespace qx {
namespace {

struct OnScriptedPlatform : ::testing::Test {
  ScriptedPlatform platform;
  void SetUp() override { SetCurrentPlatform(&platform); }
  void TearDown() override { SetCurrentPlatform(nullptr); }
};

TEST_F(OnScriptedPlatform, BoxesForwardWithMaskAndCutAt255Bytes) {
  platform.SetDefaultCaption("Caption");
  platform.Answer(std::string(300, 'x'));
  platform.Answer("secret");
  platform.Ok();
  platform.Ok();
  EXPECT_EQ(AskText("p", "", "d"), std::string(255, 'x'));
  EXPECT_EQ(AskSecret("Passphrase", "T", ""), "secret");
  ShowMessage("Done", "");
  EXPECT_EQ(AskSecret("Again", "T", "pw"), "pw");
  ASSERT_EQ(platform.Transcript().size(), 4u);
  EXPECT_EQ(platform.Transcript()[0], "ask \"Caption\" \"p\" \"d\" -> \"" + std::string(255, 'x') + "\"");
  // The secret itself never reaches the transcript, only its length.
  EXPECT_EQ(platform.Transcript()[1], "ask* \"T\" \"Passphrase\" \"\" -> \"******\"");
  EXPECT_EQ(platform.Transcript()[2], "message \"Caption\" \"Done\"");
  EXPECT_EQ(platform.Transcript()[3], "ask* \"T\" \"Again\" \"**\" -> \"**\"");
}

TEST_F(OnScriptedPlatform, ElapsedSinceAddsADayWhenMidnightWasCrossed) {
  struct Case {
    double start, now, elapsed;
  } cases[] = {
      {100.0, 160.5, 60.5},      // same day
      {86399.5, 0.5, 1.0},       // across midnight
      {86340.0, 30.0, 90.0},     // a battery started a minute before midnight
      {500.0, 500.0, 0.0},       // no time passed
  };
  for (const Case &c : cases) {
    platform.SetClock(c.now);
    EXPECT_DOUBLE_EQ(ElapsedSince(c.start), c.elapsed) << c.start << " -> " << c.now;
  }
}

TEST(RandomInt, BoundsInEitherOrderCoverTheSameRange) {
  for (auto [a, b] : {std::pair{5, 2}, std::pair{2, 5}}) {
    SeedRandom(1234.5);
    std::map<int32_t, int> seen;
    for (int i = 0; i < 2000; ++i) ++seen[RandomInt(a, b)];
    ASSERT_EQ(seen.size(), 4u) << a << "," << b;
    EXPECT_EQ(seen.begin()->first, 2);
    EXPECT_EQ(seen.rbegin()->first, 5);
    // Roughly uniform: 500 expected per value.
    for (auto [value, count] : seen) EXPECT_GT(count, 380) << value;
  }
}

TEST(RandomInt, EdgeRanges) {
  SeedRandom(-7);
  EXPECT_EQ(RandomInt(9, 9), 9);
  EXPECT_EQ(RandomInt(INT32_MIN, INT32_MIN), INT32_MIN);
  // The full 32-bit range reaches both signs and both halves of each.
  bool below = false, above = false;
  for (int i = 0; i < 200; ++i) {
    int32_t v = RandomInt(INT32_MAX, INT32_MIN);
    below |= v < -1000000000;
    above |= v > 1000000000;
  }
  EXPECT_TRUE(below && above);
  int32_t top = 0;
  for (int i = 0; i < 200; ++i) top = std::max(top, RandomInt(INT32_MAX - 1, INT32_MAX));
  EXPECT_EQ(top, INT32_MAX);
}

TEST(RandomInt, TheSameSeedRepeatsTheSequence) {
  auto draw = [](double seed) {
    SeedRandom(seed);
    std::vector<int32_t> v;
    for (int i = 0; i < 20; ++i) v.push_back(RandomInt(0, 1000000));
    return v;
  };
  std::vector<int32_t> first = draw(0.25);
  EXPECT_EQ(draw(0.25), first);
  EXPECT_NE(draw(0.5), first);
}

}  // namespace
}  // namespace qx
