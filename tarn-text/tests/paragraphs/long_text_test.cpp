// Long texts through the measure entry, lazy fill and the queries, shaped
// with the built-in Inter faces.
#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "tarn-text/context.h"
#include "tarn-text/lazy_paragraphs.h"
#include "tarn-text/paragraphs/queries.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

// Lines are joined by line feeds with none at the end, so the number of lines is also the number
// of paragraphs. The index is padded to five digits, which lets a test recognise a line by its
// first five bytes. The default for `changed` matches no line; any other value lengthens that one
// line by the nine bytes of " (edited)".
std::string log_text(size_t lines, size_t changed = SIZE_MAX) {
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    if (i > 0) text += '\n';
    text += fmt::format("{:05} [info] worker {} finished job {}", i, i % 7, i * 31 % 1000);
    if (i == changed) text += " (edited)";
  }
  return text;
}

class LongText : public ::testing::Test {
 protected:
  // The framework builds a new fixture for each test, so the context and its paragraph cache start
  // empty and cached lists do not pass from one test to the next.
  void SetUp() override {
    testing::use_private_font_folder();
    cx_ = TextContext::create({}, "Inter", "Inter");
  }
  // Paragraph mode alone does not guarantee a list: a text of one line still comes back as a plain
  // TextLayout. Texts meant for measure() therefore need a line break.
  TextMeasureRequest request(std::string text) {
    TextMeasureRequest r;
    r.style.font_size = 14;
    r.text = base::Rc<std::string>::make(std::move(text));
    r.paragraph_mode = true;
    return r;
  }
  SharedParagraphs measure(const TextMeasureRequest& r, float width,
                           const MeasuredText* previous = nullptr) {
    MeasuredText m = cx_->measure_text(r, MeasureParams{true, 1, 1, width, 0}, previous);
    EXPECT_TRUE(std::holds_alternative<SharedParagraphs>(m));
    // std::get throws when the result holds a single layout, so the expectation before it is there
    // to record the plainer message first.
    return std::get<SharedParagraphs>(m);
  }
  // Counts records that have been shaped. A run of estimated lines is one record that is not laid
  // out, so it adds nothing however many lines it stands for.
  static size_t laid_out(const ParagraphList& list) {
    return static_cast<size_t>(std::count_if(list.paragraphs.begin(), list.paragraphs.end(),
                                             [](const Paragraph& p) { return p.laid_out; }));
  }
  // Adds up how many source lines the records stand for. Splitting a run or shaping some of its
  // lines must leave this sum unchanged, which makes it the check that no line was lost or counted
  // twice.
  static size_t source_lines(const ParagraphList& list) {
    size_t n = 0;
    for (const Paragraph& p : list.paragraphs)
      n += p.count;
    return n;
  }
  std::unique_ptr<TextContext> cx_;
};

TEST_F(LongText, TenThousandLinesAreEstimatedThenFilledWithinTheBudget) {
  TextMeasureRequest r = request(log_text(10000));
  SharedParagraphs list = measure(r, 2000);
  ASSERT_TRUE(list->lazy);
  EXPECT_EQ(source_lines(*list), 10000u);
  // The first 4 and the last 24 paragraphs are shaped at once; what lies between is estimated.
  EXPECT_EQ(laid_out(*list), 4u + 24);
  // The 9972 lines in the middle go into runs of at most 512, which makes 20 runs, so about 48
  // records stand for the whole text.
  EXPECT_LT(list->paragraphs.size(), 60u);
  float line = (*list->lazy)->advances->line_height;
  EXPECT_NEAR(list->total_height, 10000 * line, 1.0);

  // Frame by frame: each call shapes at least one paragraph, nearest to
  // the band first, until the band and its look-ahead are filled; the rest
  // of the text stays estimated.
  float band_top = 5000 * line, band_bottom = band_top + 600;
  SharedParagraphs filled = list;
  size_t frames = 0;
  for (;; ++frames) {
    // Guards against a loop that never settles: the exit depends on a call handing back the very
    // list it was given.
    ASSERT_LT(frames, 400u);
    VisibleLayout frame =
        layout_visible(*cx_, filled, kFrameFillBudget, band_top, band_bottom, 601);
    // State 2 is the answer for a list with nothing left to estimate, which cannot be right while
    // most of this text is still unshaped.
    ASSERT_NE(frame.state, 2);
    if (SharedParagraphs::ptr_eq(frame.list, filled)) break;
    EXPECT_GT(laid_out(*frame.list), laid_out(*filled));
    filled = frame.list;
  }
  // The band alone is 600 high, so at least that many line heights must have been shaped on top of
  // the head and tail.
  EXPECT_GE(laid_out(*filled), laid_out(*list) + 600 / static_cast<size_t>(line));
  ASSERT_TRUE(filled->lazy);
  // The upper bound shows that filling stopped near the band instead of going on through the other
  // thousands of lines.
  EXPECT_LT(laid_out(*filled), 200u);
  EXPECT_EQ(source_lines(*filled), 10000u);
  HitResult hit = paragraphs_hit_test({filled.get(), nullptr}, 5, band_top + 0.5f * line);
  ParagraphView v = paragraphs_locate_offset({filled.get(), nullptr}, hit.offset);
  EXPECT_TRUE(v.laid_out);
  EXPECT_EQ(r.text->substr(v.start, 5), "05000");
  // The same parameters find the most complete list in the cache.
  EXPECT_TRUE(SharedParagraphs::ptr_eq(measure(r, 2000), filled));
}

