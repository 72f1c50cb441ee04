/*
 * Checks how a text that flies from one place to another is timed, moved, faded and drawn. The
 * first tests call the progress, remapping and page functions on plain values. The fixture then
 * builds a small runtime by hand, with shaped text and painted bounds but no paint pass, and calls
 * paint_text_flights on it. That call reads the motion time, appends instances to the display
 * list, updates each flight's alphas and position, and drops flights that have ended.
 */
#include "tarn/runtime/paint/text_flights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/paint/flight_paint.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/paint/instance_dump.h"
#include "testing/font_folder.h"

namespace tarn {
namespace {

// The instance kind is stored as a float in params.y, so it is compared as one.
constexpr float kGlyphKind = static_cast<float>(InstanceKind::Glyph);

// The atlas page goes into params.z, where text_flight_pages finds it.
Instance glyph(float page) {
  Instance r;
  r.params = Vec4{0, static_cast<float>(InstanceKind::Glyph), page, 1};
  return r;
}

// The last argument chooses the clock: true gives a linear cross-fade from start_time, false
// follows the progress track.
TEST(TextFlightProgress, LinearCrossFadeAndTrack) {
  TextFlight flight;
  flight.start_time = 2.0;
  EXPECT_EQ(text_flight_progress(flight, 1.0, true), 0.0f);
  // 0.075 seconds after the start is halfway, so the whole cross-fade takes 0.15 seconds.
  EXPECT_FLOAT_EQ(text_flight_progress(flight, 2.075, true), 0.5f);
  EXPECT_EQ(text_flight_progress(flight, 3.0, true), 1.0f);

  // No track has been set up yet, and such a flight counts as arrived.
  EXPECT_EQ(text_flight_progress(flight, 2.0, false), 1.0f);
  // The track now runs as 1 − e^(−(t − 2)). It gives 0 at time 2 and about 0.63 at time 3. At its
  // end, time 4, the curve itself has only reached 0.86, but the progress is exactly 1.
  flight.progress.kind = SegmentKind::Decay;
  flight.progress.start = 2.0;
  flight.progress.end = 4.0;
  flight.progress.c0 = -1.0f;
  flight.progress.c1 = 1.0f;
  EXPECT_EQ(text_flight_progress(flight, 2.0, false), 0.0f);
  EXPECT_NEAR(text_flight_progress(flight, 3.0, false), 1.0f - std::exp(-1.0f), 1e-6);
  EXPECT_EQ(text_flight_progress(flight, 4.0, false), 1.0f);
  // With a goal of 1.5 the curve at time 3 would be 1.5 − 0.37 = 1.13, and the progress is held at
  // 1.
  flight.goal = 1.5f;
  EXPECT_EQ(text_flight_progress(flight, 3.0, false), 1.0f);
}

TEST(RemapInstance, MovesScalesFadesAndClips) {
  Instance box;
  box.rect = Vec4{20, 40, 10, 6};
  box.fill = Vec4{0.5f, 0.5f, 0.5f, 0.5f};
  // The placements are in points and the rect in device pixels, here two to a point. The third
  // values, 50 and 100, give a growth of 2. For x, the source origin is 10 × 2 = 20 and the target
  // origin 30 × 2 = 60, so (20 − 20) × 2 + 60 = 60; the width 10 becomes 20. The alpha scales all
  // four fill channels, and the clip is turned into pixels too.
  const Instance out =
      remap_instance(box, FlightPlacement{10, 20, 50}, FlightPlacement{30, 60, 100}, 2.0f, 0.5f,
                     Vec4{0, 0, 200, 100}, {0, 0, 0, 0});
  EXPECT_EQ(out.rect, (Vec4{60, 120, 20, 12}));
  // The uv of a box takes its size before the growth, 10 by 6, while a glyph keeps its own uv.
  EXPECT_EQ(out.uv, (Vec4{0, 0, 10, 6}));
  EXPECT_EQ(out.fill, (Vec4{0.25f, 0.25f, 0.25f, 0.25f}));
  EXPECT_EQ(out.clip, (Vec4{0, 0, 400, 200}));

  Instance g = glyph(0);
  g.rect = Vec4{20, 40, 8, 8};
  // In a glyph, radii.x and radii.y move as a position and radii.w grows as a length: (22 − 20) ×
  // 2 + 60 = 64, and 3 becomes 6.
  g.radii = Vec4{22, 42, 0, 3};
  const Instance moved =
      remap_instance(g, FlightPlacement{10, 20, 50}, FlightPlacement{30, 60, 100}, 2.0f, 1.0f,
                     kUnboundedClip, {0, 0, 0, 0});
  EXPECT_EQ(moved.radii, (Vec4{64, 124, 0, 6}));
  EXPECT_EQ(moved.uv, g.uv);

  // A source value of 0 must not divide by zero: the growth comes out as 100, so the width 10
  // becomes 1000.
  const Instance narrow = remap_instance(box, FlightPlacement{0, 0, 0}, FlightPlacement{0, 0, 1},
                                         1.0f, 1.0f, kUnboundedClip, {0, 0, 0, 0});
  EXPECT_EQ(narrow.rect.z, 1000.0f);
}

TEST(TextFlightPages, ThePagesOldGlyphsSample) {
  std::vector<TextFlight> flights(2);
  // The default Instance is no glyph and adds no page. Page 3 occurs in both flights but is listed
  // once, and the result is in ascending order.
  flights[0].source_instances = {glyph(3), glyph(0), Instance{}};
  flights[1].source_instances = {glyph(3), glyph(70)};
  EXPECT_EQ(text_flight_pages(flights), (std::vector<std::uint32_t>{0, 3, 70}));
  EXPECT_TRUE(text_flight_pages({}).empty());
}

// A window of 400 × 200 at scale 1 whose root holds the text "Title",
// keyed, painted at (20, 30) over 200 × 30 with insets (4, 2, 4, 2), and a
// box without text.
class FlightTree : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing::use_private_font_folder();
    rt_ = std::make_unique<Runtime>(400, 200, 1, 0, TextContext::create({}, "Inter", "Inter"));
    add("#0", std::nullopt, std::nullopt);
    title_ = add("#0/title", "title", 0);
    add("#0/box", "box", 0);
    TextSpec spec;
    spec.text = "Title";
    spec.style.size = 16;
    spec.line_height = 1.3f;
    spec.color = {0.2f, 0.3f, 0.4f, 1};
    set_text(title_, std::move(spec));
    DisplayList& list = rt_->paint.display_list;
    // These lists run parallel to the tree's nodes and are sized by them, so the nodes have to be
    // added first.
    list.painted_bounds.assign(rt_->tree.nodes.size(), Vec4{});
    list.painted_bounds[title_] = {20, 30, 200, 30};
    list.records.assign(rt_->tree.nodes.size(), PaintRecord{});
  }

