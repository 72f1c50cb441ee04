/*
 * Checks two scroll passes against a small runtime built in memory: report_scroll_metrics, which
 * calls a container's metrics handler when its report differs from the last one, and
 * queue_scroll_end_events, which puts ScrollAwayChange events on the input queue. The tests write
 * node sizes, scroll state and handlers directly, run a pass, then read the recorded reports or
 * the queue. The last report is kept in the scroll state itself, so the tests that follow a
 * sequence keep one container throughout, while the threshold cases take a fresh one each. The
 * path check is_keyed_ancestor is tested by itself at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tarn/runtime/frame/scroll_records.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/reports.h"
#include "tarn/states/action_context.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::add_node;
using test::handlers_of;
using test::make_runtime;

using MetricsFn = std::move_only_function<void(const ScrollMetrics&) const>;

// A scroll container "panel/list", 300 by 200 as laid out, inside "panel".
struct Container {
  // Sizes are written by hand, since no layout pass runs here. With y_max at 1000, the distance
  // left to the end is 1000 minus y, which the near-end tests below count on.
  Container() : rt(make_runtime()) {
    panel = add_node(*rt, std::nullopt, "panel");
    list = add_node(*rt, panel, "list");
    rt->tree.nodes[panel].size = Point{300.0f, 600.0f};
    rt->tree.nodes[list].size = Point{300.0f, 200.0f};
    state().y_max = 1000.0;
    state().x_max = 50.0;
  }

  // Looks the state up by node id on every call and gets a new one if it was erased, so a
  // reference must not be kept across an erase.
  ScrollState& state() { return rt->scroll.states.state(rt->tree.nodes[list].node_id); }

  // Binds a new metrics handler that records what it is given.
  void bind_metrics() {
    // The handler captures this, so a Container must stay at its address once bound. Every call
    // makes a new Rc, and that alone is enough to cause another report.
    handlers_of(*rt, list).on_scroll_metrics = base::Rc<MetricsFn>::make(
        MetricsFn([this](const ScrollMetrics& m) { reports.push_back(m); }));
  }

  std::unique_ptr<Runtime> rt;
  std::uint32_t panel = 0;
  std::uint32_t list = 0;
  std::vector<ScrollMetrics> reports;
};

// The steps run in order on one container. Each expectation builds on the values and the last
// report left by the steps before it, so moving or dropping one can change the results of those
// after it.
TEST(ScrollReports, ReportWhatChangedOnceAndNothingWhenUnchanged) {
  struct Step {
    const char* name;
    void (*change)(Container&);
    bool reported;
    bool moved;
  };
  const std::vector<Step> steps = {
      {"the first frame always reports", [](Container&) {}, true, false},
      {"an unchanged frame reports nothing", [](Container&) {}, false, false},
      {"a move the runtime made", [](Container& c) { c.state().y = 40.0; }, true, false},
      {"a user move under 0.01 is no move",
       [](Container& c) {
         // 40.005 is only 0.005 from the reported 40, so a report goes out with moved false. The
         // flag is not set again later: the step to 60 counts as a user move because the pass
         // leaves the flag set.
         c.state().phase.moved = true;
         c.state().y = 40.005;
       },
       true, false},
      {"a user move", [](Container& c) { c.state().y = 60.0; }, true, true},
      {"a grown maximum", [](Container& c) { c.state().y_max = 1200.0; }, true, false},
      {"a new size", [](Container& c) { c.rt->tree.nodes[c.list].size.y = 180.0f; }, true, false},
      {"right to left", [](Container& c) { c.rt->tree.nodes[c.list].rtl = true; }, true, false},
      {"a new handler with the same report", [](Container& c) { c.bind_metrics(); }, true, false},
      {"a recreated scroll state reports again",
       [](Container& c) {
         // A copy, because the erase destroys the original. Putting the three values back makes
         // the metrics equal to the previous ones, so the report is due only to the lost
         // last_report.
         const ScrollState kept = c.state();
         c.rt->scroll.states.erase(c.rt->tree.nodes[c.list].node_id);
         c.state().y = kept.y;
         c.state().y_max = kept.y_max;
         c.state().x_max = kept.x_max;
       },
       true, false},
      {"the same again", [](Container&) {}, false, false},
  };
  Container c;
  c.bind_metrics();
  for (const Step& step : steps) {
    step.change(c);
    const std::size_t before = c.reports.size();
    EXPECT_EQ(report_scroll_metrics(*c.rt), step.reported) << step.name;
    // Has to stop the test on a mismatch, because back() below is undefined on an empty vector.
    ASSERT_EQ(c.reports.size(), before + (step.reported ? 1 : 0)) << step.name;
    if (step.reported) {
      EXPECT_EQ(c.reports.back().moved, step.moved) << step.name;
    }
  }
}

TEST(ScrollReports, ReportCarriesOffsetsExtentsAndTheShownSize) {
  Container c;
  c.bind_metrics();
  c.state().x = 20.0;
  c.state().y = 100.0;
  c.state().y_displacement = 4.0f;
  NodeInit init;
  // The width is 0.02 away from the laid-out 300, so 300 is reported as shown; the height is 50
  // away from 200, so the scene's 150 is reported instead.
  init.frame = Rect{0.0f, 0.0f, 300.02f, 150.0f};
  c.rt->motion.scene.insert_node(c.rt->tree.nodes[c.list].node_id, std::nullopt, init,
                                 PresenceRecord{}, 0);
  ASSERT_TRUE(report_scroll_metrics(*c.rt));
  const ScrollMetrics& m = c.reports.back();
  EXPECT_EQ(m.offset_x, 20.0f);
  EXPECT_EQ(m.offset_y, 104.0f) << "the displacement is part of the vertical offset";
  EXPECT_EQ(m.max_offset_x, 50.0f);
  EXPECT_EQ(m.max_offset_y, 1000.0f);
  EXPECT_EQ(m.width, 300.0f);
  EXPECT_EQ(m.height, 200.0f);
  EXPECT_EQ(m.shown_width, 300.0f) << "within 0.05 of the laid-out width";
  EXPECT_EQ(m.shown_height, 150.0f) << "the scene shows it shorter";
}

TEST(ScrollReports, HandlersRunAfterTheWalkInsideTheirActionContext) {
  Container c;
  const std::uint32_t second = add_node(*c.rt, c.panel, "other");
  c.rt->scroll.states.state(c.rt->tree.nodes[second].node_id).y_max = 10.0;
  c.rt->motion.clock = 7.5;
  c.rt->motion.reveal_animate = 1;
  // Only the list has this flag, and its context gets kind 1 where the other container gets 0.
  // Reveal and clock come from motion and are the same for both.
  c.state().phase.moved = true;
  std::vector<std::string> seen;
  const auto record = [&](std::string name) {
    // Copies name because the parameter is gone by the time the handler runs; seen and c outlive
    // the passes and are taken by reference.
    return base::Rc<MetricsFn>::make(MetricsFn([&seen, &c, name](const ScrollMetrics&) {
      const ActionContext& cx = current_action_context();
      seen.push_back(name + " " + std::to_string(cx.kind) + " " + std::to_string(cx.reveal) + " " +
                     std::to_string(cx.clock) + " " + std::to_string(cx.tree_changed));
      // Both reports were stored before the first call.
      EXPECT_TRUE(c.rt->scroll.states.find(c.rt->tree.nodes[c.list].node_id)->last_report.metrics);
    }));
  };
  handlers_of(*c.rt, c.list).on_scroll_metrics = record("list");
  handlers_of(*c.rt, second).on_scroll_metrics = record("other");
  EXPECT_TRUE(report_scroll_metrics(*c.rt));
  EXPECT_EQ(seen, (std::vector<std::string>{"list 1 1 7.500000 0", "other 0 1 7.500000 0"}));
  seen.clear();
  // A commit time equal to the motion clock is what turns tree_changed from 0 to 1.
  c.rt->commit.time = 7.5;
  c.rt->motion.clock = 7.5;
  // The metrics are the same as in the first pass, so both stored reports must be dropped for the
  // handlers to run again.
  c.state().last_report.metrics.reset();
  c.rt->scroll.states.find(c.rt->tree.nodes[second].node_id)->last_report.metrics.reset();
  EXPECT_TRUE(report_scroll_metrics(*c.rt));
  EXPECT_EQ(seen.back(), "other 0 1 7.500000 1") << "a frame that committed says so";
  EXPECT_EQ(current_action_context().clock, 0.0) << "the previous context is back";
}

// The threshold is 200, so the side changes at offset 800. Offset 0 leaves 1000 and queues true,
// 801 leaves 199 and queues false, 790 leaves 210 and queues true again. Offsets that stay on the
// same side, such as 795 with 205 left, queue nothing.
TEST(ScrollEndEvents, NearEndFiresOncePerApproachAndAgainOnlyAfterLeaving) {
  Container c;
  handlers_of(*c.rt, c.list).rare_mut().near_end = NearEndGroup{
      std::nullopt, 50.0f, shared_typed_handler<bool(bool)>([](int&, bool) { return true; })};
  struct Step {
    double offset;
    std::optional<bool> queued;  // the event's value, none when nothing is queued
  };
  // Threshold: the container's 200-unit height exceeds the slot's 50.
  const std::vector<Step> steps = {
      {0.0, true},   {100.0, std::nullopt}, {801.0, false}, {900.0, std::nullopt},
      {790.0, true}, {795.0, std::nullopt}, {850.0, false}, {1000.0, std::nullopt},
  };
  for (const Step& step : steps) {
    c.state().y = step.offset;
    // Drops the previous step's event, so the queue holds only what this pass adds. Which side was
    // last told survives the clearing.
    c.rt->input.input_queue.clear();
    queue_scroll_end_events(*c.rt);
    if (!step.queued) {
      EXPECT_TRUE(c.rt->input.input_queue.empty()) << step.offset;
      continue;
    }
    ASSERT_EQ(c.rt->input.input_queue.size(), 1u) << step.offset;
    const auto& e = std::get<input::ScrollAwayChange>(c.rt->input.input_queue[0].event);
    EXPECT_EQ(e.path, "panel/list");
    EXPECT_EQ(e.away, *step.queued) << step.offset;
  }
}

// An event's value is true when more than the threshold is left: 799 leaves 201 and gives true,
// 800 leaves exactly 200 and gives false.
TEST(ScrollEndEvents, NearEndThresholds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::optional<std::string> key;
    float threshold;
    // Goes into phase.end_mark and stands in for the maximum as the end. From 350 a target of 500
    // leaves 150, under 200, while a NaN target falls back to 1000 and leaves 650.
    std::optional<double> pending_target;
    double offset;
    bool more;
  };
  // The container is 200 high inside "panel" (600 high); the maximum is 1000.
  const std::vector<Case> cases = {
      {"no key: the container's height", std::nullopt, 10.0f, std::nullopt, 799.0, true},
      {"no key, at 200 left", std::nullopt, 10.0f, std::nullopt, 800.0, false},
      {"a larger slot threshold", std::nullopt, 300.0f, std::nullopt, 750.0, false},
      {"a NaN threshold takes the height", std::nullopt, nan, std::nullopt, 799.0, true},
      {"a key: the enclosing element's height", "panel", 10.0f, std::nullopt, 450.0, false},
      {"a key no element encloses", "nowhere", 10.0f, std::nullopt, 450.0, true},
      {"a pending target before the end", std::nullopt, 10.0f, 500.0, 350.0, false},
      {"a NaN pending target is the end", std::nullopt, 10.0f,
       std::numeric_limits<double>::quiet_NaN(), 350.0, true},
  };
  for (const Case& k : cases) {
    // A fresh container has told nothing yet, so its first pass queues an event for either side
    // and each case can expect exactly one.
    Container c;
    std::optional<base::Rc<std::string>> key;
    if (k.key) key = base::Rc<std::string>::make(*k.key);
    handlers_of(*c.rt, c.list).rare_mut().near_end = NearEndGroup{
        key, k.threshold, shared_typed_handler<bool(bool)>([](int&, bool) { return true; })};
    c.state().phase.end_mark = k.pending_target;
    c.state().y = k.offset;
    queue_scroll_end_events(*c.rt);
    ASSERT_EQ(c.rt->input.input_queue.size(), 1u) << k.name;
    EXPECT_EQ(std::get<input::ScrollAwayChange>(c.rt->input.input_queue[0].event).away, k.more)
        << k.name;
  }
}

// With 450 left, only a threshold below that gives true. Taking the outer group's 900 or the
// neighbour's 2000 would give false.
TEST(ScrollEndEvents, NearEndTakesTheDeepestEnclosingElementOfTheKey) {
  auto rt = make_runtime();
  const std::uint32_t outer = add_node(*rt, std::nullopt, "group");
  const std::uint32_t inner = add_node(*rt, outer, "group");
  const std::uint32_t list = add_node(*rt, inner, "list");
  const std::uint32_t beside = add_node(*rt, outer, "group-list");
  rt->tree.nodes[outer].size.y = 900.0f;
  rt->tree.nodes[inner].size.y = 400.0f;
  rt->tree.nodes[list].size.y = 100.0f;
  rt->tree.nodes[beside].size.y = 2000.0f;
  // Now its key matches too, and its path "group/group-list" begins with "group/group", yet it
  // does not enclose "group/group/list".
  rt->tree.nodes[beside].key = "group";  // a path that only shares a prefix
  ScrollState& state = rt->scroll.states.state(rt->tree.nodes[list].node_id);
  state.y_max = 1000.0;
  state.y = 550.0;
  handlers_of(*rt, list).rare_mut().near_end =
      NearEndGroup{base::Rc<std::string>::make("group"), 0.0f,
                   shared_typed_handler<bool(bool)>([](int&, bool) { return true; })};
  queue_scroll_end_events(*rt);
  ASSERT_EQ(rt->input.input_queue.size(), 1u);
  EXPECT_TRUE(std::get<input::ScrollAwayChange>(rt->input.input_queue[0].event).away)
      << "450 left is more than the inner group's 400, not the outer's 900";
}

TEST(ScrollEndEvents, ExitingContainersAndThoseWithoutStatesQueueNothing) {
  Container c;
  handlers_of(*c.rt, c.list).on_scroll_end =
      shared_typed_handler<bool(bool)>([](int&, bool) { return true; });
  // The exit is set on the parent, not on the container, so the pass has to look at enclosing
  // elements as well.
  c.rt->motion.presence[c.rt->tree.nodes[c.panel].node_id] = PresenceState::Exiting;
  queue_scroll_end_events(*c.rt);
  EXPECT_TRUE(c.rt->input.input_queue.empty()) << "inside a leaving element";
  // Makes the panel present again, so that the missing scroll state is the only reason left for an
  // empty queue.
  c.rt->motion.presence[c.rt->tree.nodes[c.panel].node_id] = PresenceState::Present;
  c.rt->scroll.states.erase(c.rt->tree.nodes[c.list].node_id);
  queue_scroll_end_events(*c.rt);
  EXPECT_TRUE(c.rt->input.input_queue.empty()) << "no scroll state";
}

// The key stays "b" for every case in the table, so the paths alone decide. An ancestor's path
// must end where a slash follows in the longer path, which rules out "a/b" for "a/bc", and a node
// is not its own ancestor.
TEST(ScrollReports, IsKeyedAncestor) {
  RetainedNode node;
  node.key = "b";
  const struct {
    const char* node_path;
    const char* path;
    bool ancestor;
  } cases[] = {
      {"a/b", "a/b/c", true},
      {"a/b/c", "a/b/c", false},
      {"a/bc", "a/b/c", false},
      {"a/b", "a/bc", false},
  };
  for (const auto& c : cases) {
    node.path = c.node_path;
    EXPECT_EQ(is_keyed_ancestor("b", c.path, node), c.ancestor) << c.node_path << " in " << c.path;
  }
  node.path = "a/b";
  EXPECT_FALSE(is_keyed_ancestor("c", "a/b/c", node)) << "another key";
}

}  // namespace
}  // namespace tarn
