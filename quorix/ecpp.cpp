// ecpp.cpp  The elliptic-curve proof's search (Atkin-Morain). The downrun finds, for the number N
// of each step, a discriminant D with (D/N) = 1 and 4N = u^2 + |D| v^2 (Cornacchia), an order m of
// a curve with complex multiplication by D, and a probable prime q = m / (smooth part) above
// (N^(1/4) + 1)^2; q is the next step's N, down to 2^64. The candidates of a round of
// discriminants are tried on all threads. Every step's curve (a root of the Hilbert class
// polynomial of D modulo N gives j, hence a and b) and a point of order divisible by q are found
// as soon as the step is known, while the downrun goes on. Roots modulo N dominate the cost and
// grow with the degree of the polynomial (the class number over 2^(t-1) for t prime
// discriminants, by genus theory), so discriminants are tried in order of that degree and of the
// square roots modulo N they need, the cheap ones first at every step, and scored by bits removed
// per cost. The cheap degrees of the table's second tier (larger class numbers, more prime
// discriminants) come next, then the larger degrees of both tiers, so the search ends only when
// its time does. The complex multiplication itself (the table, class polynomials, curves) is in
// ecpp_cm.cpp.
#include "ecpp.h"

#include <flint/flint.h>

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "core.h"
#include "ecpp_cm.h"
#include "primes.h"
#include "threads.h"

