/*
 * Drives space_span_line_heights with layouts built by hand, so that run metrics can take values
 * no real font would give. The function looks for runs under small white-space spans that would
 * stick out of the primary font's line box, and returns a reduced line height for each such byte
 * range. Each table case pairs spans and runs with the exact ranges expected. The last test covers
 * primary_font_em_metrics on a real context, which supplies ascent and descent ratios like those
 * the other tests pass as constants.
 */
#include <gtest/gtest.h>

#include "tarn-text/context.h"
#include "tarn-text/layout/adjust.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

struct RunSpec {
  uint32_t start, end;
  float font_size, ascent, descent;  // device pixels
};

// One line holding one run of one cluster per entry.
textlayout::Layout layout_of(std::string_view text, std::span<const RunSpec> runs) {
  textlayout::Layout layout;
  layout.text = std::string(text);
  // One default record, so that font index 0, which every run uses, exists.
  layout.fonts.emplace_back();
  textlayout::Line line;
  // Set before the loop, which pushes exactly one line item per entry, so the range is right once
  // the loop ends.
  line.items = {0, static_cast<uint32_t>(runs.size())};
  for (const RunSpec& spec : runs) {
    // Runs, clusters and line items grow together, so this one index serves for all three.
    auto index = static_cast<uint32_t>(layout.runs.size());
    textlayout::Run run;
    run.font = 0;
    run.font_size = spec.font_size;
    run.metrics.ascent = spec.ascent;
    run.metrics.descent = spec.descent;
    run.text = {spec.start, spec.end};
    run.clusters = {index, index + 1};
    layout.runs.push_back(run);
    textlayout::Cluster cluster;
    cluster.text = {spec.start, spec.end};
    cluster.run = index;
    layout.clusters.push_back(cluster);
    textlayout::LineItem item;
    item.index = index;
    item.clusters = {index, index + 1};
    layout.line_items.push_back(item);
  }
  layout.lines.push_back(line);
  return layout;
}

// A size of nullopt leaves the font size to the style, whereas a given size is what the tests
// compare with the style's 14.
TextSpan span_of(uint32_t start, uint32_t end, std::optional<float> size, bool monospace) {
  TextSpan span;
  span.start = start;
  span.end = end;
  span.font_size = size;
  span.monospace = monospace;
  return span;
}

// Primary font of size 14 at scale 1 with ascent and descent ratios
// 0.96875 and 0.2421875: line box 17.5, A 14, D 3, baseline 14 below the
// top and 3.5 above the bottom.
constexpr float kAscent = 0.96875f, kDescent = 0.2421875f;

