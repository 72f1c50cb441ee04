/*
 * Checks selection rectangles and layout reads against a hand-built runtime: tree nodes get their
 * rectangles, insets and measured text written directly, with no frame run. The rectangle tests
 * take the text layout's own boxes, move them to an origin worked out by hand and compare them
 * with what the runtime's read gives. The refresh tests call one function repeatedly on the same
 * runtime, and the answers stored by one call are what the next compares against, so the order of
 * calls inside a test matters. The last two tests join both halves by reading a selection through
 * the refresh, first from a given tree and then from the runtime itself.
 */
#include "tarn/runtime/queries/selection_reads.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/paint/frame_inputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tarn-text/context.h"
#include "tarn-text/paragraphs/queries.h"
#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/layout_read/layout_read.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/runtime_fixture.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;

// Fixture for tests that need real measured text. Expected boxes come from the same layout the
// node holds, so the tests pin down origin, scale, alignment and offset mapping rather than glyph
// widths.
class SelectionReads : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing::use_private_font_folder();
    // Created after the private font folder is set up, and anew for each test, since gtest builds
    // a fresh fixture every time.
    cx_ = TextContext::create({}, "Inter", "Inter");
  }

  // Measures at font size 14. The default width of 10000 is far wider than the short strings used
  // here, so lines break only at a newline. If measuring gives something other than a TextLayout,
  // the expectation records it and std::get then throws.
  TextLayout lay_out(std::string text, float scale, float width = 10000) {
    TextMeasureRequest r;
    r.style.font_size = 14;
    r.text = base::Rc<std::string>::make(std::move(text));
    MeasuredText m = cx_->measure_text(r, MeasureParams{false, scale, 1, width, 0}, nullptr);
    EXPECT_TRUE(std::holds_alternative<TextLayout>(m));
    return std::get<TextLayout>(m);
  }

  // A text node at (100, 50), 200 by 40, insets left 4, top 3, right 6.
  std::uint32_t text_node(Runtime& rt, std::string text, bool wraps, float width = 10000) {
    // The first call on an empty tree makes the root; later calls take node 0 as the root.
    const auto root = rt.tree.nodes.empty() ? add_node(rt, std::nullopt, "root") : 0u;
    const auto node = add_node(rt, root, "label");
    RetainedNode& n = rt.tree.nodes[node];
    // Holds edges, not a size: left 100, top 50, right 300, bottom 90. It has to agree with the
    // 200 by 40 in size. With the insets below, the content box starts at (104, 53) and its right
    // edge is at 294.
    n.laid_rect = {100, 50, 300, 90};
    n.size = {200, 40};
    n.insets = {4, 3, 6, 0};
    TextSpec spec;
    spec.text = text;
    spec.wrap = wraps ? 1 : 0;
    spec.selectable = 1;
    n.text = base::Rc<TextSpec>::make(std::move(spec));
    TextLayout layout = lay_out(std::move(text), rt.metrics.scale_factor, width);
    n.measured_text = MeasuredText(layout);
    return node;
  }

  // The layout's own boxes for [start, end), in points from `origin`.
  static std::vector<Rect> boxes(const RetainedNode& node, std::uint64_t start, std::uint64_t end,
                                 Point origin, float scale) {
    // Layout boxes are in scaled pixels while the node's rectangle is in points, so the division
    // by scale comes before the origin is added. At scale 2 a box starting at pixel 20 with origin
    // x 104 lands at 10 + 104 = 114.
    const textlayout::Layout& layout = *std::get<TextLayout>(*node.measured_text);
    std::vector<Rect> out;
    for (const SelectionRect& r : paragraphs_selection_rects({nullptr, &layout}, start, end))
      out.push_back(Rect{
          static_cast<float>(r.x0) / scale + origin.x, static_cast<float>(r.y0) / scale + origin.y,
          static_cast<float>(r.x1 - r.x0) / scale, static_cast<float>(r.y1 - r.y0) / scale});
    return out;
  }

  // Width of the laid-out text in points, rounded up to the next 1/64 of a pixel. Taking 0.001 off
  // first keeps a width already on a step from going up one: 10.0 gives ceil(639.936) = 640, so
  // 10.0 again, while 10.01 gives 641/64, about 10.016.
  static float line_width(const RetainedNode& node, float scale) {
    const float w = std::get<TextLayout>(*node.measured_text)->width;
    return std::max(std::ceil((w - 0.001f) * 64.0f), 0.0f) / 64.0f / scale;
  }

  std::unique_ptr<TextContext> cx_;
};

