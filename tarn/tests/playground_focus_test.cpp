/*
 * Checks what the playground focus functions tell an attached driver, and that the focus work is
 * done without one. A `Playground` hooks its recording `Driver` up as both gate and feed, puts the
 * focus on a key, and then calls one function under test. The test compares the recorded offers,
 * events and dispatching flags with what that call should have sent. Switches on the driver, such
 * as `takes_focus` and `wants_frame`, choose its answers, so they must be set before the call.
 */
#include "tarn/runtime/playground_focus.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/input/focus_change.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarn/runtime/key_feed.h"
#include "tarn/runtime/runtime.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;

// A developer driver that records what the runtime tells it.
struct Driver : KeyFeedGate, KeyFeed {
  bool on = true;
  // Comes back as the code of the `KeyDone` notice, which is why that notice is expected with 7.
  std::uint8_t feed_mode = 7;
  bool takes_focus = false;
  bool wants_frame = false;
  std::vector<std::optional<std::string>> offers;
  std::vector<PlaygroundEvent> events;
  std::vector<bool> dispatching;
  std::vector<std::string> notes;

  [[nodiscard]] bool is_on() const override { return on; }
  [[nodiscard]] std::uint8_t mode() const override { return feed_mode; }
  bool offer_focus(std::optional<std::string_view> path) override {
    // Copies the view into a string of its own, so the record stays valid after the call. Nothing
    // focused is recorded too, as an empty entry.
    offers.emplace_back(path);
    return takes_focus;
  }
  void take_notes(std::vector<KeyFeedNote> taken) override {
    for (KeyFeedNote& note : taken)
      notes.push_back(std::move(note.text));
  }
  bool advance(double, HandlerCx&) override { return false; }
  std::vector<KeyEvent> take_keys() override { return {}; }
  bool notify(const PlaygroundEvent& event) override {
    events.push_back(event);
    return wants_frame;
  }
  void set_dispatching(bool on_now) override { dispatching.push_back(on_now); }
};

class DriverHooks : public testing::ScriptedHooks {
 public:
  DriverHooks() : ScriptedHooks(StatesView{}) {}
  KeyFeedGate* key_feed_gate() override { return gate; }
  KeyFeed* key_feed() override { return feed; }

  KeyFeedGate* gate = nullptr;
  KeyFeed* feed = nullptr;
};

// root
//   playground-stage-<n>
//     panel
//       playground-side
//         field
//   side-alone: playground-side
//     button
//   other
struct Playground {
  std::unique_ptr<Runtime> rt = make_runtime();
  Driver driver;
  DriverHooks hooks;
  // Built through `rt`, so it must stay declared after it: members are initialized in declaration
  // order.
  std::uint32_t root = add_node(*rt, std::nullopt, "root");
  std::uint32_t stage;
  std::uint32_t panel;
  std::uint32_t side_in_stage;
  std::uint32_t field;
  std::uint32_t other;

  explicit Playground(std::string stage_key = "playground-stage-7") {
    stage = add_node(*rt, root, std::move(stage_key));
    panel = add_node(*rt, stage, "panel");
    // The side panel lies inside the stage, so a focus on "field" has both regions around it and
    // the classification has to choose.
    side_in_stage = add_node(*rt, stage, "playground-side");
    field = add_node(*rt, side_in_stage, "field");
    other = add_node(*rt, root, "other");
    add_node(*rt, other, "playground-slot-3");
    // The hooks now point into this very object, so a copied or moved `Playground` would still
    // report to the old driver.
    hooks.gate = &driver;
    hooks.feed = &driver;
  }
  void focus(std::optional<std::string> key) {
    // No hooks are passed here, so the driver's records hold just what the tested call sends.
    focus_set(focus_move_records(*rt), std::move(key), 0);
  }
};