// With ascent 16 and no descent, a box of height h puts the baseline at floor((h - 16) / 2) + 16.
// This must not exceed the primary 14, so h has to stay below 14, and the largest step of 1/64
// under that is 13.984375. With ascent 4 and descent 8 the lower edge decides: at 2.5 the baseline
// is -1, which leaves 3.5 below it, just what the primary box allows.
TEST(SpaceSpanLineHeights, RunsOfSmallerSpaceSpans) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<TextSpan> spans;
    // Need not cover the text: most cases list only the run under the space span.
    std::vector<RunSpec> runs;
    float scale;
    // Heights are before scaling. At scale 2 the primary font has A 27 and D 7 in a box of 35, so
    // the baseline is 27; an ascent of 32 then fits up to 23.984375 device pixels, and half of
    // that is 11.9921875.
    std::vector<LineHeightRange> expected;
  };
  // Covers "code". Without a monospace span somewhere in the text the answer is empty, so every
  // case but the one testing this includes it.
  TextSpan mono = span_of(0, 4, std::nullopt, true);
  // From the missing monospace span on, each case keeps a run of ascent 16 and breaks one
  // condition, so that the empty result comes from this condition and not from a run that fits
  // anyway.
  const Case cases[] = {
      {"own line box inside the primary one",
       "code  x",
       {mono, span_of(4, 6, 10, false)},
       {{0, 4, 14, 14, 3}, {4, 6, 10, 9.6875f, 2.42f}, {6, 7, 14, 14, 3}},
       1,
       {}},
      {"ascent above the primary baseline: the third try fits",
       "code  x",
       {mono, span_of(4, 6, 10, false)},
       {{4, 6, 14, 16, 0}},
       1,
       {{4, 6, 13.984375f}}},
      {"scale 2 divides the fitted height",
       "code  x",
       {mono, span_of(4, 6, 10, false)},
       {{4, 6, 28, 32, 0}},
       2,
       {{4, 6, 11.9921875f}}},
      {"descent below the primary box",
       "code  x",
       {mono, span_of(4, 6, 10, false)},
       {{4, 6, 10, 4, 8}},
       1,
       {{4, 6, 2.5f}}},
      {"no try of 64 fits: height 0",
       "code  x",
       {mono, span_of(4, 6, 10, false)},
       {{4, 6, 14, 100, 0}},
       1,
       {{4, 6, 0}}},
      {"neighbouring runs of one height merge",
       "code    x",
       {mono, span_of(4, 8, 10, false)},
       {{4, 6, 14, 16, 0}, {6, 8, 14, 16, 0}},
       1,
       {{4, 8, 13.984375f}}},
      {"ideographic space is white space",
       "code\u3000x",
       {mono, span_of(4, 7, 10, false)},
       {{4, 7, 14, 16, 0}},
       1,
       {{4, 7, 13.984375f}}},
      {"a later unfit span does not hide an earlier fit one",
       "code  x",
       {mono, span_of(4, 6, 10, false), span_of(4, 7, 10, false)},
       {{4, 6, 14, 16, 0}},
       1,
       {{4, 6, 13.984375f}}},
      {"no monospace span", "code  x", {span_of(4, 6, 10, false)}, {{4, 6, 14, 16, 0}}, 1, {}},
      {"run larger than the primary font",
       "code  x",
       {mono, span_of(4, 6, 10, false)},
       {{4, 6, 15, 16, 0}},
       1,
       {}},
      {"span not only white space",
       "code a x",
       {mono, span_of(4, 7, 10, false)},
       {{4, 7, 14, 16, 0}},
       1,
       {}},
      {"span monospace itself",
       "code  x",
       {mono, span_of(4, 6, 10, true)},
       {{4, 6, 14, 16, 0}},
       1,
       {}},
      {"span not smaller than the style",
       "code  x",
       {mono, span_of(4, 6, 14, false)},
       {{4, 6, 14, 16, 0}},
       1,
       {}},
      {"span past the text end",
       "code  ",
       {mono, span_of(4, 9, 10, false)},
       {{4, 6, 14, 16, 0}},
       1,
       {}},
      {"span ends inside a character",
       "code\u3000x",
       {mono, span_of(4, 6, 10, false)},
       {{4, 6, 14, 16, 0}},
       1,
       {}},
      {"scale 0", "code  x", {mono, span_of(4, 6, 10, false)}, {{4, 6, 14, 16, 0}}, 0, {}},
  };
  TextStyle style;
  style.font_size = 14;
  for (const Case& c : cases) {
    textlayout::Layout layout = layout_of(c.text, c.runs);
    // Exact comparison works because the expected heights are multiples of 1/128 or coarser, which
    // a float holds without rounding.
    EXPECT_EQ(space_span_line_heights(layout, c.text, c.spans, style, c.scale, kAscent, kDescent),
              c.expected)
        << c.what;
  }
}

TEST(SpaceSpanLineHeights, ExplicitLineHeightSetsThePrimaryBox) {
  // Line box 30, baseline floor((30 - 17) / 2) + 14 = 20 below the top; a
  // run of ascent 16 fits from the fourth try on: 2 x 4 + 16 + 1.984375.
  TextStyle style;
  style.font_size = 14;
  style.line_height = 30;
  std::vector<TextSpan> spans = {span_of(0, 4, std::nullopt, true), span_of(4, 6, 10, false)};
  std::vector<RunSpec> runs = {{4, 6, 14, 16, 0}};
  textlayout::Layout layout = layout_of("code  x", runs);
  EXPECT_EQ(space_span_line_heights(layout, "code  x", spans, style, 1, kAscent, kDescent),
            (std::vector<LineHeightRange>{{4, 6, 25.984375f}}));
  // The same layout and spans just produced a range, so only the zero font size can empty the
  // result.
  style.font_size = 0;
  EXPECT_TRUE(
      space_span_line_heights(layout, "code  x", spans, style, 1, kAscent, kDescent).empty());
}

TEST(PrimaryFontEmMetrics, ReadsTheResolvedFace) {
  testing::use_private_font_folder();
  std::unique_ptr<TextContext> cx = TextContext::create({}, "Inter", "monospace");
  // The bounds are loose because they only have to show that the values are ratios of the em. The
  // descent is a positive distance below the baseline, not a negative coordinate.
  std::optional<std::pair<float, float>> em = cx->primary_font_em_metrics({}, 400, false);
  ASSERT_TRUE(em);
  EXPECT_GT(em->first, 0.5f);
  EXPECT_LT(em->first, 1.5f);
  EXPECT_GT(em->second, 0.0f);
  EXPECT_LT(em->second, em->first);
}

}  // namespace
}  // namespace tarn
