// ecpp_cm.h  Inside the library: complex multiplication for the elliptic-curve proof. The table of
// discriminants with their class numbers and genera, square roots modulo a prime, and the curves
// with complex multiplication by a discriminant modulo a prime (a root of a factor of its class
// polynomial gives the j-invariant).
#ifndef QUORIX_ECPP_CM_H
#define QUORIX_ECPP_CM_H

#include <gmpxx.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace qxi {

using Clock = std::chrono::steady_clock;

// v mod n in [0, n).
mpz_class Mod(const mpz_class &v, const mpz_class &n);

struct Discriminant {
  long d;  // negative
  int h;   // class number
  // d as a product of prime discriminants (-4, 8, -8, and p or -p, whichever is 1 mod 4)
  std::array<long, 7> factors{};
  int count = 0;
  // The degree of the polynomial whose root gives the curve: h / 2^(count - 1), the factor of
  // the class polynomial for one genus.
  int degree = 0;
};

// The fundamental discriminants the search uses (built on first use): the first tier, of class
// numbers up to 64, in order of degree, then the second, of larger class numbers, in order of
// degree.
const std::vector<Discriminant> &Discriminants();
// The size of the first tier.
size_t FirstTier();

// Square roots modulo one odd probable prime n (Tonelli-Shanks), with what depends on n alone
// computed once: n - 1 = q 2^s and c = z^q for a non-residue z. n must outlive it.
class SquareRoots {
 public:
  explicit SquareRoots(const mpz_class &n);
  // A root of a0; nothing when a0 has none (or the steps show that n is not prime).
  std::optional<mpz_class> operator()(const mpz_class &a0) const;

 private:
  const mpz_class &n_;
  mpz_class q_, e_, c_;
  unsigned long s_;
};

// The curves with complex multiplication by disc.d modulo a prime n with 4n = u^2 + |d| v^2: for
// every c != 0 one of them, y^2 = x^3 + a x + b, its twists by c.
class CmCurves {
 public:
  enum class Made { kFound, kNone, kLate };
  // kNone when no j-invariant turns up (n is not prime, or not of that form), kLate when the
  // deadline passed first.
  Made Make(const mpz_class &n, const Discriminant &disc, const SquareRoots &roots, Clock::time_point deadline);
  // The curve of twist c (1 <= c < n).
  void Twist(const mpz_class &c, mpz_class *a, mpz_class *b) const;

 private:
  const mpz_class *n_ = nullptr;
  long d_ = 0;
  mpz_class k_;  // j / (1728 - j)
};

// (x + c)^e modulo the monic f = x^d + f[d-1] x^(d-1) + ... + f[0] over the integers modulo n
// (f[i] in [0, n), d >= 2, e >= 1): the coefficients of x^0 .. x^(d-1), in [0, n). Products of
// coefficients are summed before one reduction modulo n for each coefficient of a square, which
// makes a power modulo a polynomial of degree 3 to 12 1.2 to 1.7 times as fast as FLINT's (2048 to
// 4096 bits). Nothing when the deadline passed (it is looked at every 32 squarings).
std::optional<std::vector<mpz_class>> PowLinearMod(const std::vector<mpz_class> &f, unsigned long c,
                                                   const mpz_class &e, const mpz_class &n,
                                                   Clock::time_point deadline);

// For tests: the degree of the polynomial whose roots the search takes as j-invariants for the
// discriminant d of its table, modulo a prime n with 4n = u^2 + |d| v^2: h / 2^(t-1) for d of
// class number h and t prime discriminants when the factor of one genus comes out, else h; 0 for
// a d outside the table.
int CurvePolynomialDegree(long d, const mpz_class &n);

// For tests: the j-invariant that the tower of d's principal genus gives modulo a prime n with
// 4n = u^2 + |d| v^2 (before any check against the class polynomial), and its two degrees: the
// cosets of the subgroup in one genus, the classes in one coset. Nothing when the genus has no
// proper subgroup, the tower's numbers do not come out, or d is outside the table.
struct TowerJ {
  mpz_class j;
  int cosets = 0, order = 0;
};
std::optional<TowerJ> TowerJInvariant(long d, const mpz_class &n);

}  // namespace qxi

#endif
