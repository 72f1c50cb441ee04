/*
 * Pins down what the JSON reader accepts, what it builds and the exact text of its failures. Most
 * tests go through parse, which reads one value and then demands the end of the text; the last
 * group drives a TextReader token by token. Failures are compared as whole strings, so a change of
 * wording or of column arithmetic breaks them. Number tests check the kind as well as the value,
 * because record fields treat 60 and 60.0 differently. Several inputs sit on both sides of a
 * limit: nesting depth, 64-bit ranges, word-sized string scans and exact powers of ten.
 */
#include "platform/json/reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace json {
namespace {

struct ErrorCase {
  // An owning string with its own length, so that a case can hold a NUL byte; a plain character
  // pointer would end the text there.
  std::string text;
  std::string error;
};

TEST(Parse, RefusesMalformedTextWithPosition) {
  // Failures at a byte give that byte's column, while running out of text gives the column of the
  // last byte read. So "01" fails at column 2, on the digit after the leading zero, "1." also at
  // column 2, its last byte, and empty text at column 0.
  const ErrorCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}{}", "trailing characters at line 1 column 3"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{\n  \"a\": 1,\n}", "trailing comma at line 3 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1: 2}", "key must be a string at line 1 column 2"},
      {"{\"a\": 1", "EOF while parsing an object at line 1 column 7"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\\q\"", "invalid escape at line 1 column 3"},
      {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 7"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e3", "invalid number at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"1e400", "number out of range at line 1 column 5"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {"x", "expected value at line 1 column 1"},
      {"NaN", "expected value at line 1 column 1"},
      // The text ends at its length, not at a NUL byte.
      {std::string("{}\0garbage", 10), "trailing characters at line 1 column 3"},
      {std::string("{}\0", 3), "trailing characters at line 1 column 3"},
      {std::string("{\"a\":1}\0 not JSON {{{", 22), "trailing characters at line 1 column 8"},
      {std::string("\0", 1), "expected value at line 1 column 1"},
      {std::string("[1,\0]", 5), "expected value at line 1 column 4"},
      {std::string("{\"a\":1\0}", 8), "expected `,` or `}` at line 1 column 7"},
      {std::string("{\0}", 3), "key must be a string at line 1 column 2"},
      {std::string("\"a\0b\"", 5),
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
  };
  for (const auto& c : cases) {
    auto result = parse(c.text);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error(), c.error) << c.text;
  }
}

TEST(Parse, KeepsNumberKindsApart) {
  // The edges come in pairs. 18446744073709551615 is the largest unsigned 64-bit number and one
  // more becomes a double; -9223372036854775808 is the smallest signed one and one less becomes a
  // double. 7.0 and 6e1 are doubles although their values are whole.
  auto v = parse(R"([0, 7, -7, 7.0, 6e1, -0, 18446744073709551615, 18446744073709551616,
                     -9223372036854775808, -9223372036854775809, 1e-400])");
  ASSERT_TRUE(v) << v.error();
  const auto& a = *v;
  EXPECT_TRUE(a[0].is_number_unsigned());
  EXPECT_TRUE(a[1].is_number_unsigned());
  EXPECT_EQ(a[2].type(), Value::value_t::number_integer);
  EXPECT_EQ(a[2].get<std::int64_t>(), -7);
  EXPECT_TRUE(a[3].is_number_float());
  EXPECT_TRUE(a[4].is_number_float());
  EXPECT_TRUE(a[5].is_number_float());
  // -0.0 compares equal to 0.0, so only the sign bit shows that the minus was kept. An integer
  // could not hold it, which is why -0 reads as a double.
  EXPECT_TRUE(std::signbit(a[5].get<double>()));
  EXPECT_EQ(a[6].get<std::uint64_t>(), 18446744073709551615u);
  EXPECT_TRUE(a[7].is_number_float());
  EXPECT_EQ(a[8].get<std::int64_t>(), INT64_MIN);
  EXPECT_TRUE(a[9].is_number_float());
  // Underflow reads as zero, whereas overflow such as 1e400 is a failure.
  EXPECT_EQ(a[10].get<double>(), 0.0);
}

