// huge_bench.cpp  Huge numbers on every core: the library's products, divisions, powers and decimal
// texts against GMP's own calls, in wall-clock time (the library's threads count), at 1, 4 and all
// threads (QX_THREADS, read by the library at every call), and around each threshold.
//   qx_bench_huge [--quick] [--cap] [--thresholds]   --quick: one run per side of the large rows;
//   --cap: also the calls at QX_MAX_BITS; --thresholds: the rows around the thresholds only
// Prints a Markdown table. Each row runs its two sides alternately (library, GMP, library, ...) and
// reports the fastest run of each, since a loaded machine only ever adds time.
#include <gmpxx.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "quorix.h"

namespace {

double Seconds(const std::function<void()> &f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void SetThreads(unsigned n) {
  const std::string value = std::to_string(n);
#ifdef _WIN32
  _putenv_s("QX_THREADS", value.c_str());
#else
  setenv("QX_THREADS", value.c_str(), 1);
#endif
}

void Check(int32_t code, const char *what) {
  if (code != 0) {
    std::fprintf(stderr, "%s failed: %d\n", what, code);
    std::exit(1);
  }
}

std::string Time(double s) {
  char buf[32];
  if (s >= 1) {
    std::snprintf(buf, sizeof buf, "%.2f s", s);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f ms", s * 1e3);
  }
  return buf;
}

int g_runs = 3;

// One row: the library's call and GMP's, alternately, the fastest of each.
void Row(const std::string &name, unsigned threads, const std::function<void()> &qx, const std::function<void()> &gmp,
         const char *target = "") {
  SetThreads(threads);
  double best_qx = 1e300, best_gmp = 1e300;
  // The first call converts the operands from the registers' bytes: a short row leaves it out.
  const double first = Seconds(qx);
  if (first > 2) best_qx = first;
  for (int i = 0; i < g_runs; ++i) {
    if (i > 0 || first <= 2) best_qx = std::min(best_qx, Seconds(qx));
    if (gmp) best_gmp = std::min(best_gmp, Seconds(gmp));
  }
  if (gmp) {
    std::printf("| %s | %u | %s | %s | %.2fx | %s |\n", name.c_str(), threads, Time(best_qx).c_str(),
                Time(best_gmp).c_str(), best_gmp / best_qx, target);
  } else {
    std::printf("| %s | %u | %s | | | %s |\n", name.c_str(), threads, Time(best_qx).c_str(), target);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
  bool cap = false, large = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) g_runs = 1;
    if (std::strcmp(argv[i], "--cap") == 0) cap = true;
    if (std::strcmp(argv[i], "--thresholds") == 0) large = false;
  }
  const unsigned all = std::max(1u, std::thread::hardware_concurrency());
  const std::vector<unsigned> scaling = {1, 4, all};
  int32_t a = 1, b = 2, q = 3, r = 4, t = 5;
  std::printf("| row | threads | library | GMP | GMP / library | target |\n|---|---|---|---|---|---|\n");

  // Products of two 2^27-bit numbers, and around the FFT threshold (64,000 limbs = 4,096,000 bits).
  if (large) {
    const mpz_class x = qxb::RandomNumber(size_t{1} << 27), y = qxb::RandomNumber(size_t{1} << 27);
    qxb::Load(1, x);
    qxb::Load(2, y);
    mpz_class p;
    for (unsigned n : scaling) {
      Row("mul 2^27 x 2^27 bits", n, [&] { Check(QX_MUL(&a, &b, &t), "QX_MUL"); },
          [&] { mpz_mul(p.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t()); }, n == all ? "at least 3x" : "");
    }
  }
  for (size_t limbs : {32000, 64000, 128000, 256000}) {
    const mpz_class x = qxb::RandomNumber(limbs * 64), y = qxb::RandomNumber(limbs * 64);
    qxb::Load(1, x);
    qxb::Load(2, y);
    mpz_class p;
    const int runs = g_runs;
    g_runs = std::max(runs, 5);
    Row("mul " + std::to_string(limbs) + " x " + std::to_string(limbs) + " limbs", all,
        [&] { Check(QX_MUL(&a, &b, &t), "QX_MUL"); }, [&] { mpz_mul(p.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t()); },
        limbs < 64000 ? "below threshold: same" : "");
    g_runs = runs;
  }

  // Division of a 2^28-bit number by a 2^27-bit one, and around the Newton threshold (2^24 bits).
  if (large) {
    const mpz_class x = qxb::RandomNumber(size_t{1} << 28), y = qxb::RandomNumber(size_t{1} << 27);
    qxb::Load(1, x);
    qxb::Load(2, y);
    mpz_class qq, rr;
    for (unsigned n : scaling) {
      Row("divide 2^28 / 2^27 bits", n, [&] { Check(QX_DIV(&a, &b, &q, &r), "QX_DIV"); },
          [&] { mpz_tdiv_qr(qq.get_mpz_t(), rr.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t()); },
          n == all ? "at least 2x" : "");
    }
  }
  const size_t qxi_newton = size_t{1} << 24;  // the library's Newton threshold (divisor and quotient bits)
  for (size_t bits : {size_t{1} << 22, size_t{1} << 23, size_t{1} << 24, size_t{1} << 25}) {
    const mpz_class x = qxb::RandomNumber(2 * bits), y = qxb::RandomNumber(bits);
    qxb::Load(1, x);
    qxb::Load(2, y);
    mpz_class qq, rr;
    const int runs = g_runs;
    g_runs = std::max(runs, 5);
    Row("divide 2^" + std::to_string(static_cast<int>(std::log2(2.0 * bits))) + " / 2^" +
            std::to_string(static_cast<int>(std::log2(1.0 * bits))) + " bits",
        all, [&] { Check(QX_DIV(&a, &b, &q, &r), "QX_DIV"); },
        [&] { mpz_tdiv_qr(qq.get_mpz_t(), rr.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t()); },
        bits < qxi_newton ? "below threshold: same" : "");
    g_runs = runs;
  }

  // A power at 2^28 bits: 3^169,363,000 (the squarings of the last steps are the products above).
  if (large) {
    mpz_class e = 169363000, three = 3, p;
    qxb::Load(1, three);
    qxb::Load(2, e);
    Row("pow 3^169363000 (2^28 bits)", all, [&] { Check(QX_POW(&a, &b, &t), "QX_POW"); },
        [&] { mpz_pow_ui(p.get_mpz_t(), three.get_mpz_t(), 169363000); });
  }

  // Decimal text of a 2^28-bit number both ways, and around the threshold (2 x 10^6 digits).
  if (large) {
    const mpz_class x = qxb::RandomNumber(size_t{1} << 28);
    qxb::Load(1, x);
    std::string text(mpz_sizeinbase(x.get_mpz_t(), 10) + 2, '\0');
    mpz_get_str(text.data(), 10, x.get_mpz_t());
    text.resize(std::strlen(text.c_str()));
    for (unsigned n : scaling) {
      std::string out;
      Row("todecimal 2^28 bits (" + std::to_string(text.size()) + " digits)", n,
          [&] { Check(QX_HUGE2DEC(&a, &t), "QX_HUGE2DEC"); },
          [&] {
            out.resize(text.size() + 2);
            mpz_get_str(out.data(), 10, x.get_mpz_t());
          },
          n == all ? "at least 3x" : "");
    }
    qxb::LoadBytes(6, text);
    int32_t s = 6;
    for (unsigned n : scaling) {
      mpz_class back;
      Row("fromdecimal " + std::to_string(text.size()) + " digits", n, [&] { Check(QX_DEC2HUGE(&s, &t), "QX_DEC2HUGE"); },
          [&] { mpz_set_str(back.get_mpz_t(), text.c_str(), 10); }, n == all ? "at least 3x" : "");
    }
  }
  for (size_t digits : {1000000, 2000000, 4000000, 10000000}) {
    const std::string text = qxb::RandomDigits(digits);
    const mpz_class x(text, 10);
    qxb::Load(1, x);
    qxb::LoadBytes(6, text);
    int32_t s = 6;
    std::string out(digits + 2, '\0');
    mpz_class back;
    const int runs = g_runs;
    g_runs = std::max(runs, 3);
    Row("todecimal " + std::to_string(digits) + " digits", all, [&] { Check(QX_HUGE2DEC(&a, &t), "QX_HUGE2DEC"); },
        [&] { mpz_get_str(out.data(), 10, x.get_mpz_t()); }, digits < 2000000 ? "below threshold: same" : "");
    Row("fromdecimal " + std::to_string(digits) + " digits", all, [&] { Check(QX_DEC2HUGE(&s, &t), "QX_DEC2HUGE"); },
        [&] { mpz_set_str(back.get_mpz_t(), text.c_str(), 10); }, digits < 2000000 ? "below threshold: same" : "");
    g_runs = runs;
  }

  // The calls at the cap: the largest number's decimal text both ways, the largest product and
  // division (library only: GMP's own decimal text of 2^30 bits takes minutes).
  if (cap) {
    g_runs = 1;
    const mpz_class x = qxb::RandomNumber(QX_MAX_BITS), half = qxb::RandomNumber(QX_MAX_BITS / 2);
    qxb::Load(1, x);
    qxb::Load(2, half);
    Row("todecimal QX_MAX_BITS = 2^" + std::to_string(static_cast<int>(std::log2(QX_MAX_BITS))), all,
        [&] { Check(QX_HUGE2DEC(&a, &t), "QX_HUGE2DEC"); }, nullptr, "within 60 s");
    Row("fromdecimal of it", all, [&] { Check(QX_DEC2HUGE(&t, &q), "QX_DEC2HUGE"); }, nullptr, "within 60 s");
    Row("mul QX_MAX_BITS/2 x QX_MAX_BITS/2", all, [&] { Check(QX_MUL(&b, &b, &t), "QX_MUL"); }, nullptr, "within 60 s");
    Row("divide QX_MAX_BITS / QX_MAX_BITS/2", all, [&] { Check(QX_DIV(&a, &b, &q, &r), "QX_DIV"); }, nullptr,
        "within 60 s");
  }
  return 0;
}
