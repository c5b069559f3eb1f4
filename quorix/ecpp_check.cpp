// ecpp_check.cpp  The certificate checker (Goldwasser-Kilian in Atkin-Morain's form): for each
// step, q prime, q > (n^(1/4) + 1)^2, [m/q]P an affine point and [q]([m/q]P) the point at infinity
// make n prime. Affine arithmetic modulo n with every denominator tested, which is sound for a
// composite n as well: a denominator that is not invertible either shows a factor or ends the step.
#include "ecpp_check.h"

#include <atomic>

#include "threads.h"

namespace qxi {
namespace {

// The outcome of one curve operation or of a whole scalar multiple.
// kEarly: the point at infinity where the certificate may not have it (or a case that cannot
// arise from points on the curve).
enum class Op { kPoint, kInfinity, kFactor, kEarly };

struct Curve {
  const mpz_class &n, &a;
};

// Affine points; infinity is never stored, it ends the computation instead.
struct Point {
  mpz_class x, y;
};

// s := num / den mod n. kFactor when gcd(den, n) is strictly between 1 and n, kInfinity when it is
// n (the denominator is 0 mod n).
Op Slope(const Curve &c, const mpz_class &num, const mpz_class &den, mpz_class &s) {
  mpz_class d = den % c.n, inv;
  if (d < 0) d += c.n;
  // The gcd only when there is no inverse: it is as costly as the inverse itself.
  if (mpz_invert(inv.get_mpz_t(), d.get_mpz_t(), c.n.get_mpz_t()) == 0) {
    mpz_class g;
    mpz_gcd(g.get_mpz_t(), d.get_mpz_t(), c.n.get_mpz_t());
    return g == c.n ? Op::kInfinity : Op::kFactor;
  }
  s = num * inv % c.n;
  if (s < 0) s += c.n;
  return Op::kPoint;
}

// r := p + q (p, q affine; p == q is a doubling). kInfinity when the sum is the point at infinity.
Op Add(const Curve &c, const Point &p, const Point &q, Point &r) {
  mpz_class s;
  Op op;
  if (p.x != q.x) {
    op = Slope(c, q.y - p.y, q.x - p.x, s);
    if (op == Op::kInfinity) return Op::kEarly;  // x differ mod n, so gcd = n cannot arise
  } else {
    mpz_class sum = (p.y + q.y) % c.n;
    if (sum == 0) return Op::kInfinity;  // opposite points (a doubling of y = 0 included)
    if (p.y != q.y) {
      // Equal x with y != +-y': y^2 = y'^2 makes (y - y')(y + y') = 0 mod n, so n is composite.
      return Op::kFactor;
    }
    op = Slope(c, 3 * p.x * p.x + c.a, 2 * p.y, s);
    if (op == Op::kInfinity) return Op::kEarly;  // 2y = 0 with y + y != 0 cannot arise for odd n
  }
  if (op != Op::kPoint) return op;
  mpz_class x = (s * s - p.x - q.x) % c.n;
  if (x < 0) x += c.n;
  mpz_class y = (s * (p.x - x) - p.y) % c.n;
  if (y < 0) y += c.n;
  r.x = std::move(x);
  r.y = std::move(y);
  return Op::kPoint;
}

// r := [k]p for k >= 1, left to right. kPoint only when every operation gave an affine point;
// with `last_infinity` (k odd) the final addition of [k-1]p and p alone may give the point at
// infinity, and the result is then kInfinity.
Op Multiple(const Curve &c, const Point &p, const mpz_class &k, Point &r, bool last_infinity) {
  r = p;
  const size_t top = mpz_sizeinbase(k.get_mpz_t(), 2);
  for (size_t i = top - 1; i-- > 0;) {
    Point t;
    Op op = Add(c, r, r, t);
    if (op == Op::kFactor) return op;
    if (op == Op::kInfinity) return Op::kEarly;
    r = std::move(t);
    if (mpz_tstbit(k.get_mpz_t(), i)) {
      op = Add(c, r, p, t);
      if (op == Op::kFactor) return op;
      if (op == Op::kInfinity) return last_infinity && i == 0 ? Op::kInfinity : Op::kEarly;
      r = std::move(t);
    }
  }
  return Op::kPoint;
}

// A number below 2^64 by Miller-Rabin with the prime bases up to 37 (no exceptions below 3.3e24).
bool SmallPrime(const mpz_class &n) {
  if (n < 2) return false;
  static const unsigned long kBases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
  for (unsigned long p : kBases) {
    if (n == p) return true;
    if (mpz_divisible_ui_p(n.get_mpz_t(), p)) return false;
  }
  mpz_class d = n - 1, x;
  const unsigned long s = mpz_scan1(d.get_mpz_t(), 0);
  mpz_tdiv_q_2exp(d.get_mpz_t(), d.get_mpz_t(), s);
  const mpz_class n1 = n - 1;
  for (unsigned long p : kBases) {
    mpz_class base = p;
    mpz_powm(x.get_mpz_t(), base.get_mpz_t(), d.get_mpz_t(), n.get_mpz_t());
    if (x == 1 || x == n1) continue;
    bool witness = true;
    for (unsigned long r = 1; r < s && witness; ++r) {
      mpz_powm_ui(x.get_mpz_t(), x.get_mpz_t(), 2, n.get_mpz_t());
      if (x == n1) witness = false;
    }
    if (witness) return false;
  }
  return true;
}

bool Reduced(const mpz_class &v, const mpz_class &n) { return v >= 0 && v < n; }

// One step. A proper factor of its n gives kComposite.
EcppVerdict CheckStep(const EcppStep &s) {
  const mpz_class &n = s.n;
  if (n < 5 || mpz_even_p(n.get_mpz_t()) || mpz_divisible_ui_p(n.get_mpz_t(), 3)) return EcppVerdict::kInvalid;
  if (!Reduced(s.a, n) || !Reduced(s.b, n) || !Reduced(s.x, n) || !Reduced(s.y, n)) return EcppVerdict::kInvalid;
  // A curve: 4a^3 + 27b^2 invertible mod n; the point on it.
  mpz_class disc = (4 * s.a * s.a * s.a + 27 * s.b * s.b) % n, g;
  mpz_gcd(g.get_mpz_t(), disc.get_mpz_t(), n.get_mpz_t());
  if (g != 1) return g != n ? EcppVerdict::kComposite : EcppVerdict::kInvalid;
  if ((s.y * s.y - (s.x * s.x * s.x + s.a * s.x + s.b)) % n != 0) return EcppVerdict::kInvalid;
  // q divides m; q > (n^(1/4) + 1)^2, decided as q > (r + 2)^2 with r = floor(n^(1/4)); Hasse:
  // n + 1 - 2 sqrt(n) <= m <= n + 1 + 2 sqrt(n), decided with s = floor(sqrt(n)).
  if (s.q < 3 || mpz_even_p(s.q.get_mpz_t()) || s.m < 1 || s.m % s.q != 0) return EcppVerdict::kInvalid;
  mpz_class r, root;
  mpz_root(r.get_mpz_t(), n.get_mpz_t(), 4);
  if (s.q <= (r + 2) * (r + 2)) return EcppVerdict::kInvalid;
  mpz_sqrt(root.get_mpz_t(), n.get_mpz_t());
  if (s.m >= n + 3 + 2 * root || s.m <= n - 1 - 2 * root) return EcppVerdict::kInvalid;
  // Q = [m/q]P affine; then [q]Q the point at infinity, at the last addition only.
  const Curve c{n, s.a};
  const Point p{s.x, s.y};
  Point q, end;
  auto failed = [](Op op) { return op == Op::kFactor ? EcppVerdict::kComposite : EcppVerdict::kInvalid; };
  const mpz_class cofactor = s.m / s.q;
  Op op = cofactor == 1 ? (q = p, Op::kPoint) : Multiple(c, p, cofactor, q, false);
  if (op != Op::kPoint) return failed(op);
  op = Multiple(c, q, s.q, end, true);
  if (op != Op::kInfinity) return failed(op);
  return EcppVerdict::kPrime;
}

}  // namespace

EcppVerdict CheckEcppCertificate(const mpz_class &n, const std::vector<EcppStep> &steps) {
  if (steps.empty()) return mpz_sizeinbase(n.get_mpz_t(), 2) <= 64 && SmallPrime(n) ? EcppVerdict::kPrime : EcppVerdict::kInvalid;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].n != (i == 0 ? n : steps[i - 1].q)) return EcppVerdict::kInvalid;
  }
  // The steps are independent once linked: checked side by side.
  std::vector<EcppVerdict> verdicts(steps.size(), EcppVerdict::kInvalid);
  ParallelFor(steps.size(), [&](size_t i) { verdicts[i] = CheckStep(steps[i]); });
  if (verdicts[0] == EcppVerdict::kComposite) return EcppVerdict::kComposite;
  for (EcppVerdict v : verdicts) {
    if (v != EcppVerdict::kPrime) return EcppVerdict::kInvalid;
  }
  const mpz_class &last = steps.back().q;
  return mpz_sizeinbase(last.get_mpz_t(), 2) <= 64 && SmallPrime(last) ? EcppVerdict::kPrime : EcppVerdict::kInvalid;
}

}  // namespace qxi