TEST(PlaygroundFocus, StageKeys) {
  // What follows the prefix must be a decimal number that fits in 32 unsigned bits: 4294967295 is
  // 2^32 - 1 and passes, one more does not. One leading plus and leading zeros are accepted; a
  // minus, a lone sign or a stray letter is not.
  const struct {
    const char* key;
    bool stage;
  } cases[] = {
      {"playground-stage-7", true},
      {"playground-stage-+7", true},
      {"playground-stage-007", true},
      {"playground-stage-4294967295", true},
      {"playground-stage-4294967296", false},
      {"playground-stage-99999999999999999999", false},
      {"playground-stage-x7", false},
      {"playground-stage-7x", false},
      {"playground-stage-", false},
      {"playground-stage-+", false},
      {"playground-stage--", false},
      {"playground-stage--7", false},
      {"playground-stage", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_stage_key(c.key), c.stage) << c.key;
}

TEST(PlaygroundFocus, ZoneClassification) {
  const struct {
    const char* name;
    std::string stage_key;
    std::optional<std::string> focused;
    FocusZone zone;
  } cases[] = {
      {"inside a stage", "playground-stage-7", "panel", FocusZone::Stage},
      {"inside a +7 stage", "playground-stage-+7", "panel", FocusZone::Stage},
      {"the stage itself", "playground-stage-7", "playground-stage-7", FocusZone::Stage},
      {"an x7 stage is no stage", "playground-stage-x7", "panel", FocusZone::Elsewhere},
      {"the bare prefix is no stage", "playground-stage-", "panel", FocusZone::Elsewhere},
      {"the side panel wins over the stage around it", "playground-stage-7", "field",
       FocusZone::SidePanel},
      {"outside every region", "playground-stage-7", "other", FocusZone::Elsewhere},
      {"nothing focused", "playground-stage-7", std::nullopt, FocusZone::Unclassified},
      {"a focused key no node has", "playground-stage-7", "gone", FocusZone::Unclassified},
  };
  for (const auto& c : cases) {
    Playground p(c.stage_key);
    p.focus(c.focused);
    classify_playground_focus(playground_focus_records(*p.rt), p.hooks);
    // One offer is made even when nothing is focused, and it comes before the notice: a driver
    // that takes it gets no notice, as the next test shows.
    EXPECT_EQ(p.driver.offers, (std::vector<std::optional<std::string>>{c.focused})) << c.name;
    EXPECT_EQ(p.driver.events,
              (std::vector<PlaygroundEvent>{
                  {PlaygroundEventKind::FocusZone, static_cast<std::uint8_t>(c.zone), c.focused}}))
        << c.name;
  }
}

TEST(PlaygroundFocus, AGateThatTakesTheFocusStopsTheNotice) {
  Playground p;
  p.focus("panel");
  p.driver.takes_focus = true;
  classify_playground_focus(playground_focus_records(*p.rt), p.hooks);
  EXPECT_TRUE(p.driver.events.empty());
}

TEST(PlaygroundFocus, NoticesAskingForAFrameMarkTheRuntime) {
  Playground p;
  p.focus("panel");
  // Cleared by hand so that the building of the tree and the focus move cannot account for the
  // mark. The first call must leave it at 0, the second, with `wants_frame` set, must raise it.
  p.rt->commit.dirty = 0;
  classify_playground_focus(playground_focus_records(*p.rt), p.hooks);
  EXPECT_EQ(p.rt->commit.dirty, 0);
  p.driver.wants_frame = true;
  classify_playground_focus(playground_focus_records(*p.rt), p.hooks);
  EXPECT_EQ(p.rt->commit.dirty, 1);
}

TEST(PlaygroundFocus, FocusMovedAndClearedNotices) {
  Playground p;
  p.focus("other");
  notify_focus_moved(playground_focus_records(*p.rt), p.hooks, 2);
  // Clearing reports code 0 and no key, while the direct call above passes its 2 through with the
  // key focused at that time.
  clear_focus_and_notify(*p.rt, p.hooks);
  EXPECT_FALSE(p.rt->focus_state.focus.focused_key);
  EXPECT_EQ(p.driver.events, (std::vector<PlaygroundEvent>{
                                 {PlaygroundEventKind::FocusMoved, 2, "other"},
                                 {PlaygroundEventKind::FocusMoved, 0, std::nullopt},
                             }));
}

TEST(PlaygroundFocus, SlotFocus) {
  const struct {
    std::optional<std::string> focused;
    std::uint8_t flag;
  } cases[] = {{"playground-slot-3", 1}, {"other", 0}, {std::nullopt, 0}};
  for (const auto& c : cases) {
    Playground p;
    p.focus(c.focused);
    notify_slot_focus(playground_focus_records(*p.rt), p.hooks);
    // The answer is in the flag alone; the notice carries no key even when a slot has the focus.
    EXPECT_EQ(
        p.driver.events,
        (std::vector<PlaygroundEvent>{{PlaygroundEventKind::SlotFocus, c.flag, std::nullopt}}))
        << c.focused.value_or("nothing");
  }
}

TEST(PlaygroundFocus, WithoutADriverNothingIsSent) {
  Playground p;
  p.hooks.gate = nullptr;
  p.hooks.feed = nullptr;
  p.focus("other");
  classify_playground_focus(playground_focus_records(*p.rt), p.hooks);
  notify_focus_moved(playground_focus_records(*p.rt), p.hooks, 1);
  notify_slot_focus(playground_focus_records(*p.rt), p.hooks);
  clear_focus_and_notify(*p.rt, p.hooks);
  EXPECT_FALSE(p.rt->focus_state.focus.focused_key) << "the focus work is still done";
  EXPECT_TRUE(p.driver.events.empty());
  EXPECT_TRUE(p.driver.offers.empty());
}

TEST(PlaygroundFocus, NavigationWithoutFeedingIsPlainNavigation) {
  // Feeding is off in two ways, no gate at all or a gate that is not on. The feed stays attached
  // in both, so the gate alone decides.
  for (const bool has_gate : {false, true}) {
    Playground p;
    p.driver.on = false;
    if (!has_gate) p.hooks.gate = nullptr;
    p.focus("other");
    int runs = 0;
    EXPECT_TRUE(navigate_with_feed(playground_focus_records(*p.rt), p.hooks, [&] {
      ++runs;
      focus_set(focus_move_records(*p.rt), std::nullopt, 0);
      return true;
    }));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(p.rt->focus_state.focus.focused_key) << "nothing put back";
    EXPECT_TRUE(p.driver.events.empty());
    EXPECT_TRUE(p.driver.dispatching.empty());
  }
}

TEST(PlaygroundFocus, NavigationUnderTheDriver) {
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::optional<std::string> after;  // what the navigation leaves focused
    std::optional<std::string> kept;   // sent with the key's end and put back
    std::optional<std::string> focused;
  };
  const Case cases[] = {
      {"focus moves on", "other", "panel", std::nullopt, "panel"},
      {"a key that loses focus gets it back", "other", std::nullopt, "other", "other"},
      {"but not inside a stage", "panel", std::nullopt, std::nullopt, std::nullopt},
      {"nothing focused before", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    Playground p;
    p.focus(c.before);
    std::vector<bool> dispatching_seen;
    const bool result = navigate_with_feed(playground_focus_records(*p.rt), p.hooks, [&] {
      // Copied while the navigation runs: `{true}` here and `{true, false}` afterwards prove that
      // the flag goes up before the callback and comes down after it.
      dispatching_seen = p.driver.dispatching;
      focus_set(focus_move_records(*p.rt), c.after, 0);
      return false;
    });
    EXPECT_FALSE(result) << c.name;
    EXPECT_EQ(dispatching_seen, std::vector<bool>{true}) << c.name;
    EXPECT_EQ(p.driver.dispatching, (std::vector<bool>{true, false})) << c.name;
    EXPECT_EQ(p.rt->focus_state.focus.focused_key, c.focused) << c.name;
    // For "other" losing its focus, the driver gets `KeyBegins`, `KeyDone` with "other", and then
    // `SlotFocus` with 0, since the key put back is no slot. Without a key put back, the third
    // notice is missing.
    std::vector<PlaygroundEvent> want = {{PlaygroundEventKind::KeyBegins, 1, std::nullopt},
                                         {PlaygroundEventKind::KeyDone, 7, c.kept}};
    if (c.kept) want.push_back({PlaygroundEventKind::SlotFocus, 0, std::nullopt});
    EXPECT_EQ(p.driver.events, want) << c.name;
  }
}

TEST(PlaygroundFocus, FilterPath) {
  Playground p;
  EXPECT_EQ(playground_filter_path(p.rt->tree.nodes), std::nullopt);
  // Two nodes share this key, and the one added first has to win; their paths differ because their
  // parents do.
  const auto filter = add_node(*p.rt, p.other, "playground-filter");
  add_node(*p.rt, p.root, "playground-filter");
  EXPECT_EQ(playground_filter_path(p.rt->tree.nodes), p.rt->tree.nodes[filter].path);
}

TEST(KeyFeed, AppliedNotesGoToTheFeed) {
  for (const bool attached : {true, false}) {
    Playground p;
    // The gate stays attached, so this shows that the notes need the feed itself. Without it they
    // are still taken off the context, but no frame is asked for.
    if (!attached) p.hooks.feed = nullptr;
    p.rt->commit.dirty = 0;
    HandlerCx cx;
    cx.key_feed_notes = {{"first"}, {"second"}};
    p.rt->apply_requests(p.hooks, cx);
    EXPECT_TRUE(cx.key_feed_notes.empty());
    EXPECT_EQ(cx.render_mark, RenderMark::Marked);
    EXPECT_EQ(p.rt->commit.dirty, attached ? 1 : 0);
    const std::vector<std::string> handed =
        attached ? std::vector<std::string>{"first", "second"} : std::vector<std::string>{};
    EXPECT_EQ(p.driver.notes, handed);
  }
}

}  // namespace
}  // namespace tarn
