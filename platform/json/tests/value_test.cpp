/*
 * Pins the text forms that the JSON helpers produce: compact and pretty output, JSON Pointer
 * lookups, and the fragments used in error messages. Most tests compare complete strings, so a
 * change of a single space or escape shows up here.
 */
#include "platform/json/value.h"

#include <gtest/gtest.h>

#include "platform/json/errors.h"
#include "platform/json/reader.h"

namespace json {
namespace {

TEST(Writer, CompactEscapesAsTheRequestLineNeeds) {
  // A braced list of pairs that each start with a string becomes an object, and the other list an
  // array. The keys are given as z, a to show that output is sorted, and 0x7f is there because it
  // passes through unescaped.
  Value v = {{"z", "q\"b\\s\b\f\n\r\t\x01\x1f\x7f \xc3\xa9"}, {"a", {1, -2, 2.5, nullptr, true}}};
  EXPECT_EQ(*write_compact(v),
            "{\"a\":[1,-2,2.5,null,true],\"z\":\"q\\\"b\\\\s\\b\\f\\n\\r\\t\\u0001\\u001f\x7f "
            "\xc3\xa9\"}");
}

TEST(Writer, RefusesInvalidUtf8) {
  // The byte 0xff cannot occur in UTF-8. Building the value succeeds; the failure comes only when
  // it is written.
  Value v = std::string("\xff");
  EXPECT_FALSE(write_compact(v));
}

TEST(Writer, PrettyUsesTwoSpacesAndNoFinalLineFeed) {
  // The double braces around "x" make an object with one member; empty containers must stay on one
  // line.
  Value v = {{"b", Value::array()}, {"a", {{"x", 1}}}, {"c", Value::object()}};
  EXPECT_EQ(*write_pretty(v), "{\n  \"a\": {\n    \"x\": 1\n  },\n  \"b\": [],\n  \"c\": {}\n}");
}

TEST(Pointer, FollowsRfc6901) {
  auto doc = parse(R"({"gameData": {"queue": {"id": 420}}, "a/b": 1, "m~n": 2, "list": [5, 6],
                      "": 3})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(*pointer(*doc, "/gameData/queue/id"), 420);
  // Compares addresses: the empty pointer yields the document itself, not a copy.
  EXPECT_EQ(pointer(*doc, ""), &*doc);
  EXPECT_EQ(*pointer(*doc, "/a~1b"), 1);
  EXPECT_EQ(*pointer(*doc, "/m~0n"), 2);
  EXPECT_EQ(*pointer(*doc, "/list/1"), 6);
  // A lone slash holds one empty token, so it names the member whose key is "".
  EXPECT_EQ(*pointer(*doc, "/"), 3);
  // In turn: an index past the end, a leading zero, a non-numeric index, a step into a number, an
  // unknown key, no leading slash, an undefined escape, and an index followed by a letter.
  for (const char* missing : {"/list/2", "/list/01", "/list/-", "/gameData/queue/id/x", "/nope",
                              "gameData", "/m~2n", "/list/1x"}) {
    EXPECT_EQ(pointer(*doc, missing), nullptr) << missing;
  }
}

TEST(Found, FloatTextIsShortestRoundTrip) {
  struct Case {
    double value;
    const char* text;
  };
  // The cases bracket the change of notation: 1000000000000000.0 is still written out while 1e16
  // takes an exponent, and 0.00001 is written out while 1.5e-7 is not. Whole numbers in plain
  // notation keep ".0", and negative zero keeps its sign.
  const Case cases[] = {
      {60.0, "60.0"},
      {12.5, "12.5"},
      {0.00001, "0.00001"},
      {1000000000000000.0, "1000000000000000.0"},
      {1e16, "1e16"},
      {1e21, "1e21"},
      {1.5e-7, "1.5e-7"},
      {0.1, "0.1"},
      {-2.25, "-2.25"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {123456.789, "123456.789"},
      {1.8446744073709552e19, "1.8446744073709552e19"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(float_text(c.value), c.text) << c.text;
}

TEST(Found, DescribesEveryKind) {
  // The elements line up one to one with the expected array below. 6e1 is there because exponent
  // notation makes it floating point even though it is whole.
  auto v = parse(R"([null, true, false, 7, -1, 6e1, "a\"b\\c\nd\u001b", [], {}])");
  ASSERT_TRUE(v);
  const char* expected[] = {"null",
                            "boolean `true`",
                            "boolean `false`",
                            "integer `7`",
                            "integer `-1`",
                            "floating point `60.0`",
                            "string \"a\\\"b\\\\c\\nd\\u{1b}\"",
                            "sequence",
                            "map"};
  for (std::size_t i = 0; i < v->size(); ++i)
    EXPECT_EQ(found((*v)[i]), expected[i]);
}

TEST(Found, NameLists) {
  std::string_view one[] = {"a"};
  std::string_view two[] = {"a", "b"};
  // Holds four names, to reach the "one of" form with commas; two names are joined by "or"
  // instead.
  std::string_view three[] = {"low", "medium", "high", "ultra"};
  EXPECT_EQ(name_list(one), "`a`");
  EXPECT_EQ(name_list(two), "`a` or `b`");
  EXPECT_EQ(unknown_variant("High", three),
            "unknown variant `High`, expected one of `low`, `medium`, `high`, `ultra`");
}

}  // namespace
}  // namespace json
