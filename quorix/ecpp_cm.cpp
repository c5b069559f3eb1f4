// ecpp_cm.cpp  Complex multiplication for the elliptic-curve proof: the discriminants' class
// numbers and genera, the factor of one genus of a class polynomial modulo a prime (arb's
// j-invariants), its roots (Cantor-Zassenhaus: powers modulo the polynomial of our own up to degree
// 16, FLINT's above) and the curves they give.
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

// A factor of degree h / 2^(t-1) of the Hilbert class polynomial of `disc` modulo n, for d with
// t > 1 prime discriminants p_i, from their square roots r_i modulo n; false when the numbers do
// not come out exact (then the whole polynomial serves).
// Genus theory: the classes fall into 2^(t-1) genera by the characters of the p_i, and the class
// polynomial is the product of the F_g = prod over the classes C of genus g of (x - j(C)). Each
// F_g is real, with coefficients sum_S a_S chi_S(g) sqrt(P_S) over the sets S of the p_i whose
// product P_S is positive (chi_S the product of their characters, a_S rational with denominator
// dividing 2^(t-1)). Summed over the genera, chi_S(g) F_g gives 2^(t-1) a_S sqrt(P_S), so arb
// computes the integers 2^(t-1) a_S from the j(C), and sqrt(P_S) -> the product of the r_i (with
// the sign of the imaginary factors) maps F_g to a factor of the polynomial modulo n.
bool GenusFactor(const Discriminant &disc, const std::array<mpz_class, 7> &roots, const mpz_class &n,
                 fmpz_mod_poly_t out, const fmpz_mod_ctx_t ctx) {
  const int t = disc.count;
  const long abs_d = -disc.d;
  struct Form {
    long a, b;
    unsigned genus;  // bit i set when the character of p_i is -1
  };
  std::vector<Form> forms;
  double bits = 0;  // log2 of a bound on the coefficients of every F_g
  for (long a = 1; 3 * a * a <= abs_d; ++a) {
    for (long b = -a + 1; b <= a; ++b) {
      if ((b * b + abs_d) % (4 * a) != 0) continue;
      const long c = (b * b + abs_d) / (4 * a);
      if (c < a || (b < 0 && a == c)) continue;
      unsigned genus = 0;
      for (int i = 0; i < t; ++i) {
        if (!GenusCharacterIsOne(disc.factors[i], a, c)) genus |= 1u << i;
      }
      forms.push_back({a, b, genus});
      // |j(C)| is about exp(pi sqrt|d| / a)
      bits += 3.14159265358979 * std::sqrt(static_cast<double>(abs_d)) / (static_cast<double>(a) * 0.693147180559945) + 2;
    }
  }
  const size_t genera = size_t{1} << (t - 1);
  if (static_cast<int>(forms.size()) != disc.h || disc.h % genera != 0) return false;
  const slong degree = disc.degree;
  // The genera, by their bit patterns (an even number of -1 characters), in order of first meeting.
  std::vector<unsigned> patterns;
  for (const Form &f : forms) {
    if (std::find(patterns.begin(), patterns.end(), f.genus) == patterns.end()) patterns.push_back(f.genus);
  }
  if (patterns.size() != genera) return false;
  bool exact = false;
  for (slong prec = static_cast<slong>(bits) + 64 + 8 * t; !exact && prec < 8 * (static_cast<slong>(bits) + 128); prec *= 2) {
    std::vector<acb_poly_struct> factor(genera);
    acb_ptr js = _acb_vec_init(degree);
    acb_t tau;
    arb_t re, im, root_d;
    acb_init(tau);
    arb_init(re);
    arb_init(im);
    arb_init(root_d);
    arb_sqrt_ui(root_d, static_cast<ulong>(abs_d), prec);
    bool sized = true;
    for (size_t g = 0; g < genera; ++g) {
      acb_poly_init(&factor[g]);
      slong k = 0;
      for (const Form &f : forms) {
        if (f.genus != patterns[g]) continue;
        if (k == degree) {
          sized = false;
          break;
        }
        // tau = (-b + sqrt(d)) / 2a
        arb_set_si(re, -f.b);
        arb_div_si(re, re, 2 * f.a, prec);
        arb_div_si(im, root_d, 2 * f.a, prec);
        acb_set_arb_arb(tau, re, im);
        acb_modular_j(js + k, tau, prec);
        ++k;
      }
      if (k != degree) sized = false;
      if (sized) acb_poly_product_roots(&factor[g], js, degree, prec);
    }
    fmpz_t coeff;
    fmpz_init(coeff);
    mpz_class value, root_s;
    std::vector<mpz_class> sums(static_cast<size_t>(degree));
    exact = sized;
    // 2^(t-1) a_S for each S with P_S > 0, mapped modulo n and summed into out.
    mpz_class inverse = 1;
    inverse <<= (t - 1);
    if (mpz_invert(inverse.get_mpz_t(), inverse.get_mpz_t(), n.get_mpz_t()) == 0) exact = false;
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
      arb_sqrt_ui(im, static_cast<ulong>(product), prec);
      for (slong k = 0; exact && k < degree; ++k) {
        arb_zero(re);
        for (size_t g = 0; g < genera; ++g) {
          const bool minus = __builtin_popcount(set & patterns[g]) % 2 != 0;
          if (minus) {
            arb_sub(re, re, acb_realref(factor[g].coeffs + k), prec);
          } else {
            arb_add(re, re, acb_realref(factor[g].coeffs + k), prec);
          }
        }
        arb_div(re, re, im, prec);
        if (!arb_get_unique_fmpz(coeff, re)) {
          exact = false;
          break;
        }
        fmpz_get_mpz(value.get_mpz_t(), coeff);
        sums[static_cast<size_t>(k)] += value * root_s;
      }
    }
    fmpz_mod_poly_zero(out, ctx);
    for (slong k = 0; exact && k < degree; ++k) {
      const mpz_class c = Mod(sums[static_cast<size_t>(k)], n);
      fmpz_set_mpz(coeff, c.get_mpz_t());
      fmpz_mod_poly_set_coeff_fmpz(out, k, coeff, ctx);
    }
    fmpz_clear(coeff);
    fmpz_mod_poly_set_coeff_ui(out, degree, 1, ctx);
    for (acb_poly_struct &f : factor) acb_poly_clear(&f);
    arb_clear(root_d);
    arb_clear(im);
    arb_clear(re);
    acb_clear(tau);
    _acb_vec_clear(js, degree);
  }
  return exact;
}

