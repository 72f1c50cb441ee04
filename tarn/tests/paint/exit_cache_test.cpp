/*
 * Checks when a node counts as leaving: when it, or a node above it, is exiting in the presence
 * map or in the motion scene. Each test builds a small tree, changes presence, and asks
 * node_in_exit by node index, with or without fill_exit_cache run first. Order matters, because a
 * fill answers for its own frame and node count: a test that writes presence after a fill advances
 * the frame counter before it expects the new state. Other tests follow the presence map's change
 * count, which decides whether what a fill found may be used again.
 */
#include "tarn/runtime/paint/exit_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "tarn/tests/runtime_fixture.h"

namespace tarn {
namespace {

// root > a > b > c, and d under root; `exiting` names the nodes whose own
// presence is exiting.
struct ExitTree {
  // Nodes take indices in the order they are added: root 0, a 1, b 2, c 3, d 4. The lists of
  // exiting nodes and the expected answers below rely on these numbers.
  explicit ExitTree(std::initializer_list<std::uint32_t> exiting) : rt(test::make_runtime()) {
    const std::uint32_t root = test::add_node(*rt, std::nullopt, "root");
    const std::uint32_t a = test::add_node(*rt, root, "a");
    const std::uint32_t b = test::add_node(*rt, a, "b");
    test::add_node(*rt, b, "c");
    test::add_node(*rt, root, "d");
    for (const std::uint32_t i : exiting) {
      // Presence is keyed by node_id, not by index, so each index is first turned into its node's
      // id.
      rt->motion.presence[rt->tree.nodes[i].node_id] = PresenceState::Exiting;
    }
  }
  // Position i of the result is the answer for node i. Nothing is filled here, so the caller
  // decides whether a cache exists when the nodes are asked.
  [[nodiscard]] std::vector<bool> answers() const {
    std::vector<bool> out;
    for (std::uint32_t i = 0; i < rt->tree.nodes.size(); ++i)
      out.push_back(node_in_exit(rt->tree, rt->motion, rt->paint, i));
    return out;
  }
  std::unique_ptr<Runtime> rt;
};

TEST(NodeInExit, AnExitingAncestorCounts) {
  struct Case {
    std::initializer_list<std::uint32_t> exiting;
    std::vector<bool> expected;
  };
  const Case cases[] = {
      {{}, {false, false, false, false, false}},
      {{1}, {false, true, true, true, false}},
      {{3}, {false, false, false, true, false}},
      {{0}, {true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    // The same question is put to two separate trees, one never filled by the test and one filled
    // first. With a exiting, both must give true for a, b and c, and false for root and d.
    ExitTree walked(c.exiting);
    EXPECT_EQ(walked.answers(), c.expected);
    ExitTree cached(c.exiting);
    fill_exit_cache(cached.rt->tree, cached.rt->motion, cached.rt->paint);
    // Without this check the answers below could match without the cache having been usable. The 5
    // is the tree's node count.
    EXPECT_TRUE(cached.rt->paint.exit_cache.current(cached.rt->paint.frame_counter, 5));
    EXPECT_EQ(cached.answers(), c.expected);
  }
}

TEST(NodeInExit, TheScenesPresencePhaseCounts) {
  ExitTree t({});
  const std::uint64_t a = t.rt->tree.nodes[1].node_id;
  t.rt->motion.scene.insert_node(a, std::nullopt, NodeInit{},
                                 PresenceRecord{PresenceState::Entering, {}, {}}, 0);
  // Entering is not leaving. The presence map is not written in this test, so the change after
  // exit(a) comes from the scene alone.
  EXPECT_EQ(t.answers(), (std::vector<bool>{false, false, false, false, false}));
  t.rt->motion.scene.exit(a);
  EXPECT_EQ(t.answers(), (std::vector<bool>{false, true, true, true, false}));
}

TEST(NodeInExit, AStaleCacheIsNeverUsed) {
  ExitTree t({});
  fill_exit_cache(t.rt->tree, t.rt->motion, t.rt->paint);
  t.rt->motion.presence[t.rt->tree.nodes[2].node_id] = PresenceState::Exiting;
  // Still false although b is now exiting: within the same frame the answer is the one the fill
  // found.
  EXPECT_FALSE(node_in_exit(t.rt->tree, t.rt->motion, t.rt->paint, 2));

  ++t.rt->paint.frame_counter;
  EXPECT_TRUE(node_in_exit(t.rt->tree, t.rt->motion, t.rt->paint, 2));

  fill_exit_cache(t.rt->tree, t.rt->motion, t.rt->paint);
  // The fill covered five nodes and e is a sixth, so the cache no longer fits the tree. As e
  // itself is set present, a true answer can only come from its parent b.
  const std::uint32_t e = test::add_node(*t.rt, 2, "e");
  t.rt->motion.presence[t.rt->tree.nodes[e].node_id] = PresenceState::Present;
  EXPECT_TRUE(node_in_exit(t.rt->tree, t.rt->motion, t.rt->paint, e));
}

// The fill keeps the presence map's leaving nodes while the map is not
// written; each kind of write has the next fill look again, and reads
// leave the map as it was.
TEST(NodeInExit, EveryWriteOfThePresenceMapReachesTheNextFill) {
  struct Case {
    const char* name;
    std::initializer_list<std::uint32_t> exiting;
    std::function<void(PresenceMap&, const RetainedTree&)> write;
    std::vector<bool> expected;
  };
  const auto id = [](const RetainedTree& tree, std::uint32_t i) { return tree.nodes[i].node_id; };
  const Case cases[] = {
      {"marked exiting",
       {},
       [&](PresenceMap& m, const RetainedTree& tree) { m[id(tree, 2)] = PresenceState::Exiting; },
       {false, false, true, true, false}},
      {"marked present again",
       {1},
       [&](PresenceMap& m, const RetainedTree& tree) { m[id(tree, 1)] = PresenceState::Present; },
       {false, false, false, false, false}},
      {"erased",
       {1},
       [&](PresenceMap& m, const RetainedTree& tree) { m.erase(id(tree, 1)); },
       {false, false, false, false, false}},
      {"erased by a predicate",
       {1},
       [](PresenceMap& m, const RetainedTree&) { m.erase_if([](const auto&) { return true; }); },
       {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    ExitTree t(c.exiting);
    PresenceMap& map = t.rt->motion.presence;
    fill_exit_cache(t.rt->tree, t.rt->motion, t.rt->paint);
    // Taken after the first fill, so the count compared below covers only the reads and then the
    // case's one write.
    const std::uint64_t before = map.changes();
    EXPECT_TRUE(map.contains(id(t.rt->tree, 1))) << c.name;
    EXPECT_NE(map.find(id(t.rt->tree, 2)), map.end()) << c.name;
    EXPECT_EQ(map.changes(), before) << c.name << ": reads change nothing";
    c.write(map, t.rt->tree);
    EXPECT_GT(map.changes(), before) << c.name;
    // A new frame, so that the second fill has to look at presence again. If it kept the first
    // fill's leaving nodes, the erased cases would still answer true for a, b and c.
    ++t.rt->paint.frame_counter;
    fill_exit_cache(t.rt->tree, t.rt->motion, t.rt->paint);
    EXPECT_EQ(t.answers(), c.expected) << c.name;
  }
}

// A set to the state a node already holds is no write, so what a fill
// found stands; any other set is one.
TEST(NodeInExit, SettingTheStateANodeHoldsLeavesTheMapUnwritten) {
  struct Case {
    const char* name;
    std::initializer_list<std::uint32_t> exiting;
    bool erased;
    PresenceState state;
    bool written;
  };
  // The first case relies on node 2 already being in the map as present when the tree is built.
  const Case cases[] = {
      {"present again", {}, false, PresenceState::Present, false},
      {"exiting again", {2}, false, PresenceState::Exiting, false},
      {"exiting, then present", {2}, false, PresenceState::Present, true},
      {"a node the map lacks", {}, true, PresenceState::Present, true},
  };
  for (const Case& c : cases) {
    ExitTree t(c.exiting);
    PresenceMap& map = t.rt->motion.presence;
    if (c.erased) map.erase(t.rt->tree.nodes[2].node_id);
    // Read after the erase, which would otherwise be counted as the write under test.
    const std::uint64_t before = map.changes();
    map.set(t.rt->tree.nodes[2].node_id, c.state);
    EXPECT_EQ(map.changes() != before, c.written) << c.name;
    // The lookup is dereferenced directly, so set must also have inserted the node when the map
    // lacked it.
    EXPECT_EQ(map.find(t.rt->tree.nodes[2].node_id)->second, c.state) << c.name;
  }
}

// The fill's listing finds whether every node the presence map holds is
// present, and that answer stands only while the map is not written again.
TEST(NodeInExit, EveryNodePresentOnlyAsTheListingFoundIt) {
  struct Case {
    const char* name;
    PresenceState state;  // node 2's before the fill
    bool filled;
    // Empty when nothing is set after the fill.
    std::optional<PresenceState> set_since;
    bool all_present;
  };
  // The first case is false though every node is present: without a fill there is no listing to
  // answer from.
  const Case cases[] = {
      {"every node present, never listed", PresenceState::Present, false, std::nullopt, false},
      {"every node present", PresenceState::Present, true, std::nullopt, true},
      {"a node entering", PresenceState::Entering, true, std::nullopt, false},
      {"a node leaving", PresenceState::Exiting, true, std::nullopt, false},
      {"a node set entering since", PresenceState::Present, true, PresenceState::Entering, false},
      {"a node set present again since", PresenceState::Present, true, PresenceState::Present,
       true},
  };
  for (const Case& c : cases) {
    ExitTree t({});
    const std::uint64_t id = t.rt->tree.nodes[2].node_id;
    t.rt->motion.presence[id] = c.state;
    if (c.filled) fill_exit_cache(t.rt->tree, t.rt->motion, t.rt->paint);
    // Goes through set, so setting node 2 to Present again is no write and the listing's answer
    // stands, while Entering ends it.
    if (c.set_since) t.rt->motion.presence.set(id, *c.set_since);
    EXPECT_EQ(presence_all_present(t.rt->motion, t.rt->paint.exit_cache), c.all_present) << c.name;
  }
}

TEST(NodeInExit, AParentAfterItsChildIsAsked) {
  ExitTree t({});
  // Moves a under d, whose index 4 is higher than a's 1, so a walk in index order meets a before
  // its parent. With d exiting, a, b and c must still answer true.
  t.rt->tree.nodes[1].parent = 4;
  t.rt->motion.presence[t.rt->tree.nodes[4].node_id] = PresenceState::Exiting;
  fill_exit_cache(t.rt->tree, t.rt->motion, t.rt->paint);
  EXPECT_EQ(t.answers(), (std::vector<bool>{false, true, true, true, true}));
}

TEST(NodeInExitDeathTest, AnIndexPastTheNodesStops) {
  ExitTree t({});
  // The tree's last index is 4, so 5 is the first one out of range.
  EXPECT_DEATH((void)node_in_exit(t.rt->tree, t.rt->motion, t.rt->paint, 5), "out of range");
}

}  // namespace
}  // namespace tarn
