/*
 * Covers helpers around text layout and painting: cutting ranges at style spans, contrast by
 * colour, the rules that decide which cache entries stay, and the flattening of overlapping spans.
 * The retention helpers are tested on plain maps with made-up generations and sizes, so ages and
 * budgets can be followed by hand. The CacheUpkeep tests then check eviction on a real
 * TextContext, where a layout still held by a caller has to stay cached.
 */
#include <gtest/gtest.h>

#include <map>

#include "tarn-text/context.h"
#include "tarn-text/layout/cache_upkeep.h"
#include "tarn-text/layout/retention.h"
#include "tarn-text/layout/style_spans.h"
#include "tarn-text/paint/span_ranges.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

TextSpan bold_span(uint32_t start, uint32_t end) {
  TextSpan s;
  s.start = start;
  s.end = end;
  s.weight = 700;
  return s;
}

// The third field is 0x8000 where no span applies, otherwise that plus a number counted from 1
// over the spans that remain. In the overlap case the inert span and the empty one from 6 to 6
// take no number, so 2 to 6 is number 1 and 4 to 8 is number 2. Number 2 wins where they overlap,
// and the pieces at 4 and 6 stay separate although their value is equal.
TEST(SplitRangesAtSpans, Cases) {
  using Pieces = std::vector<SpanPiece>;
  std::vector<std::pair<uint64_t, uint64_t>> range{{0, 10}};
  EXPECT_EQ(split_ranges_at_spans(range, {}), (Pieces{{0, 10, 0x8000}}));
  std::vector<TextSpan> whole{bold_span(0, 10)};
  EXPECT_EQ(split_ranges_at_spans(range, whole), (Pieces{{0, 10, 0x8001}}));
  TextSpan inert;
  inert.start = 2;
  inert.end = 4;
  std::vector<TextSpan> overlap{inert, bold_span(2, 6), bold_span(6, 6), bold_span(4, 8)};
  EXPECT_EQ(
      split_ranges_at_spans(range, overlap),
      (Pieces{{0, 2, 0x8000}, {2, 4, 0x8001}, {4, 6, 0x8002}, {6, 8, 0x8002}, {8, 10, 0x8000}}));
}

// Contrast falls in a straight line from 1.12 for black to 0.45 for white. SystemGrey and a fully
// transparent colour give the neutral 1.0; with alpha 0 there is no colour to recover by division.
TEST(TextContrast, ModesAndLightness) {
  EXPECT_FLOAT_EQ(text_contrast_for_color(TextRenderMode::GreyContrast, {1, 1, 1, 1}), 0.45f);
  EXPECT_FLOAT_EQ(text_contrast_for_color(TextRenderMode::GreyContrast, {0, 0, 0, 1}), 1.12f);
  EXPECT_FLOAT_EQ(text_contrast_for_color(TextRenderMode::SystemGrey, {0, 0, 0, 1}), 1.0f);
  EXPECT_FLOAT_EQ(text_contrast_for_color(TextRenderMode::GreyContrast, {0, 0, 0, 0}), 1.0f);
  // Half alpha is judged un-premultiplied: L = 0.5.
  float half = 1.12f + (0.45f - 1.12f) * 0.5f;
  EXPECT_NEAR(text_contrast_for_color(TextRenderMode::GreyContrast, {0.25f, 0.25f, 0.25f, 0.5f}),
              half, 1e-5);
  // Outline mode follows the same line with an addition for some darker colours: at 92/255 the
  // line gives about 0.878 and the result is 0.177 higher, while at 200/255 nothing is added.
  float l92 = 92.0f / 255;
  EXPECT_NEAR(text_contrast_for_color(TextRenderMode::Outline, {l92, l92, l92, 1}),
              1.12f + (0.45f - 1.12f) * l92 + 0.177f, 1e-4);
  float l200 = 200.0f / 255;
  EXPECT_NEAR(text_contrast_for_color(TextRenderMode::Outline, {l200, l200, l200, 1}),
              1.12f + (0.45f - 1.12f) * l200, 1e-5);
}

struct Entry {
  uint32_t used = 0;
  uint64_t size = 0;
};

