#include "tarn/runtime/motion/flight_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "tarn/el/el.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/testing/render_scene.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

El sized(std::string key, float x, float y, float width, float height) {
  return El{}
      .key(std::move(key))
      .absolute_at(x, y)
      .width(Dimension::points(width))
      .height(Dimension::points(height))
      .background(Color{0.95f, 0.75f, 0.2f, 1.0f});
}

// A window whose view shows "base" and, once shown, "added"; committed
// once before each case, so the cases' commits may animate.
struct FlightApp {
  FlightApp() {
    hooks.on_view = [this] {
      El list = sized("list", 0, 30, 100, 40).scroll_vertical();
      if (shown) list = std::move(list).child(sized("inner", 0, 80, 40, 20));
      El root = El{}.key("root").child(sized("base", 0, 0, 40, 20)).child(std::move(list));
      if (shown) root = std::move(root).child(sized("added", 100, 50, 40, 20));
      return root;
    };
    HandlerCx first;
    rt->build_and_commit(hooks, first, {});
  }

  // The flight of the node the key names, if it flies.
  [[nodiscard]] std::optional<Flight> flight_of(std::string_view key) const {
    for (const RetainedNode& n : rt->tree.nodes) {
      if (n.key != key) continue;
      for (const FlightRegistryEntry& e : rt->motion.flights.entries) {
        const auto* f = std::get_if<Flight>(&e);
        if (f != nullptr && f->owner == n.node_id) return *f;
      }
    }
    return std::nullopt;
  }

  // The list's content as if scrolled down by `offset` when last painted.
  void scroll_list(float offset) {
    for (const RetainedNode& n : rt->tree.nodes) {
      if (n.key == "list") rt->scroll.states.state(n.node_id).painted_y = offset;
    }
  }

  [[nodiscard]] bool requests_wait() const { return flights_waiting(rt->motion); }

  bool shown = false;
  std::unique_ptr<Runtime> rt = test::make_runtime(200, 100);
  testing::ScriptedHooks hooks{StatesView{}};
};

// A text flight flies an element that has just appeared from the point
// the handler named; any other request is dropped at the commit that sees
// it. An element flight flies any element the tree holds. The list's
// content is drawn 30 points up, as scrolled.
TEST(FlightStart, TheNextCommitFliesWhatTheRequestsName) {
  struct Case {
    std::string_view name;
    bool shown_before = false;
    std::uint8_t urgency = 0;
    std::function<void(HandlerCx&)> ask;
    std::optional<std::string_view> flies;
    Vec2 start{8, 6};
  };
  const Case cases[] = {
      {"a new element flies in", false, 0, [](HandlerCx& cx) { cx.fly_text_from("added", 8, 6); },
       "added"},
      {"an element already shown stays", true, 0,
       [](HandlerCx& cx) { cx.fly_text_from("added", 8, 6); }, std::nullopt},
      {"a key naming nothing", false, 0, [](HandlerCx& cx) { cx.fly_text_from("gone", 8, 6); },
       std::nullopt},
      {"urgent input moves nothing", false, 3,
       [](HandlerCx& cx) { cx.fly_text_from("added", 8, 6); }, std::nullopt},
      {"a point that is no number", false, 0,
       [](HandlerCx& cx) { cx.fly_text_from("added", std::nanf(""), 6); }, std::nullopt},
      {"an element flight of a shown element", false, 0,
       [](HandlerCx& cx) { cx.fly_from("base", 8, 6, 40, 20); }, "base"},
      {"the window point over a scrolled list lies further down its content", false, 0,
       [](HandlerCx& cx) { cx.fly_text_from("inner", 8, 6); }, "inner", Vec2{8, 36}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlightApp app;
    app.scroll_list(30);
    if (c.shown_before) {
      app.shown = true;
      HandlerCx cx;
      app.rt->build_and_commit(app.hooks, cx, {});
    }
    app.shown = true;
    HandlerCx cx;
    cx.urgency = c.urgency;
    c.ask(cx);
    app.rt->build_and_commit(app.hooks, cx, {});
    EXPECT_TRUE(cx.text_flight_requests.empty() && cx.flight_requests.empty());
    EXPECT_FALSE(app.requests_wait());
    const std::optional<Flight> flight = app.flight_of(c.flies.value_or("added"));
    ASSERT_EQ(flight.has_value(), c.flies.has_value());
    if (flight) {
      EXPECT_EQ(flight->start, c.start);
    }
  }
}

// Through the application's own tick, in real frames: the element a text
// flight brings in is drawn between the named point and its place while it
// flies, lands exactly where it is laid out, and leaves the registry.
TEST(FlightStart, AFlyingElementMovesOnScreenAndLands) {
  struct State {
    bool go = false;
    bool shown = false;
  } state;
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
  const auto view = [&state] {
    El content = El{}.key("content").child(sized("base", 8, 8, 24, 12));
    if (state.shown) {
      content = std::move(content).child(el::text("Added")
                                             .key("added")
                                             .absolute_at(120, 30)
                                             .padding(2)
                                             .background(Color{0.2f, 0.4f, 0.9f, 1.0f})
                                             .color(Color{0.95f, 0.95f, 0.96f, 1.0f})
                                             .text_style(el::TextStyle{.size = 13.0f}));
    }
    return kit_root(std::move(content), {});
  };
  hooks.on_view = view;
  hooks.on_tick = [&state](double, HandlerCx& cx) {
    if (!state.go || state.shown) return false;
    state.shown = true;
    cx.fly_text_from("added", 8, 30);
    return true;
  };
  const testing::SceneSize size{200, 60, 1.0f, testing::SceneTheme::Dark};
  testing::SceneRun run(hooks, size);
  state.go = true;
  for (int i = 0; i < 6; ++i)
    ASSERT_TRUE(run.frame()) << "still flying at frame " << i;
  ASSERT_TRUE(state.shown);
  const Runtime& rt = run.runtime();
  EXPECT_TRUE(std::ranges::any_of(rt.motion.flights.entries, [](const FlightRegistryEntry& e) {
    return std::holds_alternative<Flight>(e);
  }));
  const RgbaImage mid = run.picture();
  testing::expect_matches_reference(mid, "text-flight-mid");
  run.settle();
  EXPECT_TRUE(run.runtime().motion.flights.entries.empty());
  const RgbaImage landed = run.picture();
  EXPECT_NE(landed.pixels, mid.pixels);
  EXPECT_EQ(landed.pixels, testing::render_scene(view(), size).pixels)
      << "the flight ends on the element's own place";
}

}  // namespace
}  // namespace tarn