// A borrowed text is the caller's only for the call: the list copies what
// it keeps. A shared text is kept as the very buffer it came in.
TEST_F(LongText, AListCopiesABorrowedTextAndKeepsASharedOne) {
  std::string source = log_text(10000);
  TextMeasureRequest borrowed = request("");
  borrowed.text = std::string_view(source);
  SharedParagraphs list = measure(borrowed, 2000);
  ASSERT_TRUE(list->lazy);
  ASSERT_TRUE(list->text);
  // A separate copy, since the source itself is overwritten next. A list that still pointed into
  // the caller's buffer would then read as '#' characters.
  const std::string before = source;
  std::fill(source.begin(), source.end(), '#');
  EXPECT_EQ(**list->text, before);
  EXPECT_EQ(*(*list->lazy)->text, before);

  TextMeasureRequest shared = request(log_text(12));
  SharedParagraphs short_list = measure(shared, 2000);
  ASSERT_TRUE(short_list->text);
  ASSERT_NE(shared.text.shared(), nullptr);
  // Compares the buffers' identity, not their contents: equal text in a new allocation would fail
  // here.
  EXPECT_TRUE(base::Rc<std::string>::ptr_eq(*short_list->text, *shared.text.shared()));
}

TEST_F(LongText, FillingEverythingDropsTheLazyPartWithExactTops) {
  SharedParagraphs list = measure(request(log_text(300)), 2000);
  ASSERT_TRUE(list->lazy);
  // A zero budget still shapes one paragraph.
  VisibleLayout step = layout_visible(*cx_, list, std::chrono::nanoseconds(0), 0, 10, 1e9f);
  // One more than before, although the budget was already used up when the call began. This is
  // what lets a caller with a tiny budget still reach the end.
  EXPECT_EQ(laid_out(*step.list), laid_out(*list) + 1);
  // With no time limit and a reach far beyond the text's height, one call shapes all that is left.
  VisibleLayout all = layout_visible(*cx_, step.list, kUnlimitedBudget, 0, 10, 1e30f);
  EXPECT_FALSE(all.list->lazy);
  EXPECT_EQ(all.list->paragraphs.size(), 300u);
  // The sum is kept unrounded in a double and rounded afresh for each top, so rounding errors do
  // not add up. With lines of 20.4, the tops would be 0, 20, 41 and 61, not 60.
  double sum = 0;
  for (const Paragraph& p : all.list->paragraphs) {
    EXPECT_EQ(p.top, static_cast<float>(std::round(sum)));
    sum += p.height;
  }
  EXPECT_FLOAT_EQ(all.list->total_height, static_cast<float>(sum));
  // Asking again about a finished list gives state 2, the sign that there is nothing more to fill.
  EXPECT_EQ(layout_visible(*cx_, all.list, kUnlimitedBudget, 0, 10, 0).state, 2);
}

