// driver.cpp  The library's side of the rows measured against the `openssl` command, one request
// at a time, so that bench/openssl_bench.py can alternate the library's runs with OpenSSL's and
// both sides see the same state of the machine. Reads requests from standard input, one per line,
// and answers each with one line (CPU seconds of this process, as the OpenSSL side is timed):
//   prime|rsakey|dhparams BITS                one call; prints its seconds
//   aes128cbc|aes128ecb|arcfour|sha256 SIZE SECONDS
//                                             calls on SIZE bytes for about SECONDS; prints
//                                             seconds per byte
// A failed call prints "error <name> <code>" and ends the driver with status 1.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "bench_util.h"

namespace {

double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

[[noreturn]] void Failed(const char *call, int32_t code) {
  std::printf("error %s %d\n", call, code);
  std::fflush(stdout);
  std::exit(1);
}

void Check(const char *call, int32_t code) {
  if (code != 0) Failed(call, code);
}

// One generator call of `bits`; its CPU seconds.
double Generate(const std::string &what, int32_t bits) {
  int32_t n = bits, rounds = 1, k = 5, r1 = 1, r2 = 2, r3 = 3, r9 = 9;
  const double t0 = CpuSeconds();
  if (what == "prime") {
    Check("QX_GENERATEPRIME", QX_GENERATEPRIME(&n, &rounds, &r9));  // BPSW plus one round
  } else if (what == "rsakey") {
    Check("QX_GENERATERSAKEYS", QX_GENERATERSAKEYS(&n, &k, &r1, &r2, &r3));  // k = 5: e = 65537
  } else {
    Check("QX_DH_GENPARAMS", QX_DH_GENPARAMS(&n, &r1, &r2));
  }
  return CpuSeconds() - t0;
}

// Calls of one cipher or digest on `size` bytes for about `seconds`; CPU seconds per byte.
double Throughput(const std::string &what, size_t size, double seconds) {
  qxb::LoadBytes(1, qxb::RandomBytes(size));
  qxb::LoadBytes(2, "0123456789abcdef");  // AES-128, a 128-bit RC4 key
  qxb::LoadBytes(3, "fedcba9876543210");
  int32_t x = 1, key = 2, iv = 3, d = 9, drop = 0;
  auto once = [&] {
    if (what == "aes128cbc") {
      Check("QX_ENCRYPT_AES_CBC", QX_ENCRYPT_AES_CBC(&x, &key, &iv, &d));
    } else if (what == "aes128ecb") {
      Check("QX_ENCRYPT_AES_ECB", QX_ENCRYPT_AES_ECB(&x, &key, &d));
    } else if (what == "arcfour") {
      Check("QX_ENCRYPT_ARC4", QX_ENCRYPT_ARC4(&x, &key, &d, &drop));
    } else {
      Check("QX_HASH_SHA_256", QX_HASH_SHA_256(&x, &d));
    }
  };
  // Warm (the result register's buffer exists from here on), and size batches of about 10 ms so
  // that reading the clock (a system call) does not count in short calls.
  const double w0 = CpuSeconds();
  once();
  const double first = CpuSeconds() - w0;
  const long batch = first > 0 ? std::max(1L, static_cast<long>(0.01 / first)) : 1000;
  long calls = 0;
  const double t0 = CpuSeconds();
  double t = t0;
  while (t - t0 < seconds) {
    for (long i = 0; i < batch; ++i) once();
    calls += batch;
    t = CpuSeconds();
  }
  return (t - t0) / (static_cast<double>(calls) * static_cast<double>(size));
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string what;
    in >> what;
    if (what.empty()) continue;
    double answer;
    if (what == "prime" || what == "rsakey" || what == "dhparams") {
      int32_t bits = 0;
      in >> bits;
      answer = Generate(what, bits);
    } else {
      size_t size = 0;
      double seconds = 1;
      in >> size >> seconds;
      answer = Throughput(what, size, seconds);
    }
    std::printf("%.9g\n", answer);
    std::fflush(stdout);
  }
  return 0;
}
