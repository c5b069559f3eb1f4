// text_bench.cpp  Decimal text both ways at a million and ten million digits: the library's
// conversions between registers against mpz_get_str and mpz_set_str.
#include <vector>

#include "bench_util.h"

namespace qxb {
namespace {

struct Sample {
  std::string digits;
  mpz_class number;
};

// One sample per size, made once: ten million random digits take a while to produce.
const Sample &SampleOf(size_t digits) {
  static std::vector<std::pair<size_t, Sample>> cache;
  for (auto &entry : cache)
    if (entry.first == digits) return entry.second;
  Sample s;
  s.digits = RandomDigits(digits);
  mpz_set_str(s.number.get_mpz_t(), s.digits.c_str(), 10);
  cache.emplace_back(digits, std::move(s));
  return cache.back().second;
}

}  // namespace

void RegisterText() {
  for (size_t digits : {size_t{1000000}, size_t{10000000}}) {
    // Ten million digits: one conversion per repetition, so both sides alternate when interleaved.
    const int runs = digits > 1000000 ? 1 : Runs(10, 3);
    const int reps = Runs(11, 1);
    auto shape = [digits, runs, reps](benchmark::internal::Benchmark *b) {
      WithMinimum(b->Unit(benchmark::kMillisecond)->Iterations(runs));
      if (digits > 1000000) b->Repetitions(reps);
    };
    const std::string size = std::to_string(digits);
    // Number to text: register 1 holds the number (as a number after the first call).
    shape(benchmark::RegisterBenchmark(("todecimal/" + size + "/qx").c_str(), [digits](benchmark::State &s) {
      Load(1, SampleOf(digits).number);
      int32_t src = 1, dst = 9;
      if (!Ok(s, QX_HUGE2DEC(&src, &dst), "QX_HUGE2DEC")) return;
      for (auto _ : s)
        if (!Ok(s, QX_HUGE2DEC(&src, &dst), "QX_HUGE2DEC")) break;
      QX_STRING out = QX_GETREG(&dst);
      if (out.length != static_cast<int32_t>(digits)) s.SkipWithError("wrong digit count");
      QX_FREESTRING(&out);
    }));
    shape(benchmark::RegisterBenchmark(("todecimal/" + size + "/gmp").c_str(), [digits](benchmark::State &s) {
      const mpz_class &x = SampleOf(digits).number;
      std::vector<char> buf(mpz_sizeinbase(x.get_mpz_t(), 10) + 2);
      for (auto _ : s) {
        mpz_get_str(buf.data(), 10, x.get_mpz_t());
        benchmark::DoNotOptimize(buf.data());
      }
    }));
    // Text to number: register 2 holds the digits.
    shape(benchmark::RegisterBenchmark(("fromdecimal/" + size + "/qx").c_str(), [digits](benchmark::State &s) {
      LoadBytes(2, SampleOf(digits).digits);
      int32_t src = 2, dst = 8;
      for (auto _ : s)
        if (!Ok(s, QX_DEC2HUGE(&src, &dst), "QX_DEC2HUGE")) break;
    }));
    shape(benchmark::RegisterBenchmark(("fromdecimal/" + size + "/gmp").c_str(), [digits](benchmark::State &s) {
      const std::string &text = SampleOf(digits).digits;
      mpz_class z;
      for (auto _ : s) {
        mpz_set_str(z.get_mpz_t(), text.c_str(), 10);
        benchmark::DoNotOptimize(z.get_mpz_t());
      }
    }));
  }
}

}  // namespace qxb
