/*
 * Tests the steps that turn a newly built element tree into the running one: finding where content
 * starts, deciding which nodes nobody can see, carrying motion over, and keeping modals and focus
 * in order. The first tests call the step functions on hand-built node lists. The others commit a
 * view twice or more through a runtime and compare the scene, the modal stack or the focus
 * afterwards. Where the element model cannot express a change, a test edits a copy of the
 * committed nodes and hands it to apply itself, together with the layout store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/flexgrid/style.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"
#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/commit/apply.h"
#include "tarn/runtime/commit/build_scratch.h"
#include "tarn/runtime/commit/commit_output.h"
#include "tarn/runtime/commit/content_start.h"
#include "tarn/runtime/commit/modal_focus.h"
#include "tarn/runtime/commit/tree_summary.h"
#include "tarn/runtime/commit/unseen_presence.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/frame/commit_records.h"
#include "tarn/runtime/frame/input_records.h"
#include "tarn/runtime/input/focus_change.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/tree/plain_records.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn::commit {
namespace {

using test::advance;
using test::commit;
using test::FnView;
using test::make_runtime;

El step_box(std::string key, float w, float h) {
  return El{}.key(std::move(key)).width(Dimension::points(w)).height(Dimension::points(h));
}

// Returns the first node in tree order with that key, or null. The pointer leads into the
// runtime's node list, so look the node up again after a commit.
const RetainedNode* keyed_node(const Runtime& rt, std::string_view key) {
  for (const RetainedNode& n : rt.tree.nodes)
    if (n.key == key) return &n;
  return nullptr;
}

// A missing node fails the test here and then counts as Present, so the caller's comparison can go
// on without a null pointer.
PresencePhase phase_of(const Runtime& rt, std::string_view key) {
  const RetainedNode* node = keyed_node(rt, key);
  EXPECT_NE(node, nullptr) << key;
  return node ? rt.motion.scene.presence_phase(node->node_id).phase : PresencePhase::Present;
}

Behaviour& behaviour(El& el) {
  return el.semantics_mut().behaviour_mut();
}

// A node of a hand-built list: a key, a parent and a box x0, y0, x1, y1.
RetainedNode laid(std::optional<std::uint32_t> parent, std::optional<std::string> key,
                  std::array<float, 4> box, float opacity = 1.0f) {
  RetainedNode n;
  n.parent = parent;
  n.key = std::move(key);
  n.laid_rect = box;
  // The size follows from the box, so the two cannot disagree in a hand-built node.
  n.size = Point{box[2] - box[0], box[3] - box[1]};
  n.opacity = opacity;
  return n;
}

TEST(ContentStart, PastTheFrameAndInsideTheStage) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> keys;  // each node's parent is the one before
    bool playground;
    std::uint32_t want;
  };
  // The wanted number is the index of the first node past the wrappers. With the playground open,
  // the frame at 0 and the stage at 1 are skipped, which gives 2; with it shut, only the frame is,
  // which gives 1. The stage's suffix has to read as a 32-bit number: "+7" does, while 4294967296
  // is one more than the largest and so the name is not taken for a stage.
  const std::vector<Case> cases = {
      {"no elements", {}, false, 0},
      {"no frame", {"app", "x"}, false, 0},
      {"the frame", {"tarn-frame", "app"}, false, 1},
      {"a stage", {"tarn-frame", "playground-stage-12", "app"}, true, 2},
      {"a stage with a plus", {"tarn-frame", "playground-stage-+7", "app"}, true, 2},
      {"a stage with a letter", {"tarn-frame", "playground-stage-x", "app"}, true, 1},
      {"a stage past 32 bits", {"tarn-frame", "playground-stage-4294967296", "app"}, true, 1},
      {"the closed playground", {"tarn-frame", "playground-closed", "app"}, true, 2},
      {"the margin passed over", {"playground-margin", "playground-margin", "app"}, true, 2},
      {"a stage, playground shut", {"tarn-frame", "playground-stage-12", "app"}, false, 1},
  };
  for (const Case& c : cases) {
    std::vector<RetainedNode> nodes;
    for (const auto& key : c.keys) {
      RetainedNode n;
      // Each node hangs from the one before it, so the list is a single chain and the index is
      // also the depth.
      if (!nodes.empty()) n.parent = static_cast<std::uint32_t>(nodes.size() - 1);
      n.key = key;
      nodes.push_back(std::move(n));
    }
    EXPECT_EQ(find_content_start(nodes, c.playground), c.want) << c.name;
  }
}

TEST(UnseenPresence, NodesNobodyCanSeeAreUnseenWhenNewOrMoving) {
  // A window of 100 × 100 with a scroll container of 100 × 50 at the top.
  struct Case {
    const char* name;
    std::array<float, 4> box;
    float opacity;
    double scroll_y;
    bool had_old;
    bool old_moving;
    std::uint8_t want;
  };
  // The container shows y from 0 to 50. A row at 60 to 80 is outside it, and scrolled by 30 it
  // shows at 30 to 50. A row at 0 to 20 scrolled by 30 ends up at -30 to -10 and is gone. The
  // opacity limit itself still counts as seen. A node that is neither new nor moving gets 0 even
  // when hidden, as it has no motion to skip.
  const std::vector<Case> cases = {
      {"in view", {0, 0, 100, 20}, 1.0f, 0, false, false, 0},
      {"below 1/512 opacity", {0, 0, 100, 20}, 0.001f, 0, false, false, 1},
      {"at 1/512 opacity", {0, 0, 100, 20}, kSeenOpacity, 0, false, false, 0},
      {"below the container's edge", {0, 60, 100, 80}, 1.0f, 0, false, false, 1},
      {"one point inside the edge", {0, 49, 100, 80}, 1.0f, 0, false, false, 0},
      {"scrolled into view", {0, 60, 100, 80}, 1.0f, 30, false, false, 0},
      {"scrolled out of view", {0, 0, 100, 20}, 1.0f, 30, false, false, 1},
      {"the offset clamps to the content", {0, 60, 100, 80}, 1.0f, 900, false, false, 0},
      {"hidden but settled", {0, 60, 100, 80}, 1.0f, 0, true, false, 0},
      {"hidden and moving", {0, 60, 100, 80}, 1.0f, 0, true, true, 1},
  };
  for (const Case& c : cases) {
    std::vector<RetainedNode> nodes;
    nodes.push_back(laid(std::nullopt, "list", {0, 0, 100, 50}));
    nodes[0].node_id = 1;
    nodes[0].semantics.emplace(base::Rc<Semantics>::make());
    nodes[0].semantics->make_mut().scroll = ScrollSetting::Scrolls;
    nodes.push_back(laid(0, "row", c.box, c.opacity));
    // The filler makes the content 80 high, so the furthest offset is 80 - 50 = 30 and a stored
    // 900 acts as 30. It is also in view in each case, which is why the list stays seen when the
    // row is not.
    nodes.push_back(laid(0, "filler", {0, 0, 100, 80}));
    ScrollTable states;
    states.state(1).y = c.scroll_y;
    // Gives for each new node its index in the old list, or nothing when the node is new.
    const std::vector<std::optional<std::uint32_t>> old_index = {
        std::nullopt, c.had_old ? std::optional<std::uint32_t>(0) : std::nullopt, std::nullopt};
    // Indexed by the old list and not by the new one: the row is node 1 now but was node 0 before,
    // so its flag sits at 0.
    const std::vector<std::uint8_t> moving = {static_cast<std::uint8_t>(c.old_moving ? 1 : 0)};
    const std::vector<std::uint8_t> unseen =
        unseen_presence(UnseenInputs{nodes, old_index, moving, {}, &states, 100.0f, 100.0f});
    EXPECT_EQ(unseen[1], c.want) << c.name;
    EXPECT_EQ(unseen[0], 0) << c.name << ": a seen child marks its ancestors seen";
  }
}

TEST(UnseenPresence, AChildOfAClippedAwayParentIsUnseen) {
  std::vector<RetainedNode> nodes;
  // The container has no height, so it clips the row away although the row's own box lies inside
  // the window. With no seen child to speak for it, the list is unseen too.
  nodes.push_back(laid(std::nullopt, "list", {0, 0, 100, 0}));
  nodes[0].node_id = 1;
  nodes[0].semantics.emplace(base::Rc<Semantics>::make());
  nodes[0].semantics->make_mut().scroll = ScrollSetting::Scrolls;
  nodes.push_back(laid(0, "row", {0, 0, 100, 20}));
  ScrollTable states;
  (void)states.state(1);
  // Two empty entries make both nodes new, so both get an answer.
  const std::vector<std::optional<std::uint32_t>> none(2);
  const std::vector<std::uint8_t> unseen =
      unseen_presence(UnseenInputs{nodes, none, {}, {}, &states, 100.0f, 100.0f});
  EXPECT_EQ(unseen, (std::vector<std::uint8_t>{1, 1}));
}

// A window of 100 × 100: a scroll container 50 high holding 40 rows of 20
// with a label each, so that rows 0 to 2 show; a faded box with a child in
// view; a box outside the window with a child inside it.
std::vector<RetainedNode> long_list() {
  std::vector<RetainedNode> nodes;
  nodes.push_back(laid(std::nullopt, "root", {0, 0, 100, 100}));
  nodes.push_back(laid(0, "list", {0, 0, 100, 50}));
  nodes[1].semantics.emplace(base::Rc<Semantics>::make());
  nodes[1].semantics->make_mut().scroll = ScrollSetting::Scrolls;
  // Row k lands at index 2 + 2k and its label at 3 + 2k, after the root at 0 and the list at 1.
  // Row 2 spans 40 to 60 and still shows its upper half; row 3 starts at 60 and is hidden.
  for (std::uint32_t k = 0; k < 40; ++k) {
    const float y = 20.0f * static_cast<float>(k);
    nodes.push_back(laid(1, "row", {0, y, 100, y + 20}));
    // The parent index is worked out before the label is added, so it names the row just pushed.
    nodes.push_back(
        laid(static_cast<std::uint32_t>(nodes.size() - 1), "label", {0, y, 50, y + 20}));
  }
  nodes.push_back(laid(0, "faded", {0, 60, 100, 100}, 0.0f));
  nodes.push_back(laid(static_cast<std::uint32_t>(nodes.size() - 1), "in faded", {0, 60, 100, 80}));
  nodes.push_back(laid(0, "outside", {200, 0, 300, 100}));
  nodes.push_back(laid(static_cast<std::uint32_t>(nodes.size() - 1), "inside", {0, 60, 10, 70}));
  // Ids are one more than the index, so the list at index 1 has id 2, the id under which the
  // scroll state is looked up.
  for (std::size_t i = 0; i < nodes.size(); ++i)
    nodes[i].node_id = i + 1;
  return nodes;
}

// The rows of `long_list` from the k-th on, by their indexes.
std::vector<std::uint32_t> rows_from(std::uint32_t k) {
  // Follows the layout of the list above: from row 3 the indexes are 8, 10, 12 and so on up to 80.
  std::vector<std::uint32_t> out;
  for (; k < 40; ++k)
    out.push_back(2 + 2 * k);
  return out;
}

std::vector<std::uint32_t> every_row() {
  return rows_from(0);
}

TEST(UnseenPresence, AFewMovingNodesAreAnsweredAsThePassOverEveryNodeAnswersThem) {
  const std::vector<RetainedNode> nodes = long_list();
  const auto n = static_cast<std::uint32_t>(nodes.size());
  // The last four nodes are the faded box, its child, the box outside and its child, in that
  // order, so counting back from the end gives 82 and 84 of 86.
  const std::uint32_t faded = n - 4;
  const std::uint32_t outside = n - 2;
  ScrollTable states;
  (void)states.state(2);
  // Every node new: each is answered, by the pass over the whole list.
  const std::vector<std::optional<std::uint32_t>> none(n);
  const std::vector<std::uint8_t> whole =
      unseen_presence(UnseenInputs{nodes, none, {}, {}, &states, 100.0f, 100.0f});
  struct Case {
    const char* name;
    std::vector<std::uint32_t> moving;
    std::vector<std::uint32_t> want_unseen;
  };
  // Index 22 is row 10 at y 200 and 33 is the label of row 15 at y 300, both far below the 50
  // points that show. The child of the faded box has full opacity of its own but is unseen through
  // its parent. The box outside the window counts as seen because its child lies inside.
  const std::vector<Case> cases = {
      {"a row in view and one scrolled away", {2, 22}, {22}},
      {"a label scrolled away", {33}, {33}},
      {"a faded box and its child", {faded, faded + 1}, {faded, faded + 1}},
      {"a box outside with a child inside", {outside}, {}},
      {"the list, seen by its box", {1}, {}},
      {"the root and rows scrolled away", {0, 40, 60, 80}, {40, 60, 80}},
      {"every row, too many for the few-node pass", every_row(), rows_from(3)},
  };
  // Each node keeps its index, so none is new and only the moving flags decide which are answered.
  std::vector<std::optional<std::uint32_t>> same(n);
  for (std::uint32_t i = 0; i < n; ++i)
    same[i] = i;
  // The same list in the same order, each node answered from its own old
  // index and the moving nodes named by the caller.
  const UnseenInputs in_place{nodes, {}, {}, {}, &states, 100.0f, 100.0f, true};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> moving(n, 0);
    for (const std::uint32_t i : c.moving)
      moving[i] = 1;
    const std::vector<std::uint8_t> unseen =
        unseen_presence(UnseenInputs{nodes, same, moving, {}, &states, 100.0f, 100.0f});
    std::vector<std::uint8_t> want(n, 0);
    for (const std::uint32_t i : c.want_unseen)
      want[i] = 1;
    EXPECT_EQ(unseen, want) << c.name;
    // The shorter way, given only the moving indexes, must agree with the pass over the list for
    // nodes that moved and for those that did not.
    EXPECT_EQ(unseen_presence_of(in_place, c.moving), want) << c.name << ": in place";
    // The third comparison is with the list taken as all new, where each node was answered: being
    // one of a few moving nodes must not change what counts as seen.
    for (const std::uint32_t i : c.moving)
      EXPECT_EQ(unseen[i], whole[i]) << c.name << ": node " << i;
  }
}

// The pass may be skipped only when no node is new and each moving node lies in a run that was
// kept. Node 1 moves here: with no kept run the pass is due, and with node 1 inside one it is not.
TEST(UnseenPresence, ThePassRunsWhenTheListGrowsOrAMovingNodeLeftTheKeptRuns) {
  const std::vector<std::optional<std::uint32_t>> same = {0, 1};
  const std::vector<std::optional<std::uint32_t>> grown = {0, 1, std::nullopt};
  const std::vector<std::uint8_t> still = {0, 0};
  const std::vector<std::uint8_t> moving = {0, 1};
  // A kept run that covers node 1 and leaves out node 0.
  const std::vector<ReuseRecord> kept_second = {ReuseRecord{1, 1, 1, 1, RunCarry::Copied}};
  EXPECT_FALSE(unseen_pass_due(2, same, still, {}));
  EXPECT_TRUE(unseen_pass_due(2, grown, still, {}));
  EXPECT_TRUE(unseen_pass_due(2, same, moving, {}));
  EXPECT_FALSE(unseen_pass_due(2, same, moving, kept_second));
  const std::vector<std::uint32_t> second = {1};
  const std::vector<std::uint32_t> both = {0, 1};
  EXPECT_FALSE(outside_kept_runs({}, {}));
  EXPECT_TRUE(outside_kept_runs(second, {}));
  EXPECT_FALSE(outside_kept_runs(second, kept_second));
  // Node 1 is covered but node 0 is not, and a single uncovered node is enough.
  EXPECT_TRUE(outside_kept_runs(both, kept_second));
}

TEST(CommitApplySteps, ARowAddedOutOfViewEntersWithoutPresence) {
  auto rt = make_runtime(400, 300);
  // The view reads this list by reference, so changing it between commits adds rows to the next
  // build.
  std::vector<float> rows = {0};
  FnView view([&] {
    El list = step_box("list", 400, 100);
    list.semantics_mut().scroll = ScrollSetting::Scrolls;
    for (std::size_t i = 0; i < rows.size(); ++i)
      list = std::move(list).child(
          step_box("row" + std::to_string(i), 400, 40).absolute_at(0, rows[i]));
    // The tail keeps the content 510 high in both commits, so adding the rows does not change how
    // far the list could scroll.
    return std::move(list).child(step_box("tail", 10, 10).absolute_at(0, 500));
  });
  commit(*rt, view);
  // The list shows 100 points. Row 1 at 50 to 90 is in view, row 2 at 300 to 340 is not, and both
  // are new in this commit.
  rows = {0, 50, 300};
  commit(*rt, view);
  EXPECT_EQ(phase_of(*rt, "row1"), PresencePhase::Entering) << "in view: fades in";
  EXPECT_EQ(phase_of(*rt, "row2"), PresencePhase::Present) << "out of view: there at once";
}

// A node still moving that a commit changes where nobody can see it takes
// its new looks at once; one in view moves to them. With one id twice in
// the lists the commit answers node by node, and answers alike.
TEST(CommitApplySteps, AMovingNodeNobodySeesTakesItsChangeAtOnce) {
  struct Case {
    const char* name;
    const char* key;
    bool twice;
    bool moves;
  };
  // Rows are 40 high, one below the other. Row 1 at 40 to 80 lies inside the 100 points that show,
  // and row 8 at 320 to 360 does not.
  const std::vector<Case> cases = {
      {"in view", "row1", false, true},
      {"scrolled away", "row8", false, false},
      {"in view, its id twice", "row1", true, true},
      {"scrolled away, its id twice", "row8", true, false},
  };
  for (const Case& c : cases) {
    auto rt = make_runtime(400, 300);
    FnView view([] {
      El list = step_box("list", 400, 100);
      list.semantics_mut().scroll = ScrollSetting::Scrolls;
      for (int i = 0; i < 10; ++i)
        list = std::move(list).child(
            step_box("row" + std::to_string(i), 400, 40).absolute_at(0, 40 * i));
      return list;
    });
    commit(*rt, view);
    // The element model sets no opacity yet: it is put on a copy of the
    // committed list by hand.
    const auto apply_opacity = [&](float opacity) {
      CommitOutput out;
      // The nodes are copied because the runtime's own list is still the old tree that apply
      // compares with. The layout store is moved, so the output has to reach apply.
      out.nodes = rt->tree.nodes;
      out.store = std::move(rt->layout);
      // The twin is added only while the key occurs once. The second call starts from a list that
      // already has both, and a third node would change the case being tested.
      if (c.twice &&
          std::ranges::count(out.nodes, std::optional<std::string>(c.key), &RetainedNode::key) == 1)
        out.nodes.push_back(*keyed_node(*rt, c.key));
      for (RetainedNode& n : out.nodes)
        if (n.key == c.key) n.opacity = opacity;
      apply(apply_records(*rt), view, std::move(out), HandlerCx{});
    };
    // This first change finds the node settled, so it starts a motion even out of view. That gives
    // the second change a moving node to meet, which is the situation under test.
    apply_opacity(0.5f);
    const std::uint64_t id = keyed_node(*rt, c.key)->node_id;
    ASSERT_TRUE(rt->motion.scene.store().is_moving(id, prop::kOpacity)) << c.name;
    apply_opacity(1.0f);
    // Back to full opacity: the row in view goes on moving, the hidden one arrives at once. The
    // goal is 1 either way, so only the route differs.
    EXPECT_EQ(rt->motion.scene.store().is_moving(id, prop::kOpacity), c.moves) << c.name;
    EXPECT_EQ(rt->motion.scene.store().goal_scalar(id, prop::kOpacity), 1.0f) << c.name;
  }
}

TEST(CommitApplySteps, AMotionResetStartsTheElementAndItsContentOver) {
  auto rt = make_runtime(400, 300);
  FnView view([] {
    return step_box("root", 400, 300)
        .child(step_box("panel", 100, 50).child(step_box("inner", 10, 10)))
        .child(step_box("other", 100, 50));
  });
  commit(*rt, view);
  // A running value of the element's own that a fresh scene node lacks.
  constexpr PropId kMarker = 200;
  // Puts the marker on three nodes, so the commit shows which of them keep their scene node and
  // which get a new one.
  for (const char* key : {"panel", "inner", "other"})
    rt->motion.scene.set_scalar(keyed_node(*rt, key)->node_id, kMarker, ValueKind::Fraction, 0.25f);
  const auto marked = [&](const char* key) {
    return rt->motion.scene.has_channel(keyed_node(*rt, key)->node_id, kMarker);
  };
  // The reset names the element by its path, and the content below it has to follow without being
  // named.
  rt->motion.resets.emplace(keyed_node(*rt, "panel")->path);
  commit(*rt, view);
  EXPECT_FALSE(marked("panel"));
  EXPECT_FALSE(marked("inner")) << "inside the element in the old tree";
  // A sibling keeps its marker, which shows that the reset stays within the named element.
  EXPECT_TRUE(marked("other"));
  EXPECT_EQ(phase_of(*rt, "panel"), PresencePhase::Entering) << "it enters again";
  EXPECT_EQ(rt->motion.resets.size(), 1u) << "the set is the asker's to clear";
}

// The element model sets no opacity yet, so the changed opacity is put on
// a copy of the committed tree by hand and applied.
TEST(CommitApplySteps, AnElementsTransitionMovesItsOpacity) {
  struct Case {
    const char* name;
    std::optional<TransitionSpec> transition;
    bool moving;
  };
  // The panel goes to half opacity in each case and the goal is the same; the transition decides
  // only whether it is still on its way a tenth of a second later.
  const std::vector<Case> cases = {
      {"the node spring", std::nullopt, true},
      {"an instant transition", TransitionSpec{0, TransitionSpec::kInstant, 0.0f, 0.0f}, false},
      {"a long spring", TransitionSpec{0, TransitionSpec::kSpring, 20.0f, 0.0f}, true},
  };
  for (const Case& c : cases) {
    auto rt = make_runtime(400, 300);
    FnView view([&] {
      El panel = step_box("panel", 100, 50);
      if (c.transition) panel = std::move(panel).transition(*c.transition);
      return step_box("root", 400, 300).child(std::move(panel));
    });
    commit(*rt, view);
    CommitOutput out;
    out.nodes = rt->tree.nodes;
    out.store = std::move(rt->layout);
    for (RetainedNode& n : out.nodes)
      if (n.key == "panel") n.opacity = 0.5f;
    apply(apply_records(*rt), view, std::move(out), HandlerCx{});
    const std::uint64_t id = keyed_node(*rt, "panel")->node_id;
    // Time has to pass before the check, so that a spring which is still moving is told from a
    // change that was over at once.
    advance(*rt, 0.1);
    EXPECT_EQ(rt->motion.scene.store().goal_scalar(id, prop::kOpacity), 0.5f) << c.name;
    EXPECT_EQ(rt->motion.scene.store().is_moving(id, prop::kOpacity), c.moving) << c.name;
  }
}

// A secure text that was shown in the clear and is hidden again puts
// everything at its place at once; the other cases let the panel fade.
TEST(CommitApplySteps, HidingARevealedSecretIsInstant) {
  // Makes a text node look as if it had been built with the given secure and reveal settings. It
  // is used on the old tree and on the new one, so that a change between the two can be set up.
  const auto set_secret = [](RetainedNode& n, bool is_secure, bool shown) {
    TextSpec& spec = n.text->make_mut();
    spec.secure = is_secure ? 1 : 0;
    TextExtras extras;
    extras.reveal = shown ? 1 : 0;
    spec.extras = base::Rc<TextExtras>::make(extras);
    // The node's bytes say what its records are, as the flatten writes them.
    mark_plain_records(n);
  };
  struct Case {
    const char* name;
    bool was_shown;
    bool shown;
    bool is_secure;
    bool moving;
  };
  // Only the first case is secure, shown before and hidden now. The last one hides a text too, but
  // without the secure mark that is no secret and the panel may fade.
  const std::vector<Case> cases = {
      {"shown, then hidden", true, false, true, false},
      {"hidden both times", false, false, true, true},
      {"shown both times", true, true, true, true},
      {"not secure", true, false, false, true},
  };
  for (const Case& c : cases) {
    auto rt = std::make_unique<Runtime>(400, 300, 1, 0, test::inter_text_context());
    FnView view([] {
      return step_box("root", 400, 300)
          .child(step_box("panel", 100, 50))
          .child(el::text("pass").key("secret"));
    });
    commit(*rt, view);
    // This edits the committed list itself, which is the old tree in the comparison; the copy made
    // further down becomes the new one.
    for (RetainedNode& n : rt->tree.nodes)
      if (n.key == "secret") set_secret(n, c.is_secure, c.was_shown);
    // The list edited by hand is summarised again, as every change of it is.
    refresh_tree_summary(SummaryCx{rt->tree, rt->motion, rt->paint, rt->modal});
    CommitOutput out;
    out.nodes = rt->tree.nodes;
    out.store = std::move(rt->layout);
    for (RetainedNode& n : out.nodes) {
      // The panel has nothing to do with the secret. Its fade is the probe: if the whole commit is
      // instant, even this node is not moving.
      if (n.key == "panel") n.opacity = 0.5f;
      if (n.key == "secret") set_secret(n, c.is_secure, c.shown);
    }
    apply(apply_records(*rt), view, std::move(out), HandlerCx{});
    const std::uint64_t id = keyed_node(*rt, "panel")->node_id;
    EXPECT_EQ(rt->motion.scene.store().is_moving(id, prop::kOpacity), c.moving) << c.name;
  }
}

TEST(CommitApplySteps, ATimedCommitFillsTheViewAndLayoutPhases) {
  auto rt = make_runtime(400, 300);
  FnView view([] { return step_box("root", 400, 300).child(step_box("panel", 100, 50)); });
  // Setting a budget is what has the phases timed, and this one is far larger than a commit could
  // take.
  rt->commit.budget_ms = 1e9;
  // The scratch belongs to the thread, and the commit runs on this same thread, so the reference
  // taken beforehand shows the times it writes.
  BuildScratch& scratch = tls_build_scratch();
  commit(*rt, view);
  EXPECT_GT(scratch.phases[static_cast<std::size_t>(CommitPhase::View)], 0.0);
  EXPECT_GT(scratch.phases[static_cast<std::size_t>(CommitPhase::Layout)], 0.0);
  EXPECT_GT(scratch.phases[static_cast<std::size_t>(CommitPhase::Apply)], 0.0);
}

TEST(CommitApplySteps, ModalsWhoseRootsLeftArePopped) {
  struct Case {
    const char* name;
    // Paths from the bottom of the stack to the top; an empty one stands for the dialog, which is
    // really in the tree.
    std::vector<std::string> stack;
    std::size_t left;
  };
  // Popping goes from the top and stops at the first modal whose root is still there. So a missing
  // one above the dialog is removed, leaving 1, while a missing one below it stays, leaving 2.
  const std::vector<Case> cases = {
      {"two stacked, both gone", {"tarn-frame/root/gone1", "tarn-frame/root/gone2"}, 0},
      {"the top gone, the lower kept", {"", "tarn-frame/root/gone"}, 1},
      {"the top kept", {"tarn-frame/root/gone", ""}, 2},
      {"none open", {}, 0},
  };
  for (const Case& c : cases) {
    auto rt = make_runtime(400, 300);
    FnView view([] { return step_box("root", 400, 300).child(step_box("dialog", 100, 50)); });
    commit(*rt, view);
    for (const std::string& path : c.stack)
      rt->modal.stack.push_back(ModalEntry{
          // The dialog's path is known only once a commit has built it, so the stack is filled
          // between the two commits.
          path.empty() ? std::string(keyed_node(*rt, "dialog")->path) : path, std::nullopt, 0});
    commit(*rt, view);
    EXPECT_EQ(rt->modal.stack.size(), c.left) << c.name;
  }
}

// A modal takes focus when it opens (its autofocus target, else its first
// field, else itself) and gives it back when it closes, unless what held
// focus before went away with it.
TEST(CommitApplySteps, AModalTakesFocusWhenItOpensAndGivesItBack) {
  struct Case {
    const char* name;
    bool field;
    bool autofocus;
    bool opener_stays;
    // The key expected to hold focus while the modal is open, then the key after it has closed,
    // where "-" means nothing.
    const char* inside;
    const char* after;
  };
  const std::vector<Case> cases = {
      {"the autofocus target before an earlier field", true, true, true, "ok", "opener"},
      {"else the first field", true, false, true, "field", "opener"},
      {"else the modal itself", false, false, true, "dialog", "opener"},
      {"focus given back to nothing that is left", false, true, false, "ok", "-"},
  };
  for (const Case& c : cases) {
    auto rt = make_runtime(400, 300);
    bool open = false;
    bool opener = true;
    // The view reads open and opener by reference, so a test step changes the flags and commits
    // again.
    FnView view([&] {
      El root = step_box("root", 400, 300);
      if (opener) root = std::move(root).child(step_box("opener", 50, 20).focusable(true));
      if (!open) return root;
      El dialog = step_box("dialog", 200, 100).modal();
      if (c.field) {
        El field = step_box("field", 100, 20).focusable(true);
        // Having an edit field is what makes the box count as a field; being focusable alone does
        // not.
        field.semantics_mut().edit_field.emplace();
        dialog = std::move(dialog).child(std::move(field));
      }
      // The button comes after the field in tree order, so when both are there only its autofocus
      // can bring it first.
      El ok = step_box("ok", 40, 20).focusable(true);
      if (c.autofocus) ok = std::move(ok).autofocus();
      return std::move(root).child(std::move(dialog).child(std::move(ok)));
    });
    const auto focused = [&] {
      const std::optional<std::uint32_t> at =
          focused_element(rt->tree.nodes, rt->focus_state.focus);
      return at ? *rt->tree.nodes[*at].key : std::string("-");
    };
    commit(*rt, view);
    // Focus has to be on the opener before the modal opens, or there would be nothing to give
    // back.
    focus_set(focus_move_records(*rt), std::string(keyed_node(*rt, "opener")->path), 1);
    open = true;
    commit(*rt, view);
    EXPECT_EQ(focused(), c.inside) << c.name;
    commit(*rt, view);
    EXPECT_EQ(focused(), c.inside) << c.name << ": a second commit keeps it";
    open = false;
    // In the last case the opener leaves in the same commit that closes the dialog, so the
    // remembered focus no longer leads to a node.
    opener = c.opener_stays;
    commit(*rt, view);
    EXPECT_EQ(focused(), c.after) << c.name;
    EXPECT_TRUE(rt->modal.stack.empty()) << c.name;
  }
}

TEST(CommitApplySteps, FocusOnADelegatingContainerMovesToItsFirstTarget) {
  struct Case {
    const char* name;
    bool delegates;
    const char* focused;
    const char* want;
  };
  // The first target in tree order is "second", since "inner" belongs to the focusable box around
  // it. Focus on the group or on its plain child therefore moves there, focus already on a target
  // stays, and without delegation the group keeps it.
  const std::vector<Case> cases = {
      {"on the container", true, "group", "second"},
      {"on a plain child", true, "plain", "second"},
      {"on a target", true, "first", "first"},
      {"no delegation", false, "group", "group"},
  };
  for (const Case& c : cases) {
    auto rt = make_runtime(400, 300);
    FnView view([&] {
      El group = step_box("group", 300, 200).focusable(true);
      behaviour(group).delegates_focus = c.delegates ? 1 : 0;
      El plain = step_box("plain", 10, 10).focusable(true);
      El first = step_box("first", 10, 10).focusable(true);
      behaviour(first).focus_target = 1;
      El nested = step_box("nested", 50, 50).focusable(true);
      El inner = step_box("inner", 10, 10).focusable(true);
      behaviour(inner).focus_target = 1;
      El second = step_box("second", 10, 10).focusable(true);
      behaviour(second).focus_target = 1;
      // "first" sits after "second" in tree order; "inner" answers to its own container.
      group = std::move(group)
                  .child(std::move(plain))
                  .child(std::move(nested).child(std::move(inner)))
                  .child(std::move(second))
                  .child(std::move(first));
      return step_box("root", 400, 300).child(std::move(group));
    });
    commit(*rt, view);
    // Focus is set on the element as asked; moving it on to the target is left to the commit that
    // follows.
    focus_set(focus_move_records(*rt), std::string(keyed_node(*rt, c.focused)->path), 1);
    commit(*rt, view);
    ASSERT_TRUE(rt->focus_state.focus.focused_key) << c.name;
    // Focus is held as a path, so it is compared with the path of the wanted node and not with its
    // key.
    EXPECT_EQ(*rt->focus_state.focus.focused_key, keyed_node(*rt, c.want)->path) << c.name;
  }
}

}  // namespace
}  // namespace tarn::commit
