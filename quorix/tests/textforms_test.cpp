// textforms_test.cpp  Decimal, hex, Base64 and binary texts: fixed strings, Python's texts,
// round trips, blanks, refusals of foreign bytes, and texts broken by QX_BREAKSTRING.
#include <gtest/gtest.h>

#include "qx_test_util.h"

namespace {

using qxt::LeBytes;
using Fn2 = int32_t (*)(int32_t *, int32_t *);

std::string Text(Fn2 f, const std::string &stored) {
  qx::PutReg(stored, 1);
  EXPECT_EQ(qx::Call(f, 1, 2), 0);
  return qx::GetReg(2);
}

TEST(TextForms, FixedStrings) {
  // A 32-byte digest whose stored high bytes are zero keeps all 64 hex digits.
  std::string digest(32, '\0');
  digest[0] = '\x01';
  digest[1] = '\xab';
  EXPECT_EQ(Text(QX_HUGE2HEX, digest), std::string(60, '0') + "ab01");
  EXPECT_EQ(Text(QX_HUGE2BASE64, digest), "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAqwE=");
  EXPECT_EQ(Text(QX_HUGE2HEX, ""), "");
  EXPECT_EQ(Text(QX_HUGE2BASE64, ""), "");
  EXPECT_EQ(Text(QX_HUGE2DEC, ""), "0");
  EXPECT_EQ(Text(QX_HUGE2BIN, ""), "0");
  EXPECT_EQ(Text(QX_HUGE2DEC, std::string("\x00\x00", 2)), "0");
  EXPECT_EQ(Text(QX_HUGE2DEC, std::string("\x2a\x00\x00", 3)), "42");  // high zeros are not digits
  EXPECT_EQ(Text(QX_HUGE2BIN, "\x05"), "101");
  EXPECT_EQ(Text(QX_HUGE2DEC, std::string("\x00\x00\x00\x00\x01", 5)), "4294967296");
  // RFC 4648 section 10, of the bytes in hex-text order.
  const char *rfc[][2] = {{"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                          {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (auto &c : rfc) {
    std::string stored(c[0]);
    std::reverse(stored.begin(), stored.end());
    EXPECT_EQ(Text(QX_HUGE2BASE64, stored), c[1]) << c[0];
    EXPECT_EQ(Text(QX_BASE642HUGE, c[1]), stored) << c[1];
  }
}

// Texts made by Python (gen/arith.vec) in both directions.
TEST(TextForms, MatchPythonTexts) {
  int checked = 0;
  for (const auto &v : qxt::ReadVectors()) {
    Fn2 to = nullptr, from = nullptr;
    if (v.op == "dec") to = QX_HUGE2DEC, from = QX_DEC2HUGE;
    if (v.op == "bin") to = QX_HUGE2BIN, from = QX_BIN2HUGE;
    if (v.op == "base64") to = QX_HUGE2BASE64, from = QX_BASE642HUGE;
    if (!to) continue;
    SCOPED_TRACE("arith.vec line " + std::to_string(v.line));
    const std::string text = v.out[0] == "-" ? "" : v.out[0];
    EXPECT_EQ(Text(to, LeBytes(v.in[0])), text);
    EXPECT_EQ(Text(from, text), LeBytes(v.in[0]));
    ++checked;
  }
  EXPECT_GT(checked, 100) << "gen/arith.vec missing or short";
}

// Every reader takes back what its writer made, and what QX_BREAKSTRING made of it, in place too.
TEST(TextForms, RoundTripsThroughBrokenText) {
  std::mt19937_64 rng(qxt::Seed("TextForms.RoundTripsThroughBrokenText"));
  const Fn2 pairs[][2] = {{QX_HUGE2DEC, QX_DEC2HUGE}, {QX_HUGE2HEX, QX_HEX2HUGE},
                          {QX_HUGE2BASE64, QX_BASE642HUGE}, {QX_HUGE2BIN, QX_BIN2HUGE}};
  const int32_t breaks[][3] = {{4, 1, 3}, {50, 0, 1}, {1, 2, 0}, {7, 9, 2}, {0, 1, 1}};
  for (int iter = 0; iter < 60; ++iter) {
    const std::string a = qxt::RandomNumber(rng, rng() % 120);
    for (int p = 0; p < 4; ++p) {
      for (const auto &b : breaks) {
        SCOPED_TRACE(testing::Message() << "pair " << p << " break " << b[0] << "," << b[1] << "," << b[2]);
        qx::PutReg(a, 1);
        ASSERT_EQ(qx::Call(pairs[p][0], 1, 2), 0);
        ASSERT_EQ(qx::Call(QX_BREAKSTRING, 2, b[0], b[1], b[2], 3), 0);
        ASSERT_EQ(qx::Call(pairs[p][1], 3, 3), 0);
        EXPECT_EQ(qxt::HexOf(qx::GetReg(3)), qxt::HexOf(a));
      }
    }
  }
}

TEST(TextForms, BreakStringLayout) {
  struct Case {
    const char *text;
    int32_t width, sep, group;
    const char *expected;
  };
  const Case cases[] = {
      {"abcdefghijklmnop", 4, 1, 3, "abcd efgh ijkl\r\nmnop"},
      {"abcdefghij", 3, 2, 0, "abc\tdef\tghi\tj"},
      {"abcdefgh", 2, 0, 1, "ab\r\ncd\r\nef\r\ngh"},
      {"abcdefgh", 4, 7, 0, "abcd\r\nefgh"},  // an unknown separator is CR LF
      {"abcd", 4, 1, 3, "abcd"},               // one piece: nothing inserted
      {"abc", 0, 1, 3, "abc"},
      {"abc", -5, 1, 3, "abc"},
      {"", 4, 1, 3, ""},
  };
  for (const auto &c : cases) {
    qx::PutReg(c.text, 1);
    EXPECT_EQ(qx::Call(QX_BREAKSTRING, 1, c.width, c.sep, c.group, 2), 0);
    EXPECT_EQ(qx::GetReg(2), c.expected) << c.text << " " << c.width;
  }
  std::string line(120, 'x');
  qx::PutReg(line, 1);
  qx::Call(QX_BREAKSTRING, 1, 50, 0, 1, 1);
  EXPECT_EQ(qx::GetReg(1), line.substr(0, 50) + "\r\n" + line.substr(50, 50) + "\r\n" + line.substr(100));
}

// Readers skip blanks, tabs, CR and LF, read the empty text as zero, and refuse anything else.
TEST(TextForms, ReadersSkipBlanksAndRefuseForeignBytes) {
  struct Case {
    Fn2 reader;
    std::string text;
    int32_t code;
    std::string number;  // stored bytes on success
  };
  const Case cases[] = {
      {QX_DEC2HUGE, " 1 2\t3\r\n", 0, "\x7b"},
      {QX_DEC2HUGE, "", 0, ""},
      {QX_DEC2HUGE, " \r\n", 0, ""},
      {QX_DEC2HUGE, "000", 0, ""},
      {QX_DEC2HUGE, "007", 0, "\x07"},
      {QX_DEC2HUGE, "-1", QX_ERR_FORMAT, ""},
      {QX_DEC2HUGE, "+1", QX_ERR_FORMAT, ""},
      {QX_DEC2HUGE, "1.0", QX_ERR_FORMAT, ""},
      {QX_DEC2HUGE, "0x10", QX_ERR_FORMAT, ""},
      {QX_DEC2HUGE, std::string("1\0", 2), QX_ERR_FORMAT, ""},
      {QX_DEC2HUGE, "12a", QX_ERR_FORMAT, ""},
      {QX_DEC2HUGE, "1\v", QX_ERR_FORMAT, ""},
      {QX_HEX2HUGE, "AbC", 0, "\xbc\x0a"},
      {QX_HEX2HUGE, "00 00 ff", 0, "\xff"},
      {QX_HEX2HUGE, "", 0, ""},
      {QX_HEX2HUGE, "0x1f", QX_ERR_FORMAT, ""},
      {QX_HEX2HUGE, "fg", QX_ERR_FORMAT, ""},
      {QX_HEX2HUGE, "-f", QX_ERR_FORMAT, ""},
      {QX_BIN2HUGE, "1 0000 0001", 0, "\x01\x01"},
      {QX_BIN2HUGE, "", 0, ""},
      {QX_BIN2HUGE, "102", QX_ERR_FORMAT, ""},
      {QX_BIN2HUGE, "0b1", QX_ERR_FORMAT, ""},
      {QX_BASE642HUGE, "Zm9v\r\nYmFy", 0, "raboof"},
      {QX_BASE642HUGE, "", 0, ""},
      {QX_BASE642HUGE, "AAAB", 0, "\x01"},
      {QX_BASE642HUGE, "Zm9", 1, ""},
      {QX_BASE642HUGE, "Zm9vY", 1, ""},
      {QX_BASE642HUGE, "Zm9v!A==", QX_ERR_FORMAT, ""},
      {QX_BASE642HUGE, "Zm=v", QX_ERR_FORMAT, ""},
      {QX_BASE642HUGE, "Z===", QX_ERR_FORMAT, ""},
      {QX_BASE642HUGE, "Zg==Zg==", QX_ERR_FORMAT, ""},
      {QX_BASE642HUGE, "-m9v", QX_ERR_FORMAT, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\"");
    qx::PutReg(c.text, 1);
    qx::PutReg("stale", 2);
    QX_ISZERO(nullptr);  // a known previous error
    EXPECT_EQ(qx::Call(c.reader, 1, 2), c.code);
    EXPECT_EQ(qx::GetReg(2), c.number);
    EXPECT_EQ(QX_GETGLOBALERROR(), c.code < 0 ? c.code : QX_ERR_NULL);
    EXPECT_EQ(qx::GetReg(1), c.text);
  }
}

// A million decimal digits each way (subquadratic conversion), checked against 10^k arithmetic.
TEST(TextForms, LongDecimalText) {
  std::string digits = "1" + std::string(999999, '0');  // 10^999999
  qx::PutReg(digits, 1);
  ASSERT_EQ(qx::Call(QX_DEC2HUGE, 1, 2), 0);
  qx::PutReg("\x0a", 3);
  qx::PutReg(LeBytes("f423f"), 4);  // 999999
  ASSERT_EQ(qx::Call(QX_POW, 3, 4, 5), 0);
  EXPECT_EQ(qx::Call(QX_ISEQUAL, 2, 5), 1);
  ASSERT_EQ(qx::Call(QX_DECR, 5, 5), 0);
  ASSERT_EQ(qx::Call(QX_HUGE2DEC, 5, 5), 0);
  EXPECT_EQ(qx::GetReg(5), std::string(999999, '9'));
}

}  // namespace
