// number_text_test.cpp  The number-text conversions and rounding of the shared services.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "services.h"

namespace qx {
namespace {

TEST(NumberToText, Table) {
  struct Case {
    double value;
    const char *text;
  } cases[] = {
      // The rule's own examples.
      {42, " 42"}, {0, " 0"}, {-3, "-3"}, {0.5, " .5"}, {0.25, " .25"}, {1e20, " 1E+20"}, {128, " 128"},
      // Negative numbers carry "-" in place of the blank, below 1 without a 0 either.
      {-0.5, "-.5"}, {-128.75, "-128.75"}, {-0.0, " 0"},
      // 15 significant digits, the last one rounded; trailing zeros and a bare point dropped.
      {0.1 + 0.2, " .3"}, {1.0 / 3, " .333333333333333"}, {2.0 / 3, " .666666666666667"},
      {123.456, " 123.456"}, {1.5, " 1.5"}, {100.0, " 100"}, {1234567.891, " 1234567.891"},
      {12345678901234.56, " 12345678901234.6"},
      // Integers of up to 15 digits come out exact: 32-bit bounds, the largest 15-digit number.
      {2147483647.0, " 2147483647"}, {-2147483648.0, "-2147483648"}, {999999999999999.0, " 999999999999999"},
      {-999999999999999.0, "-999999999999999"},
      // More than 15 integer digits, also by rounding up to 16, switch to exponent form.
      {1e15, " 1E+15"}, {999999999999999.5, " 1E+15"}, {1234567890123456.0, " 1.23456789012346E+15"},
      {1.5e20, " 1.5E+20"}, {-1.23456789012345678e25, "-1.23456789012346E+25"}, {1e300, " 1E+300"},
      {9223372036854775807.0, " 9.22337203685478E+18"},
      // Small magnitudes stay plain down to 1E-15, then switch to exponent form.
      {0.001, " .001"}, {1e-15, " .000000000000001"}, {1.5e-15, " .0000000000000015"}, {1e-16, " 1E-16"},
      {-2.5e-20, "-2.5E-20"}, {5e-324, " 4.94065645841247E-324"},
      // Not numbers: something readable, never a crash.
      {std::numeric_limits<double>::quiet_NaN(), " NaN"}, {HUGE_VAL, " Inf"}, {-HUGE_VAL, "-Inf"},
  };
  for (const Case &c : cases) EXPECT_EQ(NumberToText(c.value), c.text) << "value " << c.value;
}

TEST(TextToNumber, Table) {
  struct Case {
    const char *text;
    double value;
  } cases[] = {
      // The rule's own examples.
      {"12ab", 12}, {"", 0}, {"abc", 0}, {"\t42", 42}, {".5", 0.5}, {"2E3", 2000}, {"&H1F", 31}, {"&B101", 5},
      // Leading blanks, tabs and line feeds are skipped; a carriage return is not.
      {" \t\n 7", 7}, {"\r7", 0}, {"7 8", 7},
      // Signs, decimals, both exponent letters in either case.
      {"+7", 7}, {"-7", -7}, {" -3.5e-1", -0.35}, {"1D2", 100}, {"1d-2", 0.01}, {"1e+2", 100}, {"-.25", -0.25},
      {"3.", 3}, {"0.1", 0.1}, {"007", 7},
      // Reading stops at the first character that does not fit.
      {"1e", 1}, {"1e+", 1}, {"1.5.5", 1.5}, {"2E3x", 2000}, {"--5", 0}, {"+-5", 0}, {"- 5", 0}, {".", 0},
      {"-", 0}, {".e5", 0}, {"1,5", 1},
      // Other bases, letters in either case; digits outside the base end the number.
      {"&h1f", 31}, {"&O17", 15}, {"&o17", 15}, {"&Q17", 15}, {"&q17", 15}, {"&17", 15}, {"&b102", 2},
      {"&HFFFF", 65535}, {"&H7FFFFFFF", 2147483647}, {"&HFFFFFFFF", 4294967295.0}, {"&H", 0}, {"&", 0},
      {"&8", 0}, {"&HG", 0}, {"  &H10", 16}, {"-&H10", 0},
      // Beyond the double range: the largest finite value of its sign; far below it: zero.
      {"1e400", DBL_MAX}, {"-1e99999999999", -DBL_MAX}, {"1e-400", 0}, {"1e-99999999999", 0},
      {"0e999999", 0},
      // Many digits are read in full.
      {"123456789012345678901234567890", 1.2345678901234568e29}, {"0.000000000000000000001", 1e-21},
  };
  for (const Case &c : cases) EXPECT_EQ(TextToNumber(c.text), c.value) << "text \"" << c.text << "\"";
}

TEST(TextToNumber, ReadsNumberToTextBack) {
  // Texts this program writes read back to the number (to 15 digits).
  for (double v : {42.0, -3.0, 0.5, 1e20, -1.23456789012345e25, 1e-16, 999999999999999.0, 0.1 + 0.2}) {
    double back = TextToNumber(NumberToText(v));
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << NumberToText(v);
  }
  // Texts with a zero byte stop there.
  EXPECT_EQ(TextToNumber(std::string("12\0" "3", 4)), 12);
}

TEST(RoundToInteger, HalvesGoToEven) {
  struct Case {
    double value, rounded;
  } cases[] = {
      {2.5, 2}, {3.5, 4}, {64.5, 64}, {65.5, 66}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {-0.5, -0}, {1.5, 2},
      {2.4999999, 2}, {2.5000001, 3}, {-2.6, -3}, {7, 7}, {4503599627370497.0, 4503599627370497.0},
      {1e300, 1e300},
  };
  for (const Case &c : cases) EXPECT_EQ(RoundToInteger(c.value), c.rounded) << "value " << c.value;
}

TEST(RoundToInt, SaturatesAndNaNGivesZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(RoundToInt32(2147483647.4), 2147483647);
  EXPECT_EQ(RoundToInt32(2147483647.5), 2147483647);
  EXPECT_EQ(RoundToInt32(1e10), INT32_MAX);
  EXPECT_EQ(RoundToInt32(-1e10), INT32_MIN);
  EXPECT_EQ(RoundToInt32(-2147483648.5), INT32_MIN);
  EXPECT_EQ(RoundToInt32(HUGE_VAL), INT32_MAX);
  EXPECT_EQ(RoundToInt32(nan), 0);
  EXPECT_EQ(RoundToInt32(-64.5), -64);
  EXPECT_EQ(RoundToInt64(1e30), INT64_MAX);
  EXPECT_EQ(RoundToInt64(-1e30), INT64_MIN);
  EXPECT_EQ(RoundToInt64(9007199254740993.0), 9007199254740992);
  EXPECT_EQ(RoundToInt64(-HUGE_VAL), INT64_MIN);
  EXPECT_EQ(RoundToInt64(nan), 0);
  EXPECT_EQ(RoundToInt64(65.5), 66);
}

TEST(TextToInt32, RoundsTheNumberTheTextBeginsWith) {
  struct Case {
    const char *text;
    int32_t value;
  } cases[] = {
      {"64.5", 64}, {"65.5", 66}, {"abc", 0}, {" 80xyz", 80}, {"-5", -5}, {"0.5", 0}, {"1.5", 2},
      {"&H7FFFFFFF", INT32_MAX}, {"&HFFFFFFFF", INT32_MAX}, {"1e300", INT32_MAX}, {"-1e300", INT32_MIN},
  };
  for (const Case &c : cases) EXPECT_EQ(TextToInt32(c.text), c.value) << "text \"" << c.text << "\"";
}

}  // namespace
}  // namespace qx
