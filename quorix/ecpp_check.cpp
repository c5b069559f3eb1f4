// ecpp_check.cpp  The certificate checker (Goldwasser-Kilian in Atkin-Morain's form): for each
// step, q prime, q > (n^(1/4) + 1)^2, [m/q]P an affine point and [q]([m/q]P) the point at infinity
// make n prime. The arithmetic modulo n is sound for a composite n as well: affine operations test
// every denominator, and the long runs of doublings and additions in Jacobian form are vouched for
// by their last Z (Jacobian below); a value that is not invertible either shows a factor or ends
// the step.
#include "ecpp_check.h"

#include <algorithm>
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

// Jacobian points (X : Y : Z), x = X / Z^2, y = Y / Z^3, with the operations' formulas and no
// tests. Every case that the formulas do not cover (doubling a point with y = 0, adding a point
// to itself or to its opposite, the point at infinity) gives Z = 0 modulo the primes of n where
// it happens, and each operation's Z is the last Z times a factor, so once Z is 0 modulo a prime
// it stays so: an invertible last Z shows that every point on the way was an affine point, with
// the right coordinates, modulo every prime factor of n. W = a Z^4 is kept beside them (modified
// Jacobian coordinates, W a function of Z alone), so that a doubling takes eight products, not ten.
class Jacobian {
 public:
  explicit Jacobian(const Curve &c) : n_(c.n), a_(c.a) {}

  void Set(const Point &p) {
    x_ = p.x;
    y_ = p.y;
    z_ = 1;
    w_ = a_;
  }

  void Double() {
    Mul(xx_, x_, x_);
    Mul(yy_, y_, y_);
    Mul(t_, yy_, yy_);        // Y^4
    Mul(u_, x_, yy_);
    u_ <<= 2;                 // S = 4 X Y^2
    mpz_mul_ui(m_.get_mpz_t(), xx_.get_mpz_t(), 3);
    if (a_ != 0) {
      m_ += w_;               // M = 3 X^2 + a Z^4
      Mul(w_, w_, t_);
      w_ <<= 4;               // W' = a (2 Y Z)^4 = 16 Y^4 W
    }
    Mul(z_, y_, z_);
    z_ <<= 1;                 // Z' = 2 Y Z
    Mul(x_, m_, m_);
    x_ -= u_;
    x_ -= u_;
    Reduce(x_);               // X' = M^2 - 2 S
    u_ -= x_;
    Mul(y_, m_, u_);
    t_ <<= 3;
    y_ -= t_;
    Reduce(y_);               // Y' = M (S - X') - 8 Y^4
  }

  // Adds the affine point p, or -p with `minus`.
  void Add(const Point &p, bool minus) {
    Mul(zz_, z_, z_);
    Mul(u_, p.x, zz_);        // U2 = x Z^2
    Mul(v_, zz_, z_);
    Mul(v_, v_, p.y);         // S2 = y Z^3
    if (minus) mpz_neg(v_.get_mpz_t(), v_.get_mpz_t());
    u_ -= x_;                 // H = U2 - X
    v_ -= y_;                 // R = S2 - Y
    Mul(z_, z_, u_);          // Z' = Z H
    Mul(t_, u_, u_);          // H^2
    if (a_ != 0) {
      Mul(w_, w_, t_);
      Mul(w_, w_, t_);        // W' = a (Z H)^4 = W H^4
    }
    Mul(u_, u_, t_);          // H^3
    Mul(t_, x_, t_);          // V = X H^2
    Mul(x_, v_, v_);
    x_ -= u_;
    x_ -= t_;
    x_ -= t_;
    Reduce(x_);               // X' = R^2 - H^3 - 2 V
    Mul(u_, y_, u_);          // Y H^3
    t_ -= x_;
    Mul(y_, v_, t_);
    y_ -= u_;
    Reduce(y_);               // Y' = R (V - X') - Y H^3
  }

  // The affine point: kPoint when Z is invertible; kFactor when it shares a proper factor with n,
  // kEarly when it is 0 modulo n.
  Op Affine(Point &r) {
    Reduce(z_);
    if (mpz_invert(t_.get_mpz_t(), z_.get_mpz_t(), n_.get_mpz_t()) == 0) {
      mpz_gcd(t_.get_mpz_t(), z_.get_mpz_t(), n_.get_mpz_t());
      return t_ == n_ ? Op::kEarly : Op::kFactor;
    }
    Mul(u_, t_, t_);
    Mul(r.x, x_, u_);
    Mul(u_, u_, t_);
    Mul(r.y, y_, u_);
    if (r.x < 0) r.x += n_;
    if (r.y < 0) r.y += n_;
    return Op::kPoint;
  }

 private:
  // Residues are kept in (-n, n) (tdiv), normalized only in Affine.
  void Mul(mpz_class &r, const mpz_class &u, const mpz_class &v) {
    mpz_mul(r.get_mpz_t(), u.get_mpz_t(), v.get_mpz_t());
    mpz_tdiv_r(r.get_mpz_t(), r.get_mpz_t(), n_.get_mpz_t());
  }
  void Reduce(mpz_class &r) { mpz_tdiv_r(r.get_mpz_t(), r.get_mpz_t(), n_.get_mpz_t()); }

  const mpz_class &n_, &a_;
  mpz_class x_, y_, z_, w_, xx_, yy_, zz_, m_, t_, u_, v_;
};