TEST_F(LongText, ABandBelowTheTextShapesTheNearestEstimateAboveIt) {
  SharedParagraphs list = measure(request(log_text(300)), 2000);
  const auto& before = list->paragraphs;
  // Searching from the back skips the shaped tail and stops at the run just before it, the
  // estimate closest to a band below the text.
  auto last_estimate =
      std::find_if(before.rbegin(), before.rend(), [](const Paragraph& p) { return !p.laid_out; });
  ASSERT_NE(last_estimate, before.rend());
  VisibleLayout v = layout_visible(*cx_, list, std::chrono::nanoseconds(0), 1e6f, 1e6f + 10, 1e9f);
  const auto& after = v.list->paragraphs;
  // The run is split when one of its lines is shaped, so its start no longer identifies it. The
  // line shaped is the run's last, which ends at the same offset as the run did; that is why the
  // ends are compared.
  auto shaped = std::find_if(after.begin(), after.end(), [&](const Paragraph& p) {
    return p.laid_out && p.end == last_estimate->end;
  });
  EXPECT_NE(shaped, after.end());
  EXPECT_EQ(laid_out(*v.list), laid_out(*list) + 1);
}

TEST_F(LongText, EditInTheMiddleReusesPrefixAndSuffix) {
  TextMeasureRequest r = request(log_text(10000));
  SharedParagraphs before = measure(r, 2000);
  // The earlier result in the form measure_text() takes as its source of reuse.
  MeasuredText cell = before;
  end_paragraph_commit(cx_->paragraphs);
  // Read after the first measurement, so the difference later on is what the edited text cost by
  // itself.
  uint32_t shaped = cx_->shaped_count();
  TextMeasureRequest edited = request(log_text(10000, 5000));
  SharedParagraphs after = measure(edited, 2000, &cell);
  // Only the head and tail of the re-keyed middle are shaped; the edited
  // line itself stays estimated.
  EXPECT_LE(cx_->shaped_count(), shaped + 28);
  EXPECT_EQ(source_lines(*after), 10000u);
  const auto& a = before->paragraphs;
  const auto& b = after->paragraphs;
  // Needed before the loops below, which index 4 records from the front and 24 from the back.
  ASSERT_GE(b.size(), 28u);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(TextLayout::ptr_eq(a[i].layout, b[i].layout)) << i;
  // The edit adds nine bytes, so the shift is 9. Paragraphs after the edit keep their layouts
  // while their offsets into the text move by that much.
  int64_t shift = static_cast<int64_t>(edited.text->size() - r.text->size());
  // Counts from the end because the middle may be divided into a different number of records after
  // the edit, which would make indexes from the front disagree.
  for (size_t k = 1; k <= 24; ++k) {
    const Paragraph& old = a[a.size() - k];
    const Paragraph& now = b[b.size() - k];
    EXPECT_TRUE(TextLayout::ptr_eq(old.layout, now.layout)) << k;
    EXPECT_EQ(static_cast<int64_t>(now.start), static_cast<int64_t>(old.start) + shift);
  }
}

TEST_F(LongText, EditOfAnExactTextShapesOnlyTheChangedParagraph) {
  TextMeasureRequest r = request(log_text(40));
  SharedParagraphs before = measure(r, 2000);
  // Forty lines are few enough to be shaped in full, so there is no estimated part and each line
  // can be compared one to one.
  ASSERT_FALSE(before->lazy);
  MeasuredText cell = before;
  end_paragraph_commit(cx_->paragraphs);
  uint32_t shaped = cx_->shaped_count();
  SharedParagraphs after = measure(request(log_text(40, 20)), 2000, &cell);
  EXPECT_EQ(cx_->shaped_count(), shaped + 1);
  ASSERT_EQ(after->paragraphs.size(), 40u);
  for (size_t i = 0; i < 40; ++i) {
    bool shared = TextLayout::ptr_eq(before->paragraphs[i].layout, after->paragraphs[i].layout);
    EXPECT_EQ(shared, i != 20) << i;
  }
}

