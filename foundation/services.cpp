// services.cpp  The shared dialog and text services: forwarding to the current platform, the
// midnight-safe elapsed time, the process-wide pseudo-random integers and the number-text rules.
#include "services.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace qx {
namespace {

// Texts the boxes return are cut to this many bytes.
constexpr size_t kMaxAnswerBytes = 255;
constexpr double kSecondsPerDay = 86400.0;

std::string Cut(std::string text) {
  if (text.size() > kMaxAnswerBytes) text.resize(kMaxAnswerBytes);
  return text;
}

std::mt19937_64 &Generator() {
  static std::mt19937_64 generator;
  return generator;
}

}  // namespace

// ---- Boxes, pump, pause, clock, pointer ----

std::string AskText(const std::string &prompt, const std::string &title, const std::string &default_text) {
  return Cut(CurrentPlatform().AskText(prompt, title, default_text, false));
}

std::string Ask(int question, const std::string &prompt, const std::string &title, const std::string &default_text) {
  return Cut(CurrentPlatform().AskAbout(question, prompt, title, default_text));
}

std::string AskSecret(const std::string &prompt, const std::string &title, const std::string &default_text) {
  return Cut(CurrentPlatform().AskText(prompt, title, default_text, true));
}

void ShowMessage(const std::string &text, const std::string &title) { CurrentPlatform().ShowMessage(text, title); }

void PumpOneEvent() { CurrentPlatform().PumpOneEvent(); }

void Pause(int ms) { CurrentPlatform().Pause(ms); }

double ClockSeconds() { return CurrentPlatform().ClockSeconds(); }

double ClockDifference(double earlier, double later) {
  // The clock restarts at midnight; a later reading below the earlier one means one wrap.
  double difference = later - earlier;
  if (later < earlier) difference += kSecondsPerDay;
  return difference;
}

double ElapsedSince(double start) { return ClockDifference(start, ClockSeconds()); }

void SetMousePointer(Pointer kind) { CurrentPlatform().SetMousePointer(kind); }

// ---- Pseudo-random integers ----

void SeedRandom(double seed) {
  uint64_t bits = 0;
  std::memcpy(&bits, &seed, sizeof bits);
  Generator().seed(bits);
}

int32_t RandomInt(int32_t a, int32_t b) {
  int64_t lo = a < b ? a : b;
  int64_t hi = a < b ? b : a;
  uint64_t n = static_cast<uint64_t>(hi - lo) + 1;  // 1 to 2^32
  // Draws below 2^64 mod n are rejected so that every residue is equally likely.
  uint64_t reject_below = (0 - n) % n;
  uint64_t x;
  do {
    x = Generator()();
  } while (x < reject_below);
  return static_cast<int32_t>(lo + static_cast<int64_t>(x % n));
}

// ---- Number to text ----

// Plain decimal for decimal exponents from kSmallestPlainExponent to 14 (at most 15 integer digits,
// and down to 1E-15 as ".000000000000001"); exponent form outside, e.g. " 1E+15", " 1E-16".
namespace {
constexpr int kSignificantDigits = 15;
constexpr int kSmallestPlainExponent = -15;
}  // namespace

std::string NumberToText(double value) {
  if (std::isnan(value)) return " NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : " Inf";
  std::string out(1, value < 0 ? '-' : ' ');
  if (value == 0) return out + "0";

  // d.dddddddddddddde±x: the 15 significant digits, correctly rounded, and the decimal exponent.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*e", kSignificantDigits - 1, std::fabs(value));
  std::string digits;
  const char *p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  int exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  if (exponent >= kSignificantDigits || exponent < kSmallestPlainExponent) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + exp;
  }
  if (exponent < 0) return out + "." + std::string(-exponent - 1, '0') + digits;
  size_t int_digits = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= int_digits) return out + digits + std::string(int_digits - digits.size(), '0');
  return out + digits.substr(0, int_digits) + "." + digits.substr(int_digits);
}

