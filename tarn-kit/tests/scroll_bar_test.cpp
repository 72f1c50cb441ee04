/*
 * Checks the scroll bar in layers, from pure functions up to built elements. bar_geometry turns
 * metrics into rectangles, and the fade functions take a state and a message and return the next
 * state with an optional opacity command, so the tests feed each result into the next call. The
 * pointer handlers work on a ScrollAreaState that needs metrics before any press, and they leave
 * their scroll requests in a HandlerCx. The last tests cover the registry that shares states by
 * window and name, and the element tree with its live bindings.
 */
#include "tarn-kit/scroll_bar.h"

#include <gtest/gtest.h>

#include <chrono>

#include "tarn/el/el.h"
#include "tarn/states/handler_cx.h"

namespace tarn::kit {
namespace {

using namespace std::chrono_literals;

// max is the furthest offset and not the content height: metrics(300, 600, 300) describes 900
// points of content in a 300-point viewport, scrolled half way.
ScrollMetrics metrics(float height, float max, float offset, float width = 200.0f) {
  ScrollMetrics m;
  m.offset_y = offset;
  m.max_offset_y = max;
  m.width = m.shown_width = width;
  m.height = m.shown_height = height;
  return m;
}

TEST(ScrollBarGeometry, PlacesTheBarSlotAndThumb) {
  const ScrollBarStyle style = scroll_bar_style(kit_theme(false));
  EXPECT_EQ(style.bar_thickness(), 14.0f);
  EXPECT_EQ(style.slot_width(), 10.0f);
  struct Case {
    const char* what;
    ScrollMetrics m;
    bool visible;
    float track;
    float thumb;
    float slot_y;
  };
  // The track is the height less 4, and the thumb is the track times the visible share: 296 * 300
  // / 900 = 98.67. At half the offset the slot lies half way along the remaining 197.33, again at
  // 98.67. The thumb is at least 24 long but no longer than the track, so a height of 27 gives a
  // track and thumb of 23 and no bar, while 28 gives exactly 24 and a bar.
  const Case cases[] = {
      {"a third of the content, half way", metrics(300, 600, 300), true, 296, 98.6667f, 98.6667f},
      {"27 points leave too short a track", metrics(27, 100, 0), false, 23, 23, 0},
      {"28 points show a bar", metrics(28, 100, 0), true, 24, 24, 0},
      {"content that fits", metrics(300, 0.4f, 0), false, 296, 295.606f, 0},
      {"very long content keeps the shortest thumb", metrics(300, 1e6f, 1e6f), true, 296, 24, 272},
  };
  for (const Case& c : cases) {
    const BarGeometry g = bar_geometry(style, c.m, false);
    EXPECT_EQ(g.visible, c.visible) << c.what;
    EXPECT_FLOAT_EQ(g.track, c.track) << c.what;
    EXPECT_NEAR(g.thumb_length, c.thumb, 1e-3f) << c.what;
    EXPECT_NEAR(g.slot.y, c.slot_y, 1e-3f) << c.what;
    // A bar that is not visible gets height 0, although its track and thumb are still computed.
    EXPECT_EQ(g.bar.height, c.visible ? c.track : 0.0f) << c.what;
  }
  const BarGeometry g = bar_geometry(style, metrics(300, 600, 300), false);
  // The bar takes the last 14 of 200 points, hence x 186, and is inset 2 at the top and bottom.
  // The 10-wide slot is centred in it, which gives the slot x of 2.
  EXPECT_EQ(g.bar, (Rect{186, 2, 14, 296}));
  EXPECT_EQ(g.slot.x, 2.0f);
  EXPECT_EQ(g.thumb.x, 4.0f) << "the thin thumb hugs the outer side";
  // The last argument asks for the wide thumb, which starts at the slot's own edge.
  EXPECT_EQ(bar_geometry(style, metrics(300, 600, 300), true).thumb.x, 0.0f);
  ScrollMetrics rtl = metrics(300, 600, 300);
  rtl.right_to_left = true;
  EXPECT_EQ(bar_geometry(style, rtl, false).bar.x, 0.0f) << "right to left at the left edge";
}

OpacityCommand shown_for(std::chrono::nanoseconds hold) {
  return {OpacityCommand::Kind::ShowHoldFade, 1.0f, hold};
}

// Times are in seconds while the hold is a duration. The content, geometry and active flags keep
// their defaults, and tests that need them set them afterwards.
MetricsMessage report(double now, bool scrolling, bool autohide = true) {
  return MetricsMessage{
      .hold = 750ms, .now = now, .visible = true, .autohide = autohide, .scrolling = scrolling};
}

TEST(ScrollFade, ShowsWhileScrollingAndFadesAfterTheHold) {
  FadeStep s = fade_on_metrics(fade::Unset{}, report(0.0, false));
  EXPECT_EQ(s.next, (FadeState{fade::Auto{{}, fade::Hidden{0.0}}}));
  EXPECT_EQ(s.command, (OpacityCommand{OpacityCommand::Kind::Set, 0.0f, {}}));
  for (double now : {1.0, 1.2}) {
    s = fade_on_metrics(s.next, report(now, true));
    // The time in Fading is when the fade ends: now, plus the hold of 0.75, plus 0.35 for the fade
    // itself. The report at 1.0 gives 2.1, and the one at 1.2 moves it to 2.3.
    EXPECT_EQ(s.next, (FadeState{fade::Auto{{}, fade::Fading{now + 0.75 + 0.35}}})) << now;
    EXPECT_EQ(s.command, shown_for(750ms)) << "each scroll restarts the hold";
  }
  s = fade_on_metrics(s.next, report(1.5, false));
  EXPECT_EQ(s.command, std::nullopt) << "a report without scrolling keeps the fade";
}

TEST(ScrollFade, AlwaysModeShowsFromTheFirstReportAndNeverFades) {
  // The third argument turns autohide off, so the first report pins the bar at full opacity and
  // scrolling later needs no command.
  FadeStep s = fade_on_metrics(fade::Unset{}, report(0.0, false, false));
  EXPECT_EQ(s.next, (FadeState{fade::Pinned{}}));
  EXPECT_EQ(s.command, (OpacityCommand{OpacityCommand::Kind::Set, 1.0f, {}}));
  s = fade_on_metrics(s.next, report(2.0, true, false));
  EXPECT_EQ(s.command, std::nullopt);
  MetricsMessage fits = report(3.0, false, false);
  fits.visible = false;
  s = fade_on_metrics(s.next, fits);
  // Content that fits leaves Pinned for a state of its own, with the opacity still set to 1.
  EXPECT_EQ(s.next, (FadeState{fade::Unscrollable{}}));
  EXPECT_EQ(s.command, (OpacityCommand{OpacityCommand::Kind::Set, 1.0f, {}}));
}

TEST(ScrollFade, HoverHoldsTheBarAndLeavingStartsTheHold) {
  FadeState held = fade::Auto{{}, fade::Fading{2.0}};
  FadeStep s = fade_on_activate(held);
  // The fade was to end at 2.0 and takes 0.35, so it would have begun at 1.65. The bar lingers
  // until then.
  EXPECT_EQ(s.next, (FadeState{fade::Auto{{}, fade::Lingering{2.0 - 0.35}}}))
      << "a fade under way lingers until it would have begun";
  s = fade_on_activate(FadeState{fade::Auto{{}, fade::Hidden{0}}});
  EXPECT_EQ(s.next, (FadeState{fade::Auto{{}, fade::Held{}}}));
  EXPECT_EQ(s.command, (OpacityCommand{OpacityCommand::Kind::Animate, 1.0f, {}}));
  s = fade_on_release(s.next, true, 4.0, 750ms);
  // Leaving at 4.0 starts a full hold again and ends the fade at 5.1, the same sum as after a
  // scroll.
  EXPECT_EQ(s.next, (FadeState{fade::Auto{{}, fade::Fading{4.0 + 0.75 + 0.35}}}));
  EXPECT_EQ(s.command, shown_for(750ms));
  EXPECT_EQ(fade_on_release(s.next, false, 5.0, 750ms).command, std::nullopt)
      << "not while dragging or near";
}

TEST(ScrollFade, AppendedRowsGlideTheThumbWhileNotScrolling) {
  FadeState shown = fade::Auto{{}, fade::Held{}};
  MetricsMessage grew = report(1.0, false);
  grew.content_changed = grew.geometry_changed = true;
  grew.active = true;
  FadeStep s = fade_on_metrics(shown, grew);
  EXPECT_TRUE(s.animate);
  // Growth reported at 1.0 opens a glide until 1.5. The scroll at 1.2 falls inside it, which is
  // why force is expected further down.
  EXPECT_EQ(std::get<fade::Auto>(s.next).glide, 1.5);
  MetricsMessage scrolling = report(1.2, true);
  scrolling.active = true;
  s = fade_on_metrics(s.next, scrolling);
  EXPECT_FALSE(s.animate) << "while the user scrolls the thumb follows at once";
  EXPECT_TRUE(s.force) << "and the glide still pending is written through";
}

// The scroll area's handlers over one state, as the runtime calls them.
struct Area {
  ScrollAreaState state;
  HandlerCx cx;
  std::string path = "list-scroll-area/scroll";

