#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/window/host/headless_host.h"

namespace tarn {
namespace {

struct Counter {
  int count = 0;
};

constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr Color kShade{0.0f, 0.0f, 0.0f, 0.25f};

// The counter app on the headless host: a button with a tooltip, a hover
// fill and the hand cursor at (10, 10, 100 × 40) that counts presses, a
// box that only sets the move cursor over its right end (90, 10, 20 × 20),
// a label showing the count, a pressable box with the plus cursor at (200,
// 10, 50 × 50), and, when `covered`, a modal panel over the whole window.
struct CounterHost {
  explicit CounterHost(bool covered) : dialog(covered) {
    hooks.on_view = [this] {
      El root = El{}.child(El{}.key("inc")
                               .width(Dimension::points(100))
                               .height(Dimension::points(40))
                               .background(kGrey)
                               .hover_fill(kShade)
                               .tooltip("Add one")
                               .cursor(CursorKind::Pointer)
                               .absolute_at(10, 10)
                               .on_press([](Counter& c) { ++c.count; }))
                    .child(El{}.key("grip")
                               .width(Dimension::points(20))
                               .height(Dimension::points(20))
                               .cursor(CursorKind::Move)
                               .absolute_at(90, 10))
                    .child(El{}.key("plus")
                               .width(Dimension::points(50))
                               .height(Dimension::points(50))
                               .cursor(CursorKind::Plus)
                               .absolute_at(200, 10)
                               .on_press([](Counter&) {}))
                    .child(el::text("Count: " + std::to_string(state.count))
                               .key("label")
                               .absolute_at(10, 60));
      if (!dialog) return root;
      return std::move(root).child(El{}.key("dialog")
                                       .modal()
                                       .width(Dimension::points(400))
                                       .height(Dimension::points(300))
                                       .absolute_at(0, 0));
    };
    host.emplace(*rt, hooks);
  }

  [[nodiscard]] const RetainedNode& node(std::string_view key) const {
    for (const RetainedNode& n : rt->tree.nodes)
      if (n.key == key) return n;
    ADD_FAILURE() << "no node " << key;
    return rt->tree.nodes.front();
  }

  Counter state;
  bool dialog = false;
  std::unique_ptr<Runtime> rt =
      std::make_unique<Runtime>(400, 300, 1, 0, test::inter_text_context());
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
  std::optional<HeadlessHost> host;
};

TEST(PointerHost, APressAtTheButtonCentreRepaintsItsLabel) {
  CounterHost app(false);
  app.host->sync_window_state();
  app.host->pointer_press(60, 30);
  app.host->pointer_release(60, 30);
  app.host->sync_window_state();
  EXPECT_EQ(app.state.count, 1);
  EXPECT_EQ((*app.node("label").text)->text, "Count: 1");
  const std::uint64_t id = app.node("inc").node_id;
  ASSERT_TRUE(app.rt->motion.scene.value(id, prop_of(MotionChannel::Hover)));
  EXPECT_EQ(app.rt->motion.scene.value(id, prop_of(MotionChannel::Hover)).value()[0], 1.0f)
      << "the pointer rests on the button, which shows its hover";
}

// A bare move paints the hover: onto the button its fill shows, and off it
// onto the empty window the fill starts to fade, with no press and no
// change of the application's state to ask for the frame.
TEST(PointerHost, APointerMovingOnAndOffTheButtonLightsAndDimsIt) {
  CounterHost app(false);
  app.host->sync_window_state();
  const std::uint64_t id = app.node("inc").node_id;
  const auto hover = [&] {
    const auto v = app.rt->motion.scene.value(id, prop_of(MotionChannel::Hover));
    return v ? (*v)[0] : 0.0f;
  };
  app.host->pointer_move(60, 30);
  app.host->sync_window_state();
  EXPECT_EQ(hover(), 1.0f) << "the pointer came onto the button";
  app.host->pointer_move(300, 200);
  app.host->sync_window_state();
  EXPECT_TRUE(std::ranges::find(app.rt->pointer.state.hover_shown, id) ==
              app.rt->pointer.state.hover_shown.end())
      << "the pointer left the button, whose fill heads out";
}

// Nested hover groups on the headless host: a card (group "card", 0, 0,
// 300 × 200) holds a badge of the card at (250, 150) and a row (group
// "row", 10, 10, 200 × 60) that holds a badge of the row at its right end.
struct GroupHost {
  GroupHost() {
    hooks.on_view = [] {
      const auto box = [](std::string key, float x, float y, float w, float h) {
        return El{}
            .key(std::move(key))
            .width(Dimension::points(w))
            .height(Dimension::points(h))
            .background(kGrey)
            .hover_fill(kShade)
            .absolute_at(x, y);
      };
      El row = box("row", 10, 10, 200, 60)
                   .hover_group("row", true)
                   .child(box("row_badge", 170, 20, 20, 20).hover_group("row"));
      return El{}.child(box("card", 0, 0, 300, 200)
                            .hover_group("card", true)
                            .child(box("card_badge", 250, 150, 20, 20).hover_group("card"))
                            .child(std::move(row)));
    };
    host.emplace(*rt, hooks);
  }

