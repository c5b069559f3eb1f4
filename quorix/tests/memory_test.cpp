// memory_test.cpp  Exhausted memory is an answer: the heavy calls at their large sizes, each in a
// child process under an address-space limit, end with the right answer or QX_ERR_MEMORY, leave
// their sources as they were and a destination empty, and a small call after them works. And, in
// every build (the sanitizers' too), allocations that fail inside GMP and FLINT, on the calling
// thread and on workers, through the library's test limit.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmpxx.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "memory.h"
#include "quorix.h"
#include "threads.h"

// An allocation that fails inside GMP or FLINT throws through their C code, which then does not
// free what it had allocated for the call (its temporaries, and the number a gmpxx expression was
// building): the failure's path loses those blocks. So, in these tests only, blocks allocated by
// GMP's and FLINT's allocation functions are not reported as leaks (ASan's stacks through GMP end
// at its frames, so nothing narrower matches); the other suites report every leak.
#if defined(__SANITIZE_ADDRESS__)
#define QX_TEST_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_TEST_LSAN 1
#endif
#endif
#ifdef QX_TEST_LSAN
extern "C" const char *__lsan_default_suppressions() {
  return "leak:GmpAllocate\nleak:GmpReallocate\nleak:FlintAllocate\nleak:FlintAllocateZeroed\nleak:FlintReallocate\n";
}
#endif

// The sanitizers reserve terabytes of address space for their shadow memory: no address-space
// limit can be set under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QX_TEST_ASAN 1
#endif
#endif

