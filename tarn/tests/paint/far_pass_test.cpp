#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/motion/flights.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/display_list.h"
#include "tarn/runtime/paint/keep/in_place.h"
#include "tarn/runtime/paint/state.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/node_index.h"
#include "tarn/tests/paint/pass_fixture.h"
#include "tarn/tests/paint/test_icons.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

using test::box;
using test::FnView;
using test::kAccent;
using test::kInk;
using test::kPanel;

constexpr int kRows = 60;
constexpr float kListRowHeight = 40.0f;

// What a row of the list holds beyond its label and its dot: its dot
// draws a shadow or is turned; its label is an edit field; or the row
// itself draws a shadow, is placed in view at the second row's place, is
// drawn over the others, scrolls its content, is pressed to a scale, or is
// entering.
enum class RowExtra : std::uint8_t {
  None,
  Shadow,
  Turned,
  Field,
  RowShadow,
  InView,
  Raised,
  Scrolls,
  Pressed,
  Entering
};

// The list's state: the label texts, and the row with something beyond
// its box.
struct ListState {
  std::vector<std::string> labels;
  int extra_row = -1;
  RowExtra extra = RowExtra::None;
  // A badge drawn before the list, and the list's background.
  bool badge = false;
  Color panel = kPanel;
  // Each row shows hover, and its dot is a tinted icon.
  bool dressed = false;
};

// A list 300 x 200 points of sixty rows 40 points high, each a box with a
// label and a dot, scrolling in a window 320 x 200: five rows are in view.
El long_list(const ListState& state) {
  El list = box("list", 300, 200).background(state.panel).clip();
  list.semantics_mut().scroll = ScrollSetting::Scrolls;
  for (int k = 0; k < kRows; ++k) {
    const std::string n = std::to_string(k);
    El dot = box("dot" + n, 8, 8).background(kAccent);
    if (state.dressed) dot = std::move(dot).icon(test_icons::kSquare).color(kInk);
    if (k == state.extra_row && state.extra == RowExtra::Shadow) {
      dot = std::move(dot).shadow({.offset_y = -60.0f, .blur = 8.0f, .color = kInk});
    }
    const bool extra = k == state.extra_row;
    const float y = extra && state.extra == RowExtra::InView
                        ? kListRowHeight
                        : static_cast<float>(k) * kListRowHeight;
    El label = el::text(state.labels[k]).key("label" + n);
    if (extra && state.extra == RowExtra::Field) {
      EditField field;
      field.display_buffer.set_text(state.labels[k]);
      label.semantics_mut().edit_field = std::move(field);
    }
    El row = box("row" + n, 280, kListRowHeight)
                 .background(k % 2 == 0 ? kInk : kAccent)
                 .child(std::move(label))
                 .child(std::move(dot))
                 .absolute_at(0, y);
    if (extra && state.extra == RowExtra::Scrolls)
      row.semantics_mut().scroll = ScrollSetting::Scrolls;
    if (extra && state.extra == RowExtra::RowShadow) {
      row = std::move(row).shadow({.offset_y = 4.0f, .blur = 8.0f, .color = kInk});
    }
    if (extra && state.extra == RowExtra::Raised) row = std::move(row).on_top();
    if (state.dressed) row = std::move(row).hover_fill(kPanel);
    list = std::move(list).child(std::move(row));
  }
  El root = box("root", 320, 200);
  if (state.badge)
    root = std::move(root).child(box("badge", 8, 8).background(kInk).absolute_at(304, 0));
  return std::move(root).child(std::move(list));
}

// One runtime painting the list, with the far-subtree pass on or off.
struct ListRuntime {
  ListRuntime(const ListState& state, bool far_pass)
      : rt(std::make_unique<Runtime>(320, 200, 1.0f, 0, test::inter_text_context())),
        view([&state] { return long_list(state); }) {
    rt->paint.far_pass_on = far_pass;
    commit();
  }

  void commit() {
    test::commit(*rt, view);
    test::advance(*rt, 0.0);
    test::advance(*rt, 1.0);
  }

  void scroll_to(double y) {
    ScrollState& s = rt->scroll.states.state(rt->tree.nodes[test::node_index(*rt, "list")].node_id);
    s.y = y;
    s.y_max = kRows * kListRowHeight - 200.0;
  }

