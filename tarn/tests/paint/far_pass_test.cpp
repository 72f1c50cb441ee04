#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn/el/el.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/names.h"
#include "tarn/runtime/paint/display_list.h"
#include "tarn/runtime/paint/keep_in_place.h"
#include "tarn/runtime/paint/state.h"
#include "tarn/runtime/runtime.h"
#include "tarn/tests/node_index.h"
#include "tarn/tests/paint/pass_fixture.h"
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

// What a row of the list holds beyond its label and its dot.
enum class RowExtra : std::uint8_t { None, Shadow, Turned };

// The list's state: the label texts, and the row with something beyond
// its box.
struct ListState {
  std::vector<std::string> labels;
  int extra_row = -1;
  RowExtra extra = RowExtra::None;
};

// A list 300 x 200 points of sixty rows 40 points high, each a box with a
// label and a dot, scrolling in a window 320 x 200: five rows are in view.
El long_list(const ListState& state) {
  El list = box("list", 300, 200).background(kPanel).clip();
  list.semantics_mut().scroll = ScrollSetting::Scrolls;
  for (int k = 0; k < kRows; ++k) {
    const std::string n = std::to_string(k);
    El dot = box("dot" + n, 8, 8).background(kAccent);
    if (k == state.extra_row && state.extra == RowExtra::Shadow) {
      dot = std::move(dot).shadow({.offset_y = -60.0f, .blur = 8.0f, .color = kInk});
    }
    list = std::move(list).child(box("row" + n, 280, kListRowHeight)
                                     .background(k % 2 == 0 ? kInk : kAccent)
                                     .child(el::text(state.labels[k]).key("label" + n))
                                     .child(std::move(dot))
                                     .absolute_at(0, static_cast<float>(k) * kListRowHeight));
  }
  return box("root", 320, 200).child(std::move(list));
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
}

// The passes of a long scrolled list with the far-subtree pass equal the
// passes that visit every node: the first one, one that scrolls passed-over
// rows into view, one after a label of a passed-over row changed, and rows
// whose dot draws a shadow or is turned, which are visited. `far_nodes`
// counts the nodes passed over in the last pass: the label and dot of each
// row out of view that the glyph band, two lines beyond the list's clip,
// does not reach either; the rows in view, the row at each edge the band
// still reaches and a row with a shadowed or turned dot are visited.
TEST(FarSubtreePass, PaintsWhatAVisitOfEveryNodePaints) {
  struct Step {
    double scroll;
    int relabel = -1;  // a row whose label changes before the pass
  };
  struct Case {
    const char* what;
    RowExtra extra;
    int extra_row;
    std::vector<Step> steps;
    std::uint64_t far_nodes;  // in the last pass
  } cases[] = {
      {"the first pass", RowExtra::None, -1, {{0}}, 2 * (kRows - 7)},
      {"passed-over rows scrolled into view", RowExtra::None, -1, {{0}, {700}}, 2 * (kRows - 7)},
      {"a passed-over row relabelled, then scrolled in",
       RowExtra::None,
       -1,
       {{0}, {0, 20}, {760, -1}},
       2 * (kRows - 8)},
      {"a dot with a shadow", RowExtra::Shadow, 8, {{0}, {40}}, 2 * (kRows - 9)},
      {"a turned dot", RowExtra::Turned, 9, {{0}, {40}}, 2 * (kRows - 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListState state;
    for (int k = 0; k < kRows; ++k)
      state.labels.push_back("row " + std::to_string(k));
    state.extra = c.extra;
    state.extra_row = c.extra_row;
    ListRuntime far(state, true);
    ListRuntime visited(state, false);
    if (c.extra == RowExtra::Turned) {
      far.turn(c.extra_row);
      visited.turn(c.extra_row);
    }
    for (const Step& step : c.steps) {
      if (step.relabel >= 0) {
        state.labels[step.relabel] = "relabelled";
        far.commit();
        visited.commit();
      }
      far.scroll_to(step.scroll);
      visited.scroll_to(step.scroll);
      paint_frame(*far.rt);
      paint_frame(*visited.rt);
      expect_same_pass(*far.rt, *visited.rt, c.what);
    }
    EXPECT_EQ(far.rt->paint.pass.far_nodes, c.far_nodes);
    EXPECT_EQ(visited.rt->paint.pass.far_nodes, 0u);
  }
}

}  // namespace
}  // namespace tarn