TEST_F(LongText, TwoWidthsAndBackReturnTheCachedList) {
  TextMeasureRequest r = request(log_text(30));
  SharedParagraphs first = measure(r, 2000);
  MeasuredText cell = first;
  SharedParagraphs narrow = measure(r, 150, &cell);
  EXPECT_FALSE(SharedParagraphs::ptr_eq(first, narrow));
  EXPECT_GT(narrow->total_height, first->total_height);
  // From here on the previous result is the narrow list, so getting the first list back can't come
  // from `cell`; it has to come from the cache.
  cell = narrow;
  end_paragraph_commit(cx_->paragraphs);
  EXPECT_TRUE(SharedParagraphs::ptr_eq(measure(r, 2000, &cell), first));
  auto entry =
      std::find_if(cx_->paragraphs.cache.begin(), cx_->paragraphs.cache.end(),
                   [&](const auto& e) { return SharedParagraphs::ptr_eq(e.second.list, first); });
  ASSERT_NE(entry, cx_->paragraphs.cache.end());
  // The list was first measured before the commit, yet its entry must carry the current frame:
  // being found again counts as a use.
  EXPECT_EQ(entry->second.last_used, cx_->paragraphs.frame);
}

TEST_F(LongText, SingleLineWithoutLongFlagIsOneLayout) {
  TextMeasureRequest r = request("one line only");
  MeasuredText m = cx_->measure_text(r, MeasureParams{true, 1, 1, 500, 0}, nullptr);
  // The paragraph flag is set in this request too; with one line there is nothing to divide, so
  // the result is a single layout.
  EXPECT_TRUE(std::holds_alternative<TextLayout>(m));
}

TEST_F(LongText, HitTestCaretAndSelectionAgreeAcrossParagraphs) {
  // The paragraphs cover the offsets 0 to 10, 11 to 16, 17 to 17 and 18 to 31. The third is empty,
  // and each start lies one past the line feed before it.
  std::string text = "alpha beta\ngamma\n\ndelta epsilon";
  TextMeasureRequest r = request(text);
  SharedParagraphs list = measure(r, 1000);
  ASSERT_EQ(list->paragraphs.size(), 4u);
  TextRef ref{list.get(), nullptr};
  for (uint64_t offset = 0; offset <= text.size(); ++offset) {
    CaretRect caret = paragraphs_caret_rect(ref, offset, false, 1);
    // The point is moved slightly right of the caret's left edge and to the middle of its height,
    // so that rounding can't push it onto a neighbouring position or line.
    HitResult hit = paragraphs_hit_test(ref, static_cast<float>(caret.x0) + 0.01f,
                                        static_cast<float>((caret.y0 + caret.y1) / 2));
    EXPECT_EQ(hit.offset, offset) << offset;
  }
  // Boundaries: below all hits the last paragraph, above all the first, a
  // paragraph's bottom belongs to the next.
  const auto& ps = list->paragraphs;
  EXPECT_EQ(paragraphs_hit_test(ref, 0, -50).offset, 0u);
  EXPECT_EQ(paragraphs_hit_test(ref, 0, 1e6f).offset >= ps[3].start, true);
  EXPECT_EQ(paragraphs_hit_test(ref, 0, ps[0].top + ps[0].height).offset, ps[1].start);
  HitResult empty = paragraphs_hit_test(ref, 30, ps[2].top + 1);
  // An empty paragraph has no character to hit, so `found` is false, but the offset is still
  // usable as a caret position.
  EXPECT_FALSE(empty.found);
  EXPECT_EQ(empty.offset, ps[2].start);

  // From the middle of paragraph 0 to the middle of paragraph 3: break
  // boxes extend paragraphs 0 to 2, paragraph 3 has none.
  std::vector<SelectionRect> rects = paragraphs_selection_rects(ref, 3, text.size() - 3);
  // The empty paragraph has a rectangle as well: its line break is selected, and the break box is
  // all there is to draw.
  ASSERT_EQ(rects.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(static_cast<float>(rects[i].y0), ps[i].top) << i;
    EXPECT_GT(rects[i].baseline, rects[i].y0);
  }
  CaretRect end0 = paragraphs_caret_rect(ref, ps[0].end, false, 0);
  // A selected line break is drawn as a box a quarter of the line height wide, added after the
  // paragraph's last caret position.
  EXPECT_NEAR(rects[0].x1, end0.x0 + list->quarter_height, 1.0);
  CaretRect start3 = paragraphs_caret_rect(ref, ps[3].start, false, 0);
  EXPECT_NEAR(rects[3].x0, start3.x0, 0.01);
  // Ending exactly at a paragraph's end adds no break box.
  std::vector<SelectionRect> to_end = paragraphs_selection_rects(ref, 0, ps[0].end);
  ASSERT_EQ(to_end.size(), 1u);
  EXPECT_NEAR(to_end[0].x1, end0.x0, 0.01);

  // Line boxes: one per line, each paragraph's last flagged.
  std::vector<LineBox> boxes = paragraphs_line_boxes(ref, 17);
  ASSERT_EQ(boxes.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(boxes[i].top, ps[i].top);
    EXPECT_EQ(boxes[i].ends_paragraph, 1);
  }
}