  // Starts half way down the content, so that the track has room above and below the thumb for
  // paging and dragging.
  Area() {
    state.style = scroll_bar_style(kit_theme(false));
    scroll_bar::on_metrics(state, metrics(300, 600, 300), 0.0, false, false, true);
  }
  // A new context for each event means that the requests read afterwards come from that event
  // alone. The x of 7 is the middle of the 14-point bar.
  void press(float y) {
    cx = HandlerCx{};
    scroll_bar::on_bar_pointer(state, DragRecord::kStart, {7, y}, false, path, cx);
  }
  // repeat marks the call as coming from the repeat timer and not from a real pointer move; paging
  // depends on the difference.
  void move(float y, bool repeat = false) {
    cx = HandlerCx{};
    cx.drag_repeat = repeat;
    scroll_bar::on_bar_pointer(state, DragRecord::kMove, {7, y}, false, path, cx);
  }
};

TEST(ScrollBarPointer, PagingRepeatsWhileTheThumbIsShortOfThePointer) {
  Area a;
  // 10 lies above the thumb, which starts at 98.67, so the press pages one step back. The first
  // repeat is asked for after 300 ms and later ones after 60 ms.
  a.press(10);
  EXPECT_EQ(a.state.drag, BarDrag::Paging);
  ASSERT_EQ(a.cx.page_requests.size(), 1u);
  EXPECT_EQ(a.cx.page_requests[0].name, a.path);
  EXPECT_EQ(a.cx.page_requests[0].pages, -1);
  EXPECT_EQ(a.cx.drag_repeat_delay, std::chrono::nanoseconds(300ms));
  a.move(10);
  EXPECT_TRUE(a.cx.page_requests.empty()) << "a plain move does not page";
  a.move(10, true);
  EXPECT_EQ(a.cx.page_requests.size(), 1u);
  EXPECT_EQ(a.cx.drag_repeat_delay, std::chrono::nanoseconds(60ms));
  // Stands in for the scroll the requests would cause. At offset 0 the thumb covers 0 to 98.67 and
  // so includes the pointer at 10.
  a.state.metrics.offset_y = 0;
  a.move(10, true);
  EXPECT_TRUE(a.cx.page_requests.empty()) << "the thumb reached the pointer";
  a.cx = HandlerCx{};
  scroll_bar::on_bar_pointer(a.state, DragRecord::kUp, {7, 10}, false, a.path, a.cx);
  EXPECT_EQ(a.state.drag, BarDrag::Idle);
}

TEST(ScrollBarPointer, DraggingTheThumbClampsAtBothEnds) {
  Area a;
  a.press(120);  // on the thumb, 98.67 to 197.33
  EXPECT_EQ(a.state.drag, BarDrag::Thumb);
  EXPECT_TRUE(a.state.hot || a.state.drag != BarDrag::Idle);
  EXPECT_EQ(a.state.thumb_rect.get().width, 10.0f) << "the dragged thumb is wide";
  // The thumb can travel 197.33 points for 600 points of content, about 3 to 1, so both positions
  // ask for far more than the range. The second move also shows that a drag stopped at one end can
  // still reach the other.
  for (auto [y, want] : {std::pair{-500.0f, 0.0f}, {5000.0f, 600.0f}}) {
    a.move(y);
    ASSERT_EQ(a.cx.scroll_to_requests.size(), 1u);
    EXPECT_EQ(a.cx.scroll_to_requests[0].y, want);
  }
}

TEST(ScrollBarPointer, TheHoverZoneShowsAndWidensTheThumb) {
  Area a;
  // The strip starts at 186 in a 200-point viewport, so 185 is just outside it and 195 is on it.
  scroll_bar::on_pointer_move(a.state, {185, 100}, a.cx);
  EXPECT_TRUE(a.state.near);
  EXPECT_FALSE(a.state.hot) << "within 20 points but off the strip";
  scroll_bar::on_pointer_move(a.state, {195, 100}, a.cx);
  EXPECT_TRUE(a.state.hot);
  // The fill colour travels in a cell that holds a rectangle, so its width carries the blue
  // channel.
  EXPECT_EQ(a.state.thumb_fill.get().width, kit_theme(false).colors[46].b);
  scroll_bar::on_hover(a.state, false, a.cx);
  EXPECT_FALSE(a.state.near);
  EXPECT_FALSE(a.state.hot);
  // Leaving ends both flags and also starts the fade, so the phase moves on to Fading.
  EXPECT_TRUE(std::holds_alternative<fade::Fading>(std::get<fade::Auto>(a.state.fade).phase));
}

TEST(ScrollBarPointer, MovesWithoutTheDragHandlerEndAStaleDrag) {
  Area a;
  a.press(120);
  scroll_bar::on_pointer_move(a.state, {40, 40}, a.cx);
  EXPECT_EQ(a.state.drag, BarDrag::Thumb) << "one move alone may race the drag";
  // The second stray move in a row is what ends the drag. The first is tolerated because it may
  // arrive ahead of the drag's own event.
  scroll_bar::on_pointer_move(a.state, {41, 40}, a.cx);
  EXPECT_EQ(a.state.drag, BarDrag::Idle);
}

TEST(ScrollAreaRegistry, StartsAgainPastItsLimit) {
  // Holding this pointer keeps the old state alive after the registry drops it. Its address then
  // cannot be reused, so the last comparison really proves that a new state was made.
  const std::shared_ptr<ScrollAreaState> first = scroll_area_state(7, "area-0");
  EXPECT_EQ(scroll_area_state(7, "area-0"), first);
  EXPECT_NE(scroll_area_state(8, "area-0"), first) << "per window";
  // Fills by size and not by a fixed count, since other tests may have left entries behind. It
  // stops at 256, and the next new name empties the registry and becomes its only entry.
  for (int i = 1; scroll_area_registry_size() <= 255; ++i)
    (void)scroll_area_state(7, "area-" + std::to_string(i));
  (void)scroll_area_state(7, "one-more");
  EXPECT_EQ(scroll_area_registry_size(), 1u);
  EXPECT_NE(scroll_area_state(7, "area-0"), first);
}

TEST(ScrollArea, BuildsTheViewportAndTheBoundBar) {
  const El area = scroll_area(kit_theme(false), "list", El{}.key("rows"));
  EXPECT_EQ(area.key_text, "list-scroll-area");
  ASSERT_EQ(area.children_list.size(), 2u);
  const El& viewport = area.children_list[0];
  EXPECT_EQ(viewport.key_text, "scroll");
  EXPECT_EQ((*viewport.semantics)->scroll, ScrollSetting::Scrolls);
  const El& bar = area.children_list[1];
  EXPECT_EQ(bar.key_text, "scroll-bar");
  // The target is a path, the area's key and the viewport's key joined by a slash, so renaming
  // either of them breaks the link between bar and viewport.
  EXPECT_EQ((*bar.semantics)->scroll_target, "list-scroll-area/scroll");
  EXPECT_EQ((*bar.semantics)->decorative, 1);
  const std::vector<LiveBinding>& bindings = (*bar.semantics)->live_bindings;
  ASSERT_EQ(bindings.size(), 2u);
  EXPECT_EQ(bindings[1].kind, LiveBinding::kOpacity);
  // The two durations differ: the bar appears in half the time it takes to fade.
  EXPECT_EQ(bindings[1].spring_duration, 0.14f);
  EXPECT_EQ(bindings[1].fall_duration, 0.28f);
  // The thumb sits two levels down, inside the slot that is the bar's first child. Its radius of 5
  // is half the slot's width of 10.
  const El& thumb = bar.children_list[0].children_list[0];
  EXPECT_EQ(thumb.key_text, "thumb");
  EXPECT_EQ(thumb.corner_radius, 5.0f);
}

}  // namespace
}  // namespace tarn::kit
