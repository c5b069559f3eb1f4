// decimal.cpp  Decimal text of huge numbers both ways: divide and conquer over powers of ten made
// once per call, the pieces of each level converted in parallel, GMP's own conversion at the leaves.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core.h"
#include "huge.h"
#include "threads.h"

namespace qxi {
namespace {

size_t Bits(const mpz_class &z) { return mpz_sgn(z.get_mpz_t()) == 0 ? 0 : mpz_sizeinbase(z.get_mpz_t(), 2); }

// The tree over `digits` digits: leaves of `base` digits (at most `leaf`), `levels` halvings, so
// that the split at level i (0 at the bottom) is base * 2^i digits from the right.
struct Tree {
  size_t base = 0;
  int levels = 0;
  Tree(size_t digits, size_t leaf) {
    while ((leaf << levels) < digits) ++levels;
    base = (digits + (size_t{1} << levels) - 1) >> levels;
  }
  size_t Split(int level) const { return base << level; }
};

// 5^(base 2^i) for the levels below the top; 10^k is 5^k 2^k, the 2^k a shift.
std::vector<mpz_class> FivePowers(const Tree &tree) {
  std::vector<mpz_class> five(static_cast<size_t>(tree.levels));
  if (tree.levels == 0) return five;
  mpz_ui_pow_ui(five[0].get_mpz_t(), 5, tree.base);
  for (size_t i = 1; i < five.size(); ++i) Multiply(five[i], five[i - 1], five[i - 1]);
  return five;
}

// Bits of a quotient below 10^k: k log2(10) rounded up.
size_t QuotientBits(size_t k) { return static_cast<size_t>(static_cast<double>(k) * 3.3219280948873623) + 2; }

// The pieces of one level share the call's threads: each product gets its share of the pool.
unsigned Share(const CallThreads &call, size_t pieces) {
  return static_cast<unsigned>(std::max<size_t>(1, call.Count() / std::max<size_t>(pieces, 1)));
}

struct Piece {
  mpz_class value;
  size_t at;     // first digit in the text
  size_t width;  // digits, leading zeros included
};

}  // namespace

std::string DecimalText(const mpz_class &z, size_t leaf, CallThreads &call) {
  call.Start();
  const size_t width = mpz_sgn(z.get_mpz_t()) == 0 ? 1 : mpz_sizeinbase(z.get_mpz_t(), 10);  // exact or one over
  const Tree tree(width, std::max<size_t>(leaf, 1));
  const std::vector<mpz_class> five = FivePowers(tree);
  std::string text(width, '0');
  std::vector<Piece> level;
  level.push_back({z, 0, width});
  std::optional<Divisor> divisor;
  for (int i = tree.levels - 1; i >= 0; --i) {
    const size_t k = tree.Split(i);
    const mpz_class &power = five[static_cast<size_t>(i)];
    const unsigned share = Share(call, level.size());
    // The huge levels divide with Newton's reciprocal, one for all the pieces of a level, each
    // from the one above by a product (5^(2k) = 5^k 5^k); the others by GMP's division.
    if (call.Held() && Bits(power) >= kDecimalNewtonBits) {
      if (divisor) {
        Divisor smaller(power, QuotientBits(k), *divisor, power);
        divisor.emplace(std::move(smaller));
      } else {
        divisor.emplace(power, QuotientBits(k));
      }
    } else {
      divisor.reset();
    }
    std::vector<Piece> next(2 * level.size());
    ParallelFor(level.size(), [&](size_t j) {
      ProductShare products(call, share);
      Piece &piece = level[j];
      if (piece.width <= k) {
        next[2 * j] = std::move(piece);
        return;
      }
      // piece = q 10^k + r with r = (shifted mod 5^k) 2^k + (piece mod 2^k), shifted = piece / 2^k.
      mpz_class shifted, low, q, r;
      mpz_tdiv_q_2exp(shifted.get_mpz_t(), piece.value.get_mpz_t(), k);
      mpz_tdiv_r_2exp(low.get_mpz_t(), piece.value.get_mpz_t(), k);
      piece.value = 0;
      if (divisor) {
        divisor->DivRem(q, r, shifted);
      } else {
        mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), shifted.get_mpz_t(), power.get_mpz_t());
      }
      shifted = 0;
      mpz_mul_2exp(r.get_mpz_t(), r.get_mpz_t(), k);
      r += low;
      next[2 * j] = {std::move(q), piece.at, piece.width - k};
      next[2 * j + 1] = {std::move(r), piece.at + piece.width - k, k};
    }, call.Count());
    level.clear();
    for (Piece &p : next) {
      if (p.width > 0) level.push_back(std::move(p));
    }
  }
  // The leaves by GMP, each right-aligned in its width; the zeros before it stay.
  ParallelFor(level.size(), [&](size_t j) {
    const Piece &piece = level[j];
    std::string digits(mpz_sizeinbase(piece.value.get_mpz_t(), 10) + 2, '\0');
    mpz_get_str(digits.data(), 10, piece.value.get_mpz_t());
    const size_t n = std::strlen(digits.data());
    if (n > piece.width) Fail(QX_ERR_INTERNAL);
    std::memcpy(text.data() + piece.at + piece.width - n, digits.data(), n);
  }, call.Count());
  const size_t first = std::min(text.find_first_not_of('0'), text.size() - 1);
  text.erase(0, first);
  return text;
}

mpz_class DecimalValue(const char *digits, size_t n, size_t leaf, CallThreads &call) {
  if (n == 0) return 0;
  call.Start();
  const Tree tree(n, std::max<size_t>(leaf, 1));
  // Leaves of `base` digits from the right; the leftmost one may be shorter.
  std::vector<mpz_class> level((n + tree.base - 1) / tree.base);
  ParallelFor(level.size(), [&](size_t j) {
    const size_t end = n - j * tree.base, begin = end > tree.base ? end - tree.base : 0;
    const std::string piece(digits + begin, end - begin);
    if (mpz_set_str(level[j].get_mpz_t(), piece.c_str(), 10) != 0) Fail(QX_ERR_FORMAT);
  }, call.Count());
  const std::vector<mpz_class> five = FivePowers(tree);
  // Each pair of neighbours, the left one times 10^k plus the right one, up to the top.
  for (int i = 0; i < tree.levels && level.size() > 1; ++i) {
    const size_t k = tree.Split(i);
    const mpz_class &power = five[static_cast<size_t>(i)];
    std::vector<mpz_class> next((level.size() + 1) / 2);
    const unsigned share = Share(call, next.size());
    ParallelFor(next.size(), [&](size_t j) {
      ProductShare products(call, share);
      if (2 * j + 1 == level.size()) {
        next[j] = std::move(level[2 * j]);
        return;
      }
      mpz_class high;
      Multiply(high, level[2 * j + 1], power);
      level[2 * j + 1] = 0;
      mpz_mul_2exp(high.get_mpz_t(), high.get_mpz_t(), k);
      high += level[2 * j];
      level[2 * j] = 0;
      next[j] = std::move(high);
    }, call.Count());
    level.swap(next);
  }
  return std::move(level[0]);
}

}  // namespace qxi
