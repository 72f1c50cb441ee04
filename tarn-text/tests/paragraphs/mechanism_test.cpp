// Keying, isolates, reuse plans and run expansion on synthetic advances:
// no fonts needed.
#include <gtest/gtest.h>

#include <cmath>

#include "tarn-text/paragraphs/expand.h"
#include "tarn-text/paragraphs/isolates.h"
#include "tarn-text/paragraphs/keying.h"
#include "tarn-text/paragraphs/queries.h"
#include "tarn-text/paragraphs/reuse.h"

namespace tarn {
namespace {

// Fills the layout field of records and advances in these tests, where nothing is shaped.
TextLayout empty_layout() {
  return TextLayout::make();
}

// Every printable ASCII character 10 wide, lines 20 high.
SharedAdvances flat_advances() {
  AsciiAdvances a{empty_layout(), {}, 10, 20, true, 16, 4};
  // With equal advances an estimated line width is its character count times 10, so "abc" is 30
  // wide.
  a.advances.fill(10);
  return SharedAdvances::make(a);
}

// Keys a whole text with a fixed seed of 7. The index slot is local, so no call can profit from
// the index of an earlier one; the test of index reuse calls key_paragraphs() itself for that
// reason.
std::vector<KeyedParagraph> key(std::string_view text, const KeyingRequest& request,
                                KeyingDirection direction = {0,
                                                             ParagraphDirectionMode::Automatic}) {
  std::optional<ParagraphIndex> slot;
  std::vector<KeyedParagraph> out;
  key_paragraphs(KeyingText{text, {}, {}, false, nullptr}, {}, false, 7, 0, text.size(), direction,
                 request, slot, out);
  return out;
}

// A request that allows runs everywhere: small texts are not exempt, and no paragraphs at the head
// or tail are held back for shaping. Mode 0 means no wrapping, while mode 1 wraps at `width`.
KeyingRequest estimating(uint32_t mode = 0, float width = 0) {
  KeyingRequest r;
  r.mode = mode;
  r.width = width;
  r.metrics = flat_advances();
  r.small_exact = false;
  r.head = 0;
  r.tail = 0;
  return r;
}

// There is no line feed after the last line. With the default line, each start is 4 bytes after
// the one before, so line i starts at 4 * i.
std::string lines(size_t n, std::string_view line = "abc") {
  std::string text;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) text += '\n';
    text += line;
  }
  return text;
}

std::vector<std::pair<uint64_t, uint64_t>> ranges(const std::vector<KeyedParagraph>& ps) {
  std::vector<std::pair<uint64_t, uint64_t>> out;
  for (const KeyedParagraph& p : ps)
    out.emplace_back(p.start, p.end);
  return out;
}

TEST(Keying, SplitsAtLineFeedsWithCarriageReturnsOutside) {
  using R = std::vector<std::pair<uint64_t, uint64_t>>;
  // An empty text still has one paragraph, so a caret always has somewhere to be.
  EXPECT_EQ(ranges(key("", KeyingRequest{})), (R{{0, 0}}));
  EXPECT_EQ(ranges(key("a\r\nb", KeyingRequest{})), (R{{0, 1}, {3, 4}}));
  // A carriage return is left out of the range when a line feed follows it. Standing alone at the
  // end, it stays part of the paragraph.
  EXPECT_EQ(ranges(key("a\nb\r", KeyingRequest{})), (R{{0, 1}, {2, 4}}));
  // A final line feed opens one more paragraph, empty and starting at the text's end.
  EXPECT_EQ(ranges(key("a\n", KeyingRequest{})), (R{{0, 1}, {2, 2}}));
}