  void turn(int row) {
    rt->motion.scene.set_scalar(
        rt->tree.nodes[test::node_index(*rt, "dot" + std::to_string(row))].node_id, prop::kRotation,
        ValueKind::Turn, 0.125f);
    test::advance(*rt, 1.0);
  }

  void press(int row) {
    rt->motion.scene.set_scalar(row_id(row), prop_of(MotionChannel::PressScale), ValueKind::Scale,
                                0.9f);
    test::advance(*rt, 1.0);
  }

  // Left entering after the frame, as a presence the commit's walk marked.
  void enter(int row) { rt->motion.presence.set(row_id(row), PresenceState::Entering); }

  [[nodiscard]] std::uint64_t row_id(int row) const {
    return rt->tree.nodes[test::node_index(*rt, "row" + std::to_string(row))].node_id;
  }

  std::unique_ptr<Runtime> rt;
  FnView view;
};

// Everything of a pass a reader outside the walk reads, node by node and
// record by record.
void expect_same_pass(const Runtime& far, const Runtime& visited, const std::string& what) {
  const DisplayList& a = far.paint.display_list;
  const DisplayList& b = visited.paint.display_list;
  EXPECT_EQ(a.instances, b.instances) << what << ": the draw items and scopes";
  EXPECT_EQ(a.turns.size(), b.turns.size()) << what;
  EXPECT_EQ(a.drawn, b.drawn) << what;
  EXPECT_EQ(a.in_view, b.in_view) << what;
  EXPECT_EQ(a.paint_scales, b.paint_scales) << what;
  ASSERT_EQ(a.records.size(), b.records.size()) << what;
  for (std::size_t i = 0; i < a.records.size(); ++i) {
    EXPECT_TRUE(paint_records_equal(a.records[i], b.records[i])) << what << ": record " << i;
    EXPECT_EQ(a.painted_bounds[i], b.painted_bounds[i]) << what << ": bounds " << i;
  }
  ASSERT_EQ(far.paint.painted.size(), visited.paint.painted.size()) << what;
  for (std::size_t i = 0; i < far.paint.painted.size(); ++i) {
    EXPECT_EQ(far.paint.painted[i].opacity, visited.paint.painted[i].opacity) << what << " " << i;
    const Rect& r = far.paint.painted[i].rect;
    const Rect& s = visited.paint.painted[i].rect;
    EXPECT_EQ((Vec4{r.x, r.y, r.width, r.height}), (Vec4{s.x, s.y, s.width, s.height}))
        << what << ": painted " << i;
  }
  EXPECT_EQ(far.paint.regions.pointer_regions.size(), visited.paint.regions.pointer_regions.size())
      << what;
  EXPECT_EQ(far.paint.content.raster_flag, visited.paint.content.raster_flag) << what;
  // What each entry holds of its node, which the pass over far nodes
  // noted as it passed over them.
  // Revisions are counted across runtimes: each entry holds its own node's.
  ASSERT_EQ(a.keep.size(), b.keep.size()) << what;
  const auto own = [](const Runtime& rt, std::size_t i) {
    const KeepEntry& e = rt.paint.display_list.keep[i];
    return std::tuple(e.node_id, e.generation == rt.tree.nodes[i].revision, e.parent_offset,
                      int{e.keepable}, int{e.fit}, int{e.declared});
  };
  // What it found of the node's scene, and where its subtree's rows lie.
  // The record a node passed over was placed with, the next pass, which
  // visits it, does not test.
  const auto found = [](const Runtime& rt, std::size_t i) {
    const KeepEntry& e = rt.paint.display_list.keep[i];
    return std::tuple(e.scene_hash, e.subtree_end, e.drawn.start, e.drawn.end, e.instances.start,
                      e.instances.end);
  };
  for (std::size_t i = 0; i < a.keep.size(); ++i) {
    EXPECT_EQ(own(far, i), own(visited, i)) << what << ": entry " << i;
    EXPECT_EQ(found(far, i), found(visited, i)) << what << ": entry " << i;
  }
}