TEST_F(LongText, VerticalMovesCrossParagraphsAndKeepTheGoal) {
  std::string text = "first line\n\nfirst line";
  SharedParagraphs list = measure(request(text), 1000);
  TextRef ref{list.get(), nullptr};
  VerticalMove down = paragraphs_vertical_move(ref, 3, true, std::nullopt);
  EXPECT_TRUE(down.moved);
  EXPECT_EQ(down.offset, 11u);  // the empty paragraph's start
  // The goal from the first move is passed on because the empty paragraph has no horizontal
  // position worth keeping. Offset 3 in the first line thus leads to 12 + 3 = 15 in the last one,
  // not to its start at 12.
  VerticalMove again = paragraphs_vertical_move(ref, down.offset, true, down.goal_x);
  EXPECT_EQ(again.offset, 15u);
  // There is no line below the last one, so the move reports that nothing happened.
  EXPECT_FALSE(paragraphs_vertical_move(ref, again.offset, true, again.goal_x).moved);
  VerticalMove up = paragraphs_vertical_move(ref, 3, false, std::nullopt);
  // Going up from the first line does count as a move: the caret goes to offset 0, while the goal
  // keeps the old horizontal position.
  EXPECT_TRUE(up.moved);
  EXPECT_EQ(up.offset, 0u);
  EXPECT_FLOAT_EQ(up.goal_x, down.goal_x);
  EXPECT_EQ(paragraphs_line_boundary(ref, 14, true), text.size());
  EXPECT_EQ(paragraphs_line_boundary(ref, 14, false), 12u);
}

TEST_F(LongText, CaretInAnEmptyRightToLeftParagraph) {
  TextMeasureRequest r = request("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\n\n\xD7\xA9");
  // The direction has to be given explicitly for a fixed answer, since an empty paragraph has no
  // letter to take one from.
  r.direction_mode = DirectionSource::Explicit;
  r.direction = 1;
  SharedParagraphs list = measure(r, 300);
  ASSERT_EQ(list->paragraphs.size(), 3u);
  CaretRect caret =
      paragraphs_caret_rect({list.get(), nullptr}, list->paragraphs[1].start, false, 2);
  // The caret starts at the right edge and grows inwards: with a width of 300 and a caret 2 wide,
  // it covers 298 to 300.
  EXPECT_FLOAT_EQ(static_cast<float>(caret.x0), 298);
  EXPECT_FLOAT_EQ(static_cast<float>(caret.x1), 300);
}

TEST_F(LongText, AsciiAdvancesPerStyleAndScale) {
  TextStyle mono;
  mono.family_kind = FamilyKind::Monospace;
  std::optional<SharedAdvances> m = ascii_advances(*cx_, mono, 1);
  ASSERT_TRUE(m);
  EXPECT_TRUE((*m)->monospaced);
  std::optional<SharedAdvances> inter = ascii_advances(*cx_, TextStyle{}, 1);
  ASSERT_TRUE(inter);
  EXPECT_FALSE((*inter)->monospaced);
  std::optional<SharedAdvances> twice = ascii_advances(*cx_, TextStyle{}, 2);
  ASSERT_TRUE(twice);
  // One entry for each pair of style and scale asked for: monospace at 1, and the default style at
  // 1 and at 2.
  EXPECT_EQ(cx_->paragraphs.advances.size(), 3u);
  EXPECT_NEAR((*twice)->advance('m'), 2 * (*inter)->advance('m'), 0.05);
}

