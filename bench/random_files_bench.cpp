// random_files_bench.cpp  The testbench's random-data files at the default size (10,000 chunks of
// 1000 bytes, a 128-bit modulus), made with the library's calls in the file generator's pattern
// (one call per chunk, open / append / close per chunk), against the same generators written on GMP.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "bench_util.h"

namespace qxb {
namespace {

constexpr int kChunks = 10000;
constexpr int32_t kChunkBytes = 1000;
constexpr int kModulusBits = 128;
constexpr int kBitsPerStep = 7;  // floor(log2(log2 n)) for a 128-bit n

std::string TempFile(const char *name) {
  static std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "qxbench.XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return dir + "/" + name;
}

// Appends one chunk the way the file generator does: open (creating), write at the end, close.
void AppendChunk(const std::string &path, const unsigned char *bytes, size_t n) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
  if (fd < 0) return;
  if (lseek(fd, 0, SEEK_END) >= 0 && write(fd, bytes, n) != static_cast<ssize_t>(n)) {
    // A short write shows in the file size check below.
  }
  close(fd);
}

bool SizeOk(benchmark::State &state, const std::string &path) {
  std::error_code ec;
  if (std::filesystem::file_size(path, ec) == static_cast<uintmax_t>(kChunks) * kChunkBytes) return true;
  state.SkipWithError("the file does not hold 10,000,000 bytes");
  return false;
}

// The generator written on GMP: x := x^e mod n (e = 2 for BBS), the low 7 bits of each x packed
// into the chunk, one chunk per file append.
void GmpFile(const std::string &path, const mpz_class &n, const mpz_class &x0, unsigned long e) {
  std::remove(path.c_str());
  mpz_class x = x0;
  std::string chunk(kChunkBytes, '\0');
  unsigned long acc = 0;
  int have = 0;
  for (int c = 0; c < kChunks; ++c) {
    for (int32_t i = 0; i < kChunkBytes;) {
      mpz_powm_ui(x.get_mpz_t(), x.get_mpz_t(), e, n.get_mpz_t());
      acc |= (mpz_get_ui(x.get_mpz_t()) & ((1ul << kBitsPerStep) - 1)) << have;
      have += kBitsPerStep;
      while (have >= 8 && i < kChunkBytes) {
        chunk[i++] = static_cast<char>(acc & 0xff);
        acc >>= 8;
        have -= 8;
      }
    }
    AppendChunk(path, reinterpret_cast<const unsigned char *>(chunk.data()), chunk.size());
  }
}

mpz_class GmpPrime3Mod4(gmp_randclass &rng, int bits) {
  for (;;) {
    mpz_class p = rng.get_z_bits(bits);
    mpz_setbit(p.get_mpz_t(), bits - 1);
    do mpz_nextprime(p.get_mpz_t(), p.get_mpz_t());
    while (mpz_fdiv_ui(p.get_mpz_t(), 4) != 3);
    if (mpz_sizeinbase(p.get_mpz_t(), 2) == static_cast<size_t>(bits)) return p;
  }
}

void Row(const std::string &name, std::function<void(benchmark::State &)> fn) {
  benchmark::RegisterBenchmark(name.c_str(), fn)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(Runs(3, 1));
}

}  // namespace

void RegisterRandomFiles() {
  Row("bbsfile/128/qx", [](benchmark::State &s) {
    const std::string path = TempFile("BBS.txt");
    for (auto _ : s) {
      int32_t bits = kModulusBits, k = 5, r1 = 1, r2 = 2, r3 = 3, multibit = 1;
      if (!Ok(s, QX_INITBBS(&bits, &k, &r1, &r2), "QX_INITBBS")) break;
      std::remove(path.c_str());
      int32_t chunk = kChunkBytes;
      for (int c = 0; c < kChunks; ++c) {
        QX_GENERATEBBSRANDOMBITS(&chunk, &multibit, &r2, &r1, &r3, &r2);
        QX_STRING h = QX_GETREG(&r3);
        AppendChunk(path, h.bytes, static_cast<size_t>(h.length));
        QX_FREESTRING(&h);
      }
    }
    SizeOk(s, path);
  });
  Row("bbsfile/128/gmp", [](benchmark::State &s) {
    const std::string path = TempFile("BBS-gmp.txt");
    gmp_randclass rng(gmp_randinit_mt);
    rng.seed(128);
    for (auto _ : s) {
      mpz_class p = GmpPrime3Mod4(rng, kModulusBits / 2), q = GmpPrime3Mod4(rng, kModulusBits / 2);
      mpz_class n = p * q, seed = rng.get_z_range(n);
      mpz_powm_ui(seed.get_mpz_t(), seed.get_mpz_t(), 2, n.get_mpz_t());
      GmpFile(path, n, seed, 2);
    }
    SizeOk(s, path);
  });
  Row("rsafile/128/qx", [](benchmark::State &s) {
    const std::string path = TempFile("RSA.txt");
    for (auto _ : s) {
      int32_t bits = kModulusBits, k = 5, e = 1, d = 2, n = 3, seed = 4, out = 5;
      if (!Ok(s, QX_GENERATERSAKEYS(&bits, &k, &e, &d, &n), "QX_GENERATERSAKEYS")) break;
      int32_t seed_bits = bits - 8;
      for (int tries = 0; tries < 1000; ++tries) {
        QX_GENERATERANDOM(&seed_bits, &seed);
        if (QX_ISLESS(&seed, &n)) break;
      }
      std::remove(path.c_str());
      int32_t chunk = kChunkBytes;
      for (int c = 0; c < kChunks; ++c) {
        QX_GENERATERSARANDOMBITS(&chunk, &seed, &e, &n, &out, &seed);
        QX_STRING h = QX_GETREG(&out);
        AppendChunk(path, h.bytes, static_cast<size_t>(h.length));
        QX_FREESTRING(&h);
      }
    }
    SizeOk(s, path);
  });
  Row("rsafile/128/gmp", [](benchmark::State &s) {
    const std::string path = TempFile("RSA-gmp.txt");
    gmp_randclass rng(gmp_randinit_mt);
    rng.seed(129);
    for (auto _ : s) {
      mpz_class p = GmpPrime3Mod4(rng, kModulusBits / 2), q = GmpPrime3Mod4(rng, kModulusBits / 2);
      mpz_class n = p * q, seed = rng.get_z_bits(kModulusBits - 8);
      GmpFile(path, n, seed, 65537);
    }
    SizeOk(s, path);
  });
}

}  // namespace qxb