// One pass over the list, scrolled to `scroll`.
struct Step {
  double scroll;
  int relabel = -1;  // a row whose label changes before the pass
  // Before the pass, the badge comes and the list's background changes:
  // the list is visited, and each row, at a new index, is tested for a
  // copy by its paint record.
  bool badge = false;
};

// Paints the list with the far-subtree pass on and off, step by step, and
// expects each pass to be the same, down to the nodes the next pass copies
// rather than visits; gives the nodes passed over in the last pass.
std::uint64_t paint_far_and_visited(const ListState& start, const std::vector<Step>& steps,
                                    const std::string& what) {
  ListState state = start;
  ListRuntime far(state, true);
  ListRuntime visited(state, false);
  if (state.extra == RowExtra::Turned) {
    far.turn(state.extra_row);
    visited.turn(state.extra_row);
  }
  if (state.extra == RowExtra::Pressed) {
    far.press(state.extra_row);
    visited.press(state.extra_row);
  }
  if (state.extra == RowExtra::Entering) {
    far.enter(state.extra_row);
    visited.enter(state.extra_row);
  }
  for (const Step& step : steps) {
    if (step.badge) {
      state.badge = true;
      state.panel = kAccent;
    }
    if (step.relabel >= 0) state.labels[step.relabel] = "relabelled";
    if (step.relabel >= 0 || step.badge) {
      far.commit();
      visited.commit();
    }
    far.scroll_to(step.scroll);
    visited.scroll_to(step.scroll);
    paint_frame(*far.rt);
    paint_frame(*visited.rt);
    expect_same_pass(*far.rt, *visited.rt, what);
    EXPECT_EQ(far.rt->paint.pass.keep.kept_nodes, visited.rt->paint.pass.keep.kept_nodes) << what;
    // While rows stay in place: the nodes whose rows the pass wrote rather
    // than copied, unvisited or not.
    EXPECT_EQ(far.rt->paint.pass.keep_frame.visited_nodes,
              visited.rt->paint.pass.keep_frame.visited_nodes)
        << what;
  }
  EXPECT_EQ(visited.rt->paint.pass.far_nodes, 0u);
  return far.rt->paint.pass.far_nodes;
}

ListState labelled_list(RowExtra extra, int extra_row, bool dressed = false) {
  ListState state;
  state.dressed = dressed;
  for (int k = 0; k < kRows; ++k)
    state.labels.push_back("row " + std::to_string(k));
  state.extra = extra;
  state.extra_row = extra_row;
  return state;
}