TEST(Retention, AgeBudgetKeepsOneAtTheCutoff) {
  // At time 10 with cutoff 2, keys 1 and 2 sit exactly at the cutoff and compete for the budget of
  // 100, which pays for one. Key 3, of age 1, stays without being charged. Keys 4 and 5 lie in the
  // future, so their unsigned age wraps to a huge number.
  std::unordered_map<uint64_t, Entry> table{
      {1, {8, 100}}, {2, {8, 100}}, {3, {9, 100}}, {4, {11, 1}}, {5, {20, 1}}};
  uint64_t budget = 100;
  retain_within_age_budget(
      table, 10, 2, budget, [](const Entry& e) { return e.used; },
      [](const Entry& e) { return e.size; });
  // Counts instead of naming the survivor, because the iteration order of an unordered_map decides
  // which of the two equal entries is paid for first.
  EXPECT_EQ(table.size(), 2u);  // one of the two at age 2, and age 1; ages ahead of now wrap and go
  EXPECT_TRUE(table.contains(3));
  EXPECT_EQ(budget, 0u);
}

TEST(Retention, FreshOrUnlistedAndPresentKeys) {
  std::unordered_map<uint64_t, uint32_t> table{{1, 5}, {2, 4}, {3, 4}};
  // With an empty list nothing is dropped, although keys 2 and 3 are stale.
  retain_fresh_or_unlisted(table, 5, {}, [](uint32_t g) { return g; });
  EXPECT_EQ(table.size(), 3u);
  // Only an entry that is both listed and stale goes: key 1 is listed but fresh, and key 3 is
  // stale but not listed.
  retain_fresh_or_unlisted(table, 5, {1, 2}, [](uint32_t g) { return g; });
  EXPECT_EQ(table.size(), 2u);
  EXPECT_FALSE(table.contains(2));
  std::unordered_set<uint64_t> keys{1, 2, 3};
  retain_keys_present_in(keys, {2});
  EXPECT_EQ(keys, (std::unordered_set<uint64_t>{2}));
  retain_keys_present_in(keys, {});
  EXPECT_TRUE(keys.empty());
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// Stands in for a cache entry; trim_to_budget sees its fields only through the two functions
// passed along with it.
struct Aged {
  uint32_t generation = 0;
  uint64_t cost = 0;
};

// The allowance of 3 MiB covers one entry of age 2 but not the second. Key 3 is older than the age
// at which the allowance ran out, so it goes too, although its 1 MiB would still fit. Key 4 was
// used in the current generation and is not charged despite its 9 MiB. An ordered map makes key 1
// the survivor rather than key 2.
TEST(TrimToBudget, ThresholdAgeKeepsWhatTheAllowanceCovers) {
  constexpr uint64_t MiB = 1 << 20;
  // At generation 10: two of age 2 (2 MiB each), one of age 5 (1 MiB),
  // one in use.
  std::map<uint64_t, Aged> cache{
      {1, {8, 2 * MiB}}, {2, {8, 2 * MiB}}, {3, {5, MiB}}, {4, {10, 9 * MiB}}};
  trim_to_budget(
      cache, 10, 3 * MiB, [](const Aged& a) { return a.generation; },
      [](const Aged& a) { return a.cost; });
  EXPECT_TRUE(cache.contains(1));
  EXPECT_FALSE(cache.contains(2));
  EXPECT_FALSE(cache.contains(3));
  EXPECT_TRUE(cache.contains(4));
  // An entry used in generation g survives the trims at g and g + 1.
  std::map<uint64_t, Aged> recent{{1, {10, 9 * MiB}}};
  trim_to_budget(
      recent, 11, 0, [](const Aged& a) { return a.generation; },
      [](const Aged& a) { return a.cost; });
  EXPECT_EQ(recent.size(), 1u);
  trim_to_budget(
      recent, 12, 0, [](const Aged& a) { return a.generation; },
      [](const Aged& a) { return a.cost; });
  EXPECT_TRUE(recent.empty());
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// Each test gets a new context, so the layout counts start from what that test itself shapes.
class CacheUpkeep : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_private_font_folder();
    cx_ = TextContext::create({}, "Inter", "Inter");
  }
  // The returned handle keeps the layout in use; a caller that ignores it leaves the cache as the
  // only holder.
  TextLayout shape(std::string_view text) {
    ShapeRequest r;
    r.text = text;
    return cx_->shape(r);
  }
  std::unique_ptr<TextContext> cx_;
};