namespace {

constexpr uint64_t kP = (uint64_t{1} << 61) - 1;  // a prime: residues check results cheaply

uint64_t MulMod(uint64_t a, uint64_t b) { return static_cast<uint64_t>((static_cast<unsigned __int128>(a) * b) % kP); }

uint64_t PowMod(uint64_t x, uint64_t e) {
  uint64_t r = 1;
  for (x %= kP; e; e >>= 1, x = MulMod(x, x)) {
    if (e & 1) r = MulMod(r, x);
  }
  return r;
}

std::string Reg(int32_t r) {
  QX_STRING s = QX_GETREG(&r);
  std::string out(reinterpret_cast<const char *>(s.bytes), static_cast<size_t>(s.length));
  QX_FREESTRING(&s);
  return out;
}

void Put(const std::string &bytes, int32_t r) {
  QX_STRING s{reinterpret_cast<unsigned char *>(const_cast<char *>(bytes.data())), static_cast<int32_t>(bytes.size())};
  ASSERT_EQ(QX_PUTREG(&s, &r), 0);
}

// A number's residue from its stored bytes (little-endian).
uint64_t Residue(const std::string &le) {
  uint64_t r = 0;
  for (size_t i = le.size(); i-- > 0;) r = static_cast<uint64_t>((static_cast<unsigned __int128>(r) * 256 + static_cast<unsigned char>(le[i])) % kP);
  return r;
}

// A number from its stored bytes, for GMP's own answer to compare with.
mpz_class Number(const std::string &le) {
  mpz_class z;
  if (!le.empty()) mpz_import(z.get_mpz_t(), le.size(), -1, 1, 0, 0, le.data());
  return z;
}

// A decimal text's residue.
uint64_t DecimalResidue(const std::string &text) {
  uint64_t r = 0;
  for (char c : text) r = static_cast<uint64_t>((static_cast<unsigned __int128>(r) * 10 + static_cast<unsigned>(c - '0')) % kP);
  return r;
}

// Registers 1 to 4: the operands, the results.
int32_t r1 = 1, r2 = 2, r3 = 3, r4 = 4;

void Random(int32_t bits, int32_t r) {
  ASSERT_EQ(QX_GENERATERANDOM(&bits, &r), 0);
}

struct Heavy {
  const char *name;
  std::function<void()> setup;       // the operands, made before the limit
  std::function<int32_t()> call;     // under the limit
  std::vector<int32_t> sources, dests;
  std::function<bool(const std::vector<std::string> &)> right;  // sources' bytes before; dests' now in 3, 4
};

const std::vector<Heavy> &HeavyCalls() {
  static const std::vector<Heavy> calls = {
      {"Product2p29x2p29", [] { Random(1 << 29, 1); Random(1 << 29, 2); }, [] { return QX_MUL(&r1, &r2, &r3); },
       {1, 2}, {3},
       [](const std::vector<std::string> &src) {
         return Residue(Reg(3)) == MulMod(Residue(src[0]), Residue(src[1])) && Reg(3).size() * 8 >= (size_t{1} << 30) - 8;
       }},
      {"Power3To600000000", [] { Put(std::string(1, '\3'), 1); Put(std::string("\x00\x46\xc3\x23", 4), 2); },
       [] { return QX_POW(&r1, &r2, &r3); }, {1, 2}, {3},
       [](const std::vector<std::string> &) { return Residue(Reg(3)) == PowMod(3, 600000000); }},
      {"Division2p29By2p28", [] { Random(1 << 29, 1); Random(1 << 28, 2); }, [] { return QX_DIV(&r1, &r2, &r3, &r4); },
       {1, 2}, {3, 4},
       [](const std::vector<std::string> &src) {
         const std::string q = Reg(3), r = Reg(4);
         return (MulMod(Residue(q), Residue(src[1])) + Residue(r)) % kP == Residue(src[0]) && r.size() <= src[1].size();
       }},
      {"Remainder2p29By2p28", [] { Random(1 << 29, 1); Random(1 << 28, 2); }, [] { return QX_MOD(&r1, &r2, &r3); },
       {1, 2}, {3},
       [](const std::vector<std::string> &src) {
         mpz_class r;
         mpz_tdiv_r(r.get_mpz_t(), Number(src[0]).get_mpz_t(), Number(src[1]).get_mpz_t());
         return Number(Reg(3)) == r;
       }},
      {"DecimalText2p29", [] { Random(1 << 29, 1); }, [] { return QX_HUGE2DEC(&r1, &r3); }, {1}, {3},
       [](const std::vector<std::string> &src) {
         const std::string text = Reg(3);
         return text.size() == 161614249 && text[0] != '0' && DecimalResidue(text) == Residue(src[0]);
       }},
      {"DecimalValue2p28", [] {
         std::mt19937_64 rng(29);
         std::string digits(80807124, '0');  // a number of about 2^28 bits
         for (char &c : digits) c = static_cast<char>('0' + rng() % 10);
         digits[0] = '7';
         Put(digits, 1);
       },
       [] { return QX_DEC2HUGE(&r1, &r3); }, {1}, {3},
       [](const std::vector<std::string> &src) { return Residue(Reg(3)) == DecimalResidue(src[0]); }},
      {"BinaryText2p30", [] { Random(1 << 30, 1); }, [] { return QX_HUGE2BIN(&r1, &r3); }, {1}, {3},
       [](const std::vector<std::string> &) { const std::string t = Reg(3); return t.size() == (size_t{1} << 30) && t[0] == '1'; }},
      {"HexText2p30", [] { Random(1 << 30, 1); }, [] { return QX_HUGE2HEX(&r1, &r3); }, {1}, {3},
       [](const std::vector<std::string> &) { return Reg(3).size() == (size_t{1} << 28); }},
      {"Base64Text2p30", [] { Random(1 << 30, 1); }, [] { return QX_HUGE2BASE64(&r1, &r3); }, {1}, {3},
       [](const std::vector<std::string> &) { return Reg(3).size() == ((size_t{1} << 27) + 2) / 3 * 4; }},
      {"Gcd2p29With2p24", [] { Random(1 << 29, 1); Random(1 << 24, 2); }, [] { return QX_GCD(&r1, &r2, &r3); },
       {1, 2}, {3},
       [](const std::vector<std::string> &src) {
         mpz_class g;
         mpz_gcd(g.get_mpz_t(), Number(src[0]).get_mpz_t(), Number(src[1]).get_mpz_t());
         return Number(Reg(3)) == g;
       }},
  };
  return calls;
}

// A small product after the heavy call, under the same limit.
bool SmallCallWorks() {
  int32_t a = 11, b = 12, d = 13;
  Put(std::string(512, '\x5a'), a);
  Put(std::string(512, '\xa5'), b);
  if (QX_MUL(&a, &b, &d) != 0) return false;
  return Residue(Reg(d)) == MulMod(Residue(Reg(a)), Residue(Reg(b)));
}

struct Outcome {
  int code = 0;
  bool right = false, small = false, sources_kept = false, dests_empty = false;
};

// Runs one heavy call in a child under an address-space limit of `mib` MiB (the soft limit, raised
// again after the call so that the check may take what it needs).
bool RunLimited(const Heavy &heavy, long mib, Outcome *out, int *status) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    heavy.setup();
    std::vector<std::string> before;
    for (int32_t r : heavy.sources) before.push_back(Reg(r));
    struct rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    const rlim_t hard = limit.rlim_max;
    limit.rlim_cur = static_cast<rlim_t>(mib) << 20;
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    Outcome o;
    o.code = heavy.call();
    o.small = SmallCallWorks();
    limit.rlim_cur = hard;
    setrlimit(RLIMIT_AS, &limit);
    o.sources_kept = true;
    for (size_t i = 0; i < heavy.sources.size(); ++i) o.sources_kept &= Reg(heavy.sources[i]) == before[i];
    o.dests_empty = true;
    for (int32_t r : heavy.dests) o.dests_empty &= Reg(r).empty();
    o.right = o.code == 0 && heavy.right(before);
    if (write(fds[1], &o, sizeof o) != static_cast<ssize_t>(sizeof o)) _exit(4);
    _exit(0);
  }
  close(fds[1]);
  const bool got = read(fds[0], out, sizeof *out) == static_cast<ssize_t>(sizeof *out);
  close(fds[0]);
  waitpid(child, status, 0);
  return got;
}

