#include <gtest/gtest.h>

#include "base/graphemes.h"

namespace base {
namespace {

TEST(GraphemeStarts, ExtendedClusters) {
  struct Case {
    const char* text;
    std::vector<uint32_t> starts;
  };
  const Case cases[] = {
      {"", {}},
      {"ab", {0, 1}},
      {"a\r\nb\n\r", {0, 1, 3, 4, 5}},                       // CR LF is one cluster
      {"q\u0301b", {0, 3}},                                  // a mark joins its base
      {"\U0001F469\u200D\U0001F467x", {0, 11}},              // a ZWJ sequence is one
      {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", {0, 8}},  // flags pair their indicators
      {"\u05e9\u05dc", {0, 2}},
      {"\r\n\u00e9", {0, 2}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(grapheme_starts(c.text), c.starts) << c.text;
}

}  // namespace
}  // namespace base
