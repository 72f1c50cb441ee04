// The focused element of a tree is the node a walk of its list finds
// first, whether the tree's path and id tables index that list, index the
// list a commit is about to replace, or index nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// A root and `count` children keyed "k0" … under it, with ids from 1.
std::vector<RetainedNode> row_list(int count) {
  std::vector<RetainedNode> nodes(1);
  nodes[0].path = "root";
  nodes[0].node_id = 1;
  for (int i = 0; i < count; ++i) {
    RetainedNode& n = nodes.emplace_back();
    n.parent = 0;
    n.key = "k" + std::to_string(i);
    n.path = "root/" + *n.key;
    n.node_id = static_cast<std::uint64_t>(i) + 2;
  }
  return nodes;
}

// The tables as a commit files them.
void file_tables(RetainedTree& tree) {
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i) {
    tree.node_ids.try_set(tree.nodes[i].node_id, i);
    tree.path_ids.try_emplace(tree.nodes[i].path, tree.nodes[i].node_id);
  }
}

FocusRecord focus_on(std::optional<std::string> key) {
  FocusRecord focus;
  focus.focused_key = std::move(key);
  return focus;
}

TEST(FocusedElement, TheTreeFindsTheNodeTheWalkFinds) {
  struct Case {
    std::string name;
    std::optional<std::string> focused;
    std::optional<std::uint32_t> expected;
  };
  const std::vector<Case> cases = {
      {"a path", "root/k15", 16},
      {"the root", "root", 0},
      {"a bare key", "k7", 8},
      {"a path no node has", "root/k99", std::nullopt},
      {"nothing focused", std::nullopt, std::nullopt},
  };
  RetainedTree filed;
  filed.nodes = row_list(24);
  file_tables(filed);
  RetainedTree unfiled;
  unfiled.nodes = row_list(24);
  // A commit's new list, swapped in before its tables are filed: the old
  // list had "k3" where the new one has none, so every later node moved.
  RetainedTree swapped;
  swapped.nodes = row_list(25);
  file_tables(swapped);
  swapped.nodes.erase(swapped.nodes.begin() + 4);
  for (const Case& c : cases) {
    const FocusRecord focus = focus_on(c.focused);
    EXPECT_EQ(focused_element(filed, focus), c.expected) << c.name << ", filed";
    EXPECT_EQ(focused_element(unfiled, focus), c.expected) << c.name << ", unfiled";
    EXPECT_EQ(focused_element(swapped, focus), focused_element(swapped.nodes, focus))
        << c.name << ", swapped in";
  }
  EXPECT_EQ(focused_element(swapped, focus_on("root/k15")), 15u);
  EXPECT_EQ(focused_element(swapped, focus_on("root/k3")), std::nullopt);
}

}  // namespace
}  // namespace tarn
