// Handlers' scroll requests served in real frames: reveals, pages, scrolls
// to the end and scrolls to offsets or elements, through one runtime that
// commits, lays out and paints each frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tarn-core/color.h"
#include "tarn-core/image.h"
#include "tarn/el/el.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/scroll_records.h"
#include "tarn/runtime/input/key_entry.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/targets.h"
#include "tarn/runtime/virtual_list/table.h"
#include "tarn/testing/render_scene.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/node_index.h"

namespace tarn {
namespace {

struct Stateless {};

constexpr float kListTop = 100.0f;

El box(std::string key, float h) {
  return El{}
      .key(std::move(key))
      .width(Dimension::points(200))
      .height(Dimension::points(h))
      .flex_shrink(0.0f);
}

// Below a 100-point band, a scroll container "list" `view` points high
// over the given children.
El window_with_list(float view, std::vector<El> children,
                    ScrollSetting mode = ScrollSetting::Scrolls, float margin = 0.0f) {
  El list = El{}.key("list")
                .column()
                .height(Dimension::points(view))
                .flex_shrink(0.0f)
                .scroll_vertical()
                .clip();
  list.semantics_mut().scroll = mode;
  list.semantics_mut().reveal_margin = margin;
  for (El& child : children)
    list = std::move(list).child(std::move(child));
  return El{}.column().child(box("band", kListTop)).child(std::move(list));
}

// A window driven frame by frame; requests reach the frame as a handler's
// would, through the runtime's pending context.
struct PassFrames {
  explicit PassFrames(std::function<El()> v, float height = 800.0f)
      : view(std::move(v)), hooks(testing::ScriptedHooks::of(state)) {
    hooks.on_view = [this] { return view(); };
    run.emplace(hooks, testing::SceneSize{.width = 400, .height = height});
  }

  Runtime& rt() { return run->runtime(); }
  std::uint32_t index_of(std::string_view key) { return test::node_index(rt(), key); }
  ScrollState& list() {
    return *rt().scroll.states.find(rt().tree.nodes[index_of("list")].node_id);
  }
  // Where the last paint drew the element, in window points.
  float painted_top(std::string_view key) { return rt().paint.painted[index_of(key)].rect.y; }
  // Jumps the list and paints it there.
  void scroll_to(double y) {
    list().y = y;
    run->frame(0.0);
  }
  // One frame of no time: what the requests did, before motion moves on.
  void serve(std::function<void(HandlerCx&)> ask, std::uint8_t urgency = 0) {
    ask(rt().pending);
    rt().pending.urgency = urgency;
    run->frame(0.0);
  }

