// quorix_call.h  A thin C++ layer for callers of the QUORIX C ABI: texts in and out of registers as
// std::string, and calls that take plain integers where the ABI wants pointers.
#ifndef QUORIX_CALL_H
#define QUORIX_CALL_H

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "quorix.h"

namespace qx {

// Register r := the exact bytes of text. Returns the library's code.
inline int32_t PutReg(std::string_view text, int32_t r) {
  QX_STRING s{reinterpret_cast<unsigned char *>(const_cast<char *>(text.data())),
              static_cast<int32_t>(text.size())};
  return QX_PUTREG(&s, &r);
}

// The exact bytes of register r (empty for a bad register).
inline std::string GetReg(int32_t r) {
  QX_STRING s = QX_GETREG(&r);
  std::string out(reinterpret_cast<const char *>(s.bytes), s.bytes ? static_cast<size_t>(s.length) : 0);
  QX_FREESTRING(&s);
  return out;
}

// The 4-byte little-endian image of v, as the programs load small constants into registers.
inline std::string Int32Image(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((u >> (8 * i)) & 0xff);
  return s;
}

namespace detail {
// An argument slot: an int32_t lvalue passes its own address (so the library can write back),
// anything else passes the address of a temporary copy.
template <typename A>
struct Slot {
  int32_t value;
  explicit Slot(A v) : value(static_cast<int32_t>(v)) {}
  int32_t *get() { return &value; }
};
template <>
struct Slot<int32_t &> {
  int32_t *ptr;
  explicit Slot(int32_t &v) : ptr(&v) {}
  int32_t *get() { return ptr; }
};
}  // namespace detail

// Call(QX_ADD, 1, 2, 9) calls QX_ADD with pointers to 1, 2 and 9; Call(QX_GENERATERANDOM, size, 1)
// with size an int32_t variable passes &size, so a written-back count lands in it.
template <typename F, typename... A>
int32_t Call(F fn, A &&...args) {
  std::tuple<detail::Slot<A>...> slots(detail::Slot<A>(std::forward<A>(args))...);
  return std::apply([&](auto &...s) { return fn(s.get()...); }, slots);
}

}  // namespace qx

#endif
