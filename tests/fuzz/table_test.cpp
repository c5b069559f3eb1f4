// table_test.cpp  The fuzz target calls every function quorix.h declares, each with as many
// arguments as its declaration takes, and no function the header does not declare.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "declared_functions.h"
#include "fuzzed_functions.h"

namespace {

TEST(FuzzTable, CallsEveryDeclaredFunctionWithItsArguments) {
  const std::vector<qxdeclared::Function> declared = qxdeclared::DeclaredFunctions();
  ASSERT_GE(declared.size(), 60u) << "the header parse found the declarations";
  std::map<std::string, int> fuzzed;
  for (const FuzzedFunction &f : FuzzedFunctions())
    EXPECT_TRUE(fuzzed.emplace(f.name, f.arguments).second) << f.name << " is listed twice";
  std::set<std::string> names;
  for (const qxdeclared::Function &f : declared) {
    names.insert(f.name);
    auto it = fuzzed.find(f.name);
    if (it == fuzzed.end()) {
      ADD_FAILURE() << f.name << " is declared in quorix.h but the fuzz target never calls it";
      continue;
    }
    EXPECT_EQ(it->second, static_cast<int>(f.parameters.size())) << f.name << ": arguments in the fuzz table";
  }
  for (const auto &[name, arguments] : fuzzed) EXPECT_TRUE(names.count(name)) << name << " is not declared in quorix.h";
}

}  // namespace