// ---- Text to number ----

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Values beyond the double range read as the largest finite double of their sign.
double Saturate(double v) {
  if (std::isinf(v)) return v < 0 ? -DBL_MAX : DBL_MAX;
  return v;
}

// The integer of the base's digits from text[i] on; no digit gives 0.
double ReadBase(const std::string &text, size_t i, int base) {
  double v = 0;
  for (; i < text.size() && DigitValue(text[i]) < base; ++i) v = v * base + DigitValue(text[i]);
  return Saturate(v);
}

// Exponents are capped here: any text with more than this many digits is beyond the double range
// whatever its exponent says.
constexpr long kExponentCap = 100000000;

}  // namespace

double TextToNumber(const std::string &text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  if (i >= text.size()) return 0;

  if (text[i] == '&') {
    ++i;
    char letter = i < text.size() ? text[i] : '\0';
    switch (letter) {
      case 'H': case 'h': return ReadBase(text, i + 1, 16);
      case 'O': case 'o': case 'Q': case 'q': return ReadBase(text, i + 1, 8);
      case 'B': case 'b': return ReadBase(text, i + 1, 2);
      default: return ReadBase(text, i, 8);
    }
  }

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  std::string mantissa;  // digits with the point removed
  long point_shift = 0;  // decimals read, so the value is mantissa * 10^(exponent - point_shift)
  for (; i < text.size() && IsDigit(text[i]); ++i) mantissa += text[i];
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) {
      mantissa += text[i];
      ++point_shift;
    }
  }
  if (mantissa.empty()) return 0;

  long exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    bool exp_negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exp_negative = text[j++] == '-';
    for (; j < text.size() && IsDigit(text[j]); ++j)
      if (exponent < kExponentCap) exponent = exponent * 10 + (text[j] - '0');
    if (exp_negative) exponent = -exponent;
  }

  size_t first = mantissa.find_first_not_of('0');
  if (first == std::string::npos) return negative ? -0.0 : 0.0;
  mantissa.erase(0, first);
  long scale = exponent - point_shift;
  // Decimal exponent of the leading digit: far outside the double range, say so directly.
  long magnitude = scale + static_cast<long>(mantissa.size()) - 1;
  double v;
  if (magnitude > 400) {
    v = DBL_MAX;
  } else if (magnitude < -400) {
    v = 0;
  } else {
    std::string normal = mantissa + "e" + std::to_string(scale);
    auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), v);
    (void)end;
    if (ec == std::errc::result_out_of_range) v = magnitude > 0 ? DBL_MAX : 0;
    v = Saturate(v);
  }
  return negative ? -v : v;
}

// ---- Rounding ----

double RoundToInteger(double value) {
  if (!std::isfinite(value)) return value;
  double below = std::floor(value);
  double fraction = value - below;
  if (fraction < 0.5) return below;
  if (fraction > 0.5) return below + 1;
  return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

namespace {

// The rounded value, held to the integer type's range; NaN gives 0. The bounds as doubles are
// exact for 32 bits; for 64 bits the upper one is 2^63, the first double beyond the range.
template <typename Int>
Int RoundToIntegerType(double value) {
  if (std::isnan(value)) return 0;
  const double r = RoundToInteger(value);
  if (r >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  if (r <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  return static_cast<Int>(r);
}

}  // namespace

int32_t RoundToInt32(double value) { return RoundToIntegerType<int32_t>(value); }
int64_t RoundToInt64(double value) { return RoundToIntegerType<int64_t>(value); }

int32_t TextToInt32(const std::string &text) { return RoundToInt32(TextToNumber(text)); }

std::string VersionText(int32_t version) {
  int64_t v = version;
  std::string sign = v < 0 ? "-" : "";
  if (v < 0) v = -v;
  std::string whole = v >= 100 ? std::to_string(v / 100) : "";
  std::string hundredths = std::to_string(v % 100);
  if (hundredths.size() < 2) hundredths = "0" + hundredths;
  return sign + whole + "." + hundredths;
}

}  // namespace qx
