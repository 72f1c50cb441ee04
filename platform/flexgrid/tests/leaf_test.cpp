/*
 * Runs layout_leaf over tables of styles and requests and compares the box size and content size
 * it returns. A counting text measurer plays the leaf's content, so the first test can also check
 * how often the leaf asks for a measurement. The second test repeats each case in both run modes
 * under content sizing and passes a null measurer where the leaf has nothing inside. Every case
 * gets its own measurer, so no count carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/flexgrid/layout.h"

namespace flexgrid {
namespace {

// Text of `chars` characters, 7 points each, on one 18-point line, clamped
// to a definite available width; known sizes come back as they are.
class CountingText final : public Measure {
 public:
  explicit CountingText(int chars) : chars_(chars) {}
  Size<float> measure(Size<std::optional<float>> known, Size<AvailableSpace> available) override {
    ++calls;
    float width = 7.0f * static_cast<float>(chars_);
    if (available.width.is_definite()) width = std::min(width, available.width.value);
    // The axes are settled apart: a known width does not stop the height from falling back to the
    // 18-point line, and the reverse.
    return {known.width.value_or(width), known.height.value_or(18.0f)};
  }
  int calls = 0;

 private:
  int chars_;
};

Rect<Length> all_sides(float v) {
  return {Length::points(v), Length::points(v), Length::points(v), Length::points(v)};
}

TEST(Leaf, MeasuredLeafSizesAndMeasureCalls) {
  struct Case {
    std::string name;
    BoxStyle style;
    LayoutRequest request;
    Size<float> size;
    Size<float> content_size;
    int calls;
  };
  // An empty optional leaves that axis for the style or the content to settle. The 300 by 200
  // space is larger than the 140 by 18 text, so in these cases it never cuts the text short.
  auto request = [](RunMode mode, std::optional<float> w, std::optional<float> h) {
    LayoutRequest r;
    r.mode = mode;
    r.known = {w, h};
    r.available = {AvailableSpace::definite(300), AvailableSpace::definite(200)};
    return r;
  };
  BoxStyle plain;
  BoxStyle padded;
  padded.padding = all_sides(5);
  BoxStyle fixed;
  fixed.size = {Length::points(60), Length::points(30)};
  // Copied after fixed has its size, so it starts from 60 by 30. The 4 points on each side are
  // then added outside that: 60 + 8 = 68 and 30 + 8 = 38.
  BoxStyle content_box = fixed;
  content_box.box_sizing = BoxSizing::ContentBox;
  content_box.padding = all_sides(4);
  BoxStyle at_least = plain;
  at_least.min_size.width = Length::points(250);
  BoxStyle narrow = plain;
  narrow.max_size.width = Length::points(40);
  // Known sizes are those of the outer box, so padding leaves 100 by 20 unchanged, while a
  // measured width gains it: 140 + 5 + 5 = 150. With both axes settled no measurement is expected.
  // Where a minimum or maximum moves the measured 140, to 250 or 40, two are expected.
  const Case cases[] = {
      {"both sizes known", plain, request(RunMode::Full, 100, 20), {100, 20}, {100, 20}, 0},
      {"both known, padded", padded, request(RunMode::Full, 100, 20), {100, 20}, {100, 20}, 0},
      {"both from the style", fixed, request(RunMode::Full, {}, {}), {60, 30}, {60, 30}, 0},
      {"style sizes, content box",
       content_box,
       request(RunMode::Full, {}, {}),
       {68, 38},
       {68, 38},
       0},
      {"sizing only, both known", plain, request(RunMode::SizeOnly, 100, 20), {100, 20}, {0, 0}, 0},
      {"width known", plain, request(RunMode::Full, 100, {}), {100, 18}, {100, 18}, 1},
      {"height known", padded, request(RunMode::Full, {}, 40), {150, 40}, {150, 40}, 1},
      {"nothing known", plain, request(RunMode::SizeOnly, {}, {}), {140, 18}, {140, 18}, 1},
      {"raised to the minimum", at_least, request(RunMode::Full, {}, {}), {250, 18}, {250, 18}, 2},
      {"held to the maximum", narrow, request(RunMode::Full, {}, {}), {40, 18}, {40, 18}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingText text(20);
    LayoutOutput out = layout_leaf(c.style, c.request, &text);
    EXPECT_EQ(out.size, c.size);
    EXPECT_EQ(out.content_size, c.content_size);
    EXPECT_EQ(text.calls, c.calls);
  }
}

// Content sizing (a flex item's content size suggestion) sets the leaf's
// own size, minimum and maximum aside: its content and the caller's sizes
// decide, floored at padding and border, less a scrollbar's gutter.
TEST(Leaf, ContentSizingSetsTheOwnSizesAside) {
  struct Case {
    std::string name;
    BoxStyle style;
    std::optional<float> known_width;
    // False hands layout_leaf a null measurer, so only padding and the gutter can give the box a
    // size.
    bool measured;
    Size<float> size;
    Size<float> content_size;
  };
  BoxStyle fixed;
  fixed.size = {Length::points(60), Length::points(30)};
  fixed.padding = all_sides(5);
  // Both bounds would change the measured 150 by 28, the minimum upwards and the maximum
  // downwards, so a leaf that still applied either one would fail the case.
  BoxStyle bounded = fixed;
  bounded.min_size = {Length::points(200), Length::points(50)};
  bounded.max_size = {Length::points(20), Length::points(20)};
  // Keeps the padding but drops the size. A ratio of 4 applied to the 10 by 10 padding floor would
  // make it oblong, so the square result shows that the ratio stays out.
  BoxStyle ratio = fixed;
  ratio.size = {Length::auto_(), Length::auto_()};
  ratio.aspect_ratio = 4.0f;
  // Without padding the gutter is all that is left: vertical scrolling takes its 8 points from the
  // width and nothing from the height.
  BoxStyle scroller = fixed;
  scroller.padding = all_sides(0);
  scroller.overflow_y = Overflow::Scroll;
  scroller.scrollbar_width = 8.0f;
  const Case cases[] = {
      {"fixed, nothing inside", fixed, {}, false, {10, 10}, {10, 10}},
      {"fixed, measured", fixed, {}, true, {150, 28}, {150, 28}},
      {"caller's width kept", fixed, 100.0f, true, {100, 28}, {100, 28}},
      {"own minimum and maximum set aside", bounded, {}, true, {150, 28}, {150, 28}},
      {"ratio, nothing inside", ratio, {}, false, {10, 10}, {10, 10}},
      {"gutter below the floor", scroller, {}, false, {8, 0}, {8, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (RunMode mode : {RunMode::SizeOnly, RunMode::Full}) {
      LayoutRequest r;
      r.mode = mode;
      r.sizing = SizingMode::Content;
      r.known.width = c.known_width;
      r.available = {AvailableSpace::definite(300), AvailableSpace::definite(200)};
      CountingText text(20);
      LayoutOutput out = layout_leaf(c.style, r, c.measured ? &text : nullptr);
      EXPECT_EQ(out.size, c.size);
      EXPECT_EQ(out.content_size, c.content_size);
    }
  }
}

}  // namespace
}  // namespace flexgrid
