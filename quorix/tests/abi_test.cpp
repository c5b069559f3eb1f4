// abi_test.cpp  The shared object's boundary: every exported name has the QX_ prefix, every
// integer function is present, and the library loads by path and answers through dlsym.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>

#include "qx_test_util.h"

namespace {

const char *const kIntegerNames[] = {
    "QX_PUTREG", "QX_GETREG", "QX_FREESTRING", "QX_COPYREG", "QX_SWAPREG", "QX_REGREVERSE",
    "QX_ADD", "QX_SUB", "QX_MUL", "QX_MOD", "QX_GCD", "QX_POW", "QX_MULBY2", "QX_INCR", "QX_DECR",
    "QX_DIV", "QX_DIVBY2", "QX_POWMOD", "QX_MODINV", "QX_ISZERO", "QX_ISODD", "QX_ISLESS",
    "QX_ISEQUAL", "QX_ISNOTEQUAL", "QX_ISRELPRIME", "QX_ISPRIME_DIV", "QX_ISPRIME_SLOW",
    "QX_ISPRIME_F", "QX_ISPRIME_RB", "QX_HUGE2DEC", "QX_DEC2HUGE", "QX_HUGE2HEX", "QX_HEX2HUGE",
    "QX_HUGE2BASE64", "QX_BASE642HUGE", "QX_HUGE2BIN", "QX_BIN2HUGE", "QX_BREAKSTRING",
    "QX_GENERATERANDOM", "QX_GENERATEPRIME", "QX_READPRIMES", "QX_VERSION", "QX_GETGLOBALERROR"};

// The dynamic symbols that the library defines, as nm lists them.
std::set<std::string> ExportedNames() {
  std::set<std::string> names;
  FILE *pipe = popen("nm -D --defined-only '" QX_LIBRARY_PATH "'", "r");
  if (!pipe) return names;
  char line[512];
  while (fgets(line, sizeof line, pipe)) {
    std::istringstream words(line);
    std::string address, type, name;
    if (words >> address >> type >> name) names.insert(name);
  }
  pclose(pipe);
  return names;
}

TEST(Abi, ExportsOnlyPrefixedNamesAndEveryIntegerFunction) {
  const std::set<std::string> names = ExportedNames();
  ASSERT_FALSE(names.empty()) << "nm found nothing in " << QX_LIBRARY_PATH;
  for (const auto &name : names) EXPECT_EQ(name.rfind("QX_", 0), 0u) << name;
  for (const char *name : kIntegerNames) EXPECT_TRUE(names.count(name)) << name;
}

TEST(Abi, LoadsByPathAndAnswersThroughDlsym) {
  void *lib = dlopen(QX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char *name : kIntegerNames) EXPECT_NE(dlsym(lib, name), nullptr) << name;
  auto version = reinterpret_cast<int32_t (*)()>(dlsym(lib, "QX_VERSION"));
  auto put = reinterpret_cast<int32_t (*)(const QX_STRING *, int32_t *)>(dlsym(lib, "QX_PUTREG"));
  auto add = reinterpret_cast<int32_t (*)(int32_t *, int32_t *, int32_t *)>(dlsym(lib, "QX_ADD"));
  auto dec = reinterpret_cast<int32_t (*)(int32_t *, int32_t *)>(dlsym(lib, "QX_HUGE2DEC"));
  auto get = reinterpret_cast<QX_STRING (*)(int32_t *)>(dlsym(lib, "QX_GETREG"));
  auto release = reinterpret_cast<void (*)(QX_STRING *)>(dlsym(lib, "QX_FREESTRING"));
  ASSERT_TRUE(version && put && add && dec && get && release);
  EXPECT_EQ(version(), 103);
  unsigned char x[] = {0xff, 0xff}, y[] = {0x01};  // 65535 + 1
  QX_STRING sx{x, 2}, sy{y, 1};
  int32_t r1 = 41, r2 = 42, r3 = 43;
  ASSERT_EQ(put(&sx, &r1), 0);
  ASSERT_EQ(put(&sy, &r2), 0);
  ASSERT_EQ(add(&r1, &r2, &r3), 0);
  ASSERT_EQ(dec(&r3, &r3), 0);
  QX_STRING out = get(&r3);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(out.bytes), static_cast<size_t>(out.length)), "65536");
  release(&out);
  EXPECT_EQ(out.bytes, nullptr);
  EXPECT_EQ(out.length, 0);
  dlclose(lib);
}

}  // namespace
