// fault_test.cpp  The stand-in of the library: it exports every name, forwards unarmed calls, and
// each armed fault does what fault.h says, for the calls that times and skip select.
#include "fault.h"

#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "declared_functions.h"
#include "quorix.h"
#include "quorix_call.h"

namespace {

// The defined global QX_ symbols in the dynamic symbol table of a shared object.
std::set<std::string> DynamicExports(const char *path) {
  std::set<std::string> names;
  int fd = open(path, O_RDONLY);
  if (fd < 0) return names;
  struct stat st;
  fstat(fd, &st);
  void *map = mmap(nullptr, st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping stays valid after the descriptor is closed, so it needs only the munmap at the
  // end.
  close(fd);
  if (map == MAP_FAILED) return names;
  auto *base = static_cast<const unsigned char *>(map);
  auto *eh = reinterpret_cast<const Elf64_Ehdr *>(base);
  auto *sh = reinterpret_cast<const Elf64_Shdr *>(base + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; ++i) {
    if (sh[i].sh_type != SHT_DYNSYM) continue;
    auto *syms = reinterpret_cast<const Elf64_Sym *>(base + sh[i].sh_offset);
    // In a dynamic symbol section, sh_link is the index of its string table, and st_name is a byte
    // offset into that table.
    const char *strtab = reinterpret_cast<const char *>(base + sh[sh[i].sh_link].sh_offset);
    for (size_t k = 0; k < sh[i].sh_size / sizeof(Elf64_Sym); ++k) {
      // The name is copied out of the mapping, so the returned set stays usable after munmap.
      std::string name = strtab + syms[k].st_name;
      bool global = ELF64_ST_BIND(syms[k].st_info) == STB_GLOBAL;
      // SHN_UNDEF marks a symbol the library imports rather than defines. rfind from position 0
      // can match only at the start, so it is a prefix test.
      if (global && syms[k].st_shndx != SHN_UNDEF && name.rfind("QX_", 0) == 0) names.insert(name);
    }
  }
  munmap(map, st.st_size);
  return names;
}

// The function names quorix.h declares with QX_API.
std::set<std::string> HeaderNames() {
  std::vector<std::string> names = qxdeclared::DeclaredNames();
  return std::set<std::string>(names.begin(), names.end());
}

// Armed faults and call counts outlive a single test, so both are cleared before and after each
// one. Register contents are not relied on: the tests put their own values first.
class Fault : public ::testing::Test {
 protected:
  void SetUp() override { qxfault::Reset(); }
  void TearDown() override { qxfault::Reset(); }
};

TEST(FaultExports, EveryNameOfTheHeaderAndOfTheRealLibraryIsExported) {
  std::set<std::string> header = HeaderNames();
  ASSERT_GE(header.size(), 60u);  // the header parse found the declarations
  std::set<std::string> own = DynamicExports(QX_FAULT_LIBRARY);
  for (const std::string &name : header) EXPECT_TRUE(own.count(name)) << name;
  for (const std::string &name : DynamicExports(QX_REAL_LIBRARY)) EXPECT_TRUE(own.count(name)) << name;
  std::vector<std::string> listed = qxfault::ExportedNames();
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), header);
  // The set comparison above hides a name listed twice; comparing the sizes exposes it.
  EXPECT_EQ(listed.size(), header.size());
}

TEST_F(Fault, UnarmedCallsForward) {
  // The explicit length keeps the final zero byte, which a plain C string would drop. Reversed, 01
  // 02 00 becomes 00 02 01.
  ASSERT_EQ(qx::PutReg(std::string("\x01\x02\x00", 3), 20), 0);
  EXPECT_EQ(qx::Call(QX_REGREVERSE, 20, 21), 0);
  EXPECT_EQ(qx::GetReg(21), std::string("\x00\x02\x01", 3));
  EXPECT_EQ(QX_VERSION(), QX_VERSION_NUMBER);
  // Register numbers start at 1, so 0 draws the real library's own error through the unarmed call.
  EXPECT_EQ(qx::Call(QX_COPYREG, 0, 21), QX_ERR_REGISTER);
  EXPECT_EQ(qxfault::CallCount("QX_REGREVERSE"), 1);
  EXPECT_EQ(qxfault::CallCount("QX_PUTREG"), 1);
  EXPECT_EQ(qxfault::LastArguments("QX_REGREVERSE"), (std::vector<int32_t>{20, 21}));
  // The text pointer is no register or count: forward.cpp passes nullptr in its place, and it is
  // recorded as 0.
  EXPECT_EQ(qxfault::LastArguments("QX_PUTREG"), (std::vector<int32_t>{0, 20}));
  EXPECT_TRUE(qxfault::LastArguments("QX_ADD").empty());
}