TEST(Parse, RepeatedKeyKeepsLaterValueAndObjectsSort) {
  auto v = parse(R"({"b": 1, "a": {"x": 30, "x": 25}, "c": "s"})");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ((*v)["a"]["x"], 25);
  // dump writes keys in sorted order without white space, so one comparison covers the order, the
  // dropped duplicate and the absence of extra members.
  EXPECT_EQ(v->dump(), R"({"a":{"x":25},"b":1,"c":"s"})");
  // The later value is read into the member the earlier one made, whatever
  // either of them holds.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"a": {"x": [1, {"y": 2}]}, "b": 0, "a": "s"})", R"({"a":"s","b":0})"},
      {R"({"a": "s", "a": [1, {"y": [2]}]})", R"({"a":[1,{"y":[2]}]})"},
      {R"({"a": [1], "a": {"a": {}, "a": null}})", R"({"a":{"a":null}})"},
  };
  // A replacement must leave nothing of the earlier value behind: an array followed by "s" is just
  // the string, and a later null replaces an object instead of being ignored.
  for (const auto& [text, dump] : cases) {
    auto r = parse(text);
    ASSERT_TRUE(r) << text << ": " << r.error();
    EXPECT_EQ(r->dump(), dump) << text;
  }
}

TEST(Parse, DecodesEscapes) {
  auto v = parse(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->get<std::string>(), "a\"\\/\b\f\n\r\t\xc3\xa9\xf0\x9f\x98\x80");
}

TEST(Parse, NestingLimitIs128) {
  std::string ok = std::string(128, '[') + std::string(128, ']');
  EXPECT_TRUE(parse(ok));
  std::string deep = std::string(129, '[') + std::string(129, ']');
  auto r = parse(deep);
  ASSERT_FALSE(r);
  // The bracket that would open level 129 is refused as it is read, hence column 129.
  EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 129");
  std::string objects;
  // These objects are never closed, so the depth failure must come before the end of the text is
  // noticed. Only the message is compared, not its position.
  for (int i = 0; i < 129; ++i)
    objects += "{\"a\":";
  EXPECT_EQ(parse(objects).error().substr(0, 24), "recursion limit exceeded");
}

TEST(Parse, AcceptsOnlyWhiteSpaceAroundTheValue) {
  EXPECT_TRUE(parse(" \t\r\n{}\r\n \t"));
  // A form feed is below the space character and so passes the quick test in skip_white; the
  // slower run must still refuse to skip it.
  EXPECT_FALSE(parse("{}\f"));
  // A UTF-8 byte order mark is not white space either and is not stripped.
  EXPECT_FALSE(parse("\xef\xbb\xbf{}"));
}

TEST(TextReader, SkipsValuesWithTheSameChecks) {
  TextReader ok(R"({"a": [1, {"b": null}], "c": "\u0041"})");
  EXPECT_TRUE(ok.skip());
  // finish succeeds only if skip stopped exactly behind the closing brace.
  EXPECT_TRUE(ok.finish());
  TextReader bad(R"({"a": [1, {"b": nil}]})");
  auto r = bad.skip();
  ASSERT_FALSE(r);
  // The column is that of the first byte that departs from the literal: "n" stands at 17, and the
  // "i" where "u" was due at 18.
  EXPECT_EQ(r.error(), "expected ident at line 1 column 18");
}