  // Returns the new node's index, which is also what `parent` takes. Node ids start at 10, so an
  // id can't pass for an index.
  std::uint32_t add(std::string path, std::optional<std::string> key,
                    std::optional<std::uint32_t> parent) {
    RetainedNode node;
    node.path = std::move(path);
    node.key = std::move(key);
    node.parent = parent;
    node.node_id = 10 + rt_->tree.nodes.size();
    node.insets = {4, 2, 4, 2};
    rt_->tree.nodes.push_back(std::move(node));
    return static_cast<std::uint32_t>(rt_->tree.nodes.size() - 1);
  }

  // The spec is moved into the node on the last line, so the shaping that reads it has to come
  // before that.
  void set_text(std::uint32_t index, TextSpec spec) {
    ShapeRequest request;
    request.text = spec.text;
    request.style.font_size = spec.style.size;
    request.no_wrap = true;
    rt_->tree.nodes[index].measured_text = rt_->texts.text->shape(request);
    rt_->tree.nodes[index].text = base::Rc<TextSpec>::make(std::move(spec));
  }

  // A flight from (100, 100) to the title whose progress rises as
  // 1 − e^(−t) from time 0 until `end`; its old text is two boxes.
  static TextFlight flight_to(std::string destination, double end = 10.0) {
    // The two 40-point boxes lie side by side and fill the 80 by 20 source. They are white and
    // opaque, so after painting their fill alpha equals the alpha the flight gave them.
    TextFlight f;
    f.source_path = "old/title";
    f.destination_path = std::move(destination);
    f.source = {100, 100, 80, 20};
    f.source_clip = {90, 90, 200, 130};
    Instance a;
    a.rect = {100, 100, 40, 20};
    a.fill = {1, 1, 1, 1};
    Instance b = a;
    b.rect = {140, 100, 40, 20};
    f.source_instances = {a, b};
    f.progress.kind = SegmentKind::Decay;
    f.progress.start = 0.0;
    f.progress.end = end;
    f.progress.c0 = -1.0f;
    f.progress.c1 = 1.0f;
    return f;
  }