TEST_F(CacheUpkeep, MotionShapingLeavesNoLayoutBehind) {
  // Taken by value, so it remains a snapshot while the context goes on working.
  auto keys_before = cx_->layout_keys_by_text();
  size_t cached = cx_->cached_layouts().size();
  TextLayout layout = cx_->shape_for_motion("flying text", TextStyle{}, 1);
  EXPECT_FALSE(layout->lines.empty());
  EXPECT_EQ(cx_->cached_layouts().size(), cached);
  EXPECT_EQ(cx_->layout_keys_by_text(), keys_before);
}

TEST_F(CacheUpkeep, StepEvictsOnlyItsOwnUnheldLayouts) {
  TextLayout old = shape("before the step");
  std::unordered_set<uint64_t> before = cx_->layout_cache_keys();
  TextLayout held = shape("held by a node");
  shape("dropped at once");
  // The 2 counts the layouts made since the snapshot, not evictions: all three are still cached
  // afterwards.
  EXPECT_EQ(cx_->evict_new_layouts(before, 1048576), 2u);
  EXPECT_EQ(cx_->cached_layouts().size(), 3u);  // both fit the budget
  // Every key is now in the snapshot, so this step has no new layouts of its own. With budget 0
  // the unheld layout left from the previous call is dropped, while old and held survive.
  cx_->evict_new_layouts(cx_->layout_cache_keys(), 0);
  EXPECT_EQ(cx_->cached_layouts().size(), 2u);  // the unheld one of the earlier step goes
  // Looks for the very same object, since a layout shaped again from the same text would not prove
  // that this one was kept.
  bool held_cached =
      std::any_of(cx_->cached_layouts().begin(), cx_->cached_layouts().end(),
                  [&](const auto& e) { return TextLayout::ptr_eq(e.second.layout, held); });
  EXPECT_TRUE(held_cached);
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// The two spans cut the text at 0, 5, 10 and 15. On 5 to 10 both apply: the weight 700 comes from
// heavy, the size 20 from big because heavy sets none, and italic stays on although big does not
// have it.
TEST(CombinedStyleSpans, LaterSpansWinPerValueAndFlagsAccumulate) {
  TextSpan heavy;
  heavy.start = 0;
  heavy.end = 10;
  heavy.weight = 700;
  heavy.italic = true;
  TextSpan big;
  big.start = 5;
  big.end = 15;
  big.weight = 300;
  big.font_size = 20;
  // With big first, heavy is the later one in the input although it starts earlier, so the test
  // can tell input order from position.
  std::vector<TextSpan> spans{big, heavy};  // out of order
  std::vector<TextSpan> out = text_span::flatten_style_spans(spans);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].start, 0u);
  EXPECT_EQ(out[0].end, 5u);
  EXPECT_EQ(out[0].weight, 700);
  EXPECT_FALSE(out[0].font_size);
  EXPECT_EQ(out[1].start, 5u);
  EXPECT_EQ(out[1].end, 10u);
  EXPECT_EQ(out[1].weight, 700);  // the later span in input order wins
  EXPECT_EQ(out[1].font_size, 20);
  EXPECT_TRUE(out[1].italic);
  EXPECT_EQ(out[2].weight, 300);
  EXPECT_FALSE(out[2].italic);
  // Equal neighbours merge; a gap produces nothing.
  TextSpan a = heavy, b = heavy, c = heavy;
  b.start = 10;
  b.end = 12;
  c.start = 20;
  c.end = 25;
  a.end = 11;
  std::vector<TextSpan> merged = text_span::flatten_style_spans(std::vector<TextSpan>{a, b, c});
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].end, 12u);
  EXPECT_EQ(merged[1].start, 20u);
}

}  // namespace
}  // namespace tarn
