/*
 * Checks when the highlight boxes of words laid out one by one join into one box and when they
 * stay apart. The fixture measures a word with a real text context and appends its highlight to an
 * instance list, through either the merging call or the plain one. The tests then read the list's
 * rectangles, where rect.x + rect.z is a box's right edge.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarn-text/context.h"
#include "tarn/runtime/paint/selection_rects.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

constexpr Vec4 kBlue{0.2f, 0.4f, 0.8f, 1.0f};
constexpr Vec4 kRed{0.8f, 0.2f, 0.2f, 1.0f};

class MergedHighlight : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing::use_private_font_folder();
    cx_ = TextContext::create({}, "Inter", "Inter");
  }

  TextLayout word_layout(std::string text) {
    TextMeasureRequest r;
    r.style.font_size = 14;
    r.text = base::Rc<std::string>::make(std::move(text));
    MeasuredText m = cx_->measure_text(r, MeasureParams{false, 1.0f, 1, 10000, 0}, nullptr);
    // std::get throws if the measurement holds another alternative, so a word without a layout
    // fails the test here.
    return std::get<TextLayout>(m);
  }

  // A word laid out at (x, y) in device pixels, its whole text highlighted.
  void push_word(std::vector<Instance>& list, const std::string& word, float x, float y, Vec4 fill,
                 bool merged) {
    const TextLayout layout = word_layout(word);
    SelectionPlacement at;
    at.origin = {x, y};
    at.fill = fill;
    at.corner_unit = 1.0f;
    if (merged)
      push_merged_highlight(list, {nullptr, layout.get()}, 0, word.size(), at);
    else
      push_highlight_rects(list, {nullptr, layout.get()}, 0, word.size(), at);
  }

  std::unique_ptr<TextContext> cx_;
};

TEST_F(MergedHighlight, WordsOfOneLineJoinUnlessFarApartOrOnAnotherLine) {
  struct Case {
    const char* name;
    float second_x;
    float second_y;
    std::size_t boxes;
  };
  // The first word "alpha" starts at 10; 40 points of gap at scale 1 still join.
  const Case cases[] = {
      {"two words side by side: one box", 60, 0, 1},
      {"a gap over forty points: two", 140, 0, 2},
      {"the next line: two", 10, 20, 2},
  };
  for (const Case& c : cases) {
    std::vector<Instance> list;
    push_word(list, "alpha", 10, 0, kBlue, true);
    // Read before the second push, because a join widens this same box in place.
    const float first_right = list.front().rect.x + list.front().rect.z;
    push_word(list, "beta", c.second_x, c.second_y, kBlue, true);
    ASSERT_EQ(list.size(), c.boxes) << c.name;
    if (c.boxes == 1) {
      EXPECT_GT(list.front().rect.x + list.front().rect.z, first_right) << c.name;
    }
    EXPECT_EQ(list.front().radii, (Vec4{2, 2, 2, 2})) << c.name;
  }
}

TEST_F(MergedHighlight, AnotherColourBetweenStartsANewBoxAtTheFirstsEdge) {
  std::vector<Instance> list;
  push_word(list, "alpha", 10, 0, kBlue, true);
  const float first_right = list[0].rect.x + list[0].rect.z;
  push_word(list, "x", first_right + 2, 0, kRed, false);
  // Beta starts 20 past alpha's edge, near enough to join, so the red box pushed in between is
  // what makes a third entry.
  push_word(list, "beta", first_right + 20, 0, kBlue, true);
  ASSERT_EQ(list.size(), 3u);
  // The box reaches back from beta's own start over the 20 pixels before it, which leaves no hole
  // in the blue.
  EXPECT_EQ(list[2].rect.x, first_right) << "starts where the first ends";
  EXPECT_EQ(list[0].rect.x + list[0].rect.z, first_right) << "the first is not widened";
}

TEST_F(MergedHighlight, EdgesLieOnWholeDevicePixels) {
  std::vector<Instance> list;
  push_word(list, "alpha", 10.4f, 0.6f, kBlue, false);
  ASSERT_EQ(list.size(), 1u);
  // Width and height are checked along with the origin, so the right and bottom edges are whole
  // numbers too.
  for (const float v : {list[0].rect.x, list[0].rect.y, list[0].rect.z, list[0].rect.w})
    EXPECT_EQ(v, std::round(v));
}

}  // namespace
}  // namespace tarn
