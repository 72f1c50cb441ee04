/*
 * Moves scroll offsets by single steps and requests and checks where they come to rest. The motion
 * tests drive the horizontal axis of a bare ScrollState with chosen time steps. Offset requests
 * and anchor permission are tested on SettingScroller, a runtime with one container and no paint,
 * while the request book is fed commands by itself and read back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/request_book.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::make_runtime;

TEST(ScrollMotion, FlingDecaysAndStopsAtAnEnd) {
  ScrollState s;
  s.x = 100.0;
  s.x_motion = ScrollFling{1000.0f};
  // The arguments are the maximum, the time step, whether the motion is held, the device scale and
  // whether to finish at once. The velocity decays by exp(-2.002 * t), so 0.5 s leaves about 367.5
  // of 1000 and covers about 316 units, from 100 to 416.
  EXPECT_TRUE(s.step_x_motion(10000.0, 0.5f, false, 1.0, false));
  const double e = std::exp(-2.002 * 0.5);
  EXPECT_NEAR(s.x, 100.0 + (1.0 - e) * 1000.0 / 2.002, 1e-3);
  EXPECT_NEAR(std::get<ScrollFling>(s.x_motion).velocity, 1000.0 * e, 1e-2);

  // The same 316 units from 390 would pass the maximum of 400, so the offset stops there and the
  // fling ends.
  s.x = 390.0;
  s.x_motion = ScrollFling{1000.0f};
  EXPECT_TRUE(s.step_x_motion(400.0, 0.5f, false, 1.0, false)) << "the stopping step reports";
  EXPECT_EQ(s.x, 400.0);
  EXPECT_TRUE(std::holds_alternative<ScrollIdle>(s.x_motion));

  s.x_motion = ScrollFling{0.5f};
  EXPECT_FALSE(s.step_x_motion(400.0, 0.016f, false, 1.0, false));
  EXPECT_TRUE(std::holds_alternative<ScrollIdle>(s.x_motion));
}

TEST(ScrollMotion, SpringBeyondTheMaximumSettlesAtIt) {
  ScrollState s;
  s.x = 0.0;
  s.x_motion = ScrollSpring{500.0, 0.0f};
  int steps = 0;
  // The last step returns false and ends the loop. The limit of 600 steps, 10 seconds, keeps a
  // spring that does not settle from hanging the test.
  while (s.step_x_motion(200.0, 1.0f / 60.0f, false, 1.0, false)) {
    EXPECT_LE(s.x, 200.0 + 1e-9);
    ASSERT_LT(++steps, 600);
  }
  EXPECT_EQ(s.x, 200.0);
  EXPECT_TRUE(std::holds_alternative<ScrollIdle>(s.x_motion));
  EXPECT_GT(steps, 5);
}

TEST(ScrollMotion, GlideTraceShiftsWithADragAndLandsOnTheMaximum) {
  ScrollState s;
  s.x_motion =
      GlidePlan{.curve = {0.0f, 0.0f, 1.0f, 1.0f}, .from = 0.0, .to = 100.0, .duration = 1.0};
  EXPECT_TRUE(s.step_x_motion(1000.0, 0.25f, false, 2.0, false));
  EXPECT_NEAR(s.x, 25.0, 0.5);
  EXPECT_TRUE(s.phase.moved);

  // The next step finds the offset 30 away from where the glide left it and shifts the whole
  // glide: 25 + 30 + 25 = 80, with the end moved from 100 to 130.
  s.x += 30.0;  // the user drags meanwhile
  EXPECT_TRUE(s.step_x_motion(1000.0, 0.25f, false, 2.0, false));
  EXPECT_NEAR(s.x, 80.0, 0.5);
  EXPECT_EQ(std::get<GlidePlan>(s.x_motion).to, 130.0);

  EXPECT_FALSE(s.step_x_motion(129.8, 0.0f, false, 2.0, true)) << "finish jumps to the end";
  EXPECT_EQ(s.x, 129.8) << "within a device pixel of the maximum lands on it";
  EXPECT_TRUE(std::holds_alternative<ScrollIdle>(s.x_motion));
}

// A fresh glide starts its clock at the first step that is not held. That step clears the flag and
// leaves elapsed at 0, so neither the time held nor its own 0.5 s counts.
TEST(ScrollMotion, PausedGlideWaitsForTheHoldToEnd) {
  ScrollState s;
  s.x_motion = GlidePlan{.from = 0.0, .to = 100.0, .duration = 1.0, .fresh = true};
  s.step_x_motion(1000.0, 0.5f, true, 1.0, false);
  EXPECT_EQ(s.x, 0.0);
  s.step_x_motion(1000.0, 0.5f, false, 1.0, false);
  EXPECT_TRUE(std::get<GlidePlan>(s.x_motion).fresh == false);
  EXPECT_EQ(std::get<GlidePlan>(s.x_motion).elapsed, 0.0);
}

// The offset is pulled back to 0 as well, though the idle state reports no motion.
TEST(ScrollMotion, NegativeMaximumIsStoredAsZero) {
  ScrollState s;
  s.x = 5.0;
  EXPECT_FALSE(s.step_x_motion(-10.0, 0.1f, false, 1.0, false));
  EXPECT_EQ(s.x_max, 0.0);
  EXPECT_EQ(s.x, 0.0);
}

// A runtime with one scroll container "list" whose state starts at `y`.
struct SettingScroller {
  explicit SettingScroller(ScrollSetting setting) : rt(make_runtime()) {
    node = add_node(*rt, std::nullopt, "list");
    rt->tree.nodes[node].semantics = base::Rc<Semantics>::make();
    rt->tree.nodes[node].semantics->make_mut().scroll = setting;
    state().y_max = 300.0;
    state().x_max = 50.0;
  }
  ScrollState& state() { return rt->scroll.states.state(rt->tree.nodes[node].node_id); }
  void request(bool horizontal, double target, double time = 1.0) {
    apply_offset_requests(rt->scroll.states, rt->tree.nodes, rt->tree.node_ids, time,
                          {{rt->tree.nodes[node].node_id, horizontal, target}});
  }
  std::unique_ptr<Runtime> rt;
  std::uint32_t node = 0;
};

TEST(OffsetRequests, AttachDetachAndChanges) {
  // What the vertical phase is after the request: pinned at the end,
  // released, or left gliding.
  enum class After : std::uint8_t { Pinned, Idle, Gliding };
  struct Case {
    ScrollSetting setting;
    bool gliding;
    double target;
    After after;
    double y;
  };
  // Coming close to the end pins a container that follows its end, and 299.6 is kept, not rounded
  // up to 300. NaN asks for the end itself. An offset past the maximum is capped, and a running
  // glide stays in place while the offset changes under it.
  const std::vector<Case> cases = {
      {ScrollSetting::FollowsEnd, false, 299.6, After::Pinned, 299.6},
      {ScrollSetting::FollowsEnd, false, 290.0, After::Idle, 290.0},
      {ScrollSetting::Scrolls, false, 1e9, After::Idle, 300.0},
      {ScrollSetting::FollowsEnd, false, NAN, After::Pinned, 300.0},
      {ScrollSetting::FollowsEnd, true, 10.0, After::Gliding, 10.0},
  };
  for (const Case& c : cases) {
    SettingScroller s(c.setting);
    if (c.gliding) s.state().phase.motion = GlidePlan{.to = 200.0, .duration = 0.2};
    s.request(false, c.target, 2.0);
    EXPECT_EQ(s.state().y, c.y) << c.target;
    const ScrollPhase& p = s.state().phase;
    EXPECT_TRUE(p.moved) << c.target;
    const After after = p.is<ScrollPhase::Pinned>() ? After::Pinned
                        : p.is<GlidePlan>()         ? After::Gliding
                                                    : After::Idle;
    EXPECT_EQ(after, c.after) << c.target;
    EXPECT_EQ(s.state().change_count, 1u);
    EXPECT_TRUE(s.state().changed);
    // The change stays marked for a thirtieth of a second from the request's time of 2.0.
    EXPECT_EQ(s.state().changed_until, 2.0 + 1.0 / 30.0);
  }
  SettingScroller s(ScrollSetting::Scrolls);
  s.state().y = 100.0;
  s.request(false, 100.0005);
  EXPECT_EQ(s.state().change_count, 0u) << "a move of 0.001 or less is no change";
  s.request(true, 80.0);
  EXPECT_EQ(s.state().x, 50.0);
  EXPECT_EQ(s.state().change_count, 1u);
}

TEST(ScrollRequestBook, Commands) {
  const auto anchor = [](std::string container, std::string element) {
    return ScrollAnchor{std::move(element), std::move(container), 0.0, std::nullopt, 0.0f};
  };
  const auto reveal = [](std::string container, std::string target, std::uint8_t follow = 0) {
    return scroll::RevealRequest{std::move(target), std::move(container), "scope", 0, follow};
  };
  ScrollRequestBook book;
  EXPECT_FALSE(book.apply(SetReveal{reveal("a", "t1")}));
  EXPECT_FALSE(book.apply(SetReveal{reveal("b", "t2", 1)}));
  EXPECT_FALSE(book.apply(SetAnchor{anchor("a", "r1")}));
  EXPECT_FALSE(book.apply(SetAnchor{anchor("a", "r2")}));
  ASSERT_EQ(book.anchors().size(), 1u) << "one anchor per container";
  EXPECT_EQ(book.anchors()[0].element_path, "r2");
  EXPECT_EQ(book.reveals().size(), 2u);

  book.apply(SetAnchorDropReveal{anchor("a", "r3")});
  ASSERT_EQ(book.reveals().size(), 1u);
  EXPECT_EQ(book.reveals()[0].container_path, "b");
  EXPECT_EQ(book.anchors()[0].element_path, "r3");

  // The reveal of "b" was made with follow 1, so it takes the new target, and its scope is cleared
  // along with the old one.
  book.apply(RetargetReveal{"b", "t3"});
  EXPECT_EQ(book.reveals()[0].target_path, "t3");
  EXPECT_EQ(book.reveals()[0].scope, std::nullopt);

  std::optional<ScrollTo> to = book.apply(RevealStep{"b", 10.0, 10.2, false, 0, 0, "t3", {}});
  EXPECT_FALSE(to) << "under half a unit away";
  // With the fourth field true the reveal is recorded even though 0.2 units are too few to scroll.
  to = book.apply(RevealStep{"b", 10.0, 10.2, true, 1, 0, "t4", {}});
  ASSERT_TRUE(to);
  EXPECT_FALSE(to->move) << "recorded, but too close to move";
  EXPECT_EQ(book.reveals().back().target_path, "t4");
  to = book.apply(RevealStep{"c", 0.0, 40.0, false, 0, 1, "t5", {}});
  ASSERT_TRUE(to);
  EXPECT_TRUE(to->move);
  EXPECT_EQ(to->target, 40.0);

  book.apply(RetargetReveal{"b", "t6"});
  EXPECT_EQ(book.reveals().back().target_path, "t4") << "a reveal that does not follow";

  book.apply(ClearReveals{});
  EXPECT_TRUE(book.reveals().empty());
  EXPECT_EQ(book.anchors().size(), 1u);
  book.apply(ClearAll{});
  EXPECT_TRUE(book.empty());
}

// A glide or a spring heads for a set offset, and no anchor is allowed during it; idle, pinned and
// momentum phases allow one.
TEST(ScrollTable, AnchorAllowedByPhase) {
  struct Case {
    const char* name;
    ScrollPhase::Motion motion;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"idle", ScrollPhase::Idle{}, true},
      {"pinned", ScrollPhase::Pinned{}, true},
      {"momentum", ScrollPhase::Momentum{300.0f}, true},
      {"glide", GlidePlan{.to = 90.0, .duration = 0.2}, false},
      {"spring", ScrollPhase::Spring{}, false},
  };
  for (const Case& c : cases) {
    SettingScroller s(ScrollSetting::Scrolls);
    // Well away from the top, since an offset of 0.5 is enough to rule an anchor out below.
    s.state().y = 40.0;
    s.state().phase.motion = c.motion;
    EXPECT_EQ(s.rt->scroll.states.anchor_allowed(s.rt->scroll.requests, s.rt->tree.nodes, s.node),
              c.allowed)
        << c.name;
  }
  SettingScroller s(ScrollSetting::Scrolls);
  s.state().y = 0.5;
  EXPECT_FALSE(s.rt->scroll.states.anchor_allowed(s.rt->scroll.requests, s.rt->tree.nodes, s.node));
  // Back at 40, so that the pending reveal for the same container is the only reason left to
  // refuse.
  s.state().y = 40.0;
  s.rt->scroll.requests.push(SetReveal{{"t", "list", std::nullopt, 0, 0}});
  EXPECT_FALSE(s.rt->scroll.states.anchor_allowed(s.rt->scroll.requests, s.rt->tree.nodes, s.node));
  s.rt->scroll.states.erase(s.rt->tree.nodes[s.node].node_id);
  // With the reveal cleared too, the missing scroll state alone must refuse.
  s.rt->scroll.requests.apply(ClearAll{});
  EXPECT_FALSE(s.rt->scroll.states.anchor_allowed(s.rt->scroll.requests, s.rt->tree.nodes, s.node));
}

}  // namespace
}  // namespace tarn