namespace qxi {
namespace {

// A number of the downrun takes the best of its candidates once it has tried at least kRound
// discriminants that can serve it (or found three candidates).
constexpr size_t kRound = 48;
// A step that removes few bits costs as much as one that removes many: the orders whose q removes
// fewer bits than kMinGain times those of the smoothness bound (a quarter of them at 4096 bits)
// are tested only when a number's discriminants give nothing else, and the others remove 29 bits
// on average instead of 21. 4096-bit proofs took 15 to 20% fewer steps and 35 to 45% fewer
// probable-prime tests.
constexpr double kMinGain = 0.7;
// A number tries the discriminants whose root has degree up to kCheapClass first; when they give
// nothing, one of the kMaxBack numbers above it looks for another q first (Downrun).
constexpr int kCheapClass = 16;
constexpr size_t kMaxBack = 4;

// One candidate of the downrun: the order m of a curve with complex multiplication by d, and q.
struct Candidate {
  const Discriminant *disc = nullptr;
  mpz_class m, q;
  double score = 0;
  // Set when q's cheap discriminants gave nothing: q waits behind the fresh candidates, and its
  // search (kept as parked level `resume` of the downrun) goes on past the cheap discriminants
  // when it is taken again.
  bool deferred = false;
  size_t resume = 0;
};

// The smallest primes up to this divide out of an order; the rest must be one probable prime.
unsigned long SmoothBound(size_t bits) {
  return std::clamp<unsigned long>(static_cast<unsigned long>(bits) * bits / 8, 1ul << 12, 1ul << 21);
}

// The residues of x modulo primes[0, count).
std::vector<uint32_t> Residues(const mpz_class &x, const std::vector<unsigned> &primes, size_t count) {
  std::vector<uint32_t> out(count);
  size_t j = 0;
  ForEachResidue(x, primes, count, [&](unsigned long, unsigned long r) { out[j++] = static_cast<uint32_t>(r); });
  return out;
}

// The smoothness test of one number n's orders m = n + 1 - t: m mod p is (n + 1 - t) mod p, so the
// residues of n + 1 are made once per number, and those of a discriminant's traces come from u and
// v, half the length of n and shared by all its traces (a quarter of the cost of dividing each m).
struct Orders {
  const mpz_class &n;
  const std::vector<unsigned> &primes;
  size_t count;                   // the primes below the smoothness bound
  std::vector<uint32_t> n1;       // (n + 1) mod primes[j]
};

// The best candidate that discriminant d gives for n, if any: 4n = u^2 + |d| v^2 by Cornacchia,
// then the orders n + 1 - t for the traces t of the curves (six for d = -3, four for d = -4). A q
// that removes fewer than min_gain bits, or whose score is not above `floor` (the best that n
// has found: it can only be a spare), goes to *untested without its probable-prime test.
std::optional<Candidate> TryDiscriminant(const Orders &orders, const mpz_class &root, const Discriminant &disc,
                                         const mpz_class &qmin, double min_gain, double floor,
                                         std::vector<Candidate> *untested) {
  const mpz_class &n = orders.n;
  const long d = disc.d;
  mpz_class x0 = root;
  if (mpz_odd_p(x0.get_mpz_t()) != (d & 1 ? 1 : 0)) x0 = n - x0;  // x0 = d mod 2
  const mpz_class four_n = 4 * n;
  mpz_class a = 2 * n, b = x0, l, t;
  mpz_sqrt(l.get_mpz_t(), four_n.get_mpz_t());
  while (b > l) {
    mpz_fdiv_r(t.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    a = std::move(b);
    b = std::move(t);
  }
  mpz_class rest = four_n - b * b;
  const unsigned long abs_d = static_cast<unsigned long>(-d);
  if (!mpz_divisible_ui_p(rest.get_mpz_t(), abs_d)) return std::nullopt;
  mpz_divexact_ui(rest.get_mpz_t(), rest.get_mpz_t(), abs_d);
  if (!mpz_perfect_square_p(rest.get_mpz_t())) return std::nullopt;
  mpz_class u = b, v;
  mpz_sqrt(v.get_mpz_t(), rest.get_mpz_t());
  // A trace t = (cu u + cv v) / (half ? 2 : 1).
  struct Trace {
    int cu, cv;
    bool half;
    std::vector<unsigned> divisors;  // the odd primes below the bound that divide n + 1 - t
  };
  std::vector<Trace> traces{{1, 0, false, {}}, {-1, 0, false, {}}};
  if (d == -4) {
    traces.push_back({0, 2, false, {}});
    traces.push_back({0, -2, false, {}});
  } else if (d == -3) {
    for (int sign : {1, -1}) {
      traces.push_back({sign, 3 * sign, true, {}});
      traces.push_back({sign, -3 * sign, true, {}});
    }
  }
  const std::vector<unsigned> &primes = orders.primes;
  const std::vector<uint32_t> &n1 = orders.n1;
  if (traces.size() == 2) {
    // n + 1 - u = 0 mod p when the residues are equal, n + 1 + u when they add up to p (or 0).
    size_t j = 0;
    ForEachResidue(u, primes, orders.count, [&](unsigned long p, unsigned long r) {
      const unsigned long base = n1[j++];
      if (base == r) traces[0].divisors.push_back(static_cast<unsigned>(p));
      if (base + r == p || (base == 0 && r == 0)) traces[1].divisors.push_back(static_cast<unsigned>(p));
    });
  } else {
    const std::vector<uint32_t> ru = Residues(u, primes, orders.count), rv = Residues(v, primes, orders.count);
    for (size_t j = 0; j < orders.count; ++j) {
      const long p = primes[j];
      for (Trace &tr : traces) {
        long tp = (tr.cu * static_cast<long>(ru[j]) + tr.cv * static_cast<long>(rv[j])) % p;
        if (tp < 0) tp += p;
        if (tr.half) tp = tp * ((p + 1) / 2) % p;
        if ((static_cast<long>(n1[j]) - tp) % p == 0) tr.divisors.push_back(static_cast<unsigned>(p));
      }
    }
  }
  std::optional<Candidate> best;
  const double bits = static_cast<double>(mpz_sizeinbase(n.get_mpz_t(), 2));
  for (const Trace &tr : traces) {
    mpz_class trace = tr.cu * u + tr.cv * v;
    if (tr.half) mpz_divexact_ui(trace.get_mpz_t(), trace.get_mpz_t(), 2);
    const mpz_class m = n + 1 - trace;
    // q: m without its prime factors below the bound
    mpz_class q = m;
    mpz_tdiv_q_2exp(q.get_mpz_t(), q.get_mpz_t(), mpz_scan1(q.get_mpz_t(), 0));
    for (unsigned p : tr.divisors) {
      while (mpz_divisible_ui_p(q.get_mpz_t(), p)) mpz_divexact_ui(q.get_mpz_t(), q.get_mpz_t(), p);
    }
    if (q <= qmin || 2 * q >= n) continue;
    const double gain = bits - static_cast<double>(mpz_sizeinbase(q.get_mpz_t(), 2));
    const double score = gain / (std::pow(disc.degree, 1.4) + 30);
    if (gain < min_gain || score <= floor) {
      untested->push_back(Candidate{&disc, m, std::move(q), score});
      continue;
    }
    if (best && score <= best->score) continue;
    if (mpz_probab_prime_p(q.get_mpz_t(), 0) == 0) continue;  // BPSW
    best = Candidate{&disc, m, std::move(q), score};
  }
  return best;
}

// The chain's links before the curves are known.
struct Link {
  mpz_class n, m, q;
  const Discriminant *disc;  // an entry of Discriminants()
};

// The call's share of the processor: the downrun's workers and the curves' workers run at the same
// time, and each holds one of ThreadCount() tokens while it computes, so that no more than that
// many compute at once.
class Tokens {
 public:
  explicit Tokens(unsigned count) : free_(count) {}
  class Hold {
   public:
    explicit Hold(Tokens &t) : t_(t) {
      std::unique_lock<std::mutex> guard(t_.lock_);
      t_.freed_.wait(guard, [&] { return t_.free_ > 0; });
      --t_.free_;
    }
    ~Hold() {
      {
        std::lock_guard<std::mutex> guard(t_.lock_);
        ++t_.free_;
      }
      t_.freed_.notify_one();
    }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

   private:
    Tokens &t_;
  };

 private:
  std::mutex lock_;
  std::condition_variable freed_;
  unsigned free_;
};

// The discriminants of table[from, to) that can serve n, in table order. A discriminant d serves
// only when 4n = u^2 + |d| v^2, which puts n in the principal genus of d: every prime discriminant
// of d is a square modulo n, not only their product. Jacobi symbols sort the others out, before
// any square root is made; among the rest, a d of t prime discriminants serves with probability
// 2^(t-1)/h.
std::vector<uint32_t> Plan(const mpz_class &n, size_t from, size_t to) {
  const auto &table = Discriminants();
  std::map<long, bool> square;
  auto is_square = [&](long p) {
    auto it = square.find(p);
    if (it == square.end()) it = square.emplace(p, mpz_si_kronecker(p, n.get_mpz_t()) == 1).first;
    return it->second;
  };
  std::vector<uint32_t> out;
  for (size_t i = from; i < to; ++i) {
    const Discriminant &disc = table[i];
    if (mpz_si_kronecker(disc.d, n.get_mpz_t()) != 1) continue;
    bool genus = true;
    for (int f = 0; f < disc.count && genus; ++f) genus = is_square(disc.factors[f]);
    if (genus) out.push_back(static_cast<uint32_t>(i));
  }
  return out;
}

// The discriminants that can serve one n (Plan), cheapest first. A discriminant serves with
// probability 1/degree, and a try costs one modular power for each of its prime discriminants
// whose square root modulo n is not yet known, far more than the rest of the try; so the cost of a
// curve found is about degree * (1 + kRootCost * unknown roots). The discriminants made of roots
// already known come first once a few are known, and the entries that wait for a root another
// thread is making come last: 3072-bit proofs made 37 to 59% fewer roots. Since the class
// polynomials' roots come through towers, a root counts four times a try rather than twice:
// 4096-bit proofs took 8 to 9% less (twelve numbers, one thread, twice), 2048 and 3072 bits 1 to 3%.
class Order {
 public:
  static constexpr int kRootCost = 4;

  // Appends table entries, in table order (their degrees not below those already in); an order
  // that is empty starts again with these, in order of degree.
  void Add(std::vector<uint32_t> indices) {
    const auto &table = Discriminants();
    if (left_ == 0) {
      entries_.clear();
      waiting_.clear();
      pending_.clear();
      first_ = 0;
      std::stable_sort(indices.begin(), indices.end(),
                       [&](uint32_t x, uint32_t y) { return table[x].degree < table[y].degree; });
    }
    for (uint32_t index : indices) {
      const Discriminant &disc = table[index];
      Entry e{index, disc.degree, 0, 0, false};
      const uint32_t at = static_cast<uint32_t>(entries_.size());
      for (int f = 0; f < disc.count; ++f) {
        const long p = disc.factors[f];
        if (made_.count(p)) continue;
        auto it = pending_.find(p);
        if (it != pending_.end()) {
          ++e.pending;
          it->second.push_back(at);
        } else {
          ++e.unknown;
          waiting_[p].push_back(at);
        }
      }
      entries_.push_back(e);
    }
    left_ += indices.size();
  }

  bool empty() const { return left_ == 0; }

  // The cheapest entry not yet taken (the first of equal cost) that needs no root being made by
  // another thread, or when every entry left does, the cheapest of those. The roots it needs that
  // no thread makes yet are the caller's to make, and count as being made until Made. Null when
  // no entry is left.
  const Discriminant *Take() {
    if (left_ == 0) return nullptr;
    while (entries_[first_].taken) ++first_;
    constexpr size_t kNone = ~size_t{0};
    size_t best = kNone, waits = kNone;
    long best_cost = std::numeric_limits<long>::max(), waits_cost = best_cost;
    // Entries are in order of degree, and no entry costs less than its degree.
    for (size_t i = first_; i < entries_.size() && entries_[i].degree < best_cost; ++i) {
      const Entry &e = entries_[i];
      if (e.taken) continue;
      const long cost = Cost(e);
      if (e.pending == 0 && cost < best_cost) best = i, best_cost = cost;
      if (e.pending != 0 && cost < waits_cost) waits = i, waits_cost = cost;
    }
    Entry &e = entries_[best != kNone ? best : waits];
    e.taken = true;
    --left_;
    const Discriminant &disc = Discriminants()[e.index];
    for (int f = 0; f < disc.count; ++f) {
      auto it = waiting_.find(disc.factors[f]);
      if (it == waiting_.end()) continue;
      for (uint32_t user : it->second) --entries_[user].unknown, ++entries_[user].pending;
      pending_.emplace(it->first, std::move(it->second));
      waiting_.erase(it);
    }
    return &disc;
  }

  // The root of prime discriminant p is made.
  void Made(long p) {
    auto it = pending_.find(p);
    if (it == pending_.end()) return;
    for (uint32_t user : it->second) --entries_[user].pending;
    pending_.erase(it);
    made_.insert(p);
  }

 private:
  struct Entry {
    uint32_t index;
    int degree;
    int unknown;  // roots that no thread makes yet
    int pending;  // roots being made
    bool taken;
  };
  static long Cost(const Entry &e) { return static_cast<long>(e.degree) * (1 + kRootCost * e.unknown); }

  std::vector<Entry> entries_;
  // The entries that need a root, by the root's prime discriminant, until it is made.
  std::map<long, std::vector<uint32_t>> waiting_, pending_;
  std::set<long> made_;
  size_t first_ = 0;  // no entry before it is left
  size_t left_ = 0;
};

// Told of every link that the downrun adds at a depth (link != nullptr) or takes back (nullptr).
using ChainEvent = std::function<void(size_t depth, const Link *link)>;

// The downrun from n to a q below 2^64, depth first: every number of the chain keeps the other
// candidates it found, so that a q for which no discriminant serves is replaced by the next
// best one of its parent. n0 sees only the table's first `first_tier` entries as its first tier
// (for tests; the rest of the first tier joins its second). False when the time ran out (or stop
// was set), or when no discriminant of the table gave n0 a candidate.
bool Downrun(const mpz_class &n0, Clock::time_point deadline, const std::atomic<bool> &stop_all,
             Tokens &tokens, const ChainEvent &event, size_t first_tier) {
  const auto &table = Discriminants();
  // A number first tries the first tier's discriminants of root degree up to kCheapClass (stage 0),
  // then the second tier's (stage 1): their class numbers are larger, but they are products of
  // four or more prime discriminants, mostly small ones whose roots stage 0 has made, so a try
  // costs little more than Cornacchia. When neither serves, a number above it that has cheap
  // ones left looks for another q: that costs far less than the larger degrees, whose roots
  // dominate the time (a 4096-bit root took 37 s at degree 52, 2 s at degree 8). Only when none
  // above has any left does the number go on to the larger degrees of both tiers (stage 2), in
  // one order, so that the second tier's products of roots already made come before the first
  // tier's discriminants that each need a new root.
  using Range = std::pair<size_t, size_t>;
  using Stage = std::array<Range, 2>;  // the table entries of a stage: one or two ranges
  using Stages = std::array<Stage, 3>;
  auto cheap_end = [&](size_t from, size_t to) {  // the end of [from, to)'s degrees up to kCheapClass
    return static_cast<size_t>(
        std::upper_bound(table.begin() + static_cast<std::ptrdiff_t>(from), table.begin() + static_cast<std::ptrdiff_t>(to),
                         kCheapClass, [](int degree, const Discriminant &x) { return degree < x.degree; }) -
        table.begin());
  };
  auto stages_of = [&](size_t first) {
    const size_t cheap = cheap_end(0, first);
    Stages out{};  // empty ranges
    out[0][0] = {0, cheap};
    if (first < FirstTier()) {
      // A first tier cut short (for tests) has no cheap second stage; the rest of the table is its
      // last.
      out[2][0] = {cheap, table.size()};
    } else {
      const size_t cheap2 = cheap_end(first, table.size());
      out[1][0] = {first, cheap2};
      out[2] = {Range{cheap, first}, Range{cheap2, table.size()}};
    }
    return out;
  };
  const Stages stages = stages_of(FirstTier()), root_stages = stages_of(first_tier);
  constexpr int kLastCheap = 1, kLastStage = 2;
  auto plan = [&](const mpz_class &n, const Stage &stage) {
    std::vector<uint32_t> out = Plan(n, stage[0].first, stage[0].second);
    const std::vector<uint32_t> more = Plan(n, stage[1].first, stage[1].second);
    out.insert(out.end(), more.begin(), more.end());
    return out;
  };
  struct Level {
    mpz_class n;
    Order order;                   // the discriminants of its stage left to try
    const Stages *stages = nullptr;
    int stage = 0;
    // The square roots of the prime discriminants met, each made by the first thread that needs
    // it: the order hands the discriminants of a new root to several threads at once.
    std::map<long, std::shared_future<std::optional<mpz_class>>> roots;
    std::vector<Candidate> spare;  // found, not yet taken; the best last
    std::vector<Candidate> untested;  // below kMinGain, not tested yet
    bool more() const { return !order.empty(); }
  };
  auto widen = [&](Level &level) {  // the next stage's discriminants
    level.order.Add(plan(level.n, (*level.stages)[static_cast<size_t>(++level.stage)]));
  };
  auto start_level = [&](const mpz_class &n, const Stages &bounds) {
    Level level;
    level.n = n;
    level.stages = &bounds;
    level.order.Add(plan(n, bounds[0]));
    return level;
  };
  // Spare candidates: the deferred ones first, then by score.
  auto by_score = [](const Candidate &x, const Candidate &y) {
    return x.deferred != y.deferred ? x.deferred : x.score < y.score;
  };
  std::vector<Level> levels;
  std::deque<Level> parked;  // the levels of deferred candidates, by their `resume`
  levels.push_back(start_level(n0, root_stages));
  std::vector<Candidate> chosen;  // chosen[i] leads from levels[i] to levels[i + 1]
  while (mpz_sizeinbase(levels.back().n.get_mpz_t(), 2) > 64) {
    if (Clock::now() > deadline || stop_all.load()) return false;
    Level &level = levels.back();
    const mpz_class &n = level.n;
    if ((level.spare.empty() || level.spare.back().deferred) && level.more()) {
      const size_t bits = mpz_sizeinbase(n.get_mpz_t(), 2);
      const unsigned long bound = SmoothBound(bits);
      const auto &primes = SievePrimes(bound);
      const size_t count = std::lower_bound(primes.begin(), primes.end(), bound) - primes.begin();
      const Orders orders{n, primes, count, Residues(n + 1, primes, count)};
      const double min_gain = std::min(kMinGain * std::log2(static_cast<double>(bound)), static_cast<double>(bits) / 16);
      mpz_class r;
      mpz_root(r.get_mpz_t(), n.get_mpz_t(), 4);
      const mpz_class qmin = (r + 2) * (r + 2);
      const SquareRoots roots(n);
      std::mutex lock;  // guards level.order, level.roots, level.spare, level.untested, tried, found and best_score
      auto root_of = [&](long p) {
        std::promise<std::optional<mpz_class>> made;
        std::shared_future<std::optional<mpz_class>> root;
        bool mine = false;
        {
          std::lock_guard<std::mutex> guard(lock);
          auto it = level.roots.find(p);
          mine = it == level.roots.end();
          if (mine) it = level.roots.emplace(p, made.get_future().share()).first;
          root = it->second;
        }
        if (mine) {
          try {
            made.set_value(roots(p));
          } catch (...) {
            made.set_exception(std::current_exception());  // the threads that wait for it throw too
            throw;
          }
          std::lock_guard<std::mutex> guard(lock);
          level.order.Made(p);
        }
        return root.get();
      };
      // The threads take the discriminants in their order, one at a time, until some candidates
      // are found among at least kRound of them (or three), or the order ends.
      std::atomic<bool> stop{false};
      size_t tried = 0, found = 0;
      double best_score = -1;  // of this round's probable primes
      RunWorkers(ThreadCount(), stop, [&](unsigned) {
        while (!stop.load(std::memory_order_relaxed) && Clock::now() <= deadline) {
          const Discriminant *taken;
          {
            std::lock_guard<std::mutex> guard(lock);
            taken = level.order.Take();
          }
          if (!taken) return;
          const Tokens::Hold hold(tokens);
          const Discriminant &disc = *taken;
          // sqrt(d) = the product of its factors' roots.
          mpz_class root = 1;
          bool ok = true;
          for (int f = 0; f < disc.count && ok; ++f) {
            const std::optional<mpz_class> factor = root_of(disc.factors[f]);
            ok = factor.has_value();
            if (ok) root = root * *factor % n;
          }
          double floor;
          {
            std::lock_guard<std::mutex> guard(lock);
            floor = best_score;
          }
          std::optional<Candidate> c;
          std::vector<Candidate> untested;
          if (ok && Mod(root * root - disc.d, n) == 0) c = TryDiscriminant(orders, root, disc, qmin, min_gain, floor, &untested);
          std::lock_guard<std::mutex> guard(lock);
          ++tried;
          if (c) best_score = std::max(best_score, c->score), level.spare.push_back(std::move(*c)), ++found;
          for (Candidate &u : untested) level.untested.push_back(std::move(u));
          if (found >= 3 || (found && tried >= kRound)) stop.store(true);
        }
      });
      if (Clock::now() > deadline) return false;
      std::stable_sort(level.spare.begin(), level.spare.end(), by_score);
    }
    if ((level.spare.empty() || level.spare.back().deferred) && !level.more() && !level.untested.empty()) {
      // The discriminants gave nothing else: the orders left untested (of small gain, or below a
      // probable prime found) are tested, the best first, until one gives a probable prime.
      std::sort(level.untested.begin(), level.untested.end(), by_score);
      const size_t size = level.untested.size();
      std::atomic<size_t> taken{0};
      std::atomic<bool> stop{false};
      std::mutex lock;  // guards level.spare
      RunWorkers(ThreadCount(), stop, [&](unsigned) {
        while (!stop.load(std::memory_order_relaxed) && Clock::now() <= deadline) {
          const size_t k = taken.fetch_add(1);
          if (k >= size) return;
          const Tokens::Hold hold(tokens);
          Candidate &c = level.untested[size - 1 - k];
          if (mpz_probab_prime_p(c.q.get_mpz_t(), 0) == 0) continue;  // BPSW
          std::lock_guard<std::mutex> guard(lock);
          level.spare.push_back(std::move(c));
          stop.store(true);
        }
      });
      if (Clock::now() > deadline) return false;
      level.untested.resize(size - std::min(taken.load(), size));  // the ones tested
      std::stable_sort(level.spare.begin(), level.spare.end(), by_score);
    }
    if (level.spare.empty() || level.spare.back().deferred) {
      if (level.stage < kLastCheap) {
        widen(level);  // the next cheap stage, before any number above is sent for more
        continue;
      }
      // Nothing cheap for this n: the nearest of the few numbers above it that still has cheap
      // candidates (or discriminants) to give goes on, and the number just below that one waits
      // behind them, to go on from where it stopped; the numbers between are given up.
      size_t above = levels.size() - 1;
      auto has_more = [&](const Level &l) {
        return (!l.spare.empty() && !l.spare.back().deferred) || (l.more() && l.stage < kLastStage);
      };
      const size_t lowest = levels.size() > kMaxBack ? levels.size() - 1 - kMaxBack : 0;
      while (above > lowest && !has_more(levels[above - 1])) --above;
      if (level.spare.empty() && level.stage == kLastCheap && above > 0 && has_more(levels[above - 1])) {
        Candidate back = std::move(chosen[above - 1]);
        back.deferred = true;
        back.resume = parked.size();
        parked.push_back(std::move(levels[above]));
        while (levels.size() > above) {
          levels.pop_back();
          chosen.pop_back();
          event(chosen.size(), nullptr);
        }
        levels.back().spare.insert(levels.back().spare.begin(), std::move(back));
        continue;
      }
      if (level.spare.empty() && level.stage == kLastCheap) {
        widen(level);  // nothing cheaper is left above: this n goes on to the larger class numbers
        continue;
      }
      if (level.spare.empty()) {
        // No discriminant of its stage serves this n: back to its parent's next candidate while a
        // number above has candidates left, or discriminants before its last stage; when none has,
        // this n goes on to its next stage, and only past the whole table does it step back. (A
        // number above in its last stage is not sent for more: each of its rounds would feed this
        // loop.)
        bool above_has = false;
        for (size_t i = 0; i + 1 < levels.size() && !above_has; ++i) {
          const Level &l = levels[i];
          above_has = !l.spare.empty() || (l.stage < kLastStage && (l.more() || !l.untested.empty()));
        }
        if (!above_has && level.stage < kLastStage) {
          widen(level);
          continue;
        }
        levels.pop_back();
        if (levels.empty()) return false;
        chosen.pop_back();
        event(chosen.size(), nullptr);
        continue;
      }
      // Only deferred candidates are left, and nothing cheap: the best of them goes on below.
    }
    chosen.push_back(std::move(level.spare.back()));
    level.spare.pop_back();
    if (chosen.back().deferred) {
      levels.push_back(std::move(parked[chosen.back().resume]));
      if (levels.back().stage == kLastCheap) widen(levels.back());
    } else {
      levels.push_back(start_level(chosen.back().q, stages));
    }
    const Link link{levels[levels.size() - 2].n, chosen.back().m, chosen.back().q, chosen.back().disc};
    event(chosen.size() - 1, &link);
  }
  return true;
}

enum class Curve { kFound, kNone, kLate };

// The curve and point of one link: kNone when none turns up (a wrong link: n or q not prime),
// kLate when the deadline passed first.
Curve CurveOf(const Link &link, Clock::time_point deadline, EcppCheckedSteps &checked, EcppStep *step_out) {
  const mpz_class &n = link.n;
  const SquareRoots roots(n);
  CmCurves curves;
  switch (curves.Make(n, *link.disc, roots, deadline)) {
    case CmCurves::Made::kFound: break;
    case CmCurves::Made::kNone: return Curve::kNone;
    case CmCurves::Made::kLate: return Curve::kLate;
  }
  // c picks the curve or one of its twists; only the curve of order m has a point P that passes
  // the step check ([m/q]P finite, [m]P the point at infinity). Beyond d = -3 and -4 there are two,
  // by c a square or not: c = 1, then a non-square g, so that the wrong one costs half a check per
  // step on average instead of one. For d = -4 (-3) there are four (six), by c modulo fourth
  // (sixth) powers: c = 1, g, g^2, ... with g neither a square nor (for -3) a cube meets each of
  // them once. Random c after those.
  mpz_class generator = 2;
  const long d = link.disc->d;
  auto cube = [&](const mpz_class &g) {
    mpz_class e = (n - 1) / 3, r;
    mpz_powm(r.get_mpz_t(), g.get_mpz_t(), e.get_mpz_t(), n.get_mpz_t());
    return r == 1;
  };
  // (A prime n has such a c among the first few numbers; past 10^4 the classes are left to chance.)
  while ((mpz_jacobi(generator.get_mpz_t(), n.get_mpz_t()) != -1 || (d == -3 && cube(generator))) && generator < 10000) {
    ++generator;
  }
  const int classes = generator < 10000 ? (d == -3 ? 6 : d == -4 ? 4 : 2) : 0;
  mpz_class power = 1;
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (Clock::now() > deadline) return Curve::kLate;
    mpz_class c;
    if (attempt < classes) {
      c = power;
      power = Mod(power * generator, n);
    } else {
      c = RandomBelow(n - 1) + 1;
    }
    mpz_class a, b;
    curves.Twist(c, &a, &b);
    for (int tries = 0; tries < 64; ++tries) {  // until a point is found
      const mpz_class x = RandomBelow(n);
      std::optional<mpz_class> y = roots(x * x * x + a * x + b);
      if (!y || *y == 0) continue;
      EcppStep step{n, a, b, link.m, link.q, x, *y};
      const EcppVerdict verdict = checked.Check(step);
      if (verdict == EcppVerdict::kComposite) return Curve::kNone;
      if (verdict == EcppVerdict::kPrime) {
        *step_out = std::move(step);
        return Curve::kFound;
      }
      break;  // the wrong twist (or, rarely, a point of order dividing m/q): take another c
    }
  }
  return Curve::kNone;
}

}  // namespace

namespace {

EcppSearch Search(const mpz_class &n, double seconds, size_t first_tier, std::vector<EcppStep> *steps,
                  const EcppProgress &progress, EcppCheckedSteps *checked) {
  const Clock::time_point start = Clock::now();
  auto after = [&](double s) { return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s)); };
  const Clock::time_point deadline = after(seconds);
  // A link's curve needs only the link, so the curves of the links found are made while the
  // downrun goes on below them: worker 0 runs the downrun (with its own workers), the others take
  // the links in the order found (the largest first) and worker 0 joins them at the end. A link
  // is taken once kSettled links are below it, since the downrun takes back mostly the links just
  // above the number it works on (a 4096-bit proof spent 5% of its time on curves left unused
  // when they were taken at once); a link taken back before is skipped, after it its curve is
  // left unused.
  constexpr size_t kSettled = 2;
  struct Job {
    Link link;
    size_t depth;
    EcppStep step;
    Curve result = Curve::kNone;
    bool dropped = false;
  };
  std::mutex lock;  // guards jobs, at_depth, next_job and closed
  std::condition_variable wake;
  std::deque<Job> jobs;  // references stay valid as it grows
  std::vector<size_t> at_depth;  // the job of each link of the chain
  size_t next_job = 0;
  bool closed = false, complete = false;
  EcppCheckedSteps own;  // the caller's record of the step checks, or the search's own
  EcppCheckedSteps &record = checked ? *checked : own;
  const unsigned threads = ThreadCount();
  Tokens tokens(threads);
  std::atomic<bool> stop{false};
  auto close = [&] {
    std::lock_guard<std::mutex> guard(lock);
    closed = true;
    wake.notify_all();
  };
  RunWorkers(threads, stop, [&](unsigned worker) {
    if (worker == 0) {
      try {
        // The curves keep pace with the downrun, so little is left to do when it ends.
        complete = Downrun(n, after(0.9 * seconds), stop, tokens, [&](size_t depth, const Link *link) {
          std::lock_guard<std::mutex> guard(lock);
          if (!link) {
            jobs[at_depth[depth]].dropped = true;
            at_depth.resize(depth);
          } else {
            at_depth.resize(depth);
            at_depth.push_back(jobs.size());
            jobs.push_back(Job{*link, depth, EcppStep{}});
            wake.notify_all();
          }
          if (progress) {
            const mpz_class &last = at_depth.empty() ? n : jobs[at_depth.back()].link.q;
            progress(at_depth.size(), mpz_sizeinbase(last.get_mpz_t(), 2));
          }
        }, first_tier);
      } catch (...) {
        close();
        throw;
      }
      close();
      if (!complete) return;
    }
    for (;;) {
      Job *job;
      {
        std::unique_lock<std::mutex> guard(lock);
        // The next job waits for the chain below it; the jobs after it are deeper still.
        wake.wait(guard, [&] {
          return closed ||
                 (next_job < jobs.size() && (jobs[next_job].dropped || jobs[next_job].depth + kSettled < at_depth.size()));
        });
        if (stop.load() || (closed && (!complete || next_job == jobs.size()))) break;
        job = &jobs[next_job++];
        if (job->dropped) continue;
      }
      const Tokens::Hold hold(tokens);
      job->result = CurveOf(job->link, deadline, record, &job->step);
    }
    flint_cleanup();  // this thread's FLINT and arb caches, before the thread ends
  });
  if (!complete) return EcppSearch::kGaveUp;
  steps->clear();
  bool late = false;
  for (size_t i : at_depth) {
    if (jobs[i].result == Curve::kNone) Fail(QX_ERR_INTERNAL);
    late = late || jobs[i].result == Curve::kLate;
    steps->push_back(std::move(jobs[i].step));
  }
  return late ? EcppSearch::kGaveUp : EcppSearch::kFound;
}

}  // namespace

EcppSearch SearchEcppCertificate(const mpz_class &n, double seconds, std::vector<EcppStep> *steps,
                                 const EcppProgress &progress, EcppCheckedSteps *checked) {
  return Search(n, seconds, FirstTier(), steps, progress, checked);
}

EcppSearch SearchEcppCertificateWithFirstTier(const mpz_class &n, double seconds, size_t first_tier,
                                              std::vector<EcppStep> *steps) {
  return Search(n, seconds, std::min(first_tier, FirstTier()), steps, {}, nullptr);
}

}  // namespace qxi