TEST(Keying, RunsCloseAt512AndAtEmptyParagraphs) {
  std::vector<KeyedParagraph> out = key(lines(513), estimating());
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0].is_run && out[1].is_run);
  EXPECT_EQ(out[0].count, 512u);
  EXPECT_EQ(out[1].count, 1u);
  EXPECT_FLOAT_EQ(out[0].height, 512 * 20);
  // The width of a run is that of a line, not a sum, while its height adds up over its lines.
  EXPECT_FLOAT_EQ(out[0].width, 30);

  out = key("abc\nabc\n\nabc", estimating());
  // The empty paragraph at offset 8 closes the run before it and is kept as a record of its own,
  // so the last line has to begin a new run.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].count, 2u);
  EXPECT_FALSE(out[1].is_run);
  EXPECT_EQ(out[1].start, 8u);
  EXPECT_TRUE(out[2].is_run);
}

TEST(Keying, SmallTextsAreExactUpTo64Paragraphs) {
  KeyingRequest r = estimating();
  r.small_exact = true;
  EXPECT_EQ(key(lines(64), r).size(), 64u);
  // 65: the head and tail stay full, the middle forms one run.
  r.head = 4;
  r.tail = 24;
  std::vector<KeyedParagraph> out = key(lines(65), r);
  ASSERT_EQ(out.size(), 4u + 1 + 24);
  // 65 lines less 4 at the head and 24 at the tail leave 37 for the run.
  EXPECT_EQ(out[4].count, 37u);
}

TEST(Keying, WrapWidthMustHoldTheParagraphWithMargin) {
  std::string ten(10, 'x');  // 100 wide
  // The text is 100 wide, but a width of 104 is still too tight for an estimate. The margin keeps
  // a small error in the advances from hiding a line that would really wrap.
  EXPECT_TRUE(key(ten, estimating(1, 106))[0].is_run);
  EXPECT_FALSE(key(ten, estimating(1, 104))[0].is_run);
}

TEST(Keying, NarrowWidthCountsWords) {
  std::optional<std::pair<float, float>> m = measure_ascii_words(*flat_advances(), "ab  cd e", 0);
  ASSERT_TRUE(m);
  EXPECT_FLOAT_EQ(m->first, 60);
  // The second value is the widest single word, here "ab" or "cd" at 20.
  EXPECT_FLOAT_EQ(m->second, 20);
  // One byte outside ASCII makes the whole measurement give up, since the table has no advance for
  // it.
  EXPECT_FALSE(measure_ascii_words(*flat_advances(), "caf\xC3\xA9", 0));
}

TEST(Keying, AutomaticDirectionCarriesOverDigits) {
  std::string text = "\xD7\xA9\xD7\x9C\n123\nabc";
  std::vector<KeyedParagraph> out =
      key(text, KeyingRequest{}, {0, ParagraphDirectionMode::Automatic});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].direction, 1);
  // Digits have no direction of their own, so the second paragraph takes over right-to-left from
  // the Hebrew one before it. The Latin letters in the third switch back.
  EXPECT_EQ(out[1].direction, 1);
  EXPECT_EQ(out[2].direction, 0);
}

TEST(Keying, IndexIsReusedForTheSameTextAndDroppedByExactKeying) {
  auto text = base::Rc<std::string>::make(lines(300));
  std::optional<ParagraphIndex> slot;
  std::vector<KeyedParagraph> first, second;
  // The last field points to the shared buffer, which lets an index left in the slot be matched to
  // the same text on the second call.
  KeyingText kt{*text, {}, {}, false, &text};
  key_paragraphs(kt, {}, false, 7, 0, text->size(), {0, ParagraphDirectionMode::Automatic},
                 estimating(), slot, first);
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->ends.size(), 300u);
  key_paragraphs(kt, {}, false, 7, 0, text->size(), {0, ParagraphDirectionMode::Automatic},
                 estimating(), slot, second);
  EXPECT_EQ(ranges(first), ranges(second));
  EXPECT_EQ(first.back().key, second.back().key);
  std::vector<KeyedParagraph> exact;
  key_paragraphs(kt, {}, false, 7, 0, text->size(), {0, ParagraphDirectionMode::Automatic},
                 KeyingRequest{}, slot, exact);
  // Exact keying makes no estimates, so it clears the slot even though the index still fits the
  // text.
  EXPECT_FALSE(slot);
  EXPECT_EQ(exact.size(), 300u);
}