struct LimitCase {
  size_t call;
  long mib;
};

void PrintTo(const LimitCase &c, std::ostream *out) { *out << HeavyCalls()[c.call].name << " under " << c.mib << " MiB"; }

class UnderAddressLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(UnderAddressLimit, EndsWithTheAnswerOrOutOfMemory) {
#ifdef QX_TEST_ASAN
  GTEST_SKIP() << "the sanitizer reserves terabytes of address space: no address-space limit can be set "
                  "(the allocation tests below cover this build)";
#else
  const Heavy &heavy = HeavyCalls()[GetParam().call];
  Outcome o;
  int status = 0;
  ASSERT_TRUE(RunLimited(heavy, GetParam().mib, &o, &status)) << "the child ended with status " << status;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(o.code == 0 || o.code == QX_ERR_MEMORY) << o.code;
  if (o.code == 0) {
    EXPECT_TRUE(o.right);
  } else {
    EXPECT_TRUE(o.dests_empty);
  }
  EXPECT_TRUE(o.sources_kept);
  EXPECT_TRUE(o.small);
  std::printf("%s under %ld MiB: %s\n", heavy.name, GetParam().mib, o.code == 0 ? "answered" : "QX_ERR_MEMORY");
#endif
}

std::vector<LimitCase> AllLimitCases() {
  std::vector<LimitCase> cases;
  for (size_t i = 0; i < HeavyCalls().size(); ++i) {
    for (long mib : {512L, 1024L, 2048L}) cases.push_back({i, mib});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(HeavyCalls, UnderAddressLimit, ::testing::ValuesIn(AllLimitCases()),
                         [](const ::testing::TestParamInfo<LimitCase> &info) {
                           return std::string(HeavyCalls()[info.param.call].name) + "_" + std::to_string(info.param.mib) + "MiB";
                         });

// The test limit, lifted at the end of each test.
class AllocationLimit : public ::testing::Test {
 protected:
  void TearDown() override { qxi::SetAllocationLimitForTests(SIZE_MAX); }
};

// GMP's allocations fail inside a product on the calling thread: QX_ERR_MEMORY, the global error,
// the destination empty, the sources kept; with the limit lifted the same call answers.
TEST_F(AllocationLimit, AFailureInsideGmpIsOutOfMemory) {
  setenv("QX_THREADS", "1", 1);  // no FLINT pool: its threads cannot report a failure
  Random(1 << 22, 1);
  Random(1 << 22, 2);
  const std::string a = Reg(1), b = Reg(2);
  Put("old", 3);
  qxi::SetAllocationLimitForTests(1 << 20);
  EXPECT_EQ(QX_MUL(&r1, &r2, &r3), QX_ERR_MEMORY);
  EXPECT_EQ(QX_GETGLOBALERROR(), QX_ERR_MEMORY);
  qxi::SetAllocationLimitForTests(SIZE_MAX);
  EXPECT_EQ(Reg(1), a);
  EXPECT_EQ(Reg(2), b);
  EXPECT_EQ(Reg(3), "");
  ASSERT_EQ(QX_MUL(&r1, &r2, &r3), 0);
  EXPECT_EQ(Residue(Reg(3)), MulMod(Residue(a), Residue(b)));
  unsetenv("QX_THREADS");
}

// FLINT's and arb's allocations fail inside the proof's workers and the prime search's: each call
// ends in QX_ERR_MEMORY (no abort, no thread left), and answers once the limit is lifted.
TEST_F(AllocationLimit, FailuresInWorkersAreOutOfMemory) {
  setenv("QX_THREADS", "4", 1);
  int32_t bits = 1024, rounds = 2;
  qxi::SetAllocationLimitForTests(1 << 10);
  EXPECT_EQ(QX_GENERATEPRIME(&bits, &rounds, &r1), QX_ERR_MEMORY);
  qxi::SetAllocationLimitForTests(SIZE_MAX);
  ASSERT_EQ(QX_GENERATEPRIME(&bits, &rounds, &r1), 0);
  // A 1024-bit prime's proof (past 512 bits: the elliptic-curve search on the workers).
  qxi::SetAllocationLimitForTests(256 << 10);
  EXPECT_EQ(QX_ISPRIME_SLOW(&r1), 0);
  EXPECT_EQ(QX_GETGLOBALERROR(), QX_ERR_MEMORY);
  qxi::SetAllocationLimitForTests(SIZE_MAX);
  EXPECT_EQ(QX_ISPRIME_SLOW(&r1), 1);
  unsetenv("QX_THREADS");
}

// A call whose estimated peak cannot fit is refused before its work: at once, the registers kept.
TEST_F(AllocationLimit, APeakThatCannotFitIsRefusedAtOnce) {
  Random(1 << 27, 1);
  const std::string a = Reg(1);
  qxi::SetAllocationLimitForTests(SIZE_MAX, 64 << 20);
  EXPECT_EQ(QX_MUL(&r1, &r1, &r3), QX_ERR_MEMORY);
  EXPECT_EQ(QX_HUGE2DEC(&r1, &r3), QX_ERR_MEMORY);
  EXPECT_EQ(QX_HUGE2BIN(&r1, &r3), QX_ERR_MEMORY);
  int32_t three = 3, e = 4;
  Put(std::string(1, '\3'), three);
  Put(std::string("\x00\xe1\xf5\x05", 4), e);  // 100,000,000: 3^e has 158 million bits
  EXPECT_EQ(QX_POW(&three, &e, &r3), QX_ERR_MEMORY);
  EXPECT_EQ(Reg(1), a);
  EXPECT_TRUE(SmallCallWorks());
}

// A memory cgroup (a container's limit) never fails an allocation: the kernel kills the process
// that touches too much. So a power whose peak passes the group's limit must be refused before the
// work, and one that fits answers. In a group of 512 MiB made for the test (cgroup v1 or v2, as
// root); skipped where no group can be made.
std::string MakeMemoryGroup(long mib) {
  const std::string name = "qx-memory-test-" + std::to_string(getpid());
  const auto write_file = [](const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    const bool ok = std::fputs(text.c_str(), f) >= 0;
    return std::fclose(f) == 0 && ok;
  };
  const std::string limit = std::to_string(mib << 20);
  const std::string v1 = "/sys/fs/cgroup/memory/" + name;
  if (mkdir(v1.c_str(), 0755) == 0) {
    if (write_file(v1 + "/memory.limit_in_bytes", limit)) return v1;
    rmdir(v1.c_str());
  }
  const std::string v2 = "/sys/fs/cgroup/" + name;
  if (access("/sys/fs/cgroup/cgroup.controllers", R_OK) == 0 && mkdir(v2.c_str(), 0755) == 0) {
    if (write_file(v2 + "/memory.max", limit)) {
      write_file(v2 + "/memory.swap.max", "0");  // where swap is accounted: no way around the limit
      return v2;
    }
    rmdir(v2.c_str());
  }
  return "";
}

TEST(MemoryCgroup, APeakPastTheGroupsLimitIsRefusedNotKilled) {
#ifdef QX_TEST_ASAN
  GTEST_SKIP() << "the sanitizer's own memory would crowd a small group";
#else
  const std::string group = MakeMemoryGroup(512);
  if (group.empty()) GTEST_SKIP() << "no memory cgroup can be made here (needs root and a writable cgroup tree)";
  const pid_t child = fork();
  if (child == 0) {
    FILE *f = std::fopen((group + "/cgroup.procs").c_str(), "w");
    if (!f || std::fputs("0", f) < 0 || std::fclose(f) != 0) _exit(20);
    int32_t three = 1, e = 2, d = 3;
    Put(std::string(1, '\3'), three);
    Put(std::string("\x00\x46\xc3\x23", 4), e);  // 600,000,000: 951 million bits, a peak near 700 MiB
    if (QX_POW(&three, &e, &d) != QX_ERR_MEMORY) _exit(21);
    Put(std::string("\x80\xf0\xfa\x02", 4), e);  // 50,000,000: 79 million bits
    if (QX_POW(&three, &e, &d) != 0) _exit(22);
    if (Residue(Reg(d)) != PowMod(3, 50000000)) _exit(23);
    _exit(SmallCallWorks() ? 0 : 24);
  }
  int status = 0;
  waitpid(child, &status, 0);
  rmdir(group.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 20) GTEST_SKIP() << "the process cannot join " << group;
  ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

// A thread the system does not start means fewer threads: under an address-space limit that leaves
// room for a few stacks only, the pool's test start counts what started, and the threaded calls
// still answer.
TEST(ThreadStarts, FewerThreadsWhenTheSystemRefusesSome) {
#ifdef QX_TEST_ASAN
  GTEST_SKIP() << "no address-space limit under a sanitizer";
#else
  const pid_t child = fork();
  if (child == 0) {
    // The search's sieve tables, made once per process, are made before the limit.
    int32_t bits = 2048, rounds = 2, r = 1;  // a search on up to four threads
    if (QX_GENERATEPRIME(&bits, &rounds, &r) != 0) _exit(16);
    FILE *f = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (!f || std::fscanf(f, "%lu", &pages) != 1) _exit(10);
    std::fclose(f);
    struct rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    // Room for four threads' stacks (whatever stack size the system gives them, ulimit -s) and
    // 8 MiB besides: 16 cannot all start.
    pthread_attr_t attr;
    size_t stack = 0;
    if (pthread_getattr_default_np(&attr) != 0 || pthread_attr_getstacksize(&attr, &stack) != 0) _exit(15);
    pthread_attr_destroy(&attr);
    limit.rlim_cur = pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + 4 * stack + (8ul << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(11);
    setenv("QX_THREADS", "16", 1);
    const unsigned started = qxi::StartableThreads(16);
    if (started < 1 || started >= 16) _exit(12);
    std::atomic<int> done{0};
    qxi::ParallelFor(100, [&](size_t) { ++done; }, 16);
    if (done != 100) _exit(13);
    if (QX_GENERATEPRIME(&bits, &rounds, &r) != 0) _exit(14);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace
