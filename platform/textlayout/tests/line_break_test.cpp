/*
 * Checks how shaped paragraphs are broken into lines, aligned and queried for hits, carets and
 * selections. Tests build a layout, break it with break_all_lines or step by step with a
 * LineBreaker closed by finish, and only then align it or ask about positions. Expected positions
 * and most widths come from the advances of the layout's own clusters, so few pixel values of the
 * font are written down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "platform/textlayout/queries.h"
#include "platform/textlayout/tests/fixture.h"
#include "testing/font_folder.h"

namespace textlayout {
namespace {

// Each test gets a new fixture object and so its own collection, holding DejaVu Sans alone.
class Breaking : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::use_private_font_folder();
    fonts_.register_file(test::kDejaVuSans);
  }
  Layout layout(std::string_view text, Direction direction = Direction::Auto) {
    return test::build_plain(fonts_, text, "DejaVu Sans", 20, direction);
  }
  // Sums the clusters that lie wholly inside the first occurrence of the part, so " " in "aaa bbb
  // ccc" measures only the space at byte 3. A part that is not in the text gives 0, as no cluster
  // starts at or after npos.
  static float advance_of(const Layout& l, std::string_view part) {
    size_t start = l.text.find(part);
    float sum = 0;
    for (const Cluster& c : l.clusters) {
      if (c.text.start >= start && c.text.end <= start + part.size()) sum += c.advance;
    }
    return sum;
  }
  // Slices by the lines' byte ranges, so trailing spaces and newlines show up in the expected
  // strings.
  static std::vector<std::string> line_texts(const Layout& l) {
    std::vector<std::string> out;
    for (const Line& line : l.lines)
      out.push_back(l.text.substr(line.text.start, line.text.size()));
    return out;
  }
  FontCollection fonts_;
};

TEST_F(Breaking, WrapsAtSpacesWithTrailingWhitespaceHanging) {
  Layout l = layout("aaa bbb ccc");
  // The width holds the seven characters of "aaa bbb" and half a pixel, which keeps rounding from
  // deciding the break. The space after them does not fit, yet it stays on the first line and is
  // left out of the layout's width.
  float two_words = advance_of(l, "aaa bbb");
  break_all_lines(l, two_words + 0.5f);
  EXPECT_EQ(line_texts(l), (std::vector<std::string>{"aaa bbb ", "ccc"}));
  EXPECT_EQ(l.lines[0].break_reason, BreakReason::Regular);
  EXPECT_FLOAT_EQ(l.lines[0].trailing_whitespace, advance_of(l, " "));
  EXPECT_FLOAT_EQ(l.width, two_words);
  EXPECT_FLOAT_EQ(l.lines[1].metrics.top, l.lines[0].metrics.bottom);
}

TEST_F(Breaking, TableOfWidths) {
  struct Case {
    std::string text;
    float width_in_chars;  // in advances of 'a'
    std::vector<std::string> lines;
    BreakReason first_reason;
  };
  // At 2.5 advances "aaaaaa" has no break opportunity, so two letters fit and the third forces an
  // emergency break. At 1.5 "aa aa" is cut inside both words, and the space hangs after the second
  // "a" instead of taking a line of its own.
  const Case cases[] = {
      {"a\nb", 100, {"a\n", "b"}, BreakReason::Explicit},
      {"aaaaaa", 2.5f, {"aa", "aa", "aa"}, BreakReason::Emergency},
      {"aa aa", 2.5f, {"aa ", "aa"}, BreakReason::Regular},
      {"aa aa", 1.5f, {"a", "a ", "a", "a"}, BreakReason::Emergency},
      {"aa-aa", 3.5f, {"aa-", "aa"}, BreakReason::Regular},
      {"", 10, {}, BreakReason::None},
  };
  for (const Case& c : cases) {
    Layout l = layout(c.text);
    // Empty text has no cluster to measure, so any unit will do; it must give no lines at all. The
    // other texts begin with "a", which makes the first cluster the unit.
    float a = l.clusters.empty() ? 1 : l.clusters[0].advance;
    break_all_lines(l, c.width_in_chars * a);
    EXPECT_EQ(line_texts(l), c.lines) << c.text;
    if (!l.lines.empty()) {
      EXPECT_EQ(l.lines[0].break_reason, c.first_reason) << c.text;
    }
  }
}

TEST_F(Breaking, LineByLineWithIndents) {
  Layout l = layout("aaa bbb ccc ddd");
  float word = advance_of(l, "aaa");
  LineBreaker breaker(l);
  // The arguments are the width the content may fill, the indent, and the maximum width recorded
  // on the line. Each call may use other values, as when text flows around something.
  EXPECT_EQ(breaker.break_next(word + 1, 10, 500), BreakStatus::LineEnded);
  EXPECT_EQ(breaker.break_next(advance_of(l, "bbb ccc") + 1, 0, 500), BreakStatus::LineEnded);
  EXPECT_EQ(breaker.break_next(kUnbounded, 0, kUnbounded), BreakStatus::LineEnded);
  // The third call took the last of the text and still reported LineEnded; Done comes only from
  // the call after it.
  EXPECT_EQ(breaker.break_next(kUnbounded, 0, kUnbounded), BreakStatus::Done);
  breaker.finish();
  EXPECT_EQ(line_texts(l), (std::vector<std::string>{"aaa ", "bbb ccc ", "ddd"}));
  EXPECT_EQ(l.lines[0].indent, 10);
  EXPECT_EQ(l.lines[0].max_width, 500);
  // The indent counts towards the layout's width: the first line reaches 10 plus its word, and the
  // wider of the two lines decides.
  EXPECT_FLOAT_EQ(l.width, std::max(10 + word, advance_of(l, "bbb ccc")));
}

TEST_F(Breaking, AlignmentOffsets) {
  Layout l = layout("aa bb");
  float width = advance_of(l, "aa bb");
  float free = 100;
  LineBreaker breaker(l);
  // The content is unbounded, so nothing wraps, while the recorded maximum leaves 100 pixels over.
  // End then moves the line by 100 and Center by 50.
  breaker.break_next(kUnbounded, 0, width + free);
  breaker.finish();
  struct Case {
    Alignment alignment;
    float offset;
  };
  for (Case c :
       {Case{Alignment::Start, 0}, Case{Alignment::End, free}, Case{Alignment::Center, free / 2},
        Case{Alignment::Right, free}, Case{Alignment::Left, 0}}) {
    // The same layout is aligned again and again, so each call has to replace the earlier offset,
    // not add to it.
    align(l, c.alignment);
    EXPECT_FLOAT_EQ(l.lines[0].offset, c.offset) << int(c.alignment);
  }
}

TEST_F(Breaking, JustifySpreadsOverSpacesOfSoftBrokenLines) {
  Layout l = layout("aa bb cc dd");
  // The 30 spare pixels are too few for a space and "dd", so the first line ends after "cc". They
  // are shared by the two inner spaces, 15 each; the trailing space takes no share, and the last
  // line is not spread.
  float width = advance_of(l, "aa bb cc") + 30;
  break_all_lines(l, width);
  ASSERT_EQ(l.lines.size(), 2u);
  align(l, Alignment::Justify);
  EXPECT_EQ(l.lines[0].justify_opportunities, 2u);
  EXPECT_FLOAT_EQ(l.lines[0].justify_extra, 15);
  EXPECT_EQ(l.lines[1].justify_opportunities, 0u);
  std::vector<PlacedCluster> placed = placed_clusters(l, 0);
  // Cluster 6 is the first "c", after "aa bb ", so both widened spaces have moved it: 2 * 15 = 30.
  EXPECT_FLOAT_EQ(placed[6].x, advance_of(l, "aa bb ") + 30);
  align(l, Alignment::Start);
  EXPECT_EQ(l.lines[0].justify_extra, 0);
  EXPECT_FLOAT_EQ(placed_clusters(l, 0)[6].x, advance_of(l, "aa bb "));
}

TEST_F(Breaking, HitTestCaretAndSelectionLeftToRight) {
  Layout l = layout("abc def");
  // The lines are "abc " at bytes 0 to 4 and "def" at 4 to 7. Offset 4 is thus both the end of one
  // and the start of the other, and the cursor's upstream flag tells which is meant.
  break_all_lines(l, advance_of(l, "abc ") + 1);
  float a = l.clusters[0].advance;
  // The nearer edge of the cluster wins: 0.4 of its advance gives the offset before it, 0.6 the
  // one after.
  EXPECT_EQ(hit_test(l, a * 0.4f, 1).index, 0u);
  EXPECT_EQ(hit_test(l, a * 0.6f, 1).index, 1u);
  Cursor end_of_first = hit_test(l, 1000, 1);
  EXPECT_EQ(end_of_first.index, 4u);
  EXPECT_TRUE(end_of_first.upstream);
  EXPECT_EQ(hit_test(l, -5, l.lines[1].metrics.top + 1).index, 4u);
  EXPECT_EQ(caret_geometry(l, {4, true}).line, 0u);
  EXPECT_EQ(caret_geometry(l, {4, false}).line, 1u);
  EXPECT_FLOAT_EQ(caret_geometry(l, {1, false}).x, a);
  // Bytes 1 to 6 take "bc " from the first line and "de" from the second, one rectangle for each.
  std::vector<Rect> rects = selection_rects(l, 1, 6);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_FLOAT_EQ(rects[0].x0, a);
  EXPECT_FLOAT_EQ(rects[1].y0, l.lines[1].metrics.top);
  EXPECT_FLOAT_EQ(rects[1].x1, advance_of(l, "de"));
}

// The caret at every offset of wrapped, justified and mixed-direction
// texts stands where a walk over the line's clusters in visual order puts
// it: a cluster starting at the cursor first, then one ending at or
// holding it.
TEST_F(Breaking, CaretStandsWhereTheVisualWalkPutsIt) {
  // A plain linear search that serves as the reference for caret_geometry. A right-to-left cluster
  // starts at its right edge, so its start is x plus advance and its end is x.
  const auto walked = [](const Layout& l, Cursor cursor) {
    const uint32_t line = line_of(l, cursor);
    const std::vector<PlacedCluster> placed = placed_clusters(l, line);
    for (const PlacedCluster& p : placed) {
      if (l.clusters[p.cluster].text.start == cursor.index) return p.rtl ? p.x + p.advance : p.x;
    }
    for (const PlacedCluster& p : placed) {
      const Range t = l.clusters[p.cluster].text;
      if (t.end == cursor.index || t.contains(cursor.index)) return p.rtl ? p.x : p.x + p.advance;
    }
    // No cluster of the line touches the cursor, so the caret goes to the edge where the
    // paragraph's direction begins, which for right-to-left text lies inside the trailing
    // whitespace.
    const Line& at = l.lines[line];
    return at.offset + at.indent + (l.rtl ? at.advance - at.trailing_whitespace : 0);
  };
  struct Case {
    std::string text;
    float width_in_chars;
    Alignment alignment;
  };
  // The texts cover widened spaces, Hebrew among Latin in both paragraph directions, and a
  // three-byte cluster of "e" with a combining accent. That literal is split because an "e"
  // straight after \x81 would be read as one more hex digit.
  const Case cases[] = {
      {"abc def ghi", 5.5f, Alignment::Justify},
      {"ab \xD7\x90\xD7\x91 cd \xD7\x92", 100, Alignment::Start},
      {"\xD7\x90\xD7\x91 12 ab \xD7\x92\xD7\x93", 4.5f, Alignment::End},
      {"e\xCC\x81"
       "e\xCC\x81 fi\nx",
       100, Alignment::Center},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Layout l = layout(c.text);
    const float a = l.clusters[0].advance;
    break_all_lines(l, a * c.width_in_chars);
    align(l, c.alignment);
    // Every byte offset is tried, those inside a character and the end of the text included.
    for (uint32_t i = 0; i <= l.text.size(); ++i) {
      for (const bool upstream : {false, true})
        EXPECT_FLOAT_EQ(caret_geometry(l, {i, upstream}).x, walked(l, {i, upstream})) << i;
    }
  }
}

TEST_F(Breaking, CaretInRightToLeftTextStartsAtTheRight) {
  Layout l = layout("\xD7\x90\xD7\x91\xD7\x92");
  break_all_lines(l, kUnbounded);
  ASSERT_TRUE(l.rtl);
  // Three letters of two bytes each make 6 the end of the text, which lies at the left edge.
  EXPECT_FLOAT_EQ(caret_geometry(l, {0, false}).x, l.width);
  EXPECT_FLOAT_EQ(caret_geometry(l, {6, false}).x, 0);
  EXPECT_EQ(hit_test(l, l.width - 0.1f, 1).index, 0u);
}

// A text that never wraps may break only where the line-breaking rules
// force it: after every kind of hard break, and nowhere else.
// Whether the lines stand at a width is what breaking a copy there shows:
// every line ends where it did, for the same reason.
TEST_F(Breaking, LinesStandAtAWidthExactlyWhereBreakingAgainKeepsThem) {
  struct Case {
    std::string text;
    float broken_at;  // in advances of 'a'; kUnbounded: not wrapped
    float asked_at;
    bool stands;
  };
  // Broken at 7.5, the lines are "aaa bbb " and "ccc". Width 9 is still too narrow for the whole
  // text and keeps them, 4 splits the first line, and an unbounded width joins both.
  const Case cases[] = {
      {"aaa bbb ccc", kUnbounded, kUnbounded, true},
      {"aaa bbb ccc", kUnbounded, 400, true},
      {"aaa bbb ccc", kUnbounded, 5, false},
      {"aaa bbb ccc", 7.5f, 7.5f, true},
      {"aaa bbb ccc", 7.5f, 9, true},
      {"aaa bbb ccc", 7.5f, 4, false},
      {"aaa bbb ccc", 7.5f, kUnbounded, false},
      {"a\nbb\nc", kUnbounded, 2.5f, true},
      {"a\nbb\nc", kUnbounded, 1.5f, false},
      {"aaaaaa", 2.5f, 2.5f, true},
      {"aaaaaa", 2.5f, 3.5f, false},
      {"", kUnbounded, 1, true},
  };
  for (const Case& c : cases) {
    Layout l = layout(c.text);
    const float a = l.clusters.empty() ? 1 : advance_of(l, "a");
    // kUnbounded is handed on as it is, not scaled, so the calls receive the constant itself.
    const auto width = [&](float chars) { return chars == kUnbounded ? kUnbounded : chars * a; };
    break_all_lines(l, width(c.broken_at));
    // The copy is broken anew while l keeps its lines for lines_stand_at below.
    Layout again = l;
    break_all_lines(again, width(c.asked_at));
    bool same = again.lines.size() == l.lines.size();
    for (size_t i = 0; same && i < l.lines.size(); ++i) {
      same = again.lines[i].text.start == l.lines[i].text.start &&
             again.lines[i].text.end == l.lines[i].text.end &&
             again.lines[i].break_reason == l.lines[i].break_reason;
    }
    EXPECT_EQ(same, c.stands) << c.text << " at " << c.asked_at;
    EXPECT_EQ(lines_stand_at(l, width(c.asked_at)), c.stands) << c.text << " at " << c.asked_at;
  }
  // The whole text's own advance is a width it stands at; a hair less is not.
  Layout l = layout("aaa bbb ccc");
  break_all_lines(l, kUnbounded);
  const float exact = advance_of(l, "aaa bbb ccc");
  EXPECT_TRUE(lines_stand_at(l, exact));
  // The next smaller float already fails, so a line whose content equals the width exactly counts
  // as fitting.
  EXPECT_FALSE(lines_stand_at(l, std::nextafter(exact, 0.0f)));
}

// The lines stand from the widest content width the search meets on, and
// at every width beyond; lines a width broke stand at no width however
// wide.
TEST_F(Breaking, LinesStandFromTheWidestContentTheirSearchMeets) {
  struct Case {
    std::string text;
    float broken_at;                    // in advances of 'a'; kUnbounded: not wrapped
    std::optional<std::string> widest;  // the content they stand from
  };
  // Trailing spaces hang and do not widen the content. With hard breaks the widest line decides,
  // "bb" or "bbbbb", and the empty line between has no say.
  const Case cases[] = {
      {"aaa bbb ccc", kUnbounded, "aaa bbb ccc"},
      {"aaa bbb ccc   ", kUnbounded, "aaa bbb ccc"},
      {"a\nbb\nc", kUnbounded, "bb"},
      {"aaa\n\nbbbbb", kUnbounded, "bbbbb"},
      {"aaa bbb ccc", 7.5f, std::nullopt},
      {"aaaaaa", 2.5f, std::nullopt},
  };
  for (const Case& c : cases) {
    Layout l = layout(c.text);
    const float a = advance_of(l, "a");
    break_all_lines(l, c.broken_at == kUnbounded ? kUnbounded : c.broken_at * a);
    const std::optional<float> from = lines_stand_from(l);
    ASSERT_EQ(from.has_value(), c.widest.has_value()) << c.text;
    if (!from) continue;
    EXPECT_NEAR(*from, advance_of(l, *c.widest), 0.01f) << c.text;
    for (const float width : {*from, *from + 0.5f * a, 40 * a, kUnbounded})
      EXPECT_TRUE(lines_stand_at(l, width)) << c.text << " at " << width;
    // The result is the exact threshold: one float below it the lines no longer stand.
    EXPECT_FALSE(lines_stand_at(l, std::nextafter(*from, 0.0f))) << c.text;
  }
  // A line of one cluster cannot be broken any further, so no width is too narrow for it.
  Layout one = layout("a");
  break_all_lines(one, kUnbounded);
  EXPECT_EQ(lines_stand_from(one), -std::numeric_limits<float>::infinity());
  // The indent alone rules out every width, although the line was never wrapped.
  Layout indented = layout("aaa bbb");
  LineBreaker breaker(indented);
  breaker.break_next(kUnbounded, 10, kUnbounded);
  breaker.finish();
  EXPECT_EQ(lines_stand_from(indented), std::nullopt);
}

TEST_F(Breaking, LinesPlacedOtherwiseThanABreakAtOneWidthDoNotStand) {
  Layout l = layout("aaa bbb ccc");
  LineBreaker breaker(l);
  breaker.break_next(kUnbounded, 10, kUnbounded);
  breaker.finish();
  EXPECT_FALSE(lines_stand_at(l, kUnbounded));
  break_all_lines(l, kUnbounded);
  EXPECT_TRUE(lines_stand_at(l, kUnbounded));
  // Text range and break reason are unchanged here; this flag by itself makes the lines differ
  // from those a plain break gives.
  l.lines[0].align_applies = false;
  EXPECT_FALSE(lines_stand_at(l, kUnbounded));
}

TEST_F(Breaking, TextThatNeverWrapsBreaksOnlyWhereItMust) {
  for (const std::string text :
       {"aa bb-cc", "a\nb c", "a\r\nb", "a\vb\fc", "a\u0085b", "x\u2028y\u2029z", "\n\n"}) {
    const Layout wrapping = layout(text);
    LayoutContext context;
    // The builder is written out because build_plain has no way to set the wrap mode.
    RangedBuilder builder(text, 1.0f, Direction::Auto);
    builder.push_default(prop::Families{test::stack_of({"DejaVu Sans"})});
    builder.push_default(prop::FontSize{20});
    builder.push_default(prop::Wrap{WrapMode::NoWrap});
    const Layout unwrapped = builder.build(context, fonts_);
    // Clusters are compared by index below, which needs both layouts to have the same number of
    // them.
    ASSERT_EQ(unwrapped.clusters.size(), wrapping.clusters.size()) << text;
    for (size_t i = 0; i < wrapping.clusters.size(); ++i) {
      // Opportunities that are merely allowed, such as the space and hyphen in "aa bb-cc", must
      // turn into None, while mandatory ones stay.
      const BreakAfter must = wrapping.clusters[i].break_after == BreakAfter::Mandatory
                                  ? BreakAfter::Mandatory
                                  : BreakAfter::None;
      EXPECT_EQ(unwrapped.clusters[i].break_after, must) << text << " cluster " << i;
    }
  }
}

}  // namespace
}  // namespace textlayout