TEST(Keying, CountsNewlinesInEveryPosition) {
  std::string text(100, 'a');
  for (size_t i = 0; i < text.size(); i += 7)
    text[i] = '\n';
  // Line feeds stand at 0, 7, 14 and so on up to 98, which is 15 of them. Steps of 7 put them at
  // changing positions within an eight-byte word.
  EXPECT_EQ(count_newlines(text), 15u);
  // Three near misses and one real line feed: 0x8A is 0x0A with the top bit set, and 0x0B and 0x09
  // are its neighbours. A count that tests several bytes at once could confuse them.
  EXPECT_EQ(count_newlines("\x8a\x0b\x09\n"), 1u);
}

TEST(Isolates, DisplayTextAndOffsetMapping) {
  Marks marks{{1, 2}};
  // The marked range is put between U+2068 and U+2069, three bytes each, so "ab" becomes 8 bytes.
  // The literal is split before "b" because that letter would otherwise be read as another hex
  // digit of the escape.
  EXPECT_EQ(wrap_isolates("ab", marks),
            "a\xE2\x81\xA8"
            "b\xE2\x81\xA9");
  ParagraphView v{&marks, 10, 12, 0, nullptr, 0, 0, 0, true, false, false};
  // Offset 11 lies before "b" and maps to 1, ahead of the opening mark. Offset 12 maps to 8, past
  // the closing one, so a position never falls inside a mark.
  EXPECT_EQ(display_offset(v, 11), 1u);
  EXPECT_EQ(display_offset(v, 12), 8u);
  // Offsets outside the paragraph are clamped to its ends and not rejected.
  EXPECT_EQ(display_offset(v, 3), 0u);
  EXPECT_EQ(display_offset(v, 99), 8u);
  // In the other direction, positions within the opening mark go to the start of "b", and those
  // from 5 on, after "b" and in the closing mark, to its end.
  const std::pair<uint64_t, uint64_t> back[] = {{1, 11}, {2, 11}, {3, 11}, {4, 11},
                                                {5, 12}, {6, 12}, {8, 12}};
  for (auto [display, source] : back)
    EXPECT_EQ(source_offset(v, display), source) << display;
  EXPECT_EQ(display_range(v, 10, 12), (std::pair<uint64_t, uint64_t>{0, 8}));
  // The range touches the paragraph only at its end, so there is nothing to select.
  EXPECT_FALSE(display_range(v, 12, 20));
  Marks none;
  ParagraphView plain{&none, 10, 20, 0, nullptr, 0, 0, 0, true, false, false};
  EXPECT_EQ(display_offset(plain, 15), 5u);
  EXPECT_EQ(source_offset(plain, 5), 15u);
}

ParagraphList list_of(std::string_view text, std::vector<std::pair<uint64_t, uint64_t>> rs) {
  ParagraphList list;
  list.text = base::Rc<std::string>::make(text);
  list.direction = 0;
  list.style_hash = 7;
  for (auto [s, e] : rs) {
    Paragraph p(empty_layout());
    p.start = s;
    p.end = e;
    // A key made from the original range, for instance 6008 for 6 to 8, still tells which
    // paragraph was reused after its offsets have moved.
    p.key = s * 1000 + e;
    list.paragraphs.push_back(std::move(p));
  }
  return list;
}

TEST(Reuse, InsertionInsideOneParagraph) {
  ParagraphList old = list_of("aa\nbb\ncc\ndd", {{0, 2}, {3, 5}, {6, 8}, {9, 11}});
  auto edited = base::Rc<std::string>::make("aa\nbXb\ncc\ndd");
  std::optional<EditDiff> diff;
  std::optional<ReusePlan> plan = plan_paragraph_reuse(old, edited, 7, 0, diff);
  ASSERT_TRUE(plan);
  // The texts agree up to offset 4, which lies inside the second paragraph, so only the first one
  // is unchanged as a whole.
  ASSERT_EQ(plan->prefix.size(), 1u);
  ASSERT_EQ(plan->suffix.size(), 2u);
  // The inserted byte moves "cc" from 6 to 7, while its key stays the old one.
  EXPECT_EQ(plan->suffix[0].start, 7u);
  EXPECT_EQ(plan->suffix[1].end, 12u);
  EXPECT_EQ(plan->suffix[0].key, old.paragraphs[2].key);
  EXPECT_TRUE(diff);
  EXPECT_EQ(diff->prefix, 4u);
  // Remembered: the same pair again uses the memo.
  diff->prefix = 0;
  // The remembered prefix has been set to 0, a false value. A fresh comparison would find one
  // paragraph to reuse, so an empty prefix shows that the memo was read.
  EXPECT_TRUE(plan_paragraph_reuse(old, edited, 7, 0, diff)->prefix.empty());
}

TEST(Reuse, IdenticalTextsReuseAllButTheLast) {
  ParagraphList old = list_of("aa\r\nbb\ncc", {{0, 2}, {4, 6}, {7, 9}});
  std::optional<EditDiff> diff;
  std::optional<ReusePlan> plan = plan_paragraph_reuse(old, *old.text, 7, 0, diff);
  ASSERT_TRUE(plan);
  // The last paragraph is left out of the plan even though no byte differs.
  EXPECT_EQ(plan->prefix.size(), 2u);
  EXPECT_TRUE(plan->suffix.empty());
}

TEST(Reuse, NoPlanForOtherSeedDirectionOrKeylessList) {
  ParagraphList old = list_of("aa\nbb", {{0, 2}, {3, 5}});
  std::optional<EditDiff> diff;
  EXPECT_FALSE(plan_paragraph_reuse(old, *old.text, 8, 0, diff));
  EXPECT_FALSE(plan_paragraph_reuse(old, *old.text, 7, 1, diff));
  // List and request now agree on direction 2, and still there is no plan: for this value a match
  // is not enough.
  old.direction = 2;
  EXPECT_FALSE(plan_paragraph_reuse(old, *old.text, 7, 2, diff));
}

TEST(Reuse, SuffixLengthInBlocks) {
  std::string a(10000, 'x'), b = "y" + a;
  // The extra byte in front shifts the two texts against each other, so the blocks have to be
  // aligned from the ends and not from the starts.
  EXPECT_EQ(common_suffix_len(a, b), 10000u);
  EXPECT_EQ(common_prefix_len(a, a + "z"), 10000u);
}

// The shared ends are found byte-exact wherever the first difference
// falls: inside or at the edge of an eight-byte step, in the tail shorter
// than a step, or nowhere when one text is the other's start or end.
TEST(Reuse, SharedEndsAtEveryOffset) {
  // The sizes lie around the eight-byte step: nothing, just under, exactly one, just over, two
  // steps and a tail of seven, and many whole steps. At size 0 the inner loop does not run, and
  // the three checks after it cover the empty text.
  for (const std::size_t size : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{9},
                                 std::size_t{23}, std::size_t{200}}) {
    std::string base;
    for (std::size_t i = 0; i < size; ++i)
      base.push_back(static_cast<char>('a' + i % 26));
    for (std::size_t at = 0; at < size; ++at) {
      std::string other = base;
      // '#' does not occur in the base text, so the two differ at exactly this byte.
      other[at] = '#';
      EXPECT_EQ(common_prefix_len(base, other), at) << size << " at " << at;
      EXPECT_EQ(common_suffix_len(base, other), size - 1 - at) << size << " at " << at;
    }
    EXPECT_EQ(common_prefix_len(base, base + "tail"), size) << size;
    EXPECT_EQ(common_suffix_len(base, "head" + base), size) << size;
    EXPECT_EQ(common_prefix_len(base, base), size) << size;
  }
}

// A run record standing for `count` three-byte lines.
struct RunFixture {
  LazyParagraphs lazy;
  std::vector<Paragraph> records;
  explicit RunFixture(size_t count)
      : lazy{TextStyle{},
             base::Rc<std::string>::make(lines(count)),
             base::Rc<std::vector<TextSpan>>::make(),
             flat_advances(),
             0,
             7,
             1,
             false,
             0,
             ParagraphDirectionMode::Automatic} {
    Paragraph run(empty_layout());
    run.end = lazy.text->size();
    run.count = static_cast<uint32_t>(count);
    run.is_run = true;
    records.push_back(std::move(run));
  }
};

