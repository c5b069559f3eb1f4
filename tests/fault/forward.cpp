// forward.cpp  The stand-in's exported QX_ functions: each goes through the armed faults and, unless
// one says otherwise, forwards to the same function of the real library.
#include <array>

#include "functions.h"
#include "quorix.h"

namespace {
using qxfault::detail::Intercept;
using qxfault::detail::Resolve;
}  // namespace

// Parameter and argument lists by arity. The definitions below must match quorix.h's declarations:
// a C function declared twice with different parameters does not compile.
#define QXF_P0 void
#define QXF_P1 int32_t *a0
#define QXF_P2 QXF_P1, int32_t *a1
#define QXF_P3 QXF_P2, int32_t *a2
#define QXF_P4 QXF_P3, int32_t *a3
#define QXF_P5 QXF_P4, int32_t *a4
#define QXF_P6 QXF_P5, int32_t *a5
#define QXF_A0
#define QXF_A1 a0
#define QXF_A2 QXF_A1, a1
#define QXF_A3 QXF_A2, a2
#define QXF_A4 QXF_A3, a3
#define QXF_A5 QXF_A4, a4
#define QXF_A6 QXF_A5, a5

#define QXF_DEFINE(n, arity, dest)                                                        \
  extern "C" QX_API int32_t QX_##n(QXF_P##arity) {                                        \
    static const auto real = reinterpret_cast<decltype(&::QX_##n)>(Resolve("QX_" #n));   \
    std::array<int32_t *, 6> args{QXF_A##arity};                                          \
    return Intercept(qxfault::detail::k##n, args.data(), [&] { return real(QXF_A##arity); }); \
  }
QX_INT_FUNCTIONS(QXF_DEFINE)
#undef QXF_DEFINE

extern "C" QX_API int32_t QX_PUTREG(const QX_STRING *text, int32_t *r) {
  static const auto real = reinterpret_cast<decltype(&::QX_PUTREG)>(Resolve("QX_PUTREG"));
  std::array<int32_t *, 6> args{nullptr, r};
  return Intercept(qxfault::detail::kPUTREG, args.data(), [&] { return real(text, r); });
}

extern "C" QX_API QX_STRING QX_GETREG(int32_t *r) { return qxfault::detail::InterceptGetReg(r); }

extern "C" QX_API void QX_FREESTRING(QX_STRING *s) { qxfault::detail::InterceptFreeString(s); }
