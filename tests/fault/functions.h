// functions.h  Inside the stand-in: an id for each of the library's functions (from its table,
// QX_INT_FUNCTIONS in quorix_functions.h) and the interception that every exported function goes
// through.
#ifndef QX_FAULT_FUNCTIONS_H
#define QX_FAULT_FUNCTIONS_H

#include <functional>

#include "quorix.h"
#include "quorix_functions.h"

namespace qxfault::detail {

enum Id : int {
#define QXF_ENUM(n, arity, dest) k##n,
  QX_INT_FUNCTIONS(QXF_ENUM)
#undef QXF_ENUM
  kPUTREG,
  kGETREG,
  kFREESTRING,
  kFunctionCount
};

// The real library's function of that name; prints the reason and aborts when the library or the
// name cannot be found (a test set-up fault, not a condition to test).
void *Resolve(const char *name);

// One call of function id with its arguments (registers and counts; nullptr for the text of
// QX_PUTREG). call_real makes the real call; the armed faults decide whether and how.
int32_t Intercept(Id id, int32_t *const *args, const std::function<int32_t()> &call_real);

// QX_GETREG and QX_FREESTRING, which move strings instead of codes.
QX_STRING InterceptGetReg(int32_t *r);
void InterceptFreeString(QX_STRING *s);

}  // namespace qxfault::detail

#endif
