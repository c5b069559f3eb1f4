// fuzzed_functions.h  The library functions the fuzz target (abi_fuzz.cpp) calls, for the test that
// holds them against quorix.h's declarations.
#ifndef QX_FUZZED_FUNCTIONS_H
#define QX_FUZZED_FUNCTIONS_H

#include <vector>

struct FuzzedFunction {
  const char *name;  // e.g. "QX_ADD"
  int arguments;     // as many as the target passes
};

// The rows of the fuzzed-call table, then the functions the target calls by hand.
std::vector<FuzzedFunction> FuzzedFunctions();

#endif