// The passes of a long scrolled list with the far-subtree pass equal the
// passes that visit every node: the first one, one that scrolls passed-over
// rows into view, one after a label of a passed-over row changed, and rows
// whose dot draws a shadow or is turned, which are visited. `far_nodes`
// counts the nodes passed over in the last pass: the label and dot of each
// row out of view that the glyph band, two lines beyond the list's clip,
// does not reach either, and in a first pass each such row after the
// first; the rows in view, the row at each edge the band still reaches, a
// row with a shadowed or turned dot and, in a later pass, each row it may
// copy are visited.
TEST(FarSubtreePass, PaintsWhatAVisitOfEveryNodePaints) {
  struct Case {
    const char* what;
    RowExtra extra;
    int extra_row;
    std::vector<Step> steps;
    std::uint64_t far_nodes;  // in the last pass
    bool dressed = false;
  } cases[] = {
      {"the first pass", RowExtra::None, -1, {{0}}, 3 * (kRows - 7) - 1},
      // Hover and a tinted icon are drawn in view alone: rows that show
      // them are passed over as plain ones are. Keep copies no icon, which
      // is painted anew: a later pass passes over those rows again.
      {"rows showing hover with icon dots", RowExtra::None, -1, {{0}}, 3 * (kRows - 7) - 1, true},
      {"rows showing hover with icon dots, scrolled",
       RowExtra::None,
       -1,
       {{0}, {700}},
       3 * (kRows - 7) - 2,
       true},
      {"passed-over rows scrolled into view", RowExtra::None, -1, {{0}, {700}}, 2 * (kRows - 7)},
      {"a passed-over row relabelled, then scrolled in",
       RowExtra::None,
       -1,
       {{0}, {0, 20}, {760, -1}},
       2 * (kRows - 8)},
      {"a dot with a shadow", RowExtra::Shadow, 8, {{0}, {40}}, 2 * (kRows - 9)},
      {"a turned dot", RowExtra::Turned, 9, {{0}, {40}}, 2 * (kRows - 9)},
      // A press scale in use asks each far node's scale; an entering row
      // changes its raster as its presence moves.
      {"a far row pressed", RowExtra::Pressed, 30, {{0}}, 3 * (kRows - 7) - 1},
      {"a far row entering", RowExtra::Entering, 30, {{0}}, 3 * (kRows - 7) - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(
        paint_far_and_visited(labelled_list(c.extra, c.extra_row, c.dressed), c.steps, c.what),
        c.far_nodes);
  }
}

// The far rows after the first one a pass visits are passed over with
// it, up to a row the walk must visit: one that draws a shadow of its own,
// holds an edit field or scrolls starts the next run at the row after it,
// one placed in view starts none, and one drawn over the others puts the
// walk in paint order, which passes over nothing. Scrolled to the top, rows 7 to 59 are far out of
// view. The next pass copies the rows passed over as it copies visited ones, visits a relabelled
// one, and visits each row a scroll moves.
TEST(FarSubtreePass, PassesOverRunsOfFarSiblings) {
  constexpr int kBreak = 30;
  // Rows 8 to 29 and 32 to 59 with their labels and dots, and the labels
  // and dots of rows 7 and 31, visited as each run's first.
  constexpr std::uint64_t kBothRuns = 3 * (kBreak - 8) + 3 * (kRows - 32) + 2 * 2;
  struct Case {
    const char* what;
    RowExtra extra;
    std::vector<Step> steps;
    std::uint64_t far_nodes;  // in the last pass
  } cases[] = {
      // Row 30's label and dot are passed over, and row 31 is in a run.
      {"a row with a shadow", RowExtra::RowShadow, {{0}}, kBothRuns + 3},
      {"a row in view", RowExtra::InView, {{0}}, kBothRuns},
      {"a raised row", RowExtra::Raised, {{0}}, 0},
      // Row 30 and its field are visited, and its dot as the node after a
      // visited one; row 31 starts the second run.
      {"a row with an edit field", RowExtra::Field, {{0}}, kBothRuns},
      // Row 30 is visited as a scroll container, its label and dot passed
      // over, and row 31 is in a run.
      {"a row that scrolls", RowExtra::Scrolls, {{0}}, kBothRuns + 3},
      {"the next pass, a row in view relabelled", RowExtra::None, {{0}, {0, 2}}, 0},
      {"the next pass, every row at a new index", RowExtra::None, {{0}, {0, -1, true}}, 0},
      // Row 40 is visited, its label and dot passed over.
      {"the next pass, a passed-over row relabelled", RowExtra::None, {{0}, {0, 40}}, 2},
      // The labels and dots of the 52 rows out of the glyph band's reach.
      {"the next pass scrolled", RowExtra::None, {{0}, {400}}, 2 * 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(paint_far_and_visited(labelled_list(c.extra, kBreak), c.steps, c.what), c.far_nodes);
  }
}

// What a pass's keep decision leaves of each node: the decision's tables,
// the hashes and fit each entry holds, and how many nodes it counted new
// and unfit.
struct NodeDecisions {
  std::vector<std::uint64_t> rows;
  std::uint64_t fresh = 0;
  std::uint64_t unfit = 0;

  friend bool operator==(const NodeDecisions&, const NodeDecisions&) = default;
};

NodeDecisions decisions_of(const Runtime& rt, const KeepCounters& before) {
  const KeepFrame& frame = rt.paint.pass.keep_frame;
  NodeDecisions out;
  for (std::size_t i = 0; i < rt.tree.nodes.size(); ++i) {
    const KeepEntry& e = rt.paint.display_list.keep[i];
    out.rows.insert(out.rows.end(),
                    {frame.row_hashes[i], frame.scene_hashes[i], frame.paint_keys[i],
                     frame.own_fit[i], e.row_hash, e.scene_hash, e.keepable, e.fit});
  }
  const KeepCounters& c = rt.paint.pass.keep.counters;
  out.fresh = c.fresh - before.fresh;
  out.unfit = c.unfit - before.unfit;
  return out;
}

// A calm first pass, with no last entries, decides each node as its walk
// reaches the node, visited or passed over, and leaves what a decision of
// every node before the walk leaves. The pass after one that recorded
// nothing, as a flight switches keep off, is such a pass; a first pass
// holding apart an id of no node is not calm, and decides every node
// first. Before the pass in the walk the decision's tables are filled
// with what no decision writes, which a node it did not decide would keep.
TEST(FarSubtreePass, AFirstPassDecidesEachNodeAsItsWalkReachesIt) {
  constexpr std::uint64_t kNoNode = ~std::uint64_t{0} - 1;
  struct Case {
    const char* what;
    RowExtra extra;
    int extra_row;
  } cases[] = {
      {"the rows after the first passed over", RowExtra::None, -1},
      {"two runs around a row with a shadow", RowExtra::RowShadow, 30},
      {"a row visited for its dot's shadow", RowExtra::Shadow, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListRuntime list(labelled_list(c.extra, c.extra_row), true);
    Runtime& rt = *list.rt;
    list.scroll_to(0);
    rt.paint.keep.held_ids[0].insert(kNoNode);
    KeepCounters counted = rt.paint.pass.keep.counters;
    paint_frame(rt);
    const NodeDecisions before_walk = decisions_of(rt, counted);
    rt.paint.keep.held_ids[0].clear();
    Flight flight;
    flight.owner = kNoNode;
    rt.motion.flights.entries.emplace_back(flight);
    paint_frame(rt);
    rt.motion.flights.entries.clear();
    KeepFrame& frame = rt.paint.pass.keep_frame;
    std::ranges::fill(frame.row_hashes, 1);
    std::ranges::fill(frame.scene_hashes, 1);
    std::ranges::fill(frame.paint_keys, 1);
    std::ranges::fill(frame.own_fit, 2);
    counted = rt.paint.pass.keep.counters;
    paint_frame(rt);
    EXPECT_GT(rt.paint.pass.far_nodes, 0u);
    const NodeDecisions in_walk = decisions_of(rt, counted);
    EXPECT_EQ(in_walk.rows, before_walk.rows);
    EXPECT_EQ(in_walk.fresh, before_walk.fresh);
    EXPECT_EQ(in_walk.unfit, before_walk.unfit);
  }
}

// The facts the flatten writes on each node in place of its text and
// decoration records paint what the records paint, and those of their
// placement place them as the records do: a pass over nodes that answer
// from their facts equals one over the same nodes with the facts taken
// away, down to each node's scene hash (its row hash holds text
// generations, which each runtime counts apart), plain rows and rows
// showing hover alike, as the first pass and as one that scrolls.
TEST(FarSubtreePass, TheNodesFactsPaintAsTheirRecords) {
  for (const bool dressed : {false, true}) {
    SCOPED_TRACE(dressed ? "rows showing hover" : "plain rows");
    const ListState state = labelled_list(RowExtra::None, -1, dressed);
    ListRuntime facts(state, true);
    ListRuntime records(state, true);
    for (RetainedNode& node : records.rt->tree.nodes) {
      node.glyph_line_height.reset();
      node.presence_plain = 0;
      node.placed_plain = 0;
    }
    for (const double scroll : {0.0, 700.0}) {
      facts.scroll_to(scroll);
      records.scroll_to(scroll);
      paint_frame(*facts.rt);
      paint_frame(*records.rt);
      expect_same_pass(*facts.rt, *records.rt, "scrolled to " + std::to_string(scroll));
      const KeepFrame& a = facts.rt->paint.pass.keep_frame;
      const KeepFrame& b = records.rt->paint.pass.keep_frame;
      EXPECT_TRUE(std::ranges::equal(a.scene_hashes, b.scene_hashes));
      EXPECT_GT(facts.rt->paint.pass.far_nodes, 0u);
      EXPECT_EQ(facts.rt->paint.pass.far_nodes, records.rt->paint.pass.far_nodes);
    }
  }
}

}  // namespace
}  // namespace tarn