// Strings are scanned sixteen and eight bytes at a time: a byte that ends the
// plain run must be found at every place within and across those words.
TEST(Parse, FindsStringBytesAtEveryOffset) {
  // Lengths up to 39 put the ending byte at every place in the first two sixteen-byte words and in
  // the shorter tail after them.
  for (std::size_t n = 0; n < 40; ++n) {
    std::string plain(n, 'a');
    // The opening quote is column 1 and the n letters fill columns 2 to n + 1, so the next byte is
    // at n + 2; with n = 0 that is column 2.
    std::string column = std::to_string(n + 2);
    EXPECT_EQ(parse("\"" + plain + "\"")->get<std::string>(), plain) << n;
    EXPECT_EQ(parse("\"" + plain + "\\n\"")->get<std::string>(), plain + "\n") << n;
    EXPECT_EQ(parse("\"" + plain + "\xc3\xa9" + plain + "\"")->get<std::string>(),
              plain + "\xc3\xa9" + plain)
        << n;
    // The other columns follow from the same count. A bad escape is reported at the letter after
    // the backslash, n + 3, and a missing quote at the last letter, n + 1. In the last case a
    // two-byte character and 0x7f, which is allowed, come before the bad byte, making it n + 5. A
    // surrogate encoded as three bytes is reported at its first byte.
    const ErrorCase cases[] = {
        {"\"" + plain + "\x1f\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
             column},
        {"\"" + plain + std::string(1, '\0') + "\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
             column},
        {"\"" + plain + "\x80\"", "invalid unicode code point at line 1 column " + column},
        {"\"" + plain + "\xed\xa0\x80\"", "invalid unicode code point at line 1 column " + column},
        {"\"" + plain + "\\x\"", "invalid escape at line 1 column " + std::to_string(n + 3)},
        {"\"" + plain, "EOF while parsing a string at line 1 column " + std::to_string(n + 1)},
        {"\"\xc3\xa9" + plain + "\x7f\xff\"",
         "invalid unicode code point at line 1 column " + std::to_string(n + 5)},
    };
    for (const auto& c : cases) {
      auto result = parse(c.text);
      ASSERT_FALSE(result) << c.text;
      EXPECT_EQ(result.error(), c.error) << n;
    }
  }
}

// The double from_chars gives for a checked token, as the reader had it
// before its own short path: underflow reads as zero.
double from_chars_double(const std::string& token) {
  double d = 0.0;
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), d);
  // from_chars leaves d unchanged when out of range and gives overflow the same code as underflow.
  // This helper therefore suits only tokens that do not overflow, and new ones in the list below
  // must keep to that.
  if (ec == std::errc::result_out_of_range) return token[0] == '-' ? -0.0 : 0.0;
  return d;
}

// Short tokens are read by one exact multiplication or division; the rest by
// from_chars. Both must give the same bits as from_chars on every token.
TEST(Parse, ReadsDoublesAsFromCharsDoes) {
  // Each token must read as a double, so whole numbers belong here only when they exceed the
  // 64-bit ranges. 1e22 is the largest power of ten a double holds exactly and 1e23 is past it;
  // 9007199254740993 is 2^53 + 1, which must be rounded.
  std::vector<std::string> tokens = {"0.0",
                                     "-0.0",
                                     "0e0",
                                     "-0E+0",
                                     "0.1",
                                     "4.35",
                                     "1.5e-7",
                                     "25.3",
                                     "1e22",
                                     "1e23",
                                     "1E-22",
                                     "1e-23",
                                     "-2.5E+10",
                                     "0.000001",
                                     "123456789012345.0",
                                     "1234567890123456.0",
                                     "9007199254740993.0",
                                     "0.1000000000000000055511151231257827",
                                     "1.7976931348623157e308",
                                     "5e-324",
                                     "2.2250738585072014e-308",
                                     "1e-400",
                                     "-1e-400",
                                     "0e400",
                                     "100000000000000000000000",
                                     "18446744073709551616",
                                     "-9223372036854775809",
                                     "-9999999999999999999",
                                     "3.14159265358979e0",
                                     "1" + std::string(30, '0') + ".5e-30"};
  // Every digit count up to 17 with powers of ten on both sides of the exact
  // range.
  for (int digits = 1; digits <= 17; ++digits) {
    std::string mantissa;
    // The remainder plus '1' yields digits 1 to 9 only, so no mantissa starts with a zero, which
    // JSON would refuse. Three digits give "429".
    for (int k = 0; k < digits; ++k)
      mantissa.push_back(static_cast<char>('1' + (k * 7 + digits) % 9));
    for (int exponent = -26; exponent <= 26; exponent += 2) {
      tokens.push_back(mantissa + "e" + std::to_string(exponent));
      tokens.push_back("-0." + mantissa + "E" + std::to_string(exponent));
      // The added 0 keeps a digit behind the point when the mantissa has only one: "2" becomes
      // "2.0e-26", where "2.e-26" would be malformed.
      tokens.push_back(mantissa.substr(0, 1) + "." + mantissa.substr(1) + "0e" +
                       std::to_string(exponent));
    }
  }
  for (const std::string& token : tokens) {
    auto value = parse(token);
    ASSERT_TRUE(value) << token << ": " << value.error();
    ASSERT_TRUE(value->is_number_float()) << token;
    double got = value->get<double>();
    double want = from_chars_double(token);
    // Comparing bytes tells -0.0 from 0.0 and shows a difference in the last bit, which printing
    // the two numbers may hide.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << token << ": " << got << " " << want;
  }
}