TEST_F(LongText, CacheKeysFollowDirectionAndWrapping) {
  TextMeasureRequest r = request(log_text(10));
  // Leaves out the previous result, so when two calls return the same list, it was found through
  // its cache key.
  auto at = [&](const TextMeasureRequest& q, uint32_t wrap, float width) {
    return std::get<SharedParagraphs>(
        cx_->measure_text(q, MeasureParams{true, 1, wrap, width, 0}, nullptr));
  };
  // Without wrapping the width is not part of the key.
  EXPECT_TRUE(SharedParagraphs::ptr_eq(at(r, 0, 100), at(r, 0, 900)));
  // Right-to-left and left-to-right renderings never share an entry.
  TextMeasureRequest rtl = r;
  rtl.direction_mode = DirectionSource::Explicit;
  rtl.direction = 1;
  // Copied from the right-to-left request so that the direction is the one thing in which the two
  // differ.
  TextMeasureRequest ltr = rtl;
  ltr.direction = 0;
  SharedParagraphs a = at(rtl, 1, 500), b = at(ltr, 1, 500);
  EXPECT_FALSE(SharedParagraphs::ptr_eq(a, b));
  EXPECT_EQ(a->paragraphs[0].direction, 1);
  EXPECT_EQ(b->paragraphs[0].direction, 0);
  // No strong character to go by: the direction byte decides.
  TextMeasureRequest digits = request("123\n456");
  digits.direction_mode = DirectionSource::FirstStrong;
  digits.direction = 1;
  EXPECT_EQ(at(digits, 1, 500)->paragraphs[1].direction, 1);
}

TEST_F(LongText, APreviousSingleLayoutIsNoReuseSource) {
  TextMeasureRequest one = request("single line");
  // Holds a TextLayout, the other alternative of the variant. Reuse has to check for that before
  // it looks for paragraphs to take over.
  MeasuredText previous = cx_->measure_text(one, MeasureParams{true, 1, 1, 500, 0}, nullptr);
  ASSERT_TRUE(std::holds_alternative<TextLayout>(previous));
  SharedParagraphs list = measure(request("single line\nand more"), 500, &previous);
  EXPECT_EQ(list->paragraphs.size(), 2u);
  EXPECT_TRUE(list->paragraphs[0].laid_out);
}

TEST_F(LongText, CarriageReturnLineFeedIsOneBreakAndEmptyParagraphsGetALine) {
  SharedParagraphs list = measure(request("ab\r\n\r\ncd"), 500);
  ASSERT_EQ(list->paragraphs.size(), 3u);
  EXPECT_EQ(list->paragraphs[0].end, 2u);
  EXPECT_EQ(list->paragraphs[1].start, 4u);
  // The second paragraph is empty at offset 4, between the first line feed at 3 and the carriage
  // return at 4. Neither byte of a break belongs to a paragraph's range.
  EXPECT_EQ(list->paragraphs[1].end, 4u);
  EXPECT_EQ(list->paragraphs[2].start, 6u);
  // With no glyphs to measure, the height falls back to at least 1.25 times the font size, here
  // 17.5.
  EXPECT_GE(list->paragraphs[1].height, 1.25f * 14);
  // An offset between the carriage return and its line feed belongs to the
  // next paragraph, clamped to its start.
  ParagraphView v = paragraphs_locate_offset({list.get(), nullptr}, 3);
  EXPECT_EQ(v.start, 4u);
  EXPECT_EQ(display_offset(v, 3), 0u);
}

TEST(LeafMeasure, RoundsWidthUpTo64thsAndHeightToTheLine) {
  // Filled in by hand and without paragraphs: the answer needs the two widths and the total height
  // alone. The first width serves the wrapped case and the second the unwrapped one.
  ParagraphList list;
  list.max_width = {100.01f, 200};
  list.total_height = 10.3f;
  MeasuredText m = SharedParagraphs::make(list);
  TextStyle style;
  style.font_size = 16;
  LeafAnswer a = leaf_measure_answer(m, style, {2, 1, 0, true});
  // 100.01 x 64 is 6400.64, rounded up to 6401 so that the box is not narrower than its text, then
  // divided by 64 and by the scale of 2.
  EXPECT_FLOAT_EQ(a.width, 6401.0f / 64 / 2);
  EXPECT_FLOAT_EQ(a.height, 20);  // the line height 1.25 x 16 at scale 2 is 40
  LeafAnswer unwrapped = leaf_measure_answer(m, style, {1, 0, 0, false});
  EXPECT_FLOAT_EQ(unwrapped.width, 200);
  EXPECT_FLOAT_EQ(unwrapped.height, 20);
}

}  // namespace
}  // namespace tarn