// Compares two lists in order. The size check comes first because the loop indexes both lists by
// the length of one, and an empty expectation fails so that two empty lists cannot pass as a
// match. A failed ASSERT leaves only this helper; the calling test goes on.
void expect_rects(const std::vector<Rect>& got, const std::vector<Rect>& want, const char* name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  ASSERT_FALSE(want.empty()) << name;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_FLOAT_EQ(got[i].x, want[i].x) << name << " #" << i;
    EXPECT_FLOAT_EQ(got[i].y, want[i].y) << name << " #" << i;
    EXPECT_FLOAT_EQ(got[i].width, want[i].width) << name << " #" << i;
    EXPECT_FLOAT_EQ(got[i].height, want[i].height) << name << " #" << i;
  }
}

TEST_F(SelectionReads, BoxesSitAtTheTextOriginInPoints) {
  // The node's rectangle is in points and stays the same at both scales; only the layout is
  // measured larger. Bytes 2 to 9 are "llo wor", and the origin is 100 + 4 by 50 + 3.
  for (const float scale : {1.0f, 2.0f}) {
    auto rt = make_runtime(800, 600, scale);
    const auto node = text_node(*rt, "hello world", true);
    std::vector<Rect> got;
    node_selection_rects(layout_read_records(*rt), node, 2, 9, got);
    expect_rects(got, boxes(rt->tree.nodes[node], 2, 9, {104, 53}, scale), "wrapping text");
  }
}

TEST_F(SelectionReads, SelectionAcrossLinesGivesABoxPerLine) {
  auto rt = make_runtime();
  const auto node = text_node(*rt, "first line\nsecond line", true);
  std::vector<Rect> got;
  // The newline is byte 10, so [6, 17) takes "line" from the first line and "second" from the
  // next, which makes one box on each.
  node_selection_rects(layout_read_records(*rt), node, 6, 17, got);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_GT(got[1].y, got[0].y);
  expect_rects(got, boxes(rt->tree.nodes[node], 6, 17, {104, 53}, 1), "two lines");
}

TEST_F(SelectionReads, SingleLineTextIsAlignedInsideTheContentBox) {
  struct Case {
    const char* name;
    std::string text;
    TextAlign align;
    // The text's start from the content box's left edge (104), as a
    // share of the free space.
    float free_share;
  };
  // Start and End follow the text's direction: right-to-left text starts at the right edge, so its
  // Start puts the whole free space on the left and its End puts none there.
  const Case cases[] = {
      {"left to right, start", "plain", TextAlign::Start, 0.0f},
      {"right to left, start", "\u05e9\u05dc\u05d5\u05dd", TextAlign::Start, 1.0f},
      {"left to right, end", "plain", TextAlign::End, 1.0f},
      {"right to left, end", "\u05e9\u05dc\u05d5\u05dd", TextAlign::End, 0.0f},
      {"centred", "plain", TextAlign::Center, 0.5f},
  };
  for (const Case& c : cases) {
    auto rt = make_runtime();
    const auto node = text_node(*rt, c.text, false);
    RetainedNode& n = rt->tree.nodes[node];
    // Set after the text was measured, so the layout knows nothing of the alignment and the shift
    // has to come from the read.
    n.text->make_mut().align = c.align;
    const float free = 300.0f - 6.0f - 104.0f - line_width(n, 1);
    std::vector<Rect> got;
    node_selection_rects(layout_read_records(*rt), node, 0, c.text.size(), got);
    expect_rects(got, boxes(n, 0, c.text.size(), {104 + c.free_share * free, 53}, 1), c.name);
  }
}