TEST(Parse, ReadsWholeNumbersAtTheEdgesOfSixtyFourBits) {
  auto v = parse(R"([9999999999999999999, 18446744073709551615, 09])");
  // The first two numbers fill columns 2 to 20 and 23 to 42, so the 0 stands at 45 and the refused
  // 9 at 46.
  EXPECT_EQ(v.error(), "invalid number at line 1 column 46");
  v = parse(R"([9999999999999999999, 18446744073709551615, 9223372036854775808, -1,
                -9223372036854775808, 0, -0])");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ((*v)[0].get<std::uint64_t>(), 9999999999999999999u);
  EXPECT_EQ((*v)[1].get<std::uint64_t>(), 18446744073709551615u);
  // This is 2^63, one more than a signed 64-bit integer holds, so it must stay unsigned.
  EXPECT_EQ((*v)[2].get<std::uint64_t>(), 9223372036854775808u);
  EXPECT_EQ((*v)[3].get<std::int64_t>(), -1);
  EXPECT_EQ((*v)[4].get<std::int64_t>(), INT64_MIN);
  EXPECT_TRUE((*v)[5].is_number_unsigned());
  EXPECT_TRUE((*v)[6].is_number_float());
}

// Arrays are made at their final size from a stack of elements that nested
// arrays share; keys with escapes are decoded in the buffer that the values'
// strings reuse.
TEST(Parse, BuildsNestedArraysAndDecodedKeys) {
  // [2, 3] is completed while the outer array still waits with its 1, so closing an array must
  // take only its own elements; the empty arrays must take none.
  auto v = parse(R"([[1, [2, 3], []], [], [[[]]], {"k": [4, [5]]}, "\u0041", 6])");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->dump(), R"([[1,[2,3],[]],[],[[[]]],{"k":[4,[5]]},"A",6])");
  v = parse(R"({"a\u0062": "c\u0064", "\u0062": ["\n"], "a\u0062": "later"})");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->dump(), R"({"ab":"later","b":["\n"]})");
  EXPECT_EQ(parse("[[1, 2], [3, x]]").error(), "expected value at line 1 column 14");
}

TEST(TextReader, BorrowsStringsAndKeys) {
  TextReader reader(R"({"plain": "text", "esc\u0061ped": "a\tb"})");
  ASSERT_TRUE(reader.begin_object());
  std::string_view key;
  ASSERT_TRUE(*reader.next_member(true, key));
  EXPECT_EQ(key, "plain");
  EXPECT_EQ(*reader.string_view(), "text");
  ASSERT_TRUE(*reader.next_member(false, key));
  // This key held an escape, so the view points into the reader's buffer and must be compared
  // before the next string is read.
  EXPECT_EQ(key, "escaped");
  EXPECT_EQ(*reader.string_view(), "a\tb");
  // Returning false has also consumed the closing brace, which is what lets finish succeed next.
  EXPECT_FALSE(*reader.next_member(false, key));
  EXPECT_TRUE(reader.finish());
  TextReader number("7");
  EXPECT_EQ(number.string_view().error(), "expected string at line 1 column 1");
}

}  // namespace
}  // namespace json
