/*
 * Exercises the commit step at two levels. Tables of cases drive the pure decision functions
 * directly: report text, zoom clamp, commit path, spring checks, height request and remembered
 * row. The other tests run whole commits on a runtime, where the view is a lambda that captures
 * locals by reference, so a test changes a local, commits again, and reads the retained tree,
 * motion scene, focus or scroll state. Animated results also need time to be advanced after the
 * commit that starts them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "platform/flexgrid/style.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"
#include "tarn/runtime/commit/apply.h"
#include "tarn/runtime/commit/build_scratch.h"
#include "tarn/runtime/commit/commit_output.h"
#include "tarn/runtime/commit/commit_path.h"
#include "tarn/runtime/commit/focus_decision.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/virtual_list/table.h"
#include "tarn/tests/clocked_window.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn::commit {
namespace {

using test::advance;
using test::commit;
using test::FnView;
using test::make_runtime;

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

// The key is what node_with_key later searches for, so boxes in one view need distinct keys. Sizes
// are fixed points, which keeps layout results independent of content.
El box(std::string key, float w, float h) {
  return El{}.key(std::move(key)).width(Dimension::points(w)).height(Dimension::points(h));
}

// Colours travel through the motion store in Oklab, so they come back
// within rounding.
bool near(std::optional<Color> got, Color want) {
  // A missing colour counts as not near. A negative check therefore passes on nothing at all, and
  // callers that expect a mismatch must first assert that a colour exists.
  return got && std::fabs(got->r - want.r) < 1e-4f && std::fabs(got->g - want.g) < 1e-4f &&
         std::fabs(got->b - want.b) < 1e-4f && std::fabs(got->a - want.a) < 1e-4f;
}

// Finds detached nodes too, as long as they are still in the list. The pointer aims into the
// tree's own node list, so look the node up again after a commit, or copy its id or rect
// beforehand.
const RetainedNode* node_with_key(const Runtime& rt, std::string_view key) {
  for (const RetainedNode& n : rt.tree.nodes)
    if (n.key == key) return &n;
  return nullptr;
}

TEST(CommitBudget, LineNamesTotalBudgetPhasesAndTheLargest) {
  struct Case {
    CommitReport report;
    std::string want;
  };
  // The share is taken of the total, not of the phases' sum: 1.0 of 2.345 ms gives 43%. Text time
  // is part of layout but competes on its own: with layout 2.0 and text 1.5 of 3.0 ms, text is
  // named at 50%, where the whole of layout would have won. In a three-way tie at 1.0 ms apply is
  // named, and when the phases are all zero the clause is left out.
  const std::vector<Case> cases = {
      {{{1.0, 0.9, 0.3, 0.4}, 2.345, 1.0, {}, 0},
       "tarn: commit took 2.3 ms, over TARN_COMMIT_BUDGET_MS=1: view 1.0, layout 0.9 (text 0.3), "
       "apply 0.4 ms; most in the view (43%)\n"},
      {{{1.0, 0.9, 0.3, 0.4}, 2.345, 1.5, CommitReason::Poll | CommitReason::Relayout, 1},
       "tarn: commit took 2.3 ms, over TARN_COMMIT_BUDGET_MS=1.5: view 1.0, layout 0.9 (text "
       "0.3), apply 0.4 ms; most in the view (43%); committed for poll, relayout (1 more over "
       "budget since the last line)\n"},
      {{{0.5, 2.0, 1.5, 0.0}, 3.0, 1.0, CommitReason::Route | CommitReason::Instant, 0},
       "tarn: commit took 3.0 ms, over TARN_COMMIT_BUDGET_MS=1: view 0.5, layout 2.0 (text 1.5), "
       "apply 0.0 ms; most in text (50%); committed for route, instant\n"},
      {{{1.0, 1.0, 0.0, 1.0}, 4.0, 2.0, {}, 0},
       "tarn: commit took 4.0 ms, over TARN_COMMIT_BUDGET_MS=2: view 1.0, layout 1.0 (text 0.0), "
       "apply 1.0 ms; most in apply (25%)\n"},
      {{{0.0, 0.0, 0.0, 0.0}, 4.0, 2.0, {}, 0},
       "tarn: commit took 4.0 ms, over TARN_COMMIT_BUDGET_MS=2: view 0.0, layout 0.0 (text 0.0), "
       "apply 0.0 ms\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(commit_report_text(c.report), c.want);
}

TEST(CommitBudget, AnUnwritableLineIsDropped) {
  // This device opens normally but fails writes for lack of space, so the failure shows up while
  // writing or flushing. There is no expectation after the call: the test passes when printing
  // returns and the process survives.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  print_commit_report(full, CommitReport{{1, 1, 0, 1}, 9, 1, CommitReasons::from_bits(0xffff), 3});
  std::fclose(full);
}

TEST(CommitBudget, OneLineASecondThenTheSuppressedCount) {
  auto rt = make_runtime();
  FnView view([] { return box("root", 10, 10); });
  // One millionth of a microsecond is a budget that a real commit exceeds, so both commits below
  // qualify for a line and just the rate limit can hold the second one back.
  rt->commit.budget_ms = 1e-9;
  ::testing::internal::CaptureStderr();
  commit(*rt, view);
  commit(*rt, view);
  const std::string first = ::testing::internal::GetCapturedStderr();
  // Counting newlines counts lines. Both commits must fall within the same second for this to
  // hold, which is why they run back to back.
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1) << first;
  EXPECT_TRUE(first.starts_with("tarn: commit took ")) << first;

  // An empty budget turns reporting off, which differs from a budget of zero.
  rt->commit.budget_ms.reset();
  ::testing::internal::CaptureStderr();
  commit(*rt, view);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(CommitZoom, ClampsToTheUsableRange) {
  struct Case {
    float asked;
    float want;
  };
  // Finite requests are held to 0.1 through 10, so -3 becomes 0.1 and 50 becomes 10. Infinity does
  // not go to the upper bound: like NaN, it falls back to 1.
  const std::vector<Case> cases = {
      {0.0f, 0.1f},
      {50.0f, 10.0f},
      {1.25f, 1.25f},
      {std::numeric_limits<float>::infinity(), 1.0f},
      {std::numeric_limits<float>::quiet_NaN(), 1.0f},
      {-3.0f, 0.1f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(clamp_commit_zoom(c.asked), c.want) << c.asked;
}

TEST(CommitPathChoice, RelayoutOnlyWhenAskedAndTheTreeMayBeReused) {
  // The baseline passes each reuse condition: mounted, no urgency, not forced, a matching pair of
  // scales and a matching pair of node counts. A case then breaks a pair by changing one half of
  // it.
  const ReuseConditions reusable{true, 0, false, 2.0f, 2.0f, 5, 5};
  // The three flags are, in order, relayout, fresh content and list windows.
  const CommitAsk relayout{true, false, false};
  struct Case {
    const char* name;
    ReuseConditions reuse;
    CommitAsk ask;
    CommitPath want;
  };
  // Works on a copy, so each altered case departs from the baseline in one field and a failure
  // points at that condition.
  auto with = [&](auto change) {
    ReuseConditions r = reusable;
    change(r);
    return r;
  };
  const CommitAsk lists{false, false, true};
  // Build is the fallback, also when nothing is asked. Fresh content overrides both cheaper paths,
  // and a failed reuse condition does too. Urgency 2 still allows a relayout, while 3 and 4 force
  // a build.
  const std::vector<Case> cases = {
      {"reusable, relayout asked", reusable, relayout, CommitPath::Relayout},
      {"nothing asked", reusable, {false, false, false}, CommitPath::Build},
      {"fresh content", reusable, {true, true, false}, CommitPath::Build},
      {"list windows alone", reusable, lists, CommitPath::Remount},
      {"list windows, fresh content", reusable, {false, true, true}, CommitPath::Build},
      {"list windows, urgency 3", with([](auto& r) { r.urgency = 3; }), lists, CommitPath::Build},
      {"list windows, not mounted", with([](auto& r) { r.mounted = false; }), lists,
       CommitPath::Build},
      {"not mounted", with([](auto& r) { r.mounted = false; }), relayout, CommitPath::Build},
      {"urgency 3", with([](auto& r) { r.urgency = 3; }), relayout, CommitPath::Build},
      {"urgency 4", with([](auto& r) { r.urgency = 4; }), relayout, CommitPath::Build},
      {"urgency 2", with([](auto& r) { r.urgency = 2; }), relayout, CommitPath::Relayout},
      {"forced", with([](auto& r) { r.force_full_build = true; }), relayout, CommitPath::Build},
      {"scale moved", with([](auto& r) { r.scale = 1.5f; }), relayout, CommitPath::Build},
      {"node count", with([](auto& r) { r.node_count = 6; }), relayout, CommitPath::Build},
  };
  for (const Case& c : cases)
    EXPECT_EQ(choose_commit_path(c.reuse, c.ask), c.want) << c.name;
}

TEST(CommitPathChoice, ARelayoutFrameDoesNotCallTheView) {
  auto rt = make_runtime(400, 300);
  FnView view([] { return box("root", 100, 50); });
  commit(*rt, view);
  EXPECT_EQ(view.calls, 1);
  // The new width gives the relayout something visible to do, so the test can tell a real layout
  // pass from a skipped frame.
  rt->set_window_metrics(600, 300, 1.0f);
  commit(*rt, view, 0, CommitReason::Relayout);
  EXPECT_EQ(view.calls, 1);
  // The root box asks for 100 points, yet it is laid out to the window's width.
  EXPECT_EQ(rt->tree.nodes.front().laid_rect[2], 600.0f) << "the frame took the new width";
  commit(*rt, view);
  EXPECT_EQ(view.calls, 2);
}

// Durations are halved but do not drop below 0.1: 0.5 gives 0.25, while 0.1 would give 0.05 and
// comes back as 0.1. NaN is not rejected and gives 0.1 as well. A duration of 30000 dies with the
// same message as a negative one, so there is an upper limit too, and bounce excludes both of its
// ends.
TEST(CommitApply, SpringChecks) {
  EXPECT_EQ(checked_half_duration(kJumpSpring), kJumpSpring.duration);
  EXPECT_EQ(checked_half_duration({0.5f, 0.2f}), 0.25f);
  EXPECT_EQ(checked_half_duration({0.1f, 0.0f}), 0.1f);
  EXPECT_EQ(checked_half_duration({std::numeric_limits<float>::quiet_NaN(), 0.0f}), 0.1f);
  EXPECT_FLOAT_EQ(marked_layout_spring({0.5f, 0.0f}).duration, 0.39f);
  EXPECT_DEATH((void)checked_half_duration({30000.0f, 0.0f}),
               "spring duration must be positive seconds");
  // The death message is matched as a regular expression, hence the escaped parentheses.
  EXPECT_DEATH((void)checked_half_duration({0.3f, 1.0f}), "spring bounce must be in \\(-1, 1\\)");
  EXPECT_DEATH((void)checked_half_duration({0.3f, -1.0f}), "spring bounce must be in \\(-1, 1\\)");
  EXPECT_DEATH((void)marked_layout_spring({-1.0f, 0.0f}),
               "spring duration must be positive seconds");
}

TEST(CommitApply, InstantOnTheFirstCommitAndUnderUrgency) {
  struct Case {
    bool first;
    std::uint8_t urgency;
    bool want;
  };
  // The one combination that animates is a later commit at urgency 0.
  for (const Case c : {Case{true, 0, true}, Case{false, 0, false}, Case{false, 1, true},
                       Case{false, 2, true}, Case{false, 3, true}})
    EXPECT_EQ(commit_is_instant(c.first, c.urgency), c.want) << c.first << int(c.urgency);
}

TEST(CommitApply, RootHeightRoundsUpToDevicePixels) {
  struct Case {
    float height;
    float scale;
    std::optional<float> last;
    std::optional<float> want;
  };
  // Height is rounded up in device pixels and then turned back: 100.2 at scale 2 is 200.4 pixels,
  // so 201, so 100.5. An empty result means no request is needed, because the rounded height
  // matches the last one asked for or, without one, the window's 100. That is why 100.6 with a
  // last request of 101 yields nothing. An empty root still asks for 1, not 0.
  const std::vector<Case> cases = {
      {100.2f, 2.0f, std::nullopt, 100.5f},
      {100.0004f, 1.0f, std::nullopt, std::nullopt},  // within the tolerance of the window's 100
      {100.6f, 1.0f, 101.0f, std::nullopt},
      {0.0f, 1.0f, 50.0f, 1.0f},
      {120.0f, 1.5f, 100.0f, 120.0f},
  };
  for (const Case& c : cases)
    EXPECT_EQ(content_height_request(c.height, c.scale, c.last, 100.0f), c.want) << c.height;
}

TEST(CommitApply, FirstCommitIsInstantAndAColourChangeAnimates) {
  auto rt = make_runtime(400, 300);
  Color fill = kRed;
  FnView view([&] { return box("root", 400, 300).child(box("panel", 100, 50).background(fill)); });
  commit(*rt, view);
  // Copies the id rather than keeping the node, since the same element keeps its id over the
  // commits below and the scene is addressed by it.
  const std::uint64_t id = node_with_key(*rt, "panel")->node_id;
  EXPECT_TRUE(near(rt->motion.scene.color(id, prop_of(MotionChannel::FillColor)), kRed))
      << "set at once";
  EXPECT_EQ(rt->motion.scene.presence_phase(id).phase, PresencePhase::Present);

  fill = kBlue;
  commit(*rt, view);
  advance(*rt, 0.05);
  const std::optional<Color> midway = rt->motion.scene.color(id, prop_of(MotionChannel::FillColor));
  // Without this, a missing colour would satisfy both negative checks that follow.
  ASSERT_TRUE(midway);
  EXPECT_FALSE(near(midway, kRed));
  EXPECT_FALSE(near(midway, kBlue));
  // Two seconds outlast the spring, so the colour has arrived at its target.
  advance(*rt, 2.0);
  EXPECT_TRUE(near(rt->motion.scene.color(id, prop_of(MotionChannel::FillColor)), kBlue));

  fill = kRed;
  // No time is advanced after this commit, so the colour can match just because urgency 1 skips
  // the animation.
  commit(*rt, view, 1);
  EXPECT_TRUE(near(rt->motion.scene.color(id, prop_of(MotionChannel::FillColor)), kRed))
      << "urgent commits are instant";
}

// A first commit mounts every node with its radii and opacity as the
// scene's base values and opens no track for them; a later change moves
// from the mounted value.
TEST(CommitApply, FirstCommitMountsRadiiAndOpacityAsBaseValues) {
  struct Case {
    const char* name;
    float radius;
    float opacity;
  };
  const Case cases[] = {
      {"plain", 0.0f, 1.0f}, {"rounded", 8.0f, 1.0f}, {"faded", 0.0f, 0.5f}, {"both", 6.0f, 0.25f}};
  for (const Case& c : cases) {
    // A new runtime for each case, because a second commit on a shared one would no longer be a
    // first commit.
    auto rt = make_runtime(400, 300);
    float radius = c.radius;
    float opacity = c.opacity;
    FnView view([&] {
      return box("root", 400, 300)
          .child(box("panel", 100, 50).background(kRed).radius(radius).opacity(opacity));
    });
    commit(*rt, view);
    const std::uint64_t id = node_with_key(*rt, "panel")->node_id;
    const Scene& scene = rt->motion.scene;
    // Reading the value alone could not tell a base value from a track that already stands at its
    // target, so the absence of a track is checked separately.
    EXPECT_FALSE(scene.store().has_track(id, prop::kRadius)) << c.name;
    EXPECT_FALSE(scene.store().has_track(id, prop::kOpacity)) << c.name;
    EXPECT_EQ(scene.value(id, prop::kRadius)->at(0), c.radius) << c.name;
    EXPECT_EQ(scene.value(id, prop::kOpacity)->at(0), c.opacity) << c.name;

    // The two properties move in opposite directions, and halving keeps opacity above zero. For
    // "both", radius goes from 6 to 16 and opacity from 0.25 to 0.125, so the early readings must
    // lie strictly between those ends.
    radius = c.radius + 10.0f;
    opacity = c.opacity / 2.0f;
    commit(*rt, view);
    advance(*rt, 0.05);
    const float r = scene.value(id, prop::kRadius)->at(0);
    const float o = scene.value(id, prop::kOpacity)->at(0);
    EXPECT_GT(r, c.radius) << c.name;
    EXPECT_LT(r, radius) << c.name;
    EXPECT_LT(o, c.opacity) << c.name;
    EXPECT_GT(o, opacity) << c.name;
    advance(*rt, 2.0);
    // Exact equality is intended: a finished move lands on its target and not merely close to it.
    EXPECT_EQ(scene.value(id, prop::kRadius)->at(0), radius) << c.name;
    EXPECT_EQ(scene.value(id, prop::kOpacity)->at(0), opacity) << c.name;
  }
}

TEST(CommitApply, ARemovedRowFadesOutThenLeaves) {
  auto rt = make_runtime(400, 300);
  bool with_row = true;
  FnView view([&] {
    El root = box("root", 400, 300);
    // The row comes before "other", so its removal also shifts the position of a sibling that
    // stays.
    if (with_row) root = std::move(root).child(box("row", 100, 20).child(box("cell", 10, 10)));
    return std::move(root).child(box("other", 100, 20));
  });
  commit(*rt, view);
  with_row = false;
  commit(*rt, view);
  const RetainedNode* row = node_with_key(*rt, "row");
  ASSERT_NE(row, nullptr) << "kept while its exit runs";
  EXPECT_TRUE(row->detached);
  // A leaving row is still drawn from the tree but must no longer react to input, so its handlers
  // are dropped at once.
  EXPECT_FALSE(row->handlers);
  EXPECT_EQ(rt->motion.scene.presence_phase(row->node_id).phase, PresencePhase::Exiting);
  const RetainedNode* cell = node_with_key(*rt, "cell");
  ASSERT_NE(cell, nullptr) << "children leave with their parent";
  // The parent link is an index into the node list. Carrying leavers into a rebuilt list moves
  // them, so a link that was not rewritten would name some other node.
  EXPECT_EQ(rt->tree.nodes[*cell->parent].key, "row") << "re-linked to the carried parent";
  // Lookup by path skips a detached node even though it is still in the list.
  EXPECT_FALSE(find_element_by_path(rt->tree, rt->motion, rt->paint, row->path));

  // Time for the exit to finish. Two commits follow before the check, so the test does not pin
  // down which of them drops the nodes.
  advance(*rt, 1.0);
  commit(*rt, view);
  commit(*rt, view);
  EXPECT_EQ(node_with_key(*rt, "row"), nullptr);
  EXPECT_EQ(node_with_key(*rt, "cell"), nullptr);
}

// Rows that leave stay in the tree while they fade, but their layout
// slots go with the layout: once the store compacts past them, a window
// resize lays the staying tree out again without them, and they stay
// where they stood, at the size they had.
TEST(CommitApply, LeavingRowsKeepTheirBoxesThroughAResizeAfterTheStoreCompacted) {
  auto rt = make_runtime(400, 300);
  bool with_rows = true;
  FnView view([&] {
    // Percent sizes make the root follow the window, which the resize below depends on.
    El root = El{}.key("root").width(Dimension::percent(1.0f)).height(Dimension::percent(1.0f));
    if (with_rows)
      for (int i = 0; i < 80; ++i)
        root = std::move(root).child(box("row" + std::to_string(i), 100, 2));
    return std::move(root).child(box("other", 100, 20));
  });
  commit(*rt, view);
  with_rows = false;
  commit(*rt, view);
  const RetainedNode* last = node_with_key(*rt, "row79");
  ASSERT_NE(last, nullptr) << "kept while its exit runs";
  ASSERT_TRUE(last->detached);
  // With the rows gone the view has two elements, so a count under 80 shows that slots of leaving
  // rows were released. Otherwise the resize below would not test the compacted case.
  ASSERT_LT(rt->layout.nodes.size(), 80u) << "the store compacted past the leaving rows";
  // A copy, because the next commit may move or replace the node that the pointer names.
  const Corners before = last->laid_rect;

  rt->set_window_metrics(600, 300, 1.0f);
  commit(*rt, view, 0, CommitReason::Relayout);
  EXPECT_EQ(rt->tree.nodes.front().laid_rect[2], 600.0f) << "the staying tree took the new width";
  last = node_with_key(*rt, "row79");
  ASSERT_NE(last, nullptr) << "still leaving";
  EXPECT_EQ(last->laid_rect, before);
}

// The tree's id, path and key tables name the nodes of its list and no
// others.
void expect_tables_index_the_list(const RetainedTree& tree, const char* when) {
  // Equal sizes plus a successful lookup of each node rule out stale entries in the id and path
  // tables. The key table gets no size check, since a node may have no key, so leftover keys must
  // be tested for by the caller.
  EXPECT_EQ(tree.node_ids.size(), tree.nodes.size()) << when;
  EXPECT_EQ(tree.path_ids.size(), tree.nodes.size()) << when;
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    const RetainedNode& n = tree.nodes[i];
    EXPECT_EQ(tree.node_ids.at(n.node_id), i) << when << ": " << n.path;
    EXPECT_EQ(tree.path_ids.find(n.path), n.node_id) << when << ": " << n.path;
    if (n.key) {
      EXPECT_TRUE(tree.key_index.contains(*n.key)) << when << ": " << n.path;
    }
  }
}

// Rebuilding an unchanged view keeps the tables; an exit that ended in a
// frame since the last commit leaves them for the next commit to refill.
TEST(CommitApply, TheTreeTablesFollowRebuildsAndAnExitThatEndedInAFrame) {
  test::ViewWindow app;
  bool with_row = true;
  app.view = [&] {
    El root = box("root", 400, 300);
    if (with_row) root = std::move(root).child(box("row", 100, 20).child(box("cell", 10, 10)));
    return std::move(root).child(box("other", 100, 20));
  };
  app.show();
  // The runtime cannot see a captured local change, so the test marks the window dirty itself to
  // make the next frame commit.
  app.rt->commit.dirty = 1;
  app.frame();
  expect_tables_index_the_list(app.rt->tree, "rebuilt unchanged");
  with_row = false;
  app.rt->commit.dirty = 1;
  app.frame();
  ASSERT_NE(node_with_key(*app.rt, "row"), nullptr) << "kept while its exit runs";
  expect_tables_index_the_list(app.rt->tree, "while the row leaves");
  // No commit is requested here, so the row leaves the list when its exit ends within a frame, and
  // the tables are checked after the commit that follows.
  app.settle();
  ASSERT_EQ(node_with_key(*app.rt, "row"), nullptr);
  app.rt->commit.dirty = 1;
  app.frame();
  expect_tables_index_the_list(app.rt->tree, "rebuilt after the exit ended");
  // The helper above does not notice leftover keys, so the removed ones are named here.
  EXPECT_FALSE(app.rt->tree.key_index.contains("row"));
  EXPECT_FALSE(app.rt->tree.key_index.contains("cell"));
}

TEST(CommitApply, UrgencyThreeDropsALeaverAtOnce) {
  auto rt = make_runtime(400, 300);
  bool with_row = true;
  FnView view([&] {
    El root = box("root", 400, 300);
    if (with_row) root = std::move(root).child(box("row", 100, 20));
    return root;
  });
  commit(*rt, view);
  with_row = false;
  commit(*rt, view, 3);
  const RetainedNode* row = node_with_key(*rt, "row");
  ASSERT_NE(row, nullptr) << "carried for one more commit";
  // The scene has already forgotten the row, so no exit runs. The node goes with the next commit,
  // without any time being advanced.
  EXPECT_EQ(rt->motion.scene.slot_of(row->node_id), kNone);
  commit(*rt, view);
  EXPECT_EQ(node_with_key(*rt, "row"), nullptr);
}

TEST(CommitApply, FocusLeavesARemovedElementForItsSuccessor) {
  auto rt = make_runtime(400, 300);
  std::vector<std::string> keys = {"a", "b", "c"};
  FnView view([&] {
    El list = box("list", 400, 300);
    for (const std::string& k : keys)
      list = std::move(list).child(box(k, 100, 20).focusable(true));
    return list;
  });
  commit(*rt, view);
  // The path is copied into a string of its own because the node it belongs to is about to be
  // removed.
  focus_set(focus_move_records(*rt), std::string(node_with_key(*rt, "b")->path), 1);
  keys = {"a", "c"};
  commit(*rt, view);
  ASSERT_TRUE(rt->focus_state.focus.focused_key);
  // Despite its name, focused_key holds an element's path, so it is compared with one.
  EXPECT_EQ(*rt->focus_state.focus.focused_key, node_with_key(*rt, "c")->path)
      << "the next one after it";

  // The focused "c" was last, so there is no later element to take over and focus falls back to
  // "a".
  keys = {"a"};
  commit(*rt, view);
  ASSERT_TRUE(rt->focus_state.focus.focused_key);
  EXPECT_EQ(*rt->focus_state.focus.focused_key, node_with_key(*rt, "a")->path)
      << "else the one before";
}

TEST(CommitApply, ANewScrollContainerGetsAScrollStateThatOutlivesRebuilds) {
  auto rt = make_runtime(400, 300);
  FnView view([] {
    // A row of 900 in a list of 300 leaves 600 to scroll, so the offset of 120 set below is within
    // range.
    El list = box("list", 400, 300).child(box("row", 400, 900));
    list.semantics_mut().scroll = ScrollSetting::Scrolls;
    return list;
  });
  commit(*rt, view);
  const std::uint64_t id = node_with_key(*rt, "list")->node_id;
  ScrollState* state = rt->scroll.states.find(id);
  ASSERT_NE(state, nullptr);
  state->y = 120.0;
  commit(*rt, view);
  // The state is looked up by node id, which the rebuild preserves. The pointer is fetched again
  // in case the table moved its entries.
  ASSERT_NE(rt->scroll.states.find(id), nullptr);
  EXPECT_EQ(rt->scroll.states.find(id)->y, 120.0);
  EXPECT_EQ(rt->scroll.states.find(node_with_key(*rt, "row")->node_id), nullptr);
}

TEST(CommitFocus, AListRemembersItsFocusedRow) {
  // Built by hand to match the path strings: the parents are indices into this vector, and the
  // button sits inside the row, so finding the row means climbing from it.
  std::vector<RetainedNode> nodes(3);
  nodes[0].path = "list";
  nodes[1].parent = 0;
  nodes[1].path = "list/r1";
  nodes[1].key = "r1";
  nodes[2].parent = 1;
  nodes[2].path = "list/r1/btn";
  nodes[2].key = "btn";
  struct Case {
    std::optional<std::string_view> focused;
    std::optional<std::string> stored;
    std::optional<std::string> want;
  };
  // The row is the list's direct child on the way to the focus, so the button yields "r1".
  // "lists/r1" shares leading text with "list" but is not inside it. Of rows without a node, "r9"
  // is accepted because the list's row keys contain it and "r7" because it was already stored.
  // "zz" is neither, so the memory is cleared.
  const std::vector<Case> cases = {
      {"list/r1/btn", std::nullopt, "r1"}, {"list/r1", "r7", "r1"},
      {"list", "r7", std::nullopt},  // not strictly inside
      {"lists/r1", "r7", std::nullopt},    {std::nullopt, "r7", std::nullopt},
      {"list/r7/x", "r7", "r7"},  // scrolled out of the window: kept
      {"list/r9/x", "r7", "r9"},           {"list/zz", "r7", std::nullopt},
  };
  for (const Case& c : cases) {
    ListEntry entry;
    // Holds "r8" and "r9" but not "r7", so keeping "r7" can come just from the stored value.
    entry.list.row_keys = {"r8", "r9"};
    entry.focused_row = c.stored;
    update_focused_row(entry, "list", nodes, c.focused);
    EXPECT_EQ(entry.focused_row, c.want) << c.focused.value_or("(none)");
  }
}

}  // namespace
}  // namespace tarn::commit