TEST_F(SelectionReads, RangesAreClampedAndMappedThroughAnElidedMiddle) {
  auto rt = make_runtime();
  const std::string source = "abcdefghij";
  const auto node = text_node(*rt, "abc\u2026hij", true);
  // The layout was measured from the shortened text; only the spec now holds the source. Offsets
  // passed to the read therefore count bytes of the source, and the boxes come from the shown
  // text.
  rt->tree.nodes[node].text->make_mut().text = source;
  // The layout shows "abc…hij": the ellipsis stands for [3, 7) of the source.
  rt->tree.nodes[node].text_cut = ByteRange{3, 7};
  // The ellipsis takes three bytes in UTF-8, so it fills [3, 6) of the shown text in place of four
  // source bytes, and offsets after the cut move down by one: 8 becomes 7 and 10 becomes 9. An
  // offset inside the cut widens to the ellipsis's near edge for a start (4 to 3) and its far edge
  // for an end (5 to 6). The end 99 is first clamped to 10.
  const struct {
    const char* name;
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t shown_start;
    std::uint64_t shown_end;
  } cases[] = {
      {"before the cut", 0, 2, 0, 2},
      {"ending inside the cut covers the ellipsis", 1, 5, 1, 6},
      {"starting inside the cut begins at the ellipsis", 4, 9, 3, 8},
      {"after the cut shifts", 8, 10, 7, 9},
      {"an end past the text is clamped", 8, 99, 7, 9},
  };
  for (const auto& c : cases) {
    std::vector<Rect> got;
    node_selection_rects(layout_read_records(*rt), node, c.start, c.end, got);
    expect_rects(got, boxes(rt->tree.nodes[node], c.shown_start, c.shown_end, {104, 53}, 1),
                 c.name);
  }
  // An empty range, a range wholly past the ten source bytes and a node without a layout are
  // expected to give no rectangles. The layout is dropped last so that the first two calls still
  // meet measured text.
  std::vector<Rect> none;
  node_selection_rects(layout_read_records(*rt), node, 5, 5, none);
  node_selection_rects(layout_read_records(*rt), node, 12, 20, none);
  rt->tree.nodes[node].measured_text.reset();
  node_selection_rects(layout_read_records(*rt), node, 0, 4, none);
  EXPECT_TRUE(none.empty());
}

TEST_F(SelectionReads, WindowRectanglesTakeTheScrollOffsetsOff) {
  auto rt = make_runtime();
  const auto node = text_node(*rt, "scrolled", true);
  // The scroll state belongs to the root, the text node's parent. Offsets (5, 30) move the text
  // origin from (104, 53) to (99, 23).
  ScrollState& state = rt->scroll.states.state(rt->tree.nodes[0].node_id);
  state.y = 30;
  state.x = 5;
  std::vector<Rect> got;
  node_selection_rects(layout_read_records(*rt), node, 0, 3, got);
  expect_rects(got, boxes(rt->tree.nodes[node], 0, 3, {99, 23}, 1), "scrolled container");
  // The last argument chooses whether scrolling counts: false gives the laid-out place, true the
  // place in the window.
  EXPECT_EQ(node_rect_in(rt->scroll.states, rt->metrics, rt->tree.nodes, node, false),
            (Rect{100, 50, 200, 40}));
  EXPECT_EQ(node_rect_in(rt->scroll.states, rt->metrics, rt->tree.nodes, node, true),
            (Rect{95, 20, 200, 40}));
  // A reversed x axis turns the sign of the horizontal offset, so the 5 is added (105) instead of
  // taken off (95); y is not affected.
  state.x_reversed = true;
  EXPECT_EQ(node_rect_in(rt->scroll.states, rt->metrics, rt->tree.nodes, node, true),
            (Rect{105, 20, 200, 40}));
}

// A tree of keyed boxes whose reads the refresh answers.
struct ReadFixture {
  // Declared before root and card because members are initialised in declaration order and both
  // add their node to this runtime.
  std::unique_ptr<Runtime> rt = make_runtime();
  std::uint32_t root = add_node(*rt, std::nullopt, "root");
  std::uint32_t card = add_node(*rt, root, "card");

  ReadFixture() { move_card(10, 20); }
  // Writes the edges and the size together, as an answer takes its position from the first and its
  // extent from the second.
  void move_card(float x, float y) {
    rt->tree.nodes[card].laid_rect = {x, y, x + 50, y + 30};
    rt->tree.nodes[card].size = {50, 30};
  }
  static LayoutReadRequest plain(std::string key) {
    return LayoutReadRequest{ReadCompare::Plain, {}, std::move(key)};
  }
};

TEST(RefreshReadsChanged, PlainReadsChangeBeyondHalfAPoint) {
  ReadFixture f;
  f.rt->layout_read.layout_reads.requests = {ReadFixture::plain("card")};
  EXPECT_TRUE(refresh_reads_changed(read_refresh_records(*f.rt), nullptr, nullptr, false))
      << "a key seen the first time";
  EXPECT_EQ(f.rt->layout_read.layout_reads.answers.at("card"), (Rect{10, 20, 50, 30}));
  // The steps build on each other. A difference of exactly 0.5 is no change and leaves the stored
  // answer at 10, so the small move to 10.55 is measured from 10 and reported. That stores 10.55,
  // from which 10.95 is only 0.4 away. Storing on every call would let a slow drift go unreported.
  const struct {
    const char* name;
    float x;
    float y;
    bool changed;
  } steps[] = {
      {"unchanged", 10, 20, false},
      {"0.5 in both numbers", 10.5f, 19.5f, false},
      {"0.55 from the stored answer, 0.05 more", 10.55f, 20, true},
      {"0.4 from the new answer", 10.95f, 20, false},
  };
  for (const auto& s : steps) {
    f.move_card(s.x, s.y);
    EXPECT_EQ(refresh_reads_changed(read_refresh_records(*f.rt), nullptr, nullptr, false),
              s.changed)
        << s.name;
  }
  EXPECT_EQ(f.rt->layout_read.layout_reads.answers.at("card"), (Rect{10.55f, 20, 50, 30}));
}

