/*
 * Checks word breaks as byte offsets against small tables: one function lists the breaks after
 * offset 0 with the end of the text, the other only inner breaks that fit in one byte.
 */
#include "tarn-text/segmenter/word_breaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tarn {
namespace {

TEST(NonzeroWordBreaks, Cases) {
  struct Case {
    std::string text;
    std::vector<uint64_t> breaks;
  };
  // Offsets count bytes, not characters: the accented word takes 2 + 1 + 2 bytes, so its break is
  // at 5.
  const std::vector<Case> cases = {
      {"Hello, world", {5, 6, 7, 12}},     {"", {}}, {"a", {1}}, {"ab cd", {2, 3, 5}},
      {"\xC3\xA9t\xC3\xA9 ok", {5, 6, 8}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nonzero_word_breaks(c.text), c.breaks) << c.text;
}

TEST(A11yWordStarts, InnerBreaksBelow256) {
  struct Case {
    std::string run;
    std::vector<uint8_t> starts;
  };
  const std::vector<Case> cases = {
      {"ab cd", {2, 3}},
      {"", {}},
      {"word", {}},
      {"Hello, world", {5, 6, 7}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(a11y_word_starts(c.run), c.starts) << c.run;

  std::string long_run;
  while (long_run.size() < 300)
    long_run += "abcd ";
  // The run is 300 bytes long; its next break, 259, would wrap to 3 as a byte and spoil the order.
  const std::vector<uint8_t> starts = a11y_word_starts(long_run);
  ASSERT_FALSE(starts.empty());
  EXPECT_EQ(starts.back(), 255);  // "abcd " repeats: breaks at 4 and 5 of every five bytes
  EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end()));
}

}  // namespace
}  // namespace tarn