TEST(Expansion, WindowAroundTheBand) {
  RunFixture f(1000);
  std::vector<Paragraph> out =
      expand_paragraph_run(f.lazy, false, 0, f.records, 0, 500 * 20, 509 * 20 + 10);
  ASSERT_EQ(out.size(), 1u + 64 + 1);
  EXPECT_TRUE(out[0].is_run);
  EXPECT_EQ(out[0].count, 473u);
  EXPECT_EQ(out[1].start, 473u * 4);
  EXPECT_EQ(out[65].count, 463u);
  EXPECT_FLOAT_EQ(out[65].top, 537 * 20);
  EXPECT_FLOAT_EQ(out[1].width[0], 30);
}

TEST(Expansion, SmallRunsAndBandsBeyondTheEnds) {
  RunFixture small(10);
  std::vector<Paragraph> out = expand_paragraph_run(small.lazy, false, 0, small.records, 0, 0, 10);
  // A run shorter than the window is split up completely, with no run left before or after.
  EXPECT_EQ(out.size(), 10u);
  EXPECT_TRUE(std::none_of(out.begin(), out.end(), [](const Paragraph& p) { return p.is_run; }));

  RunFixture f(200);
  out = expand_paragraph_run(f.lazy, false, 0, f.records, 0, -500, -100);
  // A band above the text gets the window at the very start: 64 single lines, then one run of the
  // remaining 136. Below the text it is the other way round.
  ASSERT_EQ(out.size(), 65u);
  EXPECT_FALSE(out[0].is_run);
  EXPECT_EQ(out[64].count, 136u);
  out = expand_paragraph_run(f.lazy, false, 0, f.records, 0, 1e6f, 1e6f + 10);
  ASSERT_EQ(out.size(), 65u);
  EXPECT_EQ(out[0].count, 136u);
  EXPECT_EQ(out[64].end, f.lazy.text->size());
}

TEST(Expansion, WrapTooNarrowLeavesTheWidthUnknownAndTopsWhole) {
  RunFixture f(5);
  // The advances are shared, so a changed copy is made and put in their place. The line height of
  // 20.4 is chosen to make rounding visible.
  f.lazy.advances = [] {
    AsciiAdvances a = *flat_advances();
    a.line_height = 20.4f;
    return SharedAdvances::make(a);
  }();
  std::vector<Paragraph> out = expand_paragraph_run(f.lazy, true, 20, f.records, 0, 0, 10);
  for (const Paragraph& p : out) {
    EXPECT_FLOAT_EQ(p.width[0], 0);
    EXPECT_FLOAT_EQ(p.height, 20.4f);
    EXPECT_EQ(p.top, std::round(p.top));
  }
  // 3 x 20.4 is 61.2, which rounds to 61. Adding up rounded heights would give 60.
  EXPECT_FLOAT_EQ(out[3].top, 61);
}

TEST(StyleSpans, LaterSpansWinWhereTheyOverlap) {
  TextSpan a, b, plain;
  a.start = 0;
  a.end = 10;
  a.color = SpanColor{};
  b.start = 5;
  b.end = 15;
  b.color = SpanColor{};
  plain.start = 2;
  plain.end = 3;
  std::vector<TextSpan> spans{a, b, plain};
  // The overlap from 5 to 10 goes to the later span, so the first is cut short at 5. The
  // uncoloured span comes last and still cuts nothing, because it has no colour to set.
  EXPECT_EQ(flatten_style_spans(spans), (std::vector<StyleRange>{{0, 5, 1}, {5, 15, 2}}));
  std::vector<TextSpan> ordered{a, plain};
  EXPECT_EQ(flatten_style_spans(ordered), (std::vector<StyleRange>{{0, 10, 1}}));
}

}  // namespace
}  // namespace tarn
