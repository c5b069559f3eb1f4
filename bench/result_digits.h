// result_digits.h  The workbench's "a ^ b" operands for a result of a chosen length, shared by the
// benchmarks of the programs on the scripted platform and in the real window.
#ifndef QX_BENCH_RESULT_DIGITS_H
#define QX_BENCH_RESULT_DIGITS_H

#include <cmath>
#include <string>

namespace qxb {

// b for a ^ b with a = 7, chosen so that the power has exactly `digits` decimal digits.
inline std::string ExponentFor(long digits) {
  const long double l = std::log10(7.0L);
  long b = static_cast<long>((digits - 1) / l);
  while (static_cast<long>(std::floor(b * l)) + 1 < digits) ++b;
  while (static_cast<long>(std::floor(b * l)) + 1 > digits) --b;
  return std::to_string(b);
}

}  // namespace qxb

#endif
