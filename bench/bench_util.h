// bench_util.h  Helpers shared by the benchmarks: seeded inputs, registers loaded from GMP numbers,
// the run counts of the quick and the full mode.
#ifndef QX_BENCH_UTIL_H
#define QX_BENCH_UTIL_H

#include <benchmark/benchmark.h>
#include <gmpxx.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>
#include <string>

#include "quorix.h"

namespace qxb {

// --quick: fewer runs of the heavy rows, for a first look.
bool Quick();
void SetQuick(bool quick);
// The run count of a heavy row: `full` normally, `quick` with --quick.
int Runs(int full, int quick);

// Seeded (reproducible) inputs.
mpz_class RandomNumber(size_t bits);       // exactly `bits` bits, top bit set
mpz_class RandomOddNumber(size_t bits);    // the same, odd
std::string RandomDigits(size_t count);    // a decimal text of `count` digits, no leading zero
std::string RandomBytes(size_t count);

// QX_PUTREG of a number's little-endian bytes or of exact bytes; aborts the run on failure, since
// every figure after a failed load would be meaningless.
void Load(int32_t r, const mpz_class &value);
void LoadBytes(int32_t r, const std::string &bytes);
// Stops the benchmark with an error when a library call did not return 0.
bool Ok(benchmark::State &state, int32_t code, const char *call);

// Adds a "min" aggregate over the repetitions. The quick rows are reported by it: their work is
// the same every time, and the machine's slow spells (this VM's speed drifts by up to 2x over
// minutes) only ever add time, so a median can land in a slow spell for one side and not the other.
inline benchmark::internal::Benchmark *WithMinimum(benchmark::internal::Benchmark *b) {
  return b->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
}

// Registration of each group; called from main after the command line is read.
void RegisterArithmetic();
void RegisterText();
void RegisterGenerators();
void RegisterCiphers();
void RegisterRandomFiles();

}  // namespace qxb

#endif
