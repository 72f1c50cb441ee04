/*
 * Checks that a list row entering out of sight has its enter animation started over, while a row
 * partly in view keeps its progress. The fixture builds a list and a row by hand and runs the
 * row's enter part way. A test then paints the row or leaves it unpainted, queues its path with
 * pend and compares its presence before and after rearm_unseen_presence.
 */
#include "tarn/runtime/paint/presence_rearm.h"

#include <gtest/gtest.h>

#include <string>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/frame/paint_records.h"
#include "tarn/runtime/virtual_list/table.h"
#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

// A 200 × 100 window with a list whose one new row is entering: the row's
// presence has run 0.1 s of a 0.3 s enter when the pass looks at it.
struct EnteringRow {
  EnteringRow() : rt(test::make_runtime(200, 100, 1)) {
    list = test::add_node(*rt, std::nullopt, "list");
    row = test::add_node(*rt, list, "row");
    for (const RetainedNode& n : rt->tree.nodes)
      rt->tree.path_ids.try_emplace(n.path, n.node_id);
    rt->lists.list_for(rt->tree.nodes[list].path, "");
    Scene& scene = rt->motion.scene;
    MountDesc d;
    d.frame = {0, 0, 200, 20};
    d.presence.enter.opacity = 0;
    d.presence.enter_spring = {0.3f, 0};
    MountDesc whole;
    whole.frame = {0, 0, 200, 100};
    scene.mount(id(list), whole, false, 0);
    d.parent = id(list);
    scene.mount(id(row), d, true, 0);
    scene.advance_time(0.1);
    scene.step();
    test::paint(*rt, list, Rect{0, 0, 200, 100});
    // The first test writes records[w.row] directly, and no full paint pass runs here, so both
    // nodes need a record beforehand.
    rt->paint.display_list.records.resize(2);
  }
  [[nodiscard]] std::uint64_t id(std::uint32_t index) const {
    return rt->tree.nodes[index].node_id;
  }
  void pend(std::string_view path) {
    rt->lists.find_entry(rt->tree.nodes[list].path)->pending_presence.emplace_back(path);
  }
  [[nodiscard]] float presence() const { return (*rt->motion.scene.value(id(row), 10))[0]; }

  std::unique_ptr<Runtime> rt;
  std::uint32_t list = 0, row = 0;
};

// In a window 100 high, a row at 140 starts below the bottom edge, while one at 99 keeps the line
// from 99 to 100 in view. The clip holds left, top, right and bottom, so 50 to 50 has no height
// and hides a row that lies inside the window.
TEST(RearmUnseenPresence, RowsNobodyCanSeeStartTheirEnterOver) {
  struct Case {
    const char* what;
    Rect drawn;
    Vec4 clip;  // the clip the row's containers hand it, device pixels
    bool rearmed;
  } cases[] = {
      {"appended below the fold", {0, 140, 200, 20}, kUnboundedClip, true},
      {"one logical pixel in view at the bottom", {0, 99, 200, 20}, kUnboundedClip, false},
      {"inside the window, in a parent clipped to nothing",
       {0, 40, 200, 20},
       Vec4{0, 50, 200, 50},
       true},
      {"left of the window", {-300, 10, 200, 20}, kUnboundedClip, true},
  };
  for (const Case& c : cases) {
    EnteringRow w;
    test::paint(*w.rt, w.row, c.drawn);
    w.rt->paint.display_list.records[w.row].clip.visible.clip = c.clip;
    w.pend(w.rt->tree.nodes[w.row].path);
    const float before = w.presence();
    // At zero, a restarted enter and an untouched one would look the same.
    ASSERT_GT(before, 0.0f) << c.what;
    rearm_unseen_presence(paint_records(*w.rt));
    if (c.rearmed)
      EXPECT_EQ(w.presence(), 0.0f) << c.what;
    else
      EXPECT_EQ(w.presence(), before) << c.what;
    EXPECT_TRUE(w.rt->lists.find_entry("list")->pending_presence.empty()) << c.what;
  }
}

// Queued paths are used up even when nothing restarts: one names no node, the other a row that was
// not painted, whose presence must stay put.
TEST(RearmUnseenPresence, KeysWithoutADrawnNodeAreDropped) {
  EnteringRow w;
  w.pend("list/gone");
  w.pend(w.rt->tree.nodes[w.row].path);  // not drawn this pass
  const float before = w.presence();
  rearm_unseen_presence(paint_records(*w.rt));
  EXPECT_EQ(w.presence(), before);
  EXPECT_TRUE(w.rt->lists.find_entry("list")->pending_presence.empty());
}

}  // namespace
}  // namespace tarn
