// qx_test_util.h  Small helpers for the library's tests: numbers as hex in and out of registers,
// a printed seed for randomised tests, and the vector file reader.
#ifndef QX_TEST_UTIL_H
#define QX_TEST_UTIL_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "quorix_call.h"

namespace qxt {

// A number's minimal little-endian bytes from its hex digits (most significant first, "0" is zero).
inline std::string LeBytes(std::string hex) {
  if (hex.size() % 2) hex.insert(hex.begin(), '0');
  std::string out;
  for (size_t i = hex.size(); i >= 2; i -= 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i - 2, 2), nullptr, 16)));
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

// Stored bytes as hex, most significant first, for failure messages and comparisons.
inline std::string HexOf(const std::string &le) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = le.size(); i-- > 0;) {
    unsigned char c = static_cast<unsigned char>(le[i]);
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out.empty() ? "0" : out;
}

inline void Load(const std::string &hex, int32_t r) { ASSERT_EQ(qx::PutReg(LeBytes(hex), r), 0); }

// The seed of a randomised test: QX_TEST_SEED when set, else fresh; printed so a failure can be replayed.
inline uint64_t Seed(const char *what) {
  const char *env = std::getenv("QX_TEST_SEED");
  uint64_t seed = env ? std::strtoull(env, nullptr, 10) : std::random_device{}();
  std::cout << what << ": seed " << seed << " (rerun with QX_TEST_SEED=" << seed << ")\n";
  return seed;
}

// `bytes` random bytes as a minimal-form number (top byte non-zero unless bytes is 0).
inline std::string RandomNumber(std::mt19937_64 &rng, size_t bytes) {
  std::string out(bytes, '\0');
  for (auto &c : out) c = static_cast<char>(rng() & 0xff);
  if (!out.empty() && out.back() == '\0') out.back() = 1;
  return out;
}

// One line of gen/arith.vec: the op, its operands and its results.
struct Vector {
  std::string op;
  std::vector<std::string> in, out;
  int line;
};

inline std::vector<Vector> ReadVectors() {
  std::string here = __FILE__;
  std::ifstream file(here.substr(0, here.find_last_of('/')) + "/gen/arith.vec");
  std::vector<Vector> all;
  std::string text;
  for (int line = 1; std::getline(file, text); ++line) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream words(text);
    Vector v{{}, {}, {}, line};
    words >> v.op;
    bool results = false;
    for (std::string w; words >> w;) {
      if (w == ":") results = true;
      else (results ? v.out : v.in).push_back(w);
    }
    all.push_back(v);
  }
  return all;
}

}  // namespace qxt

#endif
