// arith_bench.cpp  Sums, products, division and modular powers: the library's calls on numbers held
// in registers against the same GMP calls on mpz_t.
#include <functional>

#include "bench_util.h"

namespace qxb {
namespace {

const int kSizes[] = {1024, 2048, 4096};

// Registers 1, 2 and 3 hold the operands; the library keeps them as numbers after the first call,
// so the loop measures the call itself, as a chain of calculations sees it.
void LoadOperands(const mpz_class &a, const mpz_class &b, const mpz_class &m = 0) {
  Load(1, a);
  Load(2, b);
  Load(3, m);
}

template <typename Call>
void QxLoop(benchmark::State &state, Call call, const char *name) {
  if (!Ok(state, call(), name)) return;  // the first call converts the operands from bytes
  for (auto _ : state) {
    if (!Ok(state, call(), name)) break;
  }
}

void Register(const std::string &row, int bits, std::function<void(benchmark::State &)> qx,
              std::function<void(benchmark::State &)> gmp) {
  const std::string base = row + "/" + std::to_string(bits);
  WithMinimum(benchmark::RegisterBenchmark((base + "/qx").c_str(), qx)->Unit(benchmark::kMicrosecond));
  WithMinimum(benchmark::RegisterBenchmark((base + "/gmp").c_str(), gmp)->Unit(benchmark::kMicrosecond));
}

}  // namespace

void RegisterArithmetic() {
  for (int bits : kSizes) {
    Register(
        "add", bits,
        [bits](benchmark::State &s) {
          LoadOperands(RandomNumber(bits), RandomNumber(bits));
          int32_t a = 1, b = 2, d = 9;
          QxLoop(s, [&] { return QX_ADD(&a, &b, &d); }, "QX_ADD");
        },
        [bits](benchmark::State &s) {
          mpz_class a = RandomNumber(bits), b = RandomNumber(bits), d;
          for (auto _ : s) {
            mpz_add(d.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
            benchmark::DoNotOptimize(d.get_mpz_t());
          }
        });
    Register(
        "mul", bits,
        [bits](benchmark::State &s) {
          LoadOperands(RandomNumber(bits), RandomNumber(bits));
          int32_t a = 1, b = 2, d = 9;
          QxLoop(s, [&] { return QX_MUL(&a, &b, &d); }, "QX_MUL");
        },
        [bits](benchmark::State &s) {
          mpz_class a = RandomNumber(bits), b = RandomNumber(bits), d;
          for (auto _ : s) {
            mpz_mul(d.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
            benchmark::DoNotOptimize(d.get_mpz_t());
          }
        });
    // A dividend of twice the divisor's size: quotient and remainder of `bits` bits each.
    Register(
        "divide", bits,
        [bits](benchmark::State &s) {
          LoadOperands(RandomNumber(2 * bits), RandomNumber(bits));
          int32_t a = 1, b = 2, q = 8, r = 9;
          QxLoop(s, [&] { return QX_DIV(&a, &b, &q, &r); }, "QX_DIV");
        },
        [bits](benchmark::State &s) {
          mpz_class a = RandomNumber(2 * bits), b = RandomNumber(bits), q, r;
          for (auto _ : s) {
            mpz_tdiv_qr(q.get_mpz_t(), r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
            benchmark::DoNotOptimize(r.get_mpz_t());
          }
        });
    // Base, exponent and an odd modulus all of `bits` bits.
    Register(
        "powmod", bits,
        [bits](benchmark::State &s) {
          LoadOperands(RandomNumber(bits), RandomNumber(bits), RandomOddNumber(bits));
          int32_t a = 1, b = 2, m = 3, d = 9;
          QxLoop(s, [&] { return QX_POWMOD(&a, &b, &m, &d); }, "QX_POWMOD");
        },
        [bits](benchmark::State &s) {
          mpz_class a = RandomNumber(bits), b = RandomNumber(bits), m = RandomOddNumber(bits), d;
          for (auto _ : s) {
            mpz_powm(d.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t(), m.get_mpz_t());
            benchmark::DoNotOptimize(d.get_mpz_t());
          }
        });
  }
}

}  // namespace qxb
