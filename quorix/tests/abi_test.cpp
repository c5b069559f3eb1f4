// abi_test.cpp  The shared object's boundary: every exported name has the QX_ prefix, the exports
// are exactly the functions quorix.h declares, and the library loads by path and answers through dlsym.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "declared_functions.h"
#include "qx_test_util.h"

namespace {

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

// The header is the list: every function it declares is exported, and nothing else is.
TEST(Abi, ExportsOnlyPrefixedNamesAndEveryDeclaredFunction) {
  const std::set<std::string> names = ExportedNames();
  ASSERT_FALSE(names.empty()) << "nm found nothing in " << QX_LIBRARY_PATH;
  for (const auto &name : names) EXPECT_EQ(name.rfind("QX_", 0), 0u) << name;
  const std::vector<std::string> declared = qxdeclared::DeclaredNames();
  ASSERT_GE(declared.size(), 60u) << "the header parse found the declarations";
  for (const std::string &name : declared) EXPECT_TRUE(names.count(name)) << name << " is declared but not exported";
  const std::set<std::string> declared_set(declared.begin(), declared.end());
  for (const std::string &name : names) EXPECT_TRUE(declared_set.count(name)) << name << " is exported but not declared";
}

TEST(Abi, LoadsByPathAndAnswersThroughDlsym) {
  void *lib = dlopen(QX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const std::string &name : qxdeclared::DeclaredNames()) EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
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