TEST_F(Fault, ReturnSkipsTheRealCallForTheSelectedCalls) {
  qx::PutReg("a", 20);
  qx::PutReg("old", 21);
  qxfault::ArmReturn("QX_COPYREG", 7, /*times=*/2, /*skip=*/1);
  int32_t codes[4];
  std::string seen[4];
  for (int i = 0; i < 4; ++i) {
    // Register 21 is refilled each round; otherwise the "a" copied by the first call would hide
    // that a faulted call copied nothing.
    qx::PutReg("old", 21);
    codes[i] = qx::Call(QX_COPYREG, 20, 21);
    seen[i] = qx::GetReg(21);
  }
  // skip 1: the first call forwards; times 2: the next two are faulted; then forwarding again.
  EXPECT_EQ(codes[0], 0);
  EXPECT_EQ(seen[0], "a");
  EXPECT_EQ(codes[1], 7);
  EXPECT_EQ(seen[1], "old");
  EXPECT_EQ(codes[2], 7);
  EXPECT_EQ(seen[2], "old");
  EXPECT_EQ(codes[3], 0);
  EXPECT_EQ(seen[3], "a");
  // Faulted calls count too: one skipped, two faulted and one forwarded make 4.
  EXPECT_EQ(qxfault::CallCount("QX_COPYREG"), 4);
}

TEST_F(Fault, ReturnAfterKeepsTheRealEffect) {
  qx::PutReg("a", 20);
  qxfault::ArmReturnAfter("QX_COPYREG", 3);
  // The real copy runs first and only its code is replaced by 3, so register 21 does receive the
  // bytes.
  EXPECT_EQ(qx::Call(QX_COPYREG, 20, 21), 3);
  EXPECT_EQ(qx::GetReg(21), "a");
}

TEST_F(Fault, WrongResultAddsOneToTheDestinationWithCarry) {
  // Registers store the least significant byte first, and an empty register is zero. So ff 01 is
  // 511, and adding one gives 512, stored as 00 02; ff ff carries into a new third byte.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", "\x01"},
      {"\x05", "\x06"},
      {"\xff\x01", std::string("\x00\x02", 2)},
      {"\xff\xff", std::string("\x00\x00\x01", 3)},
  };
  qxfault::ArmWrongResult("QX_COPYREG");
  for (const Case &c : cases) {
    qx::PutReg(c.in, 20);
    EXPECT_EQ(qx::Call(QX_COPYREG, 20, 21), 0);
    EXPECT_EQ(qx::GetReg(21), c.out);
    EXPECT_EQ(qx::GetReg(20), c.in);  // only the destination changes
  }
}

TEST_F(Fault, WrongResultOnAChosenArgumentAndOnGetReg) {
  qx::PutReg("\x01", 20);
  qx::PutReg("\x09", 21);
  qxfault::ArmWrongResult("QX_SWAPREG", 1, 0, /*arg=*/0);
  qx::Call(QX_SWAPREG, 20, 21);
  // The real swap puts 09 in register 20 and 01 in 21; the fault then adds one to argument 0 only,
  // giving 0a.
  EXPECT_EQ(qx::GetReg(20), "\x0a");
  EXPECT_EQ(qx::GetReg(21), "\x01");
  // Armed only after the reads above, which also go through QX_GETREG and would use up its single
  // fault. It alters the returned string, not the register, so the second read gives 01 again.
  qxfault::ArmWrongResult("QX_GETREG", 1);
  EXPECT_EQ(qx::GetReg(21), "\x02");  // freed by the stand-in's own QX_FREESTRING
  EXPECT_EQ(qx::GetReg(21), "\x01");
}

