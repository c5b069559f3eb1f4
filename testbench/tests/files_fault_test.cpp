// files_fault_test.cpp  The random-data files against the fault stand-in: short chunks, the chunk
// length written back, the switch and bit length as handed over, and the bounded seed loop.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fault.h"
#include "harness.h"
#include "services.h"

namespace {

namespace fs = std::filesystem;

class FaultedFiles : public tbtest::ScriptedTest {
 protected:
  FaultedFiles() { qxfault::Reset(); }
  ~FaultedFiles() override { qxfault::Reset(); }
  void RunFile(int button, const std::vector<std::string> &answers) {
    P().Click(button);
    for (const std::string &a : answers) P().Answer(a);
    // A failed ASSERT leaves only this helper, so the calling test still goes on to its own
    // checks.
    ASSERT_EQ(RunProgram(), 0);
  }
  tbtest::TempCwd cwd_;
};

TEST_F(FaultedFiles, AShortChunkIsReportedOnceAndWrittenAsDelivered) {
  struct Case {
    int button;
    std::vector<std::string> answers;
    const char *file;
    int skip;
    uintmax_t size;
  } cases[] = {
      {tb::kBbsButton, {"128", "y", "1"}, "BBS.txt", 0, 999},
      {tb::kRsaButton, {"128", "1"}, "RSA.txt", 0, 999},
      {tb::kBbsButton, {"128", "n", "3"}, "BBS.txt", 1, 2999},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.file) + " skip " + std::to_string(c.skip));
    FreshPlatform();
    qxfault::Reset();
    // One chunk comes back with 999 bytes after c.skip full ones: with skip 1 and 3 chunks the
    // file gets 1000 + 999 + 1000 = 2999 bytes.
    qxfault::ArmShortChunk(999, 1, c.skip);
    RunFile(c.button, c.answers);
    EXPECT_EQ(CountLines("Length of h <> ChunkLen!!"), 1);
    EXPECT_EQ(CountLines("Data was generated..."), 1);
    EXPECT_EQ(fs::file_size(c.file), c.size);
  }
}

TEST_F(FaultedFiles, TheChunkLengthTheLibraryLeavesIsUsedAndAskedForNext) {
  qxfault::ArmShortChunk(999, 1, 0, /*write_back=*/true);
  RunFile(tb::kBbsButton, {"128", "y", "2"});
  EXPECT_EQ(CountLines("Length of h <> ChunkLen!!"), 0);
  // These are the second call's arguments: the 999 left by the first call is asked for again,
  // hence 2 * 999 = 1998 bytes.
  EXPECT_EQ(qxfault::LastArguments("QX_GENERATEBBSRANDOMBITS")[0], 999);
  EXPECT_EQ(fs::file_size("BBS.txt"), 1998u);
}

TEST_F(FaultedFiles, OnlyALowerCaseYSwitchesMultipleBitsOn) {
  struct Case {
    const char *answer;
    int32_t multibit;
  } cases[] = {{"y", 1}, {"Y", 0}, {"yes", 0}, {"", 0}, {"n", 0}, {" y", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    FreshPlatform();
    qxfault::Reset();
    RunFile(tb::kBbsButton, {"100.5", c.answer, "1"});
    // The bit length rounds half to even and goes to the library as read, with 5 and registers 1, 2.
    std::vector<int32_t> init = qxfault::LastArguments("QX_INITBBS");
    EXPECT_EQ(init, (std::vector<int32_t>{100, 5, 1, 2}));
    EXPECT_EQ(qxfault::LastArguments("QX_GENERATEBBSRANDOMBITS"),
              (std::vector<int32_t>{1000, c.multibit, 2, 1, 3, 2}));
  }
}

TEST_F(FaultedFiles, RsaRunHandsOverTheKeyAndSeedAndStopsAtTheSeedBound) {
  RunFile(tb::kRsaButton, {"128", "1"});
  EXPECT_EQ(qxfault::LastArguments("QX_GENERATERSAKEYS"), (std::vector<int32_t>{128, 5, 1, 2, 3}));
  EXPECT_EQ(qxfault::LastArguments("QX_GENERATERANDOM"), (std::vector<int32_t>{120, 4}));
  EXPECT_EQ(qxfault::LastArguments("QX_GENERATERSARANDOMBITS"), (std::vector<int32_t>{1000, 4, 1, 3, 5, 4}));

  // A library that never says "less": the seed loop gives up, no file is touched.
  FreshPlatform();
  // Clears the first run's calls too, so the counts below belong to this run alone.
  qxfault::Reset();
  std::ofstream("RSA.txt", std::ios::binary) << "old";
  qxfault::ArmPredicate("QX_ISLESS", 0);
  RunFile(tb::kRsaButton, {"128", "1"});
  EXPECT_EQ(qxfault::CallCount("QX_GENERATERANDOM"), 1000);
  EXPECT_EQ(qxfault::CallCount("QX_GENERATERSARANDOMBITS"), 0);
  EXPECT_EQ(CountLines("No seed below the RSA modulus in 1000 draws: no data written"), 1);
  EXPECT_EQ(CountLines("Data was generated..."), 0);
  EXPECT_EQ(tbtest::ReadFile("RSA.txt"), "old");
}

TEST_F(FaultedFiles, AWriteThatFailsMidwayStopsTheRunAndKeepsTheChunksWritten) {
  // Files may not grow beyond 1500 bytes: the second chunk cannot be written in full.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal would end the test process at the limit; ignored, it lets the write
  // fail with an error the program can report.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = old;
  // Only the soft limit drops, so the old value can be put back without privileges.
  limited.rlim_cur = 1500;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  RunFile(tb::kBbsButton, {"128", "y", "3"});
  // Restored before the checks, since the limit holds for every file this process writes.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(qxfault::CallCount("QX_GENERATEBBSRANDOMBITS"), 2);
  std::vector<std::string> tail = LogFrom("Generating file with random data, BBS algorithm:");
  ASSERT_EQ(tail.size(), 4u);
  EXPECT_EQ(tail[2], "Could not write BBS.txt");
  EXPECT_EQ(CountLines("Data was generated..."), 0);
  // A range, because the part of the second chunk that fitted may be kept or cut off.
  EXPECT_GE(fs::file_size("BBS.txt"), 1000u);
  EXPECT_LE(fs::file_size("BBS.txt"), 1500u);
}

}  // namespace