// p := the polynomial modulo n whose roots are j-invariants of curves with complex multiplication
// by d: d's Hilbert class polynomial (arb computes it exactly), or its factor of one genus
// (GenusFactor) when that divides it modulo n.
void CurvePolynomial(const mpz_class &n, const Discriminant &disc, const SquareRoots &square_roots,
                     fmpz_mod_poly_t p, const fmpz_mod_ctx_t ctx) {
  fmpz_poly_t hilbert;
  fmpz_poly_init(hilbert);
  acb_modular_hilbert_class_poly(hilbert, disc.d);
  fmpz_mod_poly_set_fmpz_poly(p, hilbert, ctx);
  fmpz_poly_clear(hilbert);
  if (disc.count == 1) return;
  std::array<mpz_class, 7> roots;
  for (int i = 0; i < disc.count; ++i) {
    const std::optional<mpz_class> r = square_roots(disc.factors[i]);
    if (!r) return;
    roots[static_cast<size_t>(i)] = *r;
  }
  fmpz_mod_poly_t factor, rest, quotient;
  fmpz_mod_poly_init(factor, ctx);
  fmpz_mod_poly_init(rest, ctx);
  fmpz_mod_poly_init(quotient, ctx);
  if (GenusFactor(disc, roots, n, factor, ctx)) {
    fmpz_mod_poly_divrem(quotient, rest, p, factor, ctx);
    if (fmpz_mod_poly_is_zero(rest, ctx)) fmpz_mod_poly_swap(p, factor, ctx);
  }
  fmpz_mod_poly_clear(quotient, ctx);
  fmpz_mod_poly_clear(rest, ctx);
  fmpz_mod_poly_clear(factor, ctx);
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

// A j-invariant of a curve with complex multiplication by d modulo n: a root of CurvePolynomial
// (Cantor-Zassenhaus). Nothing when no root turns up.
std::optional<mpz_class> JInvariant(const mpz_class &n, const Discriminant &disc, const SquareRoots &square_roots,
                                    Clock::time_point deadline) {
  fmpz_t modulus, j;
  fmpz_init(modulus);
  fmpz_init(j);
  fmpz_set_mpz(modulus, n.get_mpz_t());
  fmpz_mod_ctx_t ctx;
  fmpz_mod_ctx_init(ctx, modulus);
  fmpz_mod_poly_t p;
  fmpz_mod_poly_init(p, ctx);
  CurvePolynomial(n, disc, square_roots, p, ctx);
  std::optional<mpz_class> out;
  // The class polynomial splits into distinct linear factors modulo a prime n with
  // 4n = u^2 + |d| v^2: gcd((x + c)^((n-1)/2) - 1, f) for a random c splits f, and the smaller
  // part is kept until one linear factor is left (Cantor-Zassenhaus, one root only).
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
    fmpz_mod_poly_get_coeff_fmpz(j, p, 0, ctx);
    fmpz_mod_neg(j, j, ctx);
    mpz_class v;
    fmpz_get_mpz(v.get_mpz_t(), j);
    out = v;
  }
  fmpz_clear(c);
  fmpz_clear(e);
  fmpz_mod_poly_clear(t, ctx);
  fmpz_mod_poly_clear(finv, ctx);
  fmpz_mod_poly_clear(g, ctx);
  fmpz_mod_poly_clear(p, ctx);
  fmpz_mod_ctx_clear(ctx);
  fmpz_clear(j);
  fmpz_clear(modulus);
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
  const auto &table = Discriminants();
  const auto disc = std::find_if(table.begin(), table.end(), [&](const Discriminant &x) { return x.d == d; });
  if (disc == table.end()) return 0;
  fmpz_t modulus;
  fmpz_init(modulus);
  fmpz_set_mpz(modulus, n.get_mpz_t());
  fmpz_mod_ctx_t ctx;
  fmpz_mod_ctx_init(ctx, modulus);
  fmpz_mod_poly_t p;
  fmpz_mod_poly_init(p, ctx);
  CurvePolynomial(n, *disc, SquareRoots(n), p, ctx);
  const int degree = static_cast<int>(fmpz_mod_poly_degree(p, ctx));
  fmpz_mod_poly_clear(p, ctx);
  fmpz_mod_ctx_clear(ctx);
  fmpz_clear(modulus);
  return degree;
}

}  // namespace qxi
