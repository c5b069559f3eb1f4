// declared_functions.h  The library's function list as quorix.h declares it, read from the header
// itself at test time: the tests that keep a list of their own (the stand-in, the fuzz table, the
// ABI test) compare it with this one, so a function added to the header cannot be missed.
#ifndef QX_DECLARED_FUNCTIONS_H
#define QX_DECLARED_FUNCTIONS_H

#include <string>
#include <vector>

namespace qxdeclared {

struct Function {
  std::string name;                     // e.g. "QX_ADD"
  std::string result;                   // "int32_t", "QX_STRING" or "void"
  std::vector<std::string> parameters;  // types, e.g. "int32_t *", "const QX_STRING *"; none for (void)
};

// Every function quorix.h (the file QX_HEADER names) declares with QX_API, in the header's order.
// Empty when the header cannot be read.
std::vector<Function> DeclaredFunctions();

// Their names only.
std::vector<std::string> DeclaredNames();

}  // namespace qxdeclared

#endif
