/*
 * Checks where grapheme clusters start, as byte offsets into UTF-8, and how a text is shortened to
 * a number of clusters without splitting one of ordinary length.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/graphemes.h"

namespace base {
namespace {

TEST(GraphemeStarts, ExtendedClusters) {
  struct Case {
    const char* text;
    std::vector<uint32_t> starts;
  };
  // Offsets follow from encoded sizes: the ZWJ sequence takes 4 + 3 + 4 = 11 bytes, so x starts at
  // 11, and two flag indicators of 4 bytes each put the next flag at 8. LF followed by CR stays
  // two clusters.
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

TEST(ShortenToGraphemes, CutsOnAClusterBoundaryWithAnEllipsis) {
  const std::string family = "\U0001F469\u200D\U0001F467";
  const std::string marked = "q\u0301";
  auto repeat = [](const std::string& piece, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
      out += piece;
    return out;
  };
  // "a", `count` combining acute accents, then `tail`.
  auto accented = [&](std::size_t count, std::string_view tail) {
    std::string out = "a";
    out += repeat("\u0301", count);
    out += tail;
    return out;
  };
  struct Case {
    std::string name;
    std::string text;
    std::size_t max;
    std::string out;
  };
  // The ellipsis counts towards the bound, so six letters cut to 5 keep four. Five families are 55
  // bytes but only five clusters, and stand. The last row has just two clusters, yet its 80,002
  // bytes are cut inside the first one, after 159 accents.
  const Case cases[] = {
      {"short", "abc", 5, "abc"},
      {"exactly the bound", "abcde", 5, "abcde"},
      {"one over", "abcdef", 5, "abcd\u2026"},
      {"bytes over, clusters within", repeat(family, 5), 5, repeat(family, 5)},
      {"a sequence stays whole", repeat(family, 6), 5, repeat(family, 4) + "\u2026"},
      {"a mark stays with its base", repeat(marked, 6), 3, repeat(marked, 2) + "\u2026"},
      {"a long text", std::string(16 << 20, 'x'), 1000, std::string(999, 'x') + "\u2026"},
      {"clusters longer than the window", accented(40000, "b"), 10, accented(159, "\u2026")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shorten_to_graphemes(c.text, c.max), c.out) << c.name;
}

}  // namespace
}  // namespace base