TEST_F(Fault, ArmingRefusesUnknownNamesAndFunctionsWithoutDestination) {
  EXPECT_THROW(qxfault::ArmReturn("QX_NOSUCH", 1), std::invalid_argument);
  // Names are matched with their case, and the query functions refuse unknown ones as arming does.
  EXPECT_THROW(qxfault::CallCount("QX_add"), std::invalid_argument);
  EXPECT_THROW(qxfault::ArmWrongResult("QX_ISLESS"), std::invalid_argument);
  EXPECT_THROW(qxfault::ArmWrongResult("QX_VERSION"), std::invalid_argument);
  // QX_ADD takes three arguments, numbered 0 to 2, so 3 is out of range.
  EXPECT_THROW(qxfault::ArmWrongResult("QX_ADD", -1, 0, /*arg=*/3), std::invalid_argument);
  // Argument 0 of QX_PUTREG is the text; the register it writes is argument 1.
  EXPECT_THROW(qxfault::ArmWrongResult("QX_PUTREG", -1, 0, /*arg=*/0), std::invalid_argument);
  // QX_GETREG returns a string and QX_FREESTRING returns nothing, so neither has a code to
  // replace.
  EXPECT_THROW(qxfault::ArmReturn("QX_GETREG", 1), std::invalid_argument);
  EXPECT_THROW(qxfault::ArmTrueAs("QX_FREESTRING", 2), std::invalid_argument);
}

TEST_F(Fault, VersionAndResetRestoreForwarding) {
  qxfault::ArmVersion(102);
  EXPECT_EQ(QX_VERSION(), 102);
  qxfault::Reset();
  EXPECT_EQ(QX_VERSION(), QX_VERSION_NUMBER);
  // Reset also cleared the counts, so only the call after it is counted.
  EXPECT_EQ(qxfault::CallCount("QX_VERSION"), 1);
}

TEST_F(Fault, PredicatesForcedOrTrueReportedAsAnotherValue) {
  qx::PutReg("\x01", 20);
  qx::PutReg("\x02", 21);
  qxfault::ArmTrueAs("QX_ISLESS", 2);
  // 1 < 2 is true and is reported as 2; the swapped order is false and stays 0.
  EXPECT_EQ(qx::Call(QX_ISLESS, 20, 21), 2);
  EXPECT_EQ(qx::Call(QX_ISLESS, 21, 20), 0);
  qxfault::Reset();
  qxfault::ArmPredicate("QX_ISRELPRIME", 0);
  // 1 and 2 are relatively prime, so the forced 0 contradicts the real answer.
  EXPECT_EQ(qx::Call(QX_ISRELPRIME, 20, 21), 0);
  EXPECT_EQ(qxfault::CallCount("QX_ISRELPRIME"), 1);
}

TEST_F(Fault, ShortChunkCutsTheGeneratorOutput) {
  int32_t bits = 128;
  // The modulus goes to register 1 and the other result to register 2. The generator calls below
  // read both and write register 2 again.
  ASSERT_EQ(qx::Call(QX_INITBBS, bits, 5, 1, 2), 0);
  qxfault::ArmShortChunk(999, /*times=*/1);
  int32_t len = 1000;
  qx::Call(QX_GENERATEBBSRANDOMBITS, len, 1, 2, 1, 3, 2);
  EXPECT_EQ(qx::GetReg(3).size(), 999u);
  EXPECT_EQ(len, 1000);  // the count keeps what the real call left
  // The single armed fault is spent, so this call delivers the full 1000 bytes.
  qx::Call(QX_GENERATEBBSRANDOMBITS, len, 1, 2, 1, 3, 2);
  EXPECT_EQ(qx::GetReg(3).size(), 1000u);

  // With write_back the shortened length is also stored in the caller's count, so len drops from
  // 1000 to 10.
  qxfault::ArmShortChunk(10, 1, 0, /*write_back=*/true);
  qx::Call(QX_GENERATEBBSRANDOMBITS, len, 1, 2, 1, 3, 2);
  EXPECT_EQ(qx::GetReg(3).size(), 10u);
  EXPECT_EQ(len, 10);
  // Arguments are recorded as they were passed in, so the count is still 1000 here although len is
  // now 10.
  EXPECT_EQ(qxfault::LastArguments("QX_GENERATEBBSRANDOMBITS"), (std::vector<int32_t>{1000, 1, 2, 1, 3, 2}));
}

}  // namespace