  // The hover amount paint reads for the element keyed `key`.
  [[nodiscard]] float hover(std::string_view key) const {
    for (const RetainedNode& n : rt->tree.nodes) {
      if (n.key != key) continue;
      const auto v = rt->motion.scene.value(n.node_id, prop_of(MotionChannel::Hover));
      return v ? (*v)[0] : 0.0f;
    }
    ADD_FAILURE() << "no node " << key;
    return -1.0f;
  }

  // The pointer rests at (x, y) until hover has settled: a frame after the
  // move and one after the leave motion ran out. The headless host exposes
  // the window for each frame, which repaints without running the runtime
  // when nothing is due, so the second frame is asked for as a change.
  void rest_at(float x, float y) {
    host->pointer_move(x, y);
    host->sync_window_state();
    host->advance(0.5);
    rt->commit.dirty = 1;
    host->sync_window_state();
  }

  Counter state;
  std::unique_ptr<Runtime> rt =
      std::make_unique<Runtime>(400, 300, 1, 0, test::inter_text_context());
  testing::ScriptedHooks hooks = testing::ScriptedHooks::of(state);
  std::optional<HeadlessHost> host;
};

// Only the innermost group under the pointer lights its members: over the
// row, the row's badge shows hover though the pointer is not on it, while
// the card, which holds the row, and the card's badge do not; over the
// card beside the row, the card's badge lights and the row's goes out.
TEST(PointerHost, OnlyTheInnermostHoverGroupUnderThePointerLightsItsMembers) {
  GroupHost app;
  app.host->sync_window_state();
  app.rest_at(50, 40);
  EXPECT_EQ(app.hover("row"), 1.0f);
  EXPECT_EQ(app.hover("row_badge"), 1.0f) << "a member of the innermost group";
  EXPECT_EQ(app.hover("card"), 0.0f) << "holds the innermost group";
  EXPECT_EQ(app.hover("card_badge"), 0.0f) << "a member of the outer group";

  app.rest_at(100, 150);
  EXPECT_EQ(app.hover("card"), 1.0f);
  EXPECT_EQ(app.hover("card_badge"), 1.0f);
  EXPECT_EQ(app.hover("row"), 0.0f);
  EXPECT_EQ(app.hover("row_badge"), 0.0f);
}

TEST(PointerHost, AnOpenModalTrapsThePress) {
  CounterHost app(true);
  app.host->sync_window_state();
  app.host->pointer_press(60, 30);
  app.host->pointer_release(60, 30);
  app.host->sync_window_state();
  EXPECT_EQ(app.state.count, 0);
  EXPECT_EQ((*app.node("label").text)->text, "Count: 0");
}

// The loop sleeps until the host's next wake and runs that turn as the
// loop would: the time reached, the redraw the turn asked for, about to
// wait. False when the host asks for no wake.
bool wake_at_deadline(HeadlessHost& h) {
  wsys::HeadlessLoop& loop = h.loop();
  const std::optional<wsys::Instant> at = h.host().next_wake(loop);
  if (!at) return false;
  const wsys::Instant start = loop.now();
  if (*at > start) loop.advance(*at - start);
  const std::uint32_t asked = h.redraws();
  h.host().new_events(loop, wsys::ResumeTimeReached{start, *at});
  if (h.redraws() != asked) {
    h.host().window_event(loop, *h.host().window_id(), wsys::window_event::RedrawRequested{});
  }
  (void)h.host().about_to_wait(loop);
  return true;
}

// Wakes at each deadline until the tooltip shows, for at most two seconds
// of the loop's clock; answers the seconds it took.
std::optional<double> seconds_until_tooltip(CounterHost& app) {
  const double rested = app.host->now();
  while (app.host->now() - rested < 2.0) {
    if (app.rt->paint.tooltip_help.current) return app.host->now() - rested;
    if (!wake_at_deadline(*app.host)) break;
  }
  return std::nullopt;
}

TEST(PointerHost, ARestingPointerShowsTheTooltipAfterHalfASecondUnlessADialogCoversIt) {
  for (const bool covered : {false, true}) {
    SCOPED_TRACE(covered ? "covered" : "open");
    CounterHost app(covered);
    app.host->sync_window_state();
    app.host->pointer_move(60, 30);
    app.host->sync_window_state();
    const std::optional<double> took = seconds_until_tooltip(app);
    if (covered) {
      EXPECT_FALSE(took) << "shown after " << *took << " s";
      continue;
    }
    ASSERT_TRUE(took) << "no tooltip within two seconds";
    EXPECT_GE(*took, 0.5);
    EXPECT_LT(*took, 0.55);
    EXPECT_EQ(app.rt->paint.tooltip_help.current->text, "Add one");
  }
}

// The tooltip's wait is the hover hint machine's: once the move's frames
// have run, the loop's next wake is the show time itself, so the loop
// sleeps out the half second instead of running a frame at every display
// interval, and the frame it wakes for shows the tooltip.
TEST(PointerHost, ARestingPointerSleepsUntilItsTooltipIsDue) {
  CounterHost app(false);
  app.host->sync_window_state();
  app.host->pointer_move(60, 30);
  const double rested = app.host->now();
  app.host->sync_window_state();
  EXPECT_EQ(app.rt->pointer.delay_controller.state(), DelayState::Delaying);
  std::vector<double> woke;
  while (!app.rt->paint.tooltip_help.current && app.host->now() - rested < 2.0) {
    if (!wake_at_deadline(*app.host)) break;
    woke.push_back(app.host->now() - rested);
  }
  ASSERT_TRUE(app.rt->paint.tooltip_help.current) << "no tooltip within two seconds";
  ASSERT_FALSE(woke.empty());
  EXPECT_NEAR(woke.back(), 0.5, 0.01) << "the tooltip shows in the frame its wait ends in";
  EXPECT_LE(woke.size(), 3u) << "the loop ran frames while nothing was due";
  EXPECT_EQ(app.rt->pointer.delay_controller.state(), DelayState::Active);
}

std::string cursor_name(const wsys::HeadlessCursor& cursor) {
  if (const auto* named = std::get_if<wsys::SystemCursor>(&cursor)) {
    return *named == wsys::SystemCursor::Hand    ? "hand"
           : *named == wsys::SystemCursor::Arrow ? "arrow"
           : *named == wsys::SystemCursor::Move  ? "move"
                                                 : "other";
  }
  const wsys::CursorPixels& p = std::get<1>(cursor)->pixels;
  return "picture " + std::to_string(p.width) + "x" + std::to_string(p.height);
}

// What the window system was asked to show, one name a call.
std::vector<std::string> cursors_shown(HeadlessHost& h) {
  std::vector<std::string> names;
  for (const wsys::HeadlessCursor& c : h.loop().window(*h.host().window_id())->cursors)
    names.push_back(cursor_name(c));
  return names;
}

TEST(PointerHost, TheWindowShowsTheCursorOfTheElementUnderThePointer) {
  CounterHost app(false);
  HeadlessHost& h = *app.host;
  h.sync_window_state();
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> shown;
  };
  using Names = std::vector<std::string>;
  const std::vector<Step> steps = {
      {"before the pointer comes", [] {}, Names{"arrow"}},
      {"onto the button", [&] { h.pointer_move(60, 30); }, Names{"arrow", "hand"}},
      {"a frame changes nothing", [&] { h.sync_window_state(); }, Names{"arrow", "hand"}},
      {"off the button", [&] { h.pointer_move(300, 250); }, Names{"arrow", "hand", "arrow"}},
      {"pressed and dragged off: the pressed element's",
       [&] {
         h.pointer_press(60, 30);
         h.pointer_move(300, 250);
       },
       Names{"arrow", "hand", "arrow", "hand"}},
      {"released off", [&] { h.pointer_release(300, 250); },
       Names{"arrow", "hand", "arrow", "hand", "arrow"}},
      {"a picture waits for the loop's pass", [&] { h.pointer_move(220, 30); },
       Names{"arrow", "hand", "arrow", "hand", "arrow"}},
      {"and shows at 32 px for scale 1", [&] { (void)h.host().about_to_wait(h.loop()); },
       Names{"arrow", "hand", "arrow", "hand", "arrow", "picture 32x32"}},
      {"the pointer leaves",
       [&] {
         h.host().window_event(h.loop(), *h.host().window_id(), wsys::window_event::CursorLeft{});
       },
       Names{"arrow", "hand", "arrow", "hand", "arrow", "picture 32x32", "arrow"}},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(cursors_shown(h), step.shown) << step.what;
  }
}

// A box with a cursor and no handler shows its cursor, yet a press on it
// reaches the button beneath.
TEST(PointerHost, ABoxThatOnlySetsACursorShowsItAndLetsThePressThrough) {
  CounterHost app(false);
  HeadlessHost& h = *app.host;
  h.sync_window_state();
  const auto last_shown = [&h] { return cursors_shown(h).back(); };
  h.pointer_move(100, 20);
  EXPECT_EQ(last_shown(), "move");
  h.pointer_press(100, 20);
  h.pointer_release(100, 20);
  h.sync_window_state();
  EXPECT_EQ(app.state.count, 1);
  EXPECT_EQ(last_shown(), "move") << "released over the box";
  h.pointer_move(60, 30);
  EXPECT_EQ(last_shown(), "hand");
}

// A touch screen's contacts through the host, as the window system reports
// them: the runtime follows one finger at a time.
TEST(PointerHost, TouchesPressAsTheFingerFollowedSays) {
  namespace we = wsys::window_event;
  using Phase = wsys::TouchPhase;
  const auto touch = [](Phase phase, double x, double y, std::uint64_t finger = 1) {
    return wsys::WindowEvent{we::Touch{phase, x, y, std::nullopt, finger}};
  };
  struct Case {
    const char* name;
    std::vector<wsys::WindowEvent> events;
    int presses;
  };
  const std::vector<Case> cases = {
      {"a tap on the button", {touch(Phase::Started, 60, 30), touch(Phase::Ended, 62, 31)}, 1},
      {"a move within the slop is still a tap",
       {touch(Phase::Started, 60, 30), touch(Phase::Moved, 60, 38), touch(Phase::Ended, 60, 38)},
       1},
      {"a cancelled touch presses nothing",
       {touch(Phase::Started, 60, 30), touch(Phase::Cancelled, 60, 30)},
       0},
      {"a finger dragged off the button",
       {touch(Phase::Started, 60, 30), touch(Phase::Moved, 300, 250),
        touch(Phase::Ended, 300, 250)},
       0},
      {"a contact at no finite point is dropped",
       {touch(Phase::Started, std::numeric_limits<double>::quiet_NaN(), 30),
        touch(Phase::Ended, 60, 30)},
       0},
      {"a second finger is not followed",
       {touch(Phase::Started, 300, 250, 1), touch(Phase::Started, 60, 30, 2),
        touch(Phase::Ended, 60, 30, 2), touch(Phase::Ended, 300, 250, 1)},
       0},
      {"the mouse is the touch's echo while a finger is down",
       {touch(Phase::Started, 300, 250), we::CursorMoved{60, 30}, we::MouseInput{},
        we::MouseInput{.pressed = false}, touch(Phase::Ended, 300, 250)},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CounterHost app(false);
    HeadlessHost& h = *app.host;
    h.sync_window_state();
    for (const wsys::WindowEvent& e : c.events) {
      h.host().window_event(h.loop(), *h.host().window_id(), e);
      h.sync_window_state();
    }
    EXPECT_EQ(app.state.count, c.presses);
    EXPECT_EQ(app.rt->pointer.touch_track.state, TouchTrack::State::Idle);
    EXPECT_FALSE(app.rt->pointer.state.position) << "the finger left";
  }
}

}  // namespace
}  // namespace tarn
