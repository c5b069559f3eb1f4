// bench_util.cpp  Seeded inputs and register loading for the benchmarks.
#include "bench_util.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace qxb {
namespace {
bool g_quick = false;

gmp_randclass &Rng() {
  static gmp_randclass rng(gmp_randinit_mt);
  static bool seeded = [] {
    rng.seed(20261220);
    return true;
  }();
  (void)seeded;
  return rng;
}
}  // namespace

bool Quick() { return g_quick; }
void SetQuick(bool quick) { g_quick = quick; }
int Runs(int full, int quick) { return g_quick ? quick : full; }

mpz_class RandomNumber(size_t bits) {
  mpz_class z = Rng().get_z_bits(bits);
  mpz_setbit(z.get_mpz_t(), bits - 1);
  return z;
}

mpz_class RandomOddNumber(size_t bits) {
  mpz_class z = RandomNumber(bits);
  mpz_setbit(z.get_mpz_t(), 0);
  return z;
}

std::mt19937_64 &Engine() {
  static std::mt19937_64 engine(20261220);
  return engine;
}

std::string RandomDigits(size_t count) {
  std::string s(count, '0');
  for (size_t i = 0; i < count; ++i) s[i] = static_cast<char>('0' + Engine()() % 10);
  if (count > 0 && s[0] == '0') s[0] = '7';
  return s;
}

std::string RandomBytes(size_t count) {
  std::string s(count, '\0');
  for (size_t i = 0; i < count; ++i) s[i] = static_cast<char>(Engine()() & 0xff);
  return s;
}

void LoadBytes(int32_t r, const std::string &bytes) {
  QX_STRING text{reinterpret_cast<unsigned char *>(const_cast<char *>(bytes.data())),
                 static_cast<int32_t>(bytes.size())};
  if (QX_PUTREG(&text, &r) != 0) {
    std::fprintf(stderr, "QX_PUTREG of register %d failed\n", r);
    std::exit(2);
  }
}

void Load(int32_t r, const mpz_class &value) {
  std::string bytes((mpz_sizeinbase(value.get_mpz_t(), 2) + 7) / 8, '\0');
  size_t written = 0;
  if (value != 0) mpz_export(bytes.data(), &written, -1, 1, 0, 0, value.get_mpz_t());
  bytes.resize(written);
  LoadBytes(r, bytes);
}

bool Ok(benchmark::State &state, int32_t code, const char *call) {
  if (code == 0) return true;
  state.SkipWithError((std::string(call) + " returned " + std::to_string(code)).c_str());
  return false;
}

}  // namespace qxb
