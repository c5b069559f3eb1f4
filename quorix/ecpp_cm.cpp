// ecpp_cm.cpp  Complex multiplication for the elliptic-curve proof: the discriminants' class
// numbers and genera, the factor of one genus of a class polynomial modulo a prime (arb's
// j-invariants), its roots (Cantor-Zassenhaus: powers modulo the polynomial of our own up to degree
// 16, FLINT's above), found through two smaller polynomials when the genus's classes split into
// the cosets of a subgroup (the class group's composition of forms), and the curves they give.
#include "ecpp_cm.h"

#include <acb_modular.h>
#include <acb_poly.h>
#include <flint/fmpz.h>
#include <flint/fmpz_mod.h>
#include <flint/fmpz_mod_poly.h>
#include <flint/fmpz_poly.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#include "core.h"

namespace qxi {
namespace {

// Fundamental discriminants -kMaxAbsD <= D <= -3 (built on first use, about 0.4 s), in two tiers:
// first those of class number at most kMaxClass, then those of class number up to kMaxLargeClass
// whose curves come from a polynomial of degree at most kMaxLargeDegree. With |D| <= 100000 and
// h <= 48 the first step of RFC 7919's 3072-bit prime found no candidate at all; the larger
// discriminants are reached only when the small ones give nothing. The second tier is for the
// rare number that no discriminant of the first serves with a prime order: 2^3071 + 2^3000 +
// 3^1000 + 1214 has 3035 that serve its genus, about 100 of which give orders, and none of those
// is the order of a probable prime times a smooth part.
constexpr long kMaxAbsD = 400000;
constexpr int kMaxClass = 64;
constexpr int kMaxLargeClass = 256;
constexpr int kMaxLargeDegree = 128;

struct Table {
  std::vector<Discriminant> entries;
  size_t first = 0;  // the entries of the first tier
};

// Class numbers of all discriminants down to -kMaxAbsD at once, by counting the reduced forms
// (a, b, c), |b| <= a <= c, b >= 0 when |b| = a or a = c, with |D| = 4ac - b^2.
Table MakeDiscriminants() {
  std::vector<int> h(kMaxAbsD + 1);
  for (long a = 1; 3 * a * a <= kMaxAbsD; ++a) {
    for (long b = -a + 1; b <= a; ++b) {
      for (long c = a;; ++c) {
        const long abs_d = 4 * a * c - b * b;
        if (abs_d > kMaxAbsD) break;
        if (b < 0 && a == c) continue;
        ++h[abs_d];
      }
    }
  }
  // The least prime factor of every odd number up to kMaxAbsD (trial division of each took 3 s).
  std::vector<uint32_t> least(kMaxAbsD + 1, 0);
  for (long p = 3; p <= kMaxAbsD; p += 2) {
    if (least[p]) continue;
    for (long k = p; k <= kMaxAbsD; k += 2 * p) {
      if (!least[k]) least[k] = static_cast<uint32_t>(p);
    }
  }
  std::vector<char> square_free(kMaxAbsD + 1, 1);
  for (long p = 2; p * p <= kMaxAbsD; ++p) {
    for (long k = p * p; k <= kMaxAbsD; k += p * p) square_free[k] = 0;
  }
  std::vector<Discriminant> out, large;
  for (long abs_d = 3; abs_d <= kMaxAbsD; ++abs_d) {
    bool fundamental;
    if (abs_d % 4 == 3) {
      fundamental = square_free[abs_d];
    } else if (abs_d % 4 == 0) {
      const long k = abs_d / 4;  // D / 4 = -k must be 2 or 3 mod 4
      fundamental = (k % 4 == 1 || k % 4 == 2) && square_free[k];
    } else {
      fundamental = false;
    }
    if (!fundamental || h[abs_d] > kMaxLargeClass) continue;
    Discriminant disc{-abs_d, h[abs_d]};
    long odd = abs_d, product = 1;
    while (odd % 2 == 0) odd /= 2;
    while (odd > 1) {
      const long p = least[odd];
      odd /= p;
      const long star = p % 4 == 1 ? p : -p;
      disc.factors[disc.count++] = star;
      product *= star;
    }
    if (product != -abs_d) disc.factors[disc.count++] = -abs_d / product;  // -4, 8 or -8
    disc.degree = disc.h >> (disc.count - 1);
    if (disc.h <= kMaxClass) {
      out.push_back(disc);
    } else if (disc.degree <= kMaxLargeDegree) {
      large.push_back(disc);
    }
  }
  auto by_degree = [](const Discriminant &x, const Discriminant &y) { return x.degree < y.degree; };
  std::stable_sort(out.begin(), out.end(), by_degree);
  std::stable_sort(large.begin(), large.end(), by_degree);
  Table table;
  table.first = out.size();
  table.entries = std::move(out);
  table.entries.insert(table.entries.end(), large.begin(), large.end());
  return table;
}

const Table &TheTable() {
  static const Table table = MakeDiscriminants();
  return table;
}

}  // namespace

const std::vector<Discriminant> &Discriminants() { return TheTable().entries; }

size_t FirstTier() { return TheTable().first; }

mpz_class Mod(const mpz_class &v, const mpz_class &n) {
  mpz_class r;
  mpz_fdiv_r(r.get_mpz_t(), v.get_mpz_t(), n.get_mpz_t());
  return r;
}

SquareRoots::SquareRoots(const mpz_class &n) : n_(n), q_(n - 1) {
  s_ = mpz_scan1(q_.get_mpz_t(), 0);
  mpz_tdiv_q_2exp(q_.get_mpz_t(), q_.get_mpz_t(), s_);
  e_ = (q_ + 1) / 2;
  if (s_ > 1) {
    mpz_class z = 2;
    while (mpz_jacobi(z.get_mpz_t(), n.get_mpz_t()) != -1) ++z;
    mpz_powm(c_.get_mpz_t(), z.get_mpz_t(), q_.get_mpz_t(), n.get_mpz_t());
  }
}

std::optional<mpz_class> SquareRoots::operator()(const mpz_class &a0) const {
  const mpz_class &n = n_;
  const mpz_class a = Mod(a0, n);
  if (a == 0) return mpz_class(0);
  if (mpz_jacobi(a.get_mpz_t(), n.get_mpz_t()) != 1) return std::nullopt;
  // r = a^((q+1)/2), so r^2 = a t with t = a^q; one power only.
  mpz_class r, t, ai, b;
  mpz_powm(r.get_mpz_t(), a.get_mpz_t(), e_.get_mpz_t(), n.get_mpz_t());
  if (s_ > 1) {
    if (mpz_invert(ai.get_mpz_t(), a.get_mpz_t(), n.get_mpz_t()) == 0) return std::nullopt;
    t = Mod(r * r * ai, n);
    mpz_class c = c_;
    unsigned long m = s_;
    while (t != 1) {
      unsigned long i = 0;
      mpz_class t2 = t;
      while (t2 != 1) {
        t2 = t2 * t2 % n;
        if (++i == m) return std::nullopt;
      }
      b = c;
      for (unsigned long k = 0; k + i + 1 < m; ++k) b = b * b % n;
      m = i;
      c = b * b % n;
      t = t * c % n;
      r = r * b % n;
    }
  }
  if (Mod(r * r - a, n) != 0) return std::nullopt;
  return r;
}

namespace {

// The genus character of prime discriminant p* on the classes of discriminant d, from a number m
// that the form represents, prime to p: (m / |p|) for odd p; for -4, 8 and -8 the characters of
// m mod 4 and m mod 8 that belong to Q(sqrt(-1)), Q(sqrt(2)) and Q(sqrt(-2)).
bool GenusCharacterIsOne(long star, long a, long c) {
  const long p = star < 0 ? -star : star;
  const long m = (p == 4 || p == 8) ? (a % 2 != 0 ? a : c) : (a % p != 0 ? a : c);
  switch (star) {
    case -4: return m % 4 == 1;
    case 8: return m % 8 == 1 || m % 8 == 7;
    case -8: return m % 8 == 1 || m % 8 == 3;
    default: {
      mpz_class mm = m, pp = p;
      return mpz_jacobi(mm.get_mpz_t(), pp.get_mpz_t()) == 1;
    }
  }
}

// The reduced forms (a, b, c) of a discriminant d = b^2 - 4ac < 0, one for each class: |b| <= a <= c,
// and b >= 0 when |b| = a or a = c. 64-bit numbers throughout: a composition's b reaches about |d|.
struct Form {
  int64_t a, b, c;
  unsigned genus = 0;  // bit i set when the character of the i-th prime discriminant is -1
};

int64_t FloorDiv(int64_t x, int64_t y) {  // y > 0
  return x >= 0 ? x / y : -((-x + y - 1) / y);
}

// The reduced form equivalent to (a, b, (b^2 + |d|) / 4a), a > 0.
Form Reduce(int64_t a, int64_t b, int64_t abs_d) {
  for (;;) {
    if (b <= -a || b > a) b += 2 * a * FloorDiv(a - b, 2 * a);  // b into (-a, a]
    const int64_t c = (b * b + abs_d) / (4 * a);
    if (a > c) {
      a = c;
      b = -b;
      continue;
    }
    if (a == c && b < 0) b = -b;
    return {a, b, c};
  }
}

// g = gcd(x, y) = u x + v y, for x, y > 0.
int64_t Gcdext(int64_t x, int64_t y, int64_t *u, int64_t *v) {
  int64_t u0 = 1, v0 = 0, u1 = 0, v1 = 1;
  while (y != 0) {
    const int64_t q = x / y;
    std::swap(x, y);
    y -= q * x;
    u0 -= q * u1;
    std::swap(u0, u1);
    v0 -= q * v1;
    std::swap(v0, v1);
  }
  *u = u0;
  *v = v0;
  return x;
}

// The product of two classes (Dirichlet composition of primitive forms), reduced.
Form Compose(Form f, Form g, int64_t abs_d) {
  if (f.a > g.a) std::swap(f, g);
  const int64_t s = (f.b + g.b) / 2, m = g.b - s;
  int64_t y1 = 0, d = f.a, u, v;
  if (g.a % f.a != 0) {
    d = Gcdext(g.a, f.a, &u, &v);
    y1 = u;
  }
  int64_t x2 = 0, y2 = -1, d1 = d;
  if (s % d != 0) {
    d1 = Gcdext(s >= 0 ? s : -s, d, &u, &v);
    x2 = s >= 0 ? u : -u;
    y2 = -v;
  }
  const int64_t v1 = f.a / d1, v2 = g.a / d1;
  int64_t r = ((y1 * y2 % v1) * (m % v1) - x2 * (g.c % v1) % v1) % v1;
  if (r < 0) r += v1;
  return Reduce(v1 * v2, g.b + 2 * v2 * r, abs_d);
}

// The classes of `disc` with their genera, the identity first; empty when their number is not h.
std::vector<Form> Classes(const Discriminant &disc) {
  const int64_t abs_d = -disc.d;
  std::vector<Form> forms;
  for (int64_t a = 1; 3 * a * a <= abs_d; ++a) {
    for (int64_t b = -a + 1; b <= a; ++b) {
      if ((b * b + abs_d) % (4 * a) != 0) continue;
      const int64_t c = (b * b + abs_d) / (4 * a);
      if (c < a || (b < 0 && a == c)) continue;
      Form f{a, b, c};
      for (int i = 0; i < disc.count; ++i) {
        if (!GenusCharacterIsOne(disc.factors[i], a, c)) f.genus |= 1u << i;
      }
      forms.push_back(f);
    }
  }
  if (static_cast<int>(forms.size()) != disc.h) forms.clear();
  return forms;
}

// log2 of a bound on the coefficients of any product of (x - j(C)) over classes C: |j(C)| is about
// exp(pi sqrt|d| / a).
double ProductBits(const std::vector<Form> &forms, long abs_d) {
  double bits = 0;
  for (const Form &f : forms) {
    bits += 3.14159265358979 * std::sqrt(static_cast<double>(abs_d)) / (static_cast<double>(f.a) * 0.693147180559945) + 2;
  }
  return bits;
}

// The genera's bit patterns (an even number of -1 characters), in order of first meeting; empty
// when their number is not 2^(t-1).
std::vector<unsigned> Genera(const Discriminant &disc, const std::vector<Form> &forms) {
  std::vector<unsigned> patterns;
  for (const Form &f : forms) {
    if (std::find(patterns.begin(), patterns.end(), f.genus) == patterns.end()) patterns.push_back(f.genus);
  }
  if (patterns.size() != size_t{1} << (disc.count - 1) || disc.h % patterns.size() != 0) patterns.clear();
  return patterns;
}

// j(C) for the root tau = (-b + sqrt(d)) / 2a of a form.
void JOfForm(acb_t out, const Form &f, const arb_t root_d, slong prec) {
  acb_t tau;
  acb_init(tau);
  arb_set_si(acb_realref(tau), -f.b);
  arb_div_si(acb_realref(tau), acb_realref(tau), 2 * f.a, prec);
  arb_div_si(acb_imagref(tau), root_d, 2 * f.a, prec);
  acb_modular_j(out, tau, prec);
  acb_clear(tau);
}

// Genus theory: the classes fall into 2^(t-1) genera by the characters of d's prime discriminants
// p_i, and a polynomial X_g built alike from the classes of each genus g (such as the factor of
// the class polynomial of genus g, the product of x - j(C) over its classes C) is real, with
// coefficients sum_S x_S chi_S(g) sqrt(P_S) over the sets S of the p_i whose product P_S is
// positive (chi_S the product of their characters, x_S rational with denominator dividing
// 2^(t-1)). Summed over the genera, chi_S(g) X_g gives 2^(t-1) x_S sqrt(P_S), so arb computes the
// integers 2^(t-1) x_S, and sqrt(P_S) -> the product of the roots r_i of the p_i modulo n (with
// the sign of the imaginary factors) maps X_g to one of the X's modulo n, the same genus's for
// every family mapped with the same roots. `per_genus` holds the X_g in the order of `genera`;
// the first `length` coefficients come out, modulo n; nothing when one is not exact at prec.
std::optional<std::vector<mpz_class>> OverGenera(const Discriminant &disc, const std::array<mpz_class, 7> &roots,
                                                 const mpz_class &n, const std::vector<unsigned> &genera,
                                                 const std::vector<acb_poly_struct> &per_genus, slong length,
                                                 slong prec) {
  const int t = disc.count;
  mpz_class inverse = 1;
  inverse <<= (t - 1);
  if (mpz_invert(inverse.get_mpz_t(), inverse.get_mpz_t(), n.get_mpz_t()) == 0) return std::nullopt;
  std::vector<mpz_class> sums(static_cast<size_t>(length));
  fmpz_t coeff;
  arb_t re, root_p;
  fmpz_init(coeff);
  arb_init(re);
  arb_init(root_p);
  mpz_class value, root_s;
  bool exact = true;
  for (unsigned set = 0; exact && set < (1u << t); ++set) {
    long negatives = 0;
    long product = 1;
    root_s = 1;
    for (int i = 0; i < t; ++i) {
      if (!(set >> i & 1)) continue;
      negatives += disc.factors[i] < 0;
      product *= disc.factors[i] < 0 ? -disc.factors[i] : disc.factors[i];
      root_s = root_s * roots[static_cast<size_t>(i)] % n;
    }
    if (negatives % 2 != 0) continue;  // P_S < 0
    if (negatives % 4 == 2) root_s = n - root_s;  // sqrt(P_S) = -(the product of the roots)
    root_s = root_s * inverse % n;
    arb_sqrt_ui(root_p, static_cast<ulong>(product), prec);
    for (slong k = 0; exact && k < length; ++k) {
      arb_zero(re);
      for (size_t g = 0; g < genera.size(); ++g) {
        const acb_poly_struct &x = per_genus[g];
        if (k >= x.length) continue;
        if (__builtin_popcount(set & genera[g]) % 2 != 0) {
          arb_sub(re, re, acb_realref(x.coeffs + k), prec);
        } else {
          arb_add(re, re, acb_realref(x.coeffs + k), prec);
        }
      }
      arb_div(re, re, root_p, prec);
      exact = arb_get_unique_fmpz(coeff, re) != 0;
      if (!exact) break;
      fmpz_get_mpz(value.get_mpz_t(), coeff);
      sums[static_cast<size_t>(k)] += value * root_s;
    }
  }
  arb_clear(root_p);
  arb_clear(re);
  fmpz_clear(coeff);
  if (!exact) return std::nullopt;
  for (mpz_class &s : sums) s = Mod(s, n);
  return sums;
}

// The precisions tried for products of j-invariants whose coefficients have up to `bits` bits.
template <typename Try>
bool WithPrecision(double bits, int t, Try &&attempt) {
  for (slong prec = static_cast<slong>(bits) + 64 + 8 * t; prec < 8 * (static_cast<slong>(bits) + 128); prec *= 2) {
    if (attempt(prec)) return true;
  }
  return false;
}

// out := the monic polynomial of degree `degree` modulo n with coefficients low[0, degree).
void MonicOf(const std::vector<mpz_class> &low, slong degree, fmpz_mod_poly_t out, const fmpz_mod_ctx_t ctx) {
  fmpz_t coeff;
  fmpz_init(coeff);
  fmpz_mod_poly_zero(out, ctx);
  for (slong k = 0; k < degree; ++k) {
    fmpz_set_mpz(coeff, low[static_cast<size_t>(k)].get_mpz_t());
    fmpz_mod_poly_set_coeff_fmpz(out, k, coeff, ctx);
  }
  fmpz_mod_poly_set_coeff_ui(out, degree, 1, ctx);
  fmpz_clear(coeff);
}

// A factor of degree h / 2^(t-1) of the Hilbert class polynomial of `disc` modulo n, for d with
// t > 1 prime discriminants, from their square roots modulo n: the product of x - j(C) over the
// classes of one genus (OverGenera). False when the numbers do not come out exact (then the whole
// polynomial serves).
bool GenusFactor(const Discriminant &disc, const std::array<mpz_class, 7> &roots, const mpz_class &n,
                 fmpz_mod_poly_t out, const fmpz_mod_ctx_t ctx) {
  const std::vector<Form> forms = Classes(disc);
  const std::vector<unsigned> genera = Genera(disc, forms);
  if (genera.empty()) return false;
  const slong degree = disc.degree;
  std::optional<std::vector<mpz_class>> low;
  WithPrecision(ProductBits(forms, -disc.d), disc.count, [&](slong prec) {
    arb_t root_d;
    arb_init(root_d);
    arb_sqrt_ui(root_d, static_cast<ulong>(-disc.d), prec);
    std::vector<acb_poly_struct> factor(genera.size());
    acb_ptr js = _acb_vec_init(degree);
    bool sized = true;
    for (size_t g = 0; g < genera.size(); ++g) {
      acb_poly_init(&factor[g]);
      slong k = 0;
      for (const Form &f : forms) {
        if (f.genus != genera[g]) continue;
        if (k == degree) {
          sized = false;
          break;
        }
        JOfForm(js + k++, f, root_d, prec);
      }
      sized = sized && k == degree;
      if (sized) acb_poly_product_roots(&factor[g], js, degree, prec);
    }
    if (sized) low = OverGenera(disc, roots, n, genera, factor, degree, prec);
    for (acb_poly_struct &f : factor) acb_poly_clear(&f);
    _acb_vec_clear(js, degree);
    arb_clear(root_d);
    return low.has_value() || !sized;
  });
  if (!low) return false;
  MonicOf(*low, degree, out, ctx);
  return true;
}

// p := the polynomial modulo n whose roots are j-invariants of curves with complex multiplication
// by d: d's Hilbert class polynomial, or its factor of one genus (GenusFactor) when that divides
// it modulo n.
void CurvePolynomial(const mpz_class &n, const Discriminant &disc, const fmpz_poly_t hilbert,
                     const std::array<mpz_class, 7> *roots, fmpz_mod_poly_t p, const fmpz_mod_ctx_t ctx) {
  fmpz_mod_poly_set_fmpz_poly(p, hilbert, ctx);
  if (disc.count == 1 || !roots) return;
  fmpz_mod_poly_t factor, rest, quotient;
  fmpz_mod_poly_init(factor, ctx);
  fmpz_mod_poly_init(rest, ctx);
  fmpz_mod_poly_init(quotient, ctx);
  if (GenusFactor(disc, *roots, n, factor, ctx)) {
    fmpz_mod_poly_divrem(quotient, rest, p, factor, ctx);
    if (fmpz_mod_poly_is_zero(rest, ctx)) fmpz_mod_poly_swap(p, factor, ctx);
  }
  fmpz_mod_poly_clear(quotient, ctx);
  fmpz_mod_poly_clear(rest, ctx);
  fmpz_mod_poly_clear(factor, ctx);
}

// The roots modulo n of d's prime discriminants; nothing when one has none (n is not prime).
std::optional<std::array<mpz_class, 7>> FactorRoots(const Discriminant &disc, const SquareRoots &square_roots) {
  std::array<mpz_class, 7> roots;
  for (int i = 0; i < disc.count; ++i) {
    const std::optional<mpz_class> r = square_roots(disc.factors[i]);
    if (!r) return std::nullopt;
    roots[static_cast<size_t>(i)] = *r;
  }
  return roots;
}

// The time one root of a polynomial of degree k (that splits into linear factors) takes, in that
// of degree 1: at 3072 bits 0.035 s for k = 2 (a square root), 0.13 s for 4, 0.48 s for 8, 1.39 s
// for 16.
double DegreeWork(int k) { return std::pow(static_cast<double>(k), 1.4); }

// The principal genus G (the classes of genus pattern 0, h / 2^(t-1) of them) split by a subgroup
// H of it, generated by one class: every class's coset of H, numbered in order of the classes.
// Of the subgroups of order k, 1 < k < |G|, the one whose two polynomials (degree |G| / k over
// the genus field, then k) cost least (DegreeWork). Nothing when |G| is prime or 1.
struct Split {
  std::vector<int> coset;
  int cosets_per_genus = 0, order = 0;
};

std::optional<Split> SplitGenus(const Discriminant &disc, const std::vector<Form> &forms) {
  const int64_t abs_d = -disc.d;
  const int degree = disc.degree;
  std::map<std::pair<int64_t, int64_t>, int> index;
  for (size_t i = 0; i < forms.size(); ++i) index.emplace(std::make_pair(forms[i].a, forms[i].b), static_cast<int>(i));
  auto product = [&](int x, int y) {
    const Form f = Compose(forms[static_cast<size_t>(x)], forms[static_cast<size_t>(y)], abs_d);
    auto it = index.find({f.a, f.b});
    return it == index.end() ? -1 : it->second;
  };
  double best_cost = DegreeWork(degree);
  int best_gen = -1, best_order = 0;
  for (size_t x = 0; x < forms.size(); ++x) {
    if (forms[x].genus != 0) continue;
    std::vector<int> powers{0, static_cast<int>(x)};  // x^0, x^1, ...
    while (powers.back() > 0 && static_cast<int>(powers.size()) <= degree) powers.push_back(product(powers.back(), static_cast<int>(x)));
    if (powers.back() != 0) return std::nullopt;  // not a group of order `degree`: the composition is off
    const int order = static_cast<int>(powers.size()) - 1;
    for (int k = 2; k < degree && k <= order; ++k) {
      if (order % k != 0) continue;
      const double cost = DegreeWork(degree / k) + DegreeWork(k);
      if (cost < best_cost) best_cost = cost, best_gen = powers[static_cast<size_t>(order / k)], best_order = k;
    }
  }
  if (best_gen < 0) return std::nullopt;
  std::vector<int> subgroup{0};
  while (static_cast<int>(subgroup.size()) < best_order) subgroup.push_back(product(subgroup.back(), best_gen));
  Split split;
  split.order = best_order;
  split.cosets_per_genus = degree / best_order;
  split.coset.assign(forms.size(), -1);
  int cosets = 0;
  for (size_t x = 0; x < forms.size(); ++x) {
    if (split.coset[x] >= 0) continue;
    for (int y : subgroup) {
      const int z = product(static_cast<int>(x), y);
      if (z < 0 || split.coset[static_cast<size_t>(z)] >= 0 || forms[static_cast<size_t>(z)].genus != forms[x].genus) {
        return std::nullopt;
      }
      split.coset[static_cast<size_t>(z)] = cosets;
    }
    ++cosets;
  }
  return split;
}

// The two polynomials modulo n that give a root of the factor of one genus through the cosets of
// a subgroup H (SplitGenus), with Enge and Morain's Hecke representation: for each coset c,
// P_c = the product of x - j(C) over its classes and eta_c = the sum of those j(C), which H fixes;
// M = the product of x - eta_c over the cosets of one genus, and for each coefficient k of the
// P_c, T_k = the sum over the cosets c of P_c[k] M / (x - eta_c). Each is a family over the
// genera (OverGenera). Then for a root eta of M modulo n, the coset's P has the coefficients
// T_k(eta) / M'(eta).
struct Tower {
  std::vector<mpz_class> m;               // M's coefficients below its degree
  std::vector<std::vector<mpz_class>> t;  // T_k's, for k below the degree of P minus one
  int cosets = 0, order = 0;
};

std::optional<Tower> TowerOf(const Discriminant &disc, const std::array<mpz_class, 7> &roots, const mpz_class &n) {
  const std::vector<Form> forms = Classes(disc);
  const std::vector<unsigned> genera = Genera(disc, forms);
  if (genera.empty()) return std::nullopt;
  const std::optional<Split> split = SplitGenus(disc, forms);
  if (!split) return std::nullopt;
  const slong h1 = split->cosets_per_genus, h2 = split->order;
  const size_t cosets = forms.size() / static_cast<size_t>(h2);
  // The cosets of each genus, and the classes of each coset.
  std::vector<std::vector<size_t>> of_genus(genera.size()), members(cosets);
  for (size_t x = 0; x < forms.size(); ++x) {
    const size_t c = static_cast<size_t>(split->coset[x]);
    if (members[c].empty()) {
      const size_t g = static_cast<size_t>(std::find(genera.begin(), genera.end(), forms[x].genus) - genera.begin());
      of_genus[g].push_back(c);
    }
    members[c].push_back(x);
  }
  for (const auto &g : of_genus) {
    if (static_cast<slong>(g.size()) != h1) return std::nullopt;
  }
  Tower tower;
  tower.cosets = static_cast<int>(h1);
  tower.order = static_cast<int>(h2);
  // M's and the T_k's bounds: at most h1 times the product of 1 + |j(C)| over one genus's classes.
  const bool exact = WithPrecision(ProductBits(forms, -disc.d) + 2 * static_cast<double>(h1), disc.count, [&](slong prec) {
    arb_t root_d;
    arb_init(root_d);
    arb_sqrt_ui(root_d, static_cast<ulong>(-disc.d), prec);
    acb_ptr js = _acb_vec_init(h2), etas = _acb_vec_init(h1);
    std::vector<acb_poly_struct> p(cosets), m(genera.size()), t(genera.size() * static_cast<size_t>(h2 - 1));
    for (acb_poly_struct &x : p) acb_poly_init(&x);
    for (acb_poly_struct &x : m) acb_poly_init(&x);
    for (acb_poly_struct &x : t) acb_poly_init(&x);
    acb_poly_t others, term;
    acb_poly_init(others);
    acb_poly_init(term);
    for (size_t c = 0; c < cosets; ++c) {
      for (slong k = 0; k < h2; ++k) JOfForm(js + k, forms[members[c][static_cast<size_t>(k)]], root_d, prec);
      acb_poly_product_roots(&p[c], js, h2, prec);
    }
    for (size_t g = 0; g < genera.size(); ++g) {
      for (slong i = 0; i < h1; ++i) acb_neg(etas + i, p[of_genus[g][static_cast<size_t>(i)]].coeffs + h2 - 1);
      acb_poly_product_roots(&m[g], etas, h1, prec);
      for (slong i = 0; i < h1; ++i) {
        // M / (x - eta_i): the product over the other cosets.
        acb_swap(etas + i, etas + h1 - 1);
        acb_poly_product_roots(others, etas, h1 - 1, prec);
        acb_swap(etas + i, etas + h1 - 1);
        const acb_poly_struct &pc = p[of_genus[g][static_cast<size_t>(i)]];
        for (slong k = 0; k + 1 < h2; ++k) {
          acb_poly_scalar_mul(term, others, pc.coeffs + k, prec);
          acb_poly_struct &tk = t[g * static_cast<size_t>(h2 - 1) + static_cast<size_t>(k)];
          acb_poly_add(&tk, &tk, term, prec);
        }
      }
    }
    bool ok = true;
    if (auto low = OverGenera(disc, roots, n, genera, m, h1, prec)) {
      tower.m = std::move(*low);
    } else {
      ok = false;
    }
    tower.t.clear();
    for (slong k = 0; ok && k + 1 < h2; ++k) {
      std::vector<acb_poly_struct> family(genera.size());
      for (size_t g = 0; g < genera.size(); ++g) family[g] = t[g * static_cast<size_t>(h2 - 1) + static_cast<size_t>(k)];
      auto low = OverGenera(disc, roots, n, genera, family, h1, prec);
      ok = low.has_value();
      if (ok) tower.t.push_back(std::move(*low));
    }
    acb_poly_clear(term);
    acb_poly_clear(others);
    for (acb_poly_struct &x : t) acb_poly_clear(&x);
    for (acb_poly_struct &x : m) acb_poly_clear(&x);
    for (acb_poly_struct &x : p) acb_poly_clear(&x);
    _acb_vec_clear(etas, h1);
    _acb_vec_clear(js, h2);
    arb_clear(root_d);
    return ok;
  });
  if (!exact) return std::nullopt;
  return tower;
}

}  // namespace

std::optional<std::vector<mpz_class>> PowLinearMod(const std::vector<mpz_class> &f, unsigned long c,
                                                   const mpz_class &e, const mpz_class &n,
                                                   Clock::time_point deadline) {
  const size_t d = f.size();
  if (d < 2) Fail(QX_ERR_INTERNAL);
  mpz_srcptr m = n.get_mpz_t();
  // high[k] = x^(d + k) mod f, k < d - 1: the terms of degree d and above that a square leaves.
  std::vector<std::vector<mpz_class>> high(d - 1, std::vector<mpz_class>(d));
  for (size_t i = 0; i < d; ++i) {
    if (f[i] != 0) high[0][i] = n - f[i];
  }
  for (size_t k = 1; k + 1 < d; ++k) {
    mpz_srcptr top = high[k - 1][d - 1].get_mpz_t();
    for (size_t i = 0; i < d; ++i) {
      mpz_ptr v = high[k][i].get_mpz_t();
      mpz_mul(v, top, high[0][i].get_mpz_t());
      if (i > 0) mpz_add(v, v, high[k - 1][i - 1].get_mpz_t());
      mpz_tdiv_r(v, v, m);
    }
  }
  std::vector<mpz_class> t(d), square(2 * d - 1), cross(2 * d - 1);
  mpz_set_ui(t[0].get_mpz_t(), c);
  mpz_tdiv_r(t[0].get_mpz_t(), t[0].get_mpz_t(), m);
  t[1] = 1;
  mpz_class top;
  // Every value stays at or above 0, so that truncating division reduces it.
  for (long bit = static_cast<long>(mpz_sizeinbase(e.get_mpz_t(), 2)) - 2; bit >= 0; --bit) {
    if (bit % 32 == 0 && Clock::now() > deadline) return std::nullopt;
    // t^2: the squares, twice the products of distinct coefficients, then each term of degree d
    // and above reduced modulo n and folded in through high.
    for (size_t k = 0; k < 2 * d - 1; ++k) mpz_set_ui(cross[k].get_mpz_t(), 0);
    for (size_t i = 0; i < d; ++i) {
      mpz_srcptr ti = t[i].get_mpz_t();
      mpz_mul(square[2 * i].get_mpz_t(), ti, ti);
      for (size_t j = i + 1; j < d; ++j) mpz_addmul(cross[i + j].get_mpz_t(), ti, t[j].get_mpz_t());
    }
    for (size_t k = 1; k < 2 * d - 1; ++k) {
      mpz_ptr v = square[k].get_mpz_t();
      if (k % 2) {
        mpz_mul_2exp(v, cross[k].get_mpz_t(), 1);
      } else {
        mpz_addmul_ui(v, cross[k].get_mpz_t(), 2);
      }
      if (k >= d) mpz_tdiv_r(v, v, m);
    }
    for (size_t i = 0; i < d; ++i) {
      mpz_ptr v = square[i].get_mpz_t();
      for (size_t k = 0; k + 1 < d; ++k) mpz_addmul(v, square[d + k].get_mpz_t(), high[k][i].get_mpz_t());
      mpz_tdiv_r(t[i].get_mpz_t(), v, m);
    }
    if (mpz_tstbit(e.get_mpz_t(), static_cast<mp_bitcnt_t>(bit))) {
      // t (x + c): the coefficients move up one, x^d = high[0].
      mpz_swap(top.get_mpz_t(), t[d - 1].get_mpz_t());
      for (size_t i = d; i-- > 0;) {
        mpz_ptr v = t[i].get_mpz_t();
        if (i == d - 1) {
          mpz_mul_ui(v, top.get_mpz_t(), c);
        } else {
          mpz_mul_ui(v, v, c);
        }
        if (i > 0) mpz_add(v, v, t[i - 1].get_mpz_t());
        mpz_addmul(v, top.get_mpz_t(), high[0][i].get_mpz_t());
        mpz_tdiv_r(v, v, m);
      }
    }
  }
  return t;
}

namespace {

// The largest degree whose roots PowLinearMod's powers find; FLINT's products (Kronecker
// substitution) are faster above it. At 2048 to 4096 bits ours took 0.6 to 0.9 of FLINT's time
// from degree 3 to 12, about the same at 16, and 1.1 to 1.7 times FLINT's at 32.
constexpr slong kOwnPowerDegree = 16;

// t := (x + c)^e mod p, by squarings and products with x + c, with the deadline looked at every
// 32 squarings (a single power took 37 s at 4096 bits and degree 52); false when it passed.
bool PowLinear(fmpz_mod_poly_t t, const fmpz_t c, const fmpz_t e, const fmpz_mod_poly_t p, const fmpz_mod_poly_t pinv,
               Clock::time_point deadline, const fmpz_mod_ctx_t ctx) {
  fmpz_mod_poly_t base;
  fmpz_mod_poly_init(base, ctx);
  fmpz_mod_poly_set_coeff_ui(base, 1, 1, ctx);
  fmpz_mod_poly_set_coeff_fmpz(base, 0, c, ctx);
  fmpz_mod_poly_set(t, base, ctx);
  bool in_time = true;
  for (slong i = static_cast<slong>(fmpz_bits(e)) - 2; i >= 0; --i) {
    if (i % 32 == 0 && Clock::now() > deadline) {
      in_time = false;
      break;
    }
    fmpz_mod_poly_mulmod_preinv(t, t, t, p, pinv, ctx);
    if (fmpz_tstbit(e, static_cast<ulong>(i))) fmpz_mod_poly_mulmod_preinv(t, t, base, p, pinv, ctx);
  }
  fmpz_mod_poly_clear(base, ctx);
  return in_time;
}

// FLINT's context for the integers modulo n, for one scope.
struct ModContext {
  explicit ModContext(const mpz_class &n) {
    fmpz_init(modulus);
    fmpz_set_mpz(modulus, n.get_mpz_t());
    fmpz_mod_ctx_init(ctx, modulus);
  }
  ~ModContext() {
    fmpz_mod_ctx_clear(ctx);
    fmpz_clear(modulus);
  }
  ModContext(const ModContext &) = delete;
  ModContext &operator=(const ModContext &) = delete;
  fmpz_t modulus;
  fmpz_mod_ctx_t ctx;
};

// The table's entry of d; null when d is not in the table.
const Discriminant *TableEntry(long d) {
  const auto &table = Discriminants();
  const auto it = std::find_if(table.begin(), table.end(), [&](const Discriminant &x) { return x.d == d; });
  return it == table.end() ? nullptr : &*it;
}

// A root modulo n of the monic p, which splits into distinct linear factors modulo a prime n:
// gcd((x + c)^((n-1)/2) - 1, p) for a random c splits p, and the smaller part is kept until one
// linear factor is left (Cantor-Zassenhaus, one root only). p is used up. Nothing when no root
// turns up (n is not prime) or the deadline passed.
std::optional<mpz_class> OneRoot(fmpz_mod_poly_t p, const mpz_class &n, const SquareRoots &square_roots,
                                 Clock::time_point deadline, const fmpz_mod_ctx_t ctx) {
  std::optional<mpz_class> out;
  fmpz_mod_poly_t g, finv, t;
  fmpz_mod_poly_init(g, ctx);
  fmpz_mod_poly_init(finv, ctx);
  fmpz_mod_poly_init(t, ctx);
  fmpz_t e, c;
  fmpz_init(e);
  fmpz_init(c);
  const mpz_class half = (n - 1) / 2;
  fmpz_set_mpz(e, half.get_mpz_t());
  fmpz_mod_poly_make_monic(p, p, ctx);
  for (int attempt = 0; attempt < 64 && fmpz_mod_poly_degree(p, ctx) > 1 && Clock::now() <= deadline; ++attempt) {
    if (fmpz_mod_poly_degree(p, ctx) == 2) {
      // x^2 + b x + c0: a root (-b + sqrt(b^2 - 4 c0)) / 2 costs one square root, where the split
      // needed two powers modulo p on average.
      mpz_class b, c0;
      fmpz_mod_poly_get_coeff_fmpz(c, p, 1, ctx);
      fmpz_get_mpz(b.get_mpz_t(), c);
      fmpz_mod_poly_get_coeff_fmpz(c, p, 0, ctx);
      fmpz_get_mpz(c0.get_mpz_t(), c);
      const std::optional<mpz_class> r = square_roots(b * b - 4 * c0);
      if (!r) break;  // no root: n is not prime
      mpz_class root = Mod((*r - b) * ((n + 1) / 2), n);
      fmpz_set_mpz(c, root.get_mpz_t());
      fmpz_mod_neg(c, c, ctx);
      fmpz_mod_poly_zero(p, ctx);
      fmpz_mod_poly_set_coeff_ui(p, 1, 1, ctx);
      fmpz_mod_poly_set_coeff_fmpz(p, 0, c, ctx);  // x - root
      break;
    }
    const slong degree = fmpz_mod_poly_degree(p, ctx);
    if (degree <= kOwnPowerDegree) {
      // A shift below 2^32 (an unsigned long everywhere, 32 bits on Windows) makes the products
      // with x + c ones by a single limb; the splits of f by such shifts are as even as by any.
      const mpz_class shift = RandomBelow(mpz_class(1) << 32);
      std::vector<mpz_class> f(static_cast<size_t>(degree));
      for (slong k = 0; k < degree; ++k) {
        fmpz_mod_poly_get_coeff_fmpz(c, p, k, ctx);
        fmpz_get_mpz(f[static_cast<size_t>(k)].get_mpz_t(), c);
      }
      std::optional<std::vector<mpz_class>> power =
          PowLinearMod(f, mpz_get_ui(shift.get_mpz_t()), half, n, deadline);
      if (!power) break;
      fmpz_mod_poly_zero(t, ctx);
      for (size_t k = 0; k < power->size(); ++k) {
        fmpz_set_mpz(c, (*power)[k].get_mpz_t());
        fmpz_mod_poly_set_coeff_fmpz(t, static_cast<slong>(k), c, ctx);
      }
    } else {
      const mpz_class shift = RandomBelow(n);
      fmpz_set_mpz(c, shift.get_mpz_t());
      fmpz_mod_poly_reverse(finv, p, p->length, ctx);
      fmpz_mod_poly_inv_series(finv, finv, p->length, ctx);
      if (!PowLinear(t, c, e, p, finv, deadline, ctx)) break;
    }
    fmpz_mod_poly_sub_si(t, t, 1, ctx);
    fmpz_mod_poly_gcd(g, t, p, ctx);
    const slong dg = fmpz_mod_poly_degree(g, ctx), dp = fmpz_mod_poly_degree(p, ctx);
    if (dg < 1 || dg >= dp) continue;
    if (2 * dg <= dp) {
      fmpz_mod_poly_swap(p, g, ctx);
    } else {
      fmpz_mod_poly_div(t, p, g, ctx);
      fmpz_mod_poly_swap(p, t, ctx);
    }
    fmpz_mod_poly_make_monic(p, p, ctx);
  }
  if (fmpz_mod_poly_degree(p, ctx) == 1) {
    // x + c0 (monic): the root is -c0.
    fmpz_mod_poly_get_coeff_fmpz(c, p, 0, ctx);
    fmpz_mod_neg(c, c, ctx);
    mpz_class v;
    fmpz_get_mpz(v.get_mpz_t(), c);
    out = v;
  }
  fmpz_clear(c);
  fmpz_clear(e);
  fmpz_mod_poly_clear(t, ctx);
  fmpz_mod_poly_clear(finv, ctx);
  fmpz_mod_poly_clear(g, ctx);
  return out;
}

// A root of the factor of one genus through a tower (TowerOf): a root eta of M, then one of the
// coset's P, whose coefficients are T_k(eta) / M'(eta) and -eta below its leading 1. Nothing when
// a root does not turn up or M'(eta) is not invertible (two cosets alike modulo n).
std::optional<mpz_class> TowerRoot(const Tower &tower, const mpz_class &n, const SquareRoots &square_roots,
                                   Clock::time_point deadline, const fmpz_mod_ctx_t ctx) {
  fmpz_mod_poly_t p;
  fmpz_mod_poly_init(p, ctx);
  MonicOf(tower.m, tower.cosets, p, ctx);
  const std::optional<mpz_class> eta = OneRoot(p, n, square_roots, deadline, ctx);
  std::optional<mpz_class> out;
  if (eta) {
    auto at_eta = [&](const std::vector<mpz_class> &coeffs) {  // Horner
      mpz_class v = 0;
      for (size_t k = coeffs.size(); k-- > 0;) v = Mod(v * *eta + coeffs[k], n);
      return v;
    };
    std::vector<mpz_class> slope(tower.m.size());  // M'
    for (size_t k = 1; k < tower.m.size(); ++k) slope[k - 1] = tower.m[k] * static_cast<unsigned long>(k);
    slope.back() = tower.cosets;
    mpz_class inverse = at_eta(slope);
    if (mpz_invert(inverse.get_mpz_t(), inverse.get_mpz_t(), n.get_mpz_t()) != 0) {
      std::vector<mpz_class> low;
      for (const std::vector<mpz_class> &tk : tower.t) low.push_back(Mod(at_eta(tk) * inverse, n));
      low.push_back(Mod(-*eta, n));
      MonicOf(low, tower.order, p, ctx);
      out = OneRoot(p, n, square_roots, deadline, ctx);
    }
  }
  fmpz_mod_poly_clear(p, ctx);
  return out;
}

// A j-invariant of a curve with complex multiplication by d modulo n: a root of d's Hilbert class
// polynomial, through a tower of the factor of one genus when its classes split (TowerOf: the
// roots of two polynomials of degrees k and |G| / k cost about k^2 + (|G| / k)^2 powers instead
// of |G|^2), else of that factor (CurvePolynomial). Nothing when no root turns up.
std::optional<mpz_class> JInvariant(const mpz_class &n, const Discriminant &disc, const SquareRoots &square_roots,
                                    Clock::time_point deadline) {
  const ModContext mod(n);
  const fmpz_mod_ctx_struct *ctx = mod.ctx;
  fmpz_poly_t hilbert;
  fmpz_poly_init(hilbert);
  acb_modular_hilbert_class_poly(hilbert, disc.d);
  fmpz_mod_poly_t p;
  fmpz_mod_poly_init(p, ctx);
  const std::optional<std::array<mpz_class, 7>> roots = FactorRoots(disc, square_roots);
  std::optional<mpz_class> out;
  if (roots) {
    if (const std::optional<Tower> tower = TowerOf(disc, *roots, n)) {
      out = TowerRoot(*tower, n, square_roots, deadline, ctx);
      if (out) {
        // The tower's root is one of the class polynomial's, or the polynomial's own roots serve.
        fmpz_t j, value;
        fmpz_init(j);
        fmpz_init(value);
        fmpz_set_mpz(j, out->get_mpz_t());
        fmpz_mod_poly_set_fmpz_poly(p, hilbert, ctx);
        fmpz_mod_poly_evaluate_fmpz(value, p, j, ctx);
        if (!fmpz_is_zero(value)) out.reset();
        fmpz_clear(value);
        fmpz_clear(j);
      }
    }
  }
  if (!out) {
    CurvePolynomial(n, disc, hilbert, roots ? &*roots : nullptr, p, ctx);
    out = OneRoot(p, n, square_roots, deadline, ctx);
  }
  fmpz_mod_poly_clear(p, ctx);
  fmpz_poly_clear(hilbert);
  return out;
}

}  // namespace

CmCurves::Made CmCurves::Make(const mpz_class &n, const Discriminant &disc, const SquareRoots &roots,
                              Clock::time_point deadline) {
  n_ = &n;
  d_ = disc.d;
  if (d_ == -3 || d_ == -4) return Made::kFound;  // j = 0 and 1728: y^2 = x^3 + c, y^2 = x^3 + c x
  if (Clock::now() > deadline) return Made::kLate;
  const std::optional<mpz_class> j = JInvariant(n, disc, roots, deadline);
  if (Clock::now() > deadline) return Made::kLate;
  if (!j) return Made::kNone;
  mpz_class den = Mod(1728 - *j, n);
  if (*j == 0 || den == 0 || mpz_invert(k_.get_mpz_t(), den.get_mpz_t(), n.get_mpz_t()) == 0) return Made::kNone;
  k_ = Mod(*j * k_, n);  // y^2 = x^3 + 3k c^2 x + 2k c^3 has invariant j for every c != 0
  return Made::kFound;
}

void CmCurves::Twist(const mpz_class &c, mpz_class *a, mpz_class *b) const {
  const mpz_class &n = *n_;
  if (d_ == -3) {
    *a = 0, *b = c;
  } else if (d_ == -4) {
    *a = c, *b = 0;
  } else {
    const mpz_class c2 = Mod(c * c, n);
    *a = Mod(3 * k_ * c2, n);
    *b = Mod(2 * k_ * Mod(c2 * c, n), n);
  }
}

int CurvePolynomialDegree(long d, const mpz_class &n) {
  const Discriminant *disc = TableEntry(d);
  if (!disc) return 0;
  const ModContext mod(n);
  const fmpz_mod_ctx_struct *ctx = mod.ctx;
  fmpz_mod_poly_t p;
  fmpz_mod_poly_init(p, ctx);
  fmpz_poly_t hilbert;
  fmpz_poly_init(hilbert);
  acb_modular_hilbert_class_poly(hilbert, disc->d);
  const SquareRoots square_roots(n);
  const std::optional<std::array<mpz_class, 7>> roots = FactorRoots(*disc, square_roots);
  CurvePolynomial(n, *disc, hilbert, roots ? &*roots : nullptr, p, ctx);
  fmpz_poly_clear(hilbert);
  const int degree = static_cast<int>(fmpz_mod_poly_degree(p, ctx));
  fmpz_mod_poly_clear(p, ctx);
  return degree;
}

std::optional<TowerJ> TowerJInvariant(long d, const mpz_class &n) {
  const Discriminant *disc = TableEntry(d);
  if (!disc) return std::nullopt;
  const SquareRoots square_roots(n);
  const std::optional<std::array<mpz_class, 7>> roots = FactorRoots(*disc, square_roots);
  if (!roots) return std::nullopt;
  const std::optional<Tower> tower = TowerOf(*disc, *roots, n);
  if (!tower) return std::nullopt;
  const ModContext mod(n);
  const std::optional<mpz_class> j = TowerRoot(*tower, n, square_roots, Clock::now() + std::chrono::minutes(5), mod.ctx);
  if (!j) return std::nullopt;
  return TowerJ{*j, tower->cosets, tower->order};
}

}  // namespace qxi
