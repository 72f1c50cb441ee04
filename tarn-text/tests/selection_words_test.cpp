#include <gtest/gtest.h>

#include <algorithm>

#include "platform/textlayout/breaks.h"
#include "tarn-core/first_frame_signal.h"
#include "tarn-text/segmenter/icu.h"

namespace tarn {
namespace {

struct Case {
  std::string text;
  std::vector<uint32_t> expected;
};

// Words and the runs between them alike; the same for the engine and for
// ICU.
const Case kLatin[] = {
    {"Hello, world", {5, 6, 7, 12}},
    {"can't stop", {5, 6, 10}},
    {"3.14 ok", {4, 5, 7}},
    {"word", {4}},
};

TEST(EngineWordBoundaries, Uax29) {
  for (const Case& c : kLatin)
    EXPECT_EQ(textlayout::uax29_word_boundaries(c.text), c.expected) << c.text;
  // Without a dictionary every Han and Thai character stands alone.
  EXPECT_EQ(textlayout::uax29_word_boundaries("日本語"), (std::vector<uint32_t>{3, 6, 9}));
  EXPECT_EQ(textlayout::uax29_word_boundaries("ภาษาไทย"),
            (std::vector<uint32_t>{3, 6, 9, 12, 15, 18, 21}));
  EXPECT_TRUE(textlayout::uax29_word_boundaries("").empty());
}

TEST(SelectionWordBoundaries, IcuOnceWarm) {
  signal_first_frame_shown();
  run_icu_warmup();
  ASSERT_TRUE(icu_ready());
  std::vector<Case> cases(std::begin(kLatin), std::end(kLatin));
  cases.push_back({"ภาษาไทย", {12, 21}});  // the dictionary splits two words
  cases.push_back({"日本語です", {9, 15}});
  // An empty text still ends with its length.
  cases.push_back({"", {0}});
  for (const Case& c : cases)
    EXPECT_EQ(word_boundaries(c.text), c.expected) << c.text;
}

TEST(SelectionWordBoundaries, MalformedTextEndsAtItsLength) {
  for (std::string text :
       {std::string("a\xff\xfe b"), std::string("\xe3\x81"), std::string("\x80")}) {
    std::vector<uint32_t> boundaries = word_boundaries(text);
    ASSERT_FALSE(boundaries.empty());
    EXPECT_EQ(boundaries.back(), text.size());
    EXPECT_TRUE(std::is_sorted(boundaries.begin(), boundaries.end()));
    EXPECT_EQ(std::count(boundaries.begin(), boundaries.end(), 0u), 0);
  }
}

}  // namespace
}  // namespace tarn
