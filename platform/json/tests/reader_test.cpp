#include "platform/json/reader.h"

#include <string>

#include <gtest/gtest.h>

namespace json {
namespace {

struct ErrorCase {
  std::string text;
  std::string error;
};

TEST(Parse, RefusesMalformedTextWithPosition) {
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
  EXPECT_TRUE(std::signbit(a[5].get<double>()));
  EXPECT_EQ(a[6].get<std::uint64_t>(), 18446744073709551615u);
  EXPECT_TRUE(a[7].is_number_float());
  EXPECT_EQ(a[8].get<std::int64_t>(), INT64_MIN);
  EXPECT_TRUE(a[9].is_number_float());
  EXPECT_EQ(a[10].get<double>(), 0.0);
}

TEST(Parse, RepeatedKeyKeepsLaterValueAndObjectsSort) {
  auto v = parse(R"({"b": 1, "a": {"x": 30, "x": 25}, "c": "s"})");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ((*v)["a"]["x"], 25);
  EXPECT_EQ(v->dump(), R"({"a":{"x":25},"b":1,"c":"s"})");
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
  EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 129");
  std::string objects;
  for (int i = 0; i < 129; ++i)
    objects += "{\"a\":";
  EXPECT_EQ(parse(objects).error().substr(0, 24), "recursion limit exceeded");
}

TEST(Parse, AcceptsOnlyWhiteSpaceAroundTheValue) {
  EXPECT_TRUE(parse(" \t\r\n{}\r\n \t"));
  EXPECT_FALSE(parse("{}\f"));
  EXPECT_FALSE(parse("\xef\xbb\xbf{}"));
}

TEST(TextReader, SkipsValuesWithTheSameChecks) {
  TextReader ok(R"({"a": [1, {"b": null}], "c": "\u0041"})");
  EXPECT_TRUE(ok.skip());
  EXPECT_TRUE(ok.finish());
  TextReader bad(R"({"a": [1, {"b": nil}]})");
  auto r = bad.skip();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "expected ident at line 1 column 18");
}

}  // namespace
}  // namespace json