  // The time at which the flight's progress is `p`.
  static double at_progress(float p) { return -std::log(1.0 - p); }

  std::unique_ptr<Runtime> rt_;
  std::uint32_t title_ = 0;
};

TEST_F(FlightTree, TextBoxIsTheInkOneLineHighInsideTheInsets) {
  const RetainedNode& title = rt_->tree.nodes[title_];
  const FlightTextBox box = flight_text_box(title, *title.measured_text, {20, 30, 200, 30}, 1.0f);
  const textlayout::Layout& layout = *std::get<TextLayout>(*title.measured_text);
  // The insets count from the painted bounds: 20 + 4 = 24 and 30 + 2 = 32.
  EXPECT_EQ(box.origin_x, 24.0f);
  EXPECT_EQ(box.origin_y, 32.0f);
  EXPECT_EQ(box.box.y, 32.0f);
  EXPECT_NEAR(box.box.x, 24.0f, 2.0f) << "the ink starts at the text's origin";
  EXPECT_NEAR(box.box.width, layout.width, 2.0f);
  EXPECT_EQ(box.box.height, 21.0f) << "1.3 × 16 = 20.8 raised to the next whole pixel";

  // A node 12 high keeps 12 − 2 − 2 = 8 for its text, less than the 21 the line needs.
  const FlightTextBox low = flight_text_box(title, *title.measured_text, {20, 30, 200, 12}, 1.0f);
  EXPECT_EQ(low.box.height, 8.0f) << "no higher than the node inside its insets";
  // The content box ends at 20 + 10 − 4 = 26, which cuts the text's width there.
  const FlightTextBox narrow = flight_text_box(title, *title.measured_text, {20, 30, 10, 30}, 1.0f);
  EXPECT_EQ(narrow.box.width, 26.0f - narrow.box.x) << "no wider than the content box";

  // An empty text has no ink, so its box has no width either.
  set_text(title_, TextSpec{});
  const RetainedNode& empty = rt_->tree.nodes[title_];
  const FlightTextBox none = flight_text_box(empty, *empty.measured_text, {20, 30, 200, 30}, 1.0f);
  EXPECT_EQ(none.box.x, 0.0f);
  EXPECT_EQ(none.box.width, 0.0f);
}

