/*
 * Corrects scroll offsets against painted boxes, so that an anchored row keeps its place and a
 * revealed row or named span comes into view. Scroller holds a hand-built runtime whose paint()
 * writes the rows' boxes from the current offset. A test changes the offset or heights, pushes a
 * request and settles, which may move the offset and repaint several times. The result is the
 * number of repaints, so 0 means nothing moved.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tarn-text/paragraphs/queries.h"
#include "tarn/el/side_record.h"
#include "tarn/runtime/frame/scroll_records.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/settle.h"
#include "tarn/tests/runtime_fixture.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

using test::add_node;
using test::handlers_of;
using test::make_runtime;

constexpr float kTop = 100.0f;
constexpr float kView = 200.0f;

// A scroll container "list" at y 100, 200 high, over rows of the given
// heights; `paint` places them for the current offset as the paint would.
struct Scroller {
  explicit Scroller(std::vector<float> heights, float scale = 1.0f)
      : rt(make_runtime()), heights(std::move(heights)), scale(scale) {
    list = add_node(*rt, std::nullopt, "list");
    rt->tree.nodes[list].semantics = base::Rc<Semantics>::make();
    rt->tree.nodes[list].semantics->make_mut().scroll = ScrollSetting::Scrolls;
    // Goes through this->, as the parameter of the same name has been moved from.
    for (std::size_t i = 0; i < this->heights.size(); ++i)
      rows.push_back(add_node(*rt, list, "row-" + std::to_string(i)));
    for (const RetainedNode& n : rt->tree.nodes)
      rt->tree.path_ids.try_emplace(n.path, n.node_id);
    rt->paint.scales.assign(rt->tree.nodes.size(), scale);
    state().y_max = 10000.0;
    paint();
  }

  ScrollState& state() { return rt->scroll.states.state(rt->tree.nodes[list].node_id); }
  Semantics& semantics() { return rt->tree.nodes[list].semantics->make_mut(); }

  // Offsets and heights are in content units, boxes in painted ones. At scale 2 and offset 250,
  // row 5 starts at y 100 and row 6 at 100 + 50 * 2 = 200.
  void paint() {
    ++paints;
    rt->paint.painted.assign(rt->tree.nodes.size(), PaintedRecord{});
    rt->paint.painted[list].rect = Rect{0.0f, kTop, 300.0f, kView};
    float y = 0.0f;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const float top = kTop + (y - static_cast<float>(state().y)) * scale;
      const float bottom = top + heights[i] * scale;
      // Each edge is rounded by itself, so neighbours still touch but equal rows can differ by a
      // pixel: rows of 50.333 at 1.5 pixels a point come out 75 pixels high, then 76.
      rt->paint.painted[rows[i]].rect =
          snapped ? Rect{0.0f, on_pixels(top), 300.0f, on_pixels(bottom) - on_pixels(top)}
                  : Rect{0.0f, top, 300.0f, heights[i] * scale};
      y += heights[i];
    }
  }

  // An edge on the device pixel grid, as the paint's pixel snapping puts it.
  float on_pixels(float v) const {
    const float device = rt->metrics.scale_factor;
    return std::round(v * device) / device;
  }

  std::uint32_t settle() {
    return settle_scroll(scroll_records(*rt), [this] { paint(); });
  }

  void reveal(std::string target, std::uint8_t centred = 0) {
    rt->scroll.requests.push(SetReveal{{std::move(target), "list", std::nullopt, centred, 0}});
  }

  std::unique_ptr<Runtime> rt;
  std::vector<float> heights;
  float scale;
  std::uint32_t list = 0;
  std::vector<std::uint32_t> rows;
  int paints = 0;
  bool snapped = false;
};

// Row 2 lies above the anchored row 5, so its 40 extra units push row 5 down by 40 * scale. At
// scale 2 that is 80 painted units, which must be divided by the scale again to reach offset 290.
TEST(ScrollSettle, AnchoredRowKeepsItsPlaceWhenARowAboveGrows) {
  for (float scale : {1.0f, 2.0f}) {
    Scroller s(std::vector<float>(20, 50.0f), scale);
    s.state().y = 250.0;  // row 5 at the top of the view
    s.paint();
    // The last field is the place in the view the row should keep, here the very top. The growth
    // comes after it and is painted at the old offset.
    s.rt->scroll.requests.push(SetAnchor{{"list/row-5", "list", 0.0, std::nullopt, 0.0f}});
    const float before = s.rt->paint.painted[s.rows[5]].rect.y;
    s.heights[2] += 40.0f;
    s.paint();
    EXPECT_EQ(s.settle(), 1u) << scale;
    EXPECT_EQ(s.state().y, 290.0) << "moved by 40 content units at scale " << scale;
    EXPECT_EQ(s.rt->paint.painted[s.rows[5]].rect.y, before);
    EXPECT_EQ(s.rt->scroll.requests.anchors().size(), 1u) << "anchors stay for the next frame";
    EXPECT_EQ(s.settle(), 0u) << "settled: no more paints";
  }
}

// The row sits at 0 and the anchor asks for 0.01, less than 1/64 = 0.015625. The paint count shows
// that the callback was not run either.
TEST(ScrollSettle, ChangesUnderASixtyFourthMoveNothing) {
  Scroller s(std::vector<float>(20, 50.0f));
  s.state().y = 250.0;
  s.paint();
  s.rt->scroll.requests.push(SetAnchor{{"list/row-5", "list", 0.0, std::nullopt, 0.01f}});
  const int paints = s.paints;
  EXPECT_EQ(s.settle(), 0u);
  EXPECT_EQ(s.state().y, 250.0);
  EXPECT_EQ(s.paints, paints);
}

TEST(ScrollSettle, AtMostThreeRepaints) {
  Scroller s(std::vector<float>(20, 50.0f));
  s.state().y = 250.0;
  s.rt->scroll.requests.push(SetAnchor{{"list/row-5", "list", 0.0, std::nullopt, 0.0f}});
  // A paint that never settles: every paint moves the row again.
  float drift = 0.0f;
  const std::uint32_t passes = settle_scroll(scroll_records(*s.rt), [&] {
    // The drift adds up over the paints, 10, 20, 30, so an offset that suits one paint is 10 short
    // for the next, and only the limit ends the passes.
    drift += 10.0f;
    s.paint();
    s.rt->paint.painted[s.rows[5]].rect.y += drift;
  });
  s.rt->paint.painted[s.rows[5]].rect.y += 0.0f;
  EXPECT_EQ(passes, 3u);
}

// Row 9 spans 450 to 500, and centring it in the 200-unit view leaves 75 free on either side.
// Without centring the view moves as little as it can: to 308 for row 9 below, to 192 for row 4
// above, and not at all for row 3.
TEST(ScrollSettle, Reveals) {
  struct Case {
    const char* name;
    double offset;
    std::size_t row;
    std::uint8_t centred;
    float margin;
    double expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {"in view", 100.0, 3, 0, 8.0f, 100.0},
      {"below: just far enough for its bottom and the margin", 0.0, 9, 0, 8.0f,
       500.0 - 200.0 + 8.0},
      {"above", 600.0, 4, 0, 8.0f, 200.0 - 8.0},
      {"centred", 0.0, 9, 1, 8.0f, 450.0 - 75.0},
      {"a NaN margin takes the free space", 0.0, 9, 0, nan, 450.0 - 75.0},
  };
  for (const Case& c : cases) {
    Scroller s(std::vector<float>(20, 50.0f));
    s.semantics().reveal_margin = c.margin;
    s.state().y = c.offset;
    s.paint();
    s.reveal("list/row-" + std::to_string(c.row), c.centred);
    s.settle();
    EXPECT_EQ(s.state().y, c.expected) << c.name;
    EXPECT_EQ(s.rt->scroll.requests.reveals().size(), 1u) << c.name;
  }
}

// A row whose place in the view falls on a half pixel: measured on the
// snapped boxes it reads half a pixel off at every offset, and a reveal
// that followed that would move the view back and forth in every frame.
TEST(ScrollSettle, ARevealOnPixelSnappedBoxesComesToRest) {
  struct Case {
    const char* name;
    float device_scale;
    float row_height;
  };
  const Case cases[] = {
      {"one pixel a point", 1.0f, 51.0f},
      {"two pixels a point", 2.0f, 50.5f},
      {"a third of a point", 1.5f, 50.333f},
  };
  // In the first case row 9 spans 459 to 510, and centring it asks for offset 459 - 74.5 = 384.5.
  // Its top then falls on 174.5 and snaps to 175.
  for (const Case& c : cases) {
    Scroller s(std::vector<float>(20, c.row_height));
    s.rt->metrics.scale_factor = c.device_scale;
    s.snapped = true;
    s.semantics().reveal_margin = std::numeric_limits<float>::quiet_NaN();
    s.paint();
    s.reveal("list/row-9");
    (void)s.settle();
    const double first = s.state().y;
    EXPECT_GT(first, 0.0) << c.name << ": the row came into view";
    for (int frame = 0; frame < 4; ++frame) {
      EXPECT_EQ(s.settle(), 0u) << c.name << ", frame " << frame;
      EXPECT_EQ(s.state().y, first) << c.name << ", frame " << frame;
    }
    EXPECT_EQ(s.rt->scroll.requests.reveals().size(), 1u) << c.name;
  }
}

// The reveal changes the spring's target and leaves the offset to the spring. Row 9 ends at 500,
// so the target is 500 - 200 = 300. The velocity of 8000 exceeds the cap of 300 * 2 pi / 0.32,
// about 5890, and is cut to it.
TEST(ScrollSettle, RevealDuringASmoothScrollRetargetsIt) {
  Scroller s(std::vector<float>(20, 50.0f));
  s.semantics().reveal_margin = 0.0f;
  s.state().phase.motion = ScrollPhase::Spring{
      .target_kind = ScrollPhase::Spring::kToEnd, .target = 0.0, .velocity = 8000.0f};
  s.reveal("list/row-9");
  EXPECT_EQ(s.settle(), 0u) << "a retarget is no change";
  EXPECT_EQ(s.state().y, 0.0);
  const auto& spring = std::get<ScrollPhase::Spring>(s.state().phase.motion);
  EXPECT_EQ(spring.target_kind, 2u);
  EXPECT_EQ(spring.target, 300.0);
  EXPECT_NEAR(spring.velocity, 300.0 * 2.0 * std::numbers::pi / 0.32, 1e-2)
      << "capped towards the target";
}

// The list has five rows, but row 77 may appear in a later frame, so its reveal is kept. Once the
// container's scroll state is gone there is nothing to move, and the request is dropped.
TEST(ScrollSettle, RevealsOfMissingTargetsWaitAndThoseWithoutScrollStatesGo) {
  Scroller s(std::vector<float>(5, 50.0f));
  s.reveal("list/row-77");
  EXPECT_EQ(s.settle(), 0u);
  EXPECT_EQ(s.rt->scroll.requests.reveals().size(), 1u);
  s.rt->scroll.states.erase(s.rt->tree.nodes[s.list].node_id);
  s.settle();
  EXPECT_TRUE(s.rt->scroll.requests.reveals().empty());
}

// Row 12 of the list holds rich text with a span named "docs"; answers the
// span's top and bottom within the text.
std::array<double, 2> name_a_span(Scroller& s, std::unique_ptr<TextContext>& fonts) {
  ::testing::use_private_font_folder();
  fonts = TextContext::create({}, "Inter", "Inter");
  const std::string text = "Read the docs now";
  // The runs cover the text without gaps, and the middle one, bytes 9 to 13, is the word "docs",
  // the same range the mark names below.
  std::vector<TextSpan> runs(3);
  runs[0].end = 9;
  runs[1].start = 9;
  runs[1].end = 13;
  runs[2].start = 13;
  runs[2].end = static_cast<std::uint32_t>(text.size());
  ShapeRequest request;
  request.text = text;
  request.spans = runs;
  request.style.font_size = 16.0f;
  TextLayout layout = fonts->shape(request);
  const std::vector<SelectionRect> rects =
      paragraphs_selection_rects(TextRef{nullptr, &*layout}, 9, 13);
  EXPECT_EQ(rects.size(), 1u);

  RetainedNode& row = s.rt->tree.nodes[s.rows[12]];
  // Twelve rows of 50 put this one at 600. The top inset of 8 then starts the text at 608, the
  // base of the offsets expected from a span.
  row.laid_rect = {0.0f, 600.0f, 300.0f, 650.0f};
  row.insets = {4.0f, 8.0f, 4.0f, 0.0f};
  auto spec = base::Rc<TextSpec>::make();
  spec.make_mut().text = text;
  spec.make_mut().runs = runs;
  make_writable(spec.make_mut().extras).marks.push_back(TextMark{"docs", 9, 13});
  row.text = spec;
  row.measured_text = layout;
  return {rects[0].y0, rects[0].y1};
}

TEST(ScrollSettle, ARevealOfANamedSpanScrollsToTheSpansBox) {
  Scroller s(std::vector<float>(20, 50.0f));
  std::unique_ptr<TextContext> fonts;
  const auto [top, bottom] = name_a_span(s, fonts);
  ASSERT_GT(bottom, top);
  s.semantics().reveal_margin = 0.0f;
  s.reveal("docs");
  EXPECT_EQ(s.settle(), 1u);
  // The span's bottom, 8 below the row's top plus its place in the text,
  // ends the 200-unit view.
  EXPECT_NEAR(s.state().y, 608.0 + bottom - 200.0, 1e-3);

  s.reveal("list/row-12/docs", 1);
  s.settle();
  const double free = (200.0 - (bottom - top)) * 0.5;
  EXPECT_NEAR(s.state().y, 608.0 + top - free, 1e-3) << "a key path ending in the name, centred";

  const double kept = s.state().y;
  s.reveal("list/row-12/nothing");
  EXPECT_EQ(s.settle(), 0u);
  EXPECT_EQ(s.state().y, kept) << "no span of that name";
}

// The end counts as reached within one unit: 299.5 of 300 is, 299.5 of 500 is not. The second call
// finds the same answer as the first and queues nothing.
TEST(ScrollEndEvents, ReportAtTheEndOnceAndAgainWhenItMoves) {
  Scroller s(std::vector<float>(5, 50.0f));
  handlers_of(*s.rt, s.list).on_scroll_end =
      shared_typed_handler<bool(bool)>([](Scroller&, bool) { return true; });
  s.state().y_max = 300.0;
  s.state().y = 299.5;
  queue_scroll_end_events(*s.rt);
  queue_scroll_end_events(*s.rt);
  ASSERT_EQ(s.rt->input.input_queue.size(), 1u);
  EXPECT_TRUE(std::get<input::ScrollEndChange>(s.rt->input.input_queue[0].event).at_end)
      << "within one unit of the end";
  s.state().y_max = 500.0;  // the list grew
  queue_scroll_end_events(*s.rt);
  ASSERT_EQ(s.rt->input.input_queue.size(), 2u);
  EXPECT_FALSE(std::get<input::ScrollEndChange>(s.rt->input.input_queue[1].event).at_end);
}

}  // namespace
}  // namespace tarn