  Stateless state;
  std::function<El()> view;
  testing::ScriptedHooks hooks;
  std::optional<testing::SceneRun> run;
};

RevealRequest reveal_of(std::string name, bool center = false, bool animate = false) {
  return RevealRequest{std::move(name), std::nullopt, center, animate};
}

TEST(ScrollPassReveal, NearestEdgeCentreAndMargins) {
  struct Case {
    const char* name;
    float margin;
    bool center;
    double before;
    double after;
  };
  // A 40-point element 300 points down a 200-point view.
  const Case cases[] = {
      {"nearest edge with the margin: 300 + 40 + 16 - 200", 16.0f, false, 0.0, 156.0},
      {"centred: half the 160 points left free above it", 16.0f, true, 0.0, 220.0},
      {"a margin of 100 is cut to half the free space", 100.0f, false, 0.0, 220.0},
      {"from below, the top edge with the margin", 16.0f, false, 600.0, 284.0},
      {"already in view with its margins", 16.0f, false, 200.0, 200.0},
  };
  for (const Case& c : cases) {
    PassFrames f([&] {
      std::vector<El> rows;
      rows.push_back(box("pad", 300));
      rows.push_back(box("target", 40));
      rows.push_back(box("tail", 1000));
      return window_with_list(200, std::move(rows), ScrollSetting::Scrolls, c.margin);
    });
    f.scroll_to(c.before);
    f.serve([&](HandlerCx& cx) { cx.reveal_requests.push_back(reveal_of("target", c.center)); });
    EXPECT_DOUBLE_EQ(f.list().y, c.after) << c.name;
    EXPECT_TRUE(f.list().phase.is<ScrollPhase::Idle>()) << c.name;
  }
}

TEST(ScrollPassReveal, AnElementTallerThanTheViewThatSpansItStays) {
  PassFrames f([] {
    std::vector<El> rows;
    rows.push_back(box("tall", 600));
    rows.push_back(box("tail", 600));
    return window_with_list(200, std::move(rows));
  });
  f.scroll_to(150.0);
  f.serve([](HandlerCx& cx) { cx.push_reveal("tall"); });
  EXPECT_EQ(f.list().y, 150.0);
}

TEST(ScrollPassReveal, NamesThatResolveToNothingAreDropped) {
  PassFrames f([] { return window_with_list(200, {box("pad", 300), box("target", 40)}); });
  f.serve([](HandlerCx& cx) {
    cx.push_reveal("nobody");
    cx.push_reveal("band");  // outside any scroll container
    cx.reveal_requests.push_back(RevealRequest{"target", std::string("elsewhere"), false, false});
  });
  EXPECT_EQ(f.list().y, 0.0);
  EXPECT_TRUE(f.rt().pending.reveal_requests.empty());
}

// Below the band, a strip 200 points wide of ten 60-point items that
// scrolls sideways.
El window_with_strip(float margin) {
  El strip = El{}.key("strip")
                 .row()
                 .width(Dimension::points(200))
                 .height(Dimension::points(40))
                 .flex_shrink(0.0f)
                 .scroll_horizontal()
                 .clip();
  strip.semantics_mut().reveal_margin = margin;
  for (int i = 0; i < 10; ++i)
    strip =
        std::move(strip).child(box("item-" + std::to_string(i), 40).width(Dimension::points(60)));
  return El{}.column().child(box("band", kListTop)).child(std::move(strip));
}

TEST(ScrollPassReveal, SidewaysAtOnceIntoTheHorizontalContainer) {
  struct Case {
    const char* name;
    float margin;
    double before;
    bool animate;
    double after;
  };
  const Case cases[] = {
      {"item-7", 0, 0, false, 480 - 200},
      {"item-7", 10, 0, true, 490 - 200},
      {"item-1", 0, 200, false, 60},
      {"item-3", 0, 150, false, 150},  // in view: stays
  };
  for (const Case& c : cases) {
    PassFrames f([&] { return window_with_strip(c.margin); });
    ScrollState& strip = *f.rt().scroll.states.find(f.rt().tree.nodes[f.index_of("strip")].node_id);
    strip.x = c.before;
    f.serve(
        [&](HandlerCx& cx) { cx.reveal_requests.push_back(reveal_of(c.name, false, c.animate)); });
    EXPECT_EQ(strip.x, c.after) << c.name << " " << c.margin;
    EXPECT_TRUE(std::holds_alternative<ScrollIdle>(strip.x_motion)) << c.name;
  }
}

// A scroll-to with x only moves the nearest container that scrolls
// sideways, at once without a spring and springing with one; its maximum
// holds the jump.
TEST(ScrollPassScrollTo, SidewaysOffsetsMoveTheHorizontalContainer) {
  PassFrames f([] { return window_with_strip(0); });
  ScrollState& strip = *f.rt().scroll.states.find(f.rt().tree.nodes[f.index_of("strip")].node_id);
  f.serve([](HandlerCx& cx) {
    cx.scroll_to_requests.push_back(
        ScrollToRequest{"item-3", 150.0f, std::nullopt, std::nullopt, ScrollToRule::Offsets});
  });
  EXPECT_EQ(strip.x, 150.0);
  EXPECT_TRUE(std::holds_alternative<ScrollIdle>(strip.x_motion));
  f.serve([](HandlerCx& cx) {
    cx.scroll_to_requests.push_back(ScrollToRequest{
        "item-3", 20.0f, std::nullopt, ScrollToSpring{0.32f, 0.0f}, ScrollToRule::Offsets});
  });
  ASSERT_TRUE(std::holds_alternative<ScrollSpring>(strip.x_motion)) << "springs there";
  EXPECT_EQ(std::get<ScrollSpring>(strip.x_motion).target, 20.0);
  f.run->settle();
  EXPECT_NEAR(strip.x, 20.0, 0.5);
}

Color hex(std::string_view code) {
  return parse_hex_color(code).value();
}

// A list whose 24-point amber header sticks while 30 rows of 20 points
// scroll, in two blues; row 5 is green.
El list_with_header() {
  std::vector<El> rows;
  rows.push_back(box("header", 24).sticky(StickySpec{}).background(hex("#e0a030")));
  for (int i = 0; i < 30; ++i) {
    const char* shade = i == 5 ? "#30c060" : i % 2 == 0 ? "#2d6cdf" : "#1b3f80";
    rows.push_back(box("row-" + std::to_string(i), 20).background(hex(shade)));
  }
  return window_with_list(200, std::move(rows));
}

// The straight RGBA pixel at a point, as "#rrggbb".
std::string pixel_at(const RgbaImage& image, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * image.width + x) * 4;
  char out[8];
  std::snprintf(out, sizeof out, "#%02x%02x%02x", image.pixels[i], image.pixels[i + 1],
                image.pixels[i + 2]);
  return out;
}

TEST(ScrollPassReveal, ARowAboveTheViewLandsBelowTheStuckHeader) {
  PassFrames f(list_with_header, 320.0f);
  f.scroll_to(300.0);
  ASSERT_EQ(f.painted_top("header"), kListTop) << "the header is stuck at the top";
  f.serve([](HandlerCx& cx) { cx.push_reveal("row-5"); });
  // Row 5 begins 24 + 100 points into the content.
  EXPECT_EQ(f.list().y, 100.0);
  f.run->frame(0.0);
  EXPECT_EQ(f.painted_top("row-5"), kListTop + 24.0f) << "drawn just below the header";
  EXPECT_EQ(f.list().y, 100.0) << "the next paint keeps it there";
  const RgbaImage picture = f.run->picture();
  EXPECT_EQ(pixel_at(picture, 100, 110), "#e0a030") << "the header";
  EXPECT_EQ(pixel_at(picture, 100, 134), "#30c060") << "row 5 right below it";
  testing::expect_matches_reference(picture, "reveal-under-stuck-header");
}

// A line under the sticky header shades in over the first 20 points the
// header is held down by.
TEST(StickyShade, AChildShadesInAsItsHeaderSticks) {
  struct Case {
    const char* name;
    double scrolled;
    float opacity;
  } cases[] = {
      {"at the top, not stuck", 0.0, 0.0f},
      {"stuck by 10 of 20 points", 10.0, 0.5f},
      {"stuck far down", 300.0, 1.0f},
  };
  for (const Case& c : cases) {
    PassFrames f([] {
      std::vector<El> rows;
      rows.push_back(box("header", 24)
                         .sticky(StickySpec{})
                         .background(hex("#e0a030"))
                         .child(box("line", 2).background(hex("#1b3f80")).shaded_when_stuck(20)));
      for (int i = 0; i < 30; ++i)
        rows.push_back(box("row-" + std::to_string(i), 20).background(hex("#2d6cdf")));
      return window_with_list(200, std::move(rows));
    });
    f.scroll_to(c.scrolled);
    f.run->frame(0.0);
    EXPECT_FLOAT_EQ(f.rt().paint.display_list.records[f.index_of("line")].opacity[0], c.opacity)
        << c.name;
  }
}

TEST(ScrollPassReveal, AStuckHeaderInViewIsNotRevealed) {
  PassFrames f(list_with_header, 320.0f);
  f.scroll_to(300.0);
  f.serve([](HandlerCx& cx) { cx.push_reveal("header"); });
  EXPECT_EQ(f.list().y, 300.0);
}

TEST(ScrollPassReveal, AnimatedRevealSpringsFromTwoViewsAwayUnlessUrgent) {
  const auto tree = [] {
    return window_with_list(500, {box("pad", 3000), box("target", 40), box("tail", 500)});
  };
  {
    PassFrames f(tree);
    f.serve([](HandlerCx& cx) { cx.reveal_requests.push_back(reveal_of("target", false, true)); });
    // Nearest edge: 3000 + 40 - 500 = 2540, started 1000 points before it.
    EXPECT_EQ(f.list().y, 1540.0);
    const auto* spring = std::get_if<ScrollPhase::Spring>(&f.list().phase.motion);
    ASSERT_NE(spring, nullptr);
    EXPECT_EQ(spring->target, 2540.0);
    f.run->settle();
    EXPECT_NEAR(f.list().y, 2540.0, 0.5) << "the spring arrives";
  }
  PassFrames f(tree);
  f.serve([](HandlerCx& cx) { cx.reveal_requests.push_back(reveal_of("target", false, true)); }, 3);
  EXPECT_EQ(f.list().y, 2540.0);
  EXPECT_TRUE(f.list().phase.is<ScrollPhase::Idle>());
}

TEST(ScrollPassReveal, FocusMovedByTabBringsTheCardIn) {
  PassFrames f([] {
    const auto card = [](std::string key) { return box(std::move(key), 100).focusable(true); };
    return window_with_list(200,
                            {card("card-0"), box("pad", 500), card("card-1"), box("tail", 400)},
                            ScrollSetting::Scrolls, std::numeric_limits<float>::quiet_NaN());
  });
  const auto tab = [&] {
    KeyHeader header;
    header.pressed = 1;
    header.physical = static_cast<std::uint8_t>(PhysicalKey::Tab);
    ASSERT_TRUE(key_entry(key_entry_records(f.rt()), header, KeyEvent{Key::named(Key::Kind::Tab)}));
    f.run->frame();
  };
  tab();
  EXPECT_EQ(f.rt().focus_state.focus.focused_key, f.rt().tree.nodes[f.index_of("card-0")].path);
  EXPECT_EQ(f.list().y, 0.0);
  tab();
  EXPECT_EQ(f.rt().focus_state.focus.focused_key, f.rt().tree.nodes[f.index_of("card-1")].path);
  f.run->settle();
  // The view's free 100 points are the margin: 600 + 100 + 50 - 200.
  EXPECT_EQ(f.list().y, 550.0);
  EXPECT_EQ(f.painted_top("card-1"), kListTop + 50.0f);
}

El long_list(float view, ScrollSetting mode = ScrollSetting::Scrolls) {
  return window_with_list(view, {box("content", 3000)}, mode);
}

TEST(ScrollPassPages, PagesMoveNineTenthsOfTheViewAndStopAtTheStart) {
  struct Case {
    double before;
    std::int32_t pages;
    double after;
  };
  const Case cases[] = {
      {1000.0, -2, 280.0}, {500.0, -2, 0.0}, {0.0, 1, 360.0}, {2500.0, 3, 2600.0}};
  for (const Case& c : cases) {
    PassFrames f([] { return long_list(400); });
    f.scroll_to(c.before);
    f.serve([&](HandlerCx& cx) { cx.push_pages("list", c.pages); });
    EXPECT_EQ(f.list().y, c.after) << c.before << " by " << c.pages;
  }
}

TEST(ScrollPassToEnd, SpringsTheLastTwoViewsOrJumpsWhenUrgent) {
  struct Case {
    const char* name;
    ScrollSetting mode;
    bool animate;
    std::uint8_t urgency;
    double after;
    std::string motion;
  };
  // 3000 points of content in a 500-point view: the end is at 2500.
  const Case cases[] = {
      {"animated: from 1500, then the spring", ScrollSetting::Scrolls, true, 0, 1500.0, "spring"},
      {"urgent: at the end at once", ScrollSetting::Scrolls, true, 3, 2500.0, "idle"},
      {"urgent, stick to end: pinned", ScrollSetting::FollowsEnd, true, 3, 2500.0, "pinned"},
      {"not animated", ScrollSetting::Scrolls, false, 0, 2500.0, "idle"},
  };
  for (const Case& c : cases) {
    PassFrames f([&] { return long_list(500, c.mode); });
    f.serve([&](HandlerCx& cx) { cx.push_scroll_to_end("content", c.animate); }, c.urgency);
    EXPECT_EQ(f.list().y, c.after) << c.name;
    const ScrollPhase& p = f.list().phase;
    const std::string motion = p.is<ScrollPhase::Spring>()   ? "spring"
                               : p.is<ScrollPhase::Pinned>() ? "pinned"
                               : p.is<ScrollPhase::Idle>()   ? "idle"
                                                             : "other";
    EXPECT_EQ(motion, c.motion) << c.name;
  }
  PassFrames f([] { return long_list(500); });
  f.serve([](HandlerCx& cx) { cx.push_scroll_to_end("list", true); });
  f.run->settle();
  EXPECT_NEAR(f.list().y, 2500.0, 0.5) << "the spring reaches the end";
  f.scroll_to(2499.8);
  f.serve([](HandlerCx& cx) { cx.push_scroll_to_end("list", true); });
  EXPECT_EQ(f.list().y, 2500.0) << "within half a point it does not animate";
  EXPECT_FALSE(f.list().phase.is<ScrollPhase::Spring>());
}

TEST(ScrollPassScrollTo, RulesPlaceTheElementOrTheOffsets) {
  struct Case {
    const char* name;
    ScrollToRequest request;
    double after;
  };
  // A 40-point element at y 500 in a container whose top is at 100.
  const Case cases[] = {
      {"middle rule", {"target", std::nullopt, 0.0f, std::nullopt, ScrollToRule::Middle}, 420.0},
      {"top rule with a margin",
       {"target", std::nullopt, 50.0f, std::nullopt, ScrollToRule::Top},
       350.0},
      {"a margin past the top gives 0",
       {"target", std::nullopt, 900.0f, std::nullopt, ScrollToRule::Top},
       0.0},
      {"a key and its scope",
       {"list/target", std::nullopt, std::nullopt, std::nullopt, ScrollToRule::Top},
       400.0},
      {"offsets of the element's container",
       {"target", 0.0f, 123.0f, std::nullopt, ScrollToRule::Offsets},
       123.0},
      {"offsets past the end stop there",
       {"list", std::nullopt, 1e9f, std::nullopt, ScrollToRule::Offsets},
       1240.0},
      {"a horizontal offset finds no container",
       {"list", 30.0f, std::nullopt, std::nullopt, ScrollToRule::Offsets},
       0.0},
      {"within half a point a spring jumps",
       {"list", std::nullopt, 0.3f, ScrollToSpring{0.32f, 0.0f}, ScrollToRule::Offsets},
       static_cast<double>(0.3f)},
  };
  for (const Case& c : cases) {
    PassFrames f([] {
      return window_with_list(200, {box("pad", 400), box("target", 40), box("tail", 1000)});
    });
    f.serve([&](HandlerCx& cx) { cx.scroll_to_requests.push_back(c.request); });
    EXPECT_DOUBLE_EQ(f.list().y, c.after) << c.name;
    EXPECT_FALSE(f.list().phase.is<ScrollPhase::Spring>()) << c.name;
  }
}

// An urgent commit stops a running spring where it stands: the content
// it shows is not carried on by the old scroll.
TEST(ScrollPassScrollTo, AnUrgentCommitHaltsARunningSpringWhereItStands) {
  PassFrames f([] { return long_list(400); });
  f.serve([](HandlerCx& cx) { cx.push_keyed_request("list", 0.0f, 2000.0f); });
  for (int i = 0; i < 5; ++i)
    (void)f.run->frame();
  ASSERT_TRUE(f.list().phase.is<ScrollPhase::Spring>());
  f.serve([&](HandlerCx&) { f.rt().commit.dirty = 1; }, 3);
  EXPECT_FALSE(f.list().phase.smooth());
  const double halted = f.list().y;
  EXPECT_LT(halted, 1999.0);
  (void)f.run->settle();
  EXPECT_EQ(f.list().y, halted);
}

TEST(ScrollPassScrollTo, ASpringRequestAnimatesUnlessUrgent) {
  PassFrames f([] { return long_list(400); });
  f.serve([](HandlerCx& cx) { cx.push_keyed_request("list", 0.0f, 2000.0f); });
  EXPECT_EQ(f.list().y, 1200.0) << "two views before the target";
  const auto* spring = std::get_if<ScrollPhase::Spring>(&f.list().phase.motion);
  ASSERT_NE(spring, nullptr);
  EXPECT_EQ(spring->target, 2000.0);
  f.run->settle();
  EXPECT_NEAR(f.list().y, 2000.0, 0.5);
  f.serve([](HandlerCx& cx) { cx.push_keyed_request("list", 0.0f, 100.0f); }, 2);
  EXPECT_EQ(f.list().y, 100.0);
  EXPECT_FALSE(f.list().phase.is<ScrollPhase::Spring>());
}

TEST(ScrollTargets, KeyPathMatchSkipsPositionalSegments) {
  struct Case {
    const char* path;
    const char* key;
    bool match;
  };
  const Case cases[] = {
      {"list/#3/row/label", "list/row", true}, {"list/#3/row/label", "list/label", false},
      {"list/#3/row/label", "list/#3", false}, {"list", "list/row", false},
      {"list/row", "list/row", true},          {"list/rows", "list/row", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(key_path_match(c.path, c.key), c.match) << c.path << " ~ " << c.key;
}

TEST(ScrollTargets, StickyCoverIsTheLowestStuckHeader) {
  PassFrames f([] {
    std::vector<El> rows;
    rows.push_back(box("first", 30).sticky(StickySpec{}));
    rows.push_back(box("second", 20).sticky(StickySpec{.inset = 30.0f}));
    for (int i = 0; i < 30; ++i)
      rows.push_back(box("row-" + std::to_string(i), 20));
    return window_with_list(200, std::move(rows));
  });
  f.scroll_to(300.0);
  const StickyCover cover =
      sticky_cover(scroll_records(f.rt()), f.rt().tree.nodes[f.index_of("list")].path, "row-20");
  EXPECT_TRUE(cover.needed);
  EXPECT_EQ(cover.cover, 50.0) << "two stuck headers with bottoms 30 and 50 points down";
}

// A virtual list of 1,000 rows of 24 points; only the rows near its view
// are built.
El virtual_rows_list(float view) {
  El rows = El{}.key("rows").column().virtualize().growth(GrowthSpec{});
  rows = std::move(rows).virtual_rows(
      1000,
      [](std::uint64_t i) {
        return El{}
            .width(Dimension::points(200))
            .height(Dimension::points(24))
            .flex_shrink(0.0f)
            .child(el::text_owned("row " + std::to_string(i)));
      },
      [](std::uint64_t i) { return "row-" + std::to_string(i); }, true);
  return window_with_list(view, {std::move(rows)});
}

bool built(PassFrames& f, std::string_view key) {
  return std::ranges::any_of(f.rt().tree.nodes,
                             [&](const RetainedNode& n) { return n.key == key; });
}

// A reveal of a row the list has not built places it by the list's row
// heights, moves the list, and the frame builds and paints the row there;
// the rows the window left go at once, neither folding nor fading out.
TEST(ScrollPassReveal, AnUnbuiltRowOfAVirtualListIsBuiltWhereTheRevealPutsIt) {
  PassFrames f([] { return virtual_rows_list(240); });
  ASSERT_FALSE(built(f, "row-900"));
  f.serve([](HandlerCx& cx) { cx.push_reveal("row-900"); });
  ASSERT_TRUE(built(f, "row-900"));
  // The nearest edge: the row's bottom at the view's bottom.
  EXPECT_EQ(f.painted_top("row-900"), kListTop + 240.0f - 24.0f);
  f.serve([](HandlerCx& cx) { cx.reveal_requests.push_back(reveal_of("row-10", true)); });
  ASSERT_TRUE(built(f, "row-10"));
  EXPECT_EQ(f.painted_top("row-10"), kListTop + 120.0f - 12.0f) << "centred";
}

// Rows the list never laid out are taken at the height of those it did:
// before the window of row 900, rows 0 to its first are 24 points each,
// not the estimate a list starts with.
TEST(ScrollPassReveal, RowsNeverBuiltTakeTheHeightOfTheBuiltOnes) {
  PassFrames f([] { return virtual_rows_list(240); });
  f.serve([](HandlerCx& cx) { cx.push_reveal("row-900"); });
  const VirtualList* list = nullptr;
  for (const auto& [path, entry] : f.rt().lists.entries())
    list = &entry.list;
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->window_start, 0u);
  EXPECT_EQ(list->space_before, 24.0f * static_cast<float>(list->window_start));
  EXPECT_EQ(list->heights[999], 24.0f) << "and so are those after it";
}

ListEntry& rows_entry(PassFrames& f) {
  ListEntry* entry = nullptr;
  for (auto& [path, e] : f.rt().lists.entries())
    entry = &e;
  EXPECT_NE(entry, nullptr);
  return *entry;
}

// A row a list holds to reveal is taken out by the next frame and brought
// in once built, by the list's named path and the row's key; a reveal
// whose row it built leaves nothing behind.
TEST(ScrollPassReveal, AListsPendingRowIsRevealedOnceBuilt) {
  PassFrames f([] { return virtual_rows_list(240); });
  ASSERT_FALSE(built(f, "row-700"));
  rows_entry(f).pending_reveal = "row-700";
  f.run->frame(0.0);
  EXPECT_FALSE(rows_entry(f).pending_reveal) << "taken out";
  ASSERT_TRUE(built(f, "row-700"));
  EXPECT_EQ(f.painted_top("row-700"), kListTop + 240.0f - 24.0f);

  f.serve([](HandlerCx& cx) { cx.push_reveal("row-20"); });
  ASSERT_TRUE(built(f, "row-20"));
  EXPECT_FALSE(rows_entry(f).pending_reveal) << "the reveal built its row";
  EXPECT_EQ(f.painted_top("row-20"), kListTop);
}

// A frame that dispatched a hover gives the pending row up without
// revealing it: the list stays where the pointer found it.
TEST(ScrollPassReveal, AFrameThatMovedTheHoverDropsTheListsPendingRow) {
  PassFrames f([] { return virtual_rows_list(240); });
  ASSERT_FALSE(built(f, "row-700"));
  rows_entry(f).pending_reveal = "row-700";
  queue_input_event(f.rt().input.input_queue, input::Hover{"list"});
  f.run->frame(0.0);
  EXPECT_FALSE(rows_entry(f).pending_reveal) << "taken out";
  EXPECT_FALSE(built(f, "row-700")) << "and not revealed";
  EXPECT_EQ(f.list().y, 0.0);
}

}  // namespace
}  // namespace tarn
