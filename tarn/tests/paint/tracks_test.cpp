#include "tarn/runtime/paint/tracks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

RetainedNode node_with(std::uint64_t id, std::optional<std::uint32_t> parent) {
  RetainedNode n;
  n.node_id = id;
  n.parent = parent;
  n.local_pos = {10, 20};
  n.size = {30, 40};
  return n;
}

TEST(IdCursor, InOrderLookupsNeverBuildTheMap) {
  const std::vector<RetainedNode> nodes = {node_with(5, std::nullopt), node_with(9, 0u),
                                           node_with(7, 0u)};
  IdCursor cursor;
  EXPECT_EQ(cursor.find(nodes, 5), 0u);
  EXPECT_EQ(cursor.find(nodes, 9), 1u);
  EXPECT_EQ(cursor.find(nodes, 7), 2u);
  EXPECT_FALSE(cursor.map_built());

  IdCursor jumping;
  EXPECT_EQ(jumping.find(nodes, 9), 1u);
  EXPECT_TRUE(jumping.map_built());
  EXPECT_EQ(jumping.find(nodes, 7), 2u);
  EXPECT_EQ(jumping.find(nodes, 5), 0u);
  EXPECT_EQ(jumping.find(nodes, 42), std::nullopt);
}

TEST(PaintTrackKeep, RefusalsAndTheUnchangedNode) {
  const Rect frame{10, 20, 30, 40};
  Scene scene;
  NodeInit init;
  init.frame = frame;
  scene.insert_node(1, std::nullopt, init, PresenceRecord{}, 0);
  scene.insert_node(2, 1, init, PresenceRecord{}, 0);

  const std::vector<RetainedNode> old_nodes = {node_with(1, std::nullopt), node_with(2, 0u)};
  struct Case {
    std::string name;
    std::function<void(std::vector<RetainedNode>&, std::vector<RetainedNode>&)> change;
    bool keep;
  };
  const std::vector<Case> cases = {
      {"unchanged", [](auto&, auto&) {}, true},
      {"taken", [](auto&, auto& old) { old[1].taken = 1; }, false},
      {"moved", [](auto& now, auto&) { now[1].local_pos.x += 0.001f; }, false},
      {"scaled", [](auto& now, auto&) { now[1].scale = 0.5f; }, false},
      {"new parent", [](auto& now, auto&) { now[0].node_id = 3; }, false},
      {"decor", [](auto& now, auto&) { now[1].decor = base::Rc<Decor>::make(); }, false},
      {"text", [](auto& now, auto&) { now[1].text = base::Rc<TextSpec>::make(); }, false},
  };
  for (const Case& c : cases) {
    std::vector<RetainedNode> now = old_nodes;
    std::vector<RetainedNode> old = old_nodes;
    c.change(now, old);
    const PaintTrackRecord record{old, {}};
    EXPECT_EQ(paint_track_keep(record, scene, now, 1, 1, frame), c.keep) << c.name;
  }
  const std::uint64_t excluded[] = {2};
  EXPECT_FALSE(paint_track_keep({old_nodes, excluded}, scene, old_nodes, 1, 1, frame));
  EXPECT_FALSE(paint_track_keep({old_nodes, {}}, scene, old_nodes, 1, std::nullopt, frame));
  // A scene node away from the frame is not at rest there.
  EXPECT_FALSE(paint_track_keep({old_nodes, {}}, scene, old_nodes, 1, 1, Rect{0, 0, 30, 40}));
}

}  // namespace
}  // namespace tarn