// The digits of k >= 1 in width-w non-adjacent form, the lowest first: each digit 0 or odd with
// |digit| < 2^(w-1), any two non-zero digits at least w places apart, the highest positive.
std::vector<int> Naf(const mpz_class &k, int w) {
  std::vector<int> digits;
  digits.reserve(mpz_sizeinbase(k.get_mpz_t(), 2) + 1);
  mpz_class rest = k;
  const long full = 1L << w, half = 1L << (w - 1);
  while (rest != 0) {
    long d = 0;
    if (mpz_odd_p(rest.get_mpz_t())) {
      d = static_cast<long>(mpz_fdiv_ui(rest.get_mpz_t(), static_cast<unsigned long>(full)));
      if (d >= half) d -= full;
      if (d > 0) {
        mpz_sub_ui(rest.get_mpz_t(), rest.get_mpz_t(), static_cast<unsigned long>(d));
      } else {
        mpz_add_ui(rest.get_mpz_t(), rest.get_mpz_t(), static_cast<unsigned long>(-d));
      }
    }
    digits.push_back(static_cast<int>(d));
    mpz_tdiv_q_2exp(rest.get_mpz_t(), rest.get_mpz_t(), 1);
  }
  return digits;
}

// r := [k]p for k >= 2, by the width-w non-adjacent form of k: the odd multiples p, 3p, ... up to
// 2^(w-1) - 1 of p in affine form (each operation tested), then doublings and additions of them in
// Jacobian form (Jacobian above). kPoint only when every point on the way is an affine point
// modulo every prime factor of n. With `last_infinity` (k odd) the last addition is made in affine
// form, and it alone may give the point at infinity: the result is then kInfinity.
Op Multiple(const Curve &c, const Point &p, const mpz_class &k, Point &r, bool last_infinity) {
  const size_t bits = mpz_sizeinbase(k.get_mpz_t(), 2);
  // Small k take w = 2 (digits +-1), so that an odd k >= 3 has two non-zero digits at least.
  const int w = bits < 8 ? 2 : bits < 64 ? 3 : bits < 320 ? 4 : 5;
  const std::vector<int> digits = Naf(k, w);
  std::vector<Point> odd(size_t{1} << (w - 2));  // odd[i] = [2i + 1]p
  odd[0] = p;
  if (odd.size() > 1) {
    Point twice;
    Op op = Add(c, p, p, twice);
    for (size_t i = 1; i < odd.size() && op == Op::kPoint; ++i) op = Add(c, odd[i - 1], twice, odd[i]);
    if (op != Op::kPoint) return op == Op::kFactor ? op : Op::kEarly;
  }
  Jacobian j(c);
  size_t i = digits.size() - 1;
  j.Set(odd[static_cast<size_t>(digits[i]) / 2]);
  while (i-- > 0) {
    j.Double();
    const int d = digits[i];
    if (d != 0 && !(last_infinity && i == 0)) j.Add(odd[static_cast<size_t>(d < 0 ? -d : d) / 2], d < 0);
  }
  const Op op = j.Affine(r);
  if (op != Op::kPoint || !last_infinity) return op;
  // The last addition, [k - d]p + [d]p (d = digits[0], odd).
  const int d = digits[0];
  Point add = odd[static_cast<size_t>(d < 0 ? -d : d) / 2];
  if (d < 0 && add.y != 0) add.y = c.n - add.y;
  Point sum;
  return Add(c, r, add, sum);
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

}  // namespace

EcppVerdict CheckEcppStep(const EcppStep &s) {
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

EcppVerdict EcppCheckedSteps::Check(const EcppStep &step) {
  const EcppVerdict verdict = CheckEcppStep(step);
  if (verdict == EcppVerdict::kPrime) {
    std::lock_guard<std::mutex> guard(lock_);
    prime_.push_back(step);
  }
  return verdict;
}

bool EcppCheckedSteps::FoundPrime(const EcppStep &s) const {
  std::lock_guard<std::mutex> guard(lock_);
  return std::find(prime_.begin(), prime_.end(), s) != prime_.end();
}

EcppVerdict CheckEcppCertificate(const mpz_class &n, const std::vector<EcppStep> &steps,
                                 const EcppCheckedSteps *checked) {
  if (steps.empty()) return mpz_sizeinbase(n.get_mpz_t(), 2) <= 64 && SmallPrime(n) ? EcppVerdict::kPrime : EcppVerdict::kInvalid;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].n != (i == 0 ? n : steps[i - 1].q)) return EcppVerdict::kInvalid;
  }
  // The steps are independent once linked: checked side by side.
  std::vector<EcppVerdict> verdicts(steps.size(), EcppVerdict::kInvalid);
  ParallelFor(steps.size(), [&](size_t i) {
    verdicts[i] = checked && checked->FoundPrime(steps[i]) ? EcppVerdict::kPrime : CheckEcppStep(steps[i]);
  });
  if (verdicts[0] == EcppVerdict::kComposite) return EcppVerdict::kComposite;
  for (EcppVerdict v : verdicts) {
    if (v != EcppVerdict::kPrime) return EcppVerdict::kInvalid;
  }
  const mpz_class &last = steps.back().q;
  return mpz_sizeinbase(last.get_mpz_t(), 2) <= 64 && SmallPrime(last) ? EcppVerdict::kPrime : EcppVerdict::kInvalid;
}

}  // namespace qxi