TEST(RefreshReadsChanged, AppearingAndVanishingElementsChange) {
  ReadFixture f;
  f.rt->layout_read.layout_reads.requests = {ReadFixture::plain("card"),
                                             ReadFixture::plain("later")};
  EXPECT_TRUE(refresh_reads_changed(read_refresh_records(*f.rt), nullptr, nullptr, false));
  // A key that matches no element still gets an entry, holding nullopt, so the next refresh can
  // tell "still missing" from "not seen yet".
  EXPECT_EQ(f.rt->layout_read.layout_reads.answers.at("later"), std::nullopt);
  EXPECT_FALSE(refresh_reads_changed(read_refresh_records(*f.rt), nullptr, nullptr, false))
      << "none stays none";
  add_node(*f.rt, f.root, "later");
  EXPECT_TRUE(refresh_reads_changed(read_refresh_records(*f.rt), nullptr, nullptr, false));
  // Removes "later", which was added last, so the indices of root and card stay valid.
  f.rt->tree.nodes.pop_back();
  EXPECT_TRUE(refresh_reads_changed(read_refresh_records(*f.rt), nullptr, nullptr, false));
}

TEST(RefreshReadsChanged, CustomComparisonDecides) {
  ReadFixture f;
  int calls = 0;
  // The callback returns true when two rectangles count as the same, so a false result is what
  // reports a change. It takes the place of the half-point rule.
  LayoutReadRequest request{ReadCompare::Custom,
                            [&](const Rect& last, const Rect& now) {
                              ++calls;
                              return last.width == now.width;
                            },
                            "card"};
  f.rt->layout_read.layout_reads.requests = {request};
  EXPECT_TRUE(refresh_reads_changed(read_refresh_records(*f.rt), nullptr, nullptr, false));
  f.move_card(400, 300);
  EXPECT_FALSE(refresh_reads_changed(read_refresh_records(*f.rt), nullptr, nullptr, false))
      << "moved far, same width";
  // The first refresh had no earlier answer to hand over, so only the second one called the
  // comparison.
  EXPECT_EQ(calls, 1);
  f.rt->tree.nodes[f.card].size.x = 50.2f;
  EXPECT_TRUE(refresh_reads_changed(read_refresh_records(*f.rt), nullptr, nullptr, false))
      << "within 0.5, not the same";
}

TEST(RefreshReadsChanged, ForcingStoresWithoutReportingAChange) {
  ReadFixture f;
  f.rt->layout_read.layout_reads.requests = {ReadFixture::plain("card")};
  EXPECT_TRUE(refresh_reads_changed(read_refresh_records(*f.rt), nullptr, nullptr, false));
  f.move_card(10.25f, 20);
  // The move of 0.25 is under the half-point limit, and an unforced refresh would have kept 10.
  // Forcing stores the new rectangle anyway and returns false.
  EXPECT_FALSE(refresh_reads_changed(read_refresh_records(*f.rt), nullptr, nullptr, true));
  EXPECT_EQ(f.rt->layout_read.layout_reads.answers.at("card"), (Rect{10.25f, 20, 50, 30}));
}

TEST(RefreshReadsChanged, GivenRequestsAndAWindowRead) {
  ReadFixture f;
  f.rt->scroll.states.state(f.rt->tree.nodes[f.root].node_id).y = 15;
  const std::vector<LayoutReadRequest> requests = {
      ReadFixture::plain(std::string(kWindowReadPrefix) + "card"), ReadFixture::plain("card")};
  EXPECT_TRUE(refresh_reads_changed(read_refresh_records(*f.rt), &requests, nullptr, false));
  EXPECT_TRUE(f.rt->layout_read.layout_reads.requests.empty())
      << "the runtime's own list is left alone";
  // Answers are stored under the full request key, prefix included, so both reads of the card
  // stand side by side. The prefixed one takes the root's scroll off, 20 - 15 = 5; the bare one
  // does not.
  EXPECT_EQ(f.rt->layout_read.layout_reads.answers.at(requests[0].key), (Rect{10, 5, 50, 30}));
  EXPECT_EQ(f.rt->layout_read.layout_reads.answers.at("card"), (Rect{10, 20, 50, 30}));
}