// One frame of a flight: what it draws, which alphas it gives the old and
// the new text, and whether it stays in the list.
TEST_F(FlightTree, FlightsDrawTheirOldAndNewTextAndEndOnArrival) {
  const RetainedNode& title = rt_->tree.nodes[title_];
  const FlightRect destination =
      flight_text_box(title, *title.measured_text, {20, 30, 200, 30}, 1.0f).box;
  struct Case {
    const char* name;
    std::string destination;
    double time;
    double end = 10.0;
    bool reduced = false;
    float source_height = 0.0f;  // 0: the destination's
    bool remains;
    std::size_t drawn;                  // records appended
    std::optional<float> source_alpha;  // checked while the flight remains
    std::optional<float> destination_alpha;
  };
  // Seven records are the two old boxes and the five glyphs of the title; five are the glyphs
  // alone. At progress 0.2 the old text has alpha 1 − 0.2 / 0.4 = 0.5 and the new one 0.2 / 0.5 =
  // 0.4. A source 40 high differs from the one-line destination, and the old text is then already
  // down to 0.2.
  const Case cases[] = {
      {"a missing destination waits undrawn", "nowhere", at_progress(0.2f), 10.0, false, 0, true, 0,
       std::nullopt, std::nullopt},
      {"a destination without text ends at once", "box", at_progress(0.2f), 10.0, false, 0, false,
       0, std::nullopt, std::nullopt},
      {"on its way: the old text fades by 0.4, the new is in by 0.5", "title", at_progress(0.2f),
       10.0, false, 0, true, 7, 0.5f, 0.4f},
      {"a text that wraps differently hands over faster", "title", at_progress(0.2f), 10.0, false,
       40, true, 7, 0.2f, 1.0f / 3.0f},
      {"the old text is gone", "title", at_progress(0.5f), 10.0, false, 0, true, 5, 0.0f, 1.0f},
      {"an ended track draws its last frame, the new text alone", "title", 2.0, 1.0, false, 0,
       false, 5, std::nullopt, std::nullopt},
      {"reduced motion cross-fades in place", "title", 0.075, 10.0, true, 0, true, 7, 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    // Painting appends to the instances and keeps unfinished flights, so both lists are emptied
    // before each case.
    rt_->paint.display_list.instances.clear();
    rt_->paint.text_flights.clear();
    TextFlight f = flight_to(c.destination, c.end);
    // Equal heights stand for text that wraps alike, so only a case with a height of its own takes
    // the faster handover.
    f.source.height = c.source_height > 0.0f ? c.source_height : destination.height;
    rt_->paint.text_flights.push_back(std::move(f));
    rt_->motion.time = c.time;
    rt_->motion.reduced_motion = c.reduced ? 1 : 0;
    // The result says whether a flight is still in the list, not whether something was drawn: the
    // ended track draws five records and returns false.
    EXPECT_EQ(paint_text_flights(paint_records(*rt_)), c.remains) << c.name;
    EXPECT_EQ(rt_->paint.text_flights.size(), c.remains ? 1u : 0u) << c.name;
    const std::vector<Instance>& drawn = rt_->paint.display_list.instances;
    ASSERT_EQ(drawn.size(), c.drawn) << c.name;
    // A flight that has ended is gone from the list, and the waiting one has no alphas to check.
    if (!c.source_alpha) continue;
    const TextFlight& after = rt_->paint.text_flights[0];
    EXPECT_NEAR(after.source_alpha, *c.source_alpha, 1e-5) << c.name;
    EXPECT_NEAR(after.destination_alpha, *c.destination_alpha, 1e-5) << c.name;
    const Instance& last = drawn.back();
    EXPECT_EQ(last.params.y, kGlyphKind) << c.name << ": the new text is drawn last";
    // The title's colour is opaque, so the glyph's alpha is the flight's alone.
    EXPECT_NEAR(last.fill.w, *c.destination_alpha, 1e-5) << c.name;
    if (*c.source_alpha > 0.0f) {
      EXPECT_NEAR(drawn[0].fill.w, *c.source_alpha, 1e-5) << c.name;
    }
    if (c.reduced) {
      // Under reduced motion the old text fades at its source while the new one appears at the
      // destination.
      EXPECT_EQ(drawn[0].rect, (Vec4{100, 100, 40, 20})) << "the old text stays put";
      EXPECT_NEAR(after.current.x, destination.x, 1.0f / 64.0f) << "no movement is drawn";
      EXPECT_NEAR(after.current.y, destination.y, 1.0f / 64.0f);
    }
  }
}

// The flight moves its old text from its source towards the destination,
// on the fine grid, and carries its clip along.
TEST_F(FlightTree, FlightOnItsWayPaintsItsCommittedList) {
  TextFlight f = flight_to("title");
  rt_->paint.text_flights.push_back(std::move(f));
  rt_->motion.time = at_progress(0.25f);
  ASSERT_TRUE(paint_text_flights(paint_records(*rt_)));
  const TextFlight& after = rt_->paint.text_flights[0];
  const FlightRect& cur = after.current;
  EXPECT_EQ(std::round(cur.x * 64.0f), cur.x * 64.0f);
  EXPECT_EQ(std::round(cur.y * 64.0f), cur.y * 64.0f);
  EXPECT_NEAR(cur.x, 100.0f + 0.25f * (after.destination.x - 100.0f), 1.0f / 64.0f);
  // The content of the title starts at 30 + 2 = 32, so a quarter of the way up from 100 is 83.
  EXPECT_NEAR(cur.y, 100.0f + 0.25f * (32.0f - 100.0f), 1.0f / 64.0f);
  // The source clip starts at 90 and the window at 0, so on the way the clip's left edge lies
  // between them, still left of the text.
  EXPECT_GT(after.current_clip.x, 0.0f) << "the clip opens up towards the window";
  EXPECT_LT(after.current_clip.x, cur.x);
  dumps::expect_dump("text_flight", dumps::dump(rt_->paint.display_list.instances));
}

TEST_F(FlightTree, TwoFlightsToOneDestinationBothDraw) {
  rt_->paint.text_flights = {flight_to("title"), flight_to("title")};
  rt_->motion.time = at_progress(0.2f);
  EXPECT_TRUE(paint_text_flights(paint_records(*rt_)));
  // Each flight draws its own two old boxes and five new glyphs, so neither stands in for the
  // other.
  EXPECT_EQ(rt_->paint.display_list.instances.size(), 14u);
}

}  // namespace
}  // namespace tarn
