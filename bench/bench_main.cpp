// bench_main.cpp  The library benchmarks' entry: reads --quick, registers every group, runs
// Google Benchmark with the remaining arguments.
#include <cstring>
#include <vector>

#include "bench_util.h"

int main(int argc, char **argv) {
  std::vector<char *> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0)
      qxb::SetQuick(true);
    else
      args.push_back(argv[i]);
  }
  int n = static_cast<int>(args.size());
  qxb::RegisterArithmetic();
  qxb::RegisterText();
  qxb::RegisterGenerators();
  qxb::RegisterCiphers();
  qxb::RegisterRandomFiles();
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