TEST(RefreshReadsChanged, ManyReadsOverAGivenTreeAnswerAsTheLinearLookup) {
  ReadFixture f;
  std::vector<RetainedNode> tree = f.rt->tree.nodes;
  // Only the copy is changed. The runtime's own card stays at (10, 20), so an answer of (70, 80)
  // shows that the given tree was read.
  tree[f.card].laid_rect = {70, 80, 120, 110};
  std::vector<LayoutReadRequest> requests;
  // Alternates between the element's key and its path from the root; both have to find the same
  // node.
  for (int i = 0; i < 12; ++i)
    requests.push_back(ReadFixture::plain(i % 2 == 0 ? "card" : "root/card"));
  const ReadTree given{tree, {}};
  EXPECT_TRUE(refresh_reads_changed(read_refresh_records(*f.rt), &requests, &given, false));
  EXPECT_EQ(f.rt->layout_read.layout_reads.answers.at("card"), (Rect{70, 80, 50, 30}));
  EXPECT_EQ(f.rt->layout_read.layout_reads.answers.at("root/card"), (Rect{70, 80, 50, 30}));
}

TEST_F(SelectionReads, SelectionReadChangesWithTheRectangleCount) {
  auto rt = make_runtime();
  const auto node = text_node(*rt, "first line\nsecond line", true);
  std::vector<RetainedNode> tree = rt->tree.nodes;
  const std::vector<LayoutReadRequest> requests = {
      LayoutReadRequest{ReadCompare::Plain, {}, std::string(kSelectionReadKey)}};
  std::vector<PathSelectionRange> selection = {{std::string(tree[node].path), 0, 5}};
  const ReadTree given{tree, selection};
  EXPECT_TRUE(refresh_reads_changed(read_refresh_records(*rt), &requests, &given, false));
  // The rectangles are kept in selection_rects, not in the answer map, where the selection key
  // holds nullopt.
  EXPECT_EQ(rt->layout_read.layout_reads.answers.at(std::string(kSelectionReadKey)), std::nullopt);
  ASSERT_EQ(rt->layout_read.layout_reads.selection_rects->size(), 1u);
  // Shares ownership of the current list, as a reader would. The later refresh has to put a new
  // list in place instead of writing into this one.
  const base::Rc<std::vector<Rect>> held = rt->layout_read.layout_reads.selection_rects;
  EXPECT_FALSE(refresh_reads_changed(read_refresh_records(*rt), &requests, &given, false));
  // The given tree sees this vector's elements, so the edit reaches the next refresh without
  // rebuilding it. Range [0, 15) passes the newline at byte 10 and so covers two lines.
  selection[0].end = 15;
  EXPECT_TRUE(refresh_reads_changed(read_refresh_records(*rt), &requests, &given, false))
      << "one line to two";
  EXPECT_EQ(rt->layout_read.layout_reads.selection_rects->size(), 2u);
  EXPECT_EQ(held->size(), 1u) << "a reader's earlier list stays as it was";
}

// The runtime's own selection answers the selection read and is what
// paint draws.
TEST_F(SelectionReads, TheRuntimesSelectionIsWhatReadsAndPaintSee) {
  auto rt = make_runtime();
  const auto node = text_node(*rt, "first line\nsecond line", true);
  const std::string path(rt->tree.nodes[node].path);
  const std::vector<LayoutReadRequest> requests = {
      LayoutReadRequest{ReadCompare::Plain, {}, std::string(kSelectionReadKey)}};
  // A null tree makes the refresh read the runtime's own nodes and selection. The first read
  // counts as a change even with nothing selected, and leaves an empty list.
  EXPECT_TRUE(refresh_reads_changed(read_refresh_records(*rt), &requests, nullptr, false));
  EXPECT_TRUE(rt->layout_read.layout_reads.selection_rects->empty()) << "nothing selected";
  EXPECT_TRUE(read_frame_inputs(paint_records(*rt)).selection_ranges.empty());

  // The offsets run backwards, 15 then 0, as in a selection made from its end to its start. Paint
  // is expected to get them in order, as [0, 15) on the node the path names.
  rt->selection = selection_store::Settled{
      SelectionRange{{path, "first line\nsecond line", {}}, std::nullopt, 15, 0}};
  EXPECT_TRUE(refresh_reads_changed(read_refresh_records(*rt), &requests, nullptr, false));
  EXPECT_EQ(rt->layout_read.layout_reads.selection_rects->size(), 2u) << "two lines";
  EXPECT_EQ(read_frame_inputs(paint_records(*rt)).selection_ranges,
            (std::vector<NodeTextRange>{{node, 0, 15}}));
}

}  // namespace
}  // namespace tarn
