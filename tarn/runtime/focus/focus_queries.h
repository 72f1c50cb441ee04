#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "tarn/runtime/focus/landmark.h"

namespace tarn {

struct FocusRecord;
struct RetainedNode;
struct RetainedTree;

// Whether node `a` is node `b` or lies inside it; every node lies in the root.
[[nodiscard]] bool path_within(const std::vector<RetainedNode>& nodes, std::uint32_t a,
                               std::uint32_t b);
// Whether the node and all its ancestors are enabled and not transparent.
[[nodiscard]] bool ancestors_visible(const std::vector<RetainedNode>& nodes, std::uint32_t index);

// Whether the node can take keyboard focus: its explicit focusable flag,
// or a press handler on a role that takes focus (unless the element turned
// that rule off). Tab's stops and the commit's focus checks both ask this.
[[nodiscard]] bool takes_focus(const RetainedNode& node);
[[nodiscard]] bool is_focusable(std::span<const RetainedNode> nodes, std::uint32_t index);
// The nearest focusable ancestor of the node, itself not counted.
[[nodiscard]] FoundIndex focusable_ancestor(std::span<const RetainedNode> nodes,
                                            std::uint32_t index);
// Whether the node's role manages focus for its items: list, tree, grid,
// menu or listbox.
[[nodiscard]] bool is_composite_role(std::span<const RetainedNode> nodes, std::uint32_t index);
// Whether the node shows the keyboard focus: focus is visible and falls on
// the node, or on an ancestor reached through ancestors that do not take
// focus. Never while every focusable draws a ring (`all_focusables`).
[[nodiscard]] bool shows_focus_ring(std::span<const RetainedNode> nodes, const FocusRecord& focus,
                                    std::uint32_t index, bool all_focusables);
// The focus group the element belongs to: its nearest ancestor marked as
// one, unless an element that takes focus itself lies between.
[[nodiscard]] std::optional<std::uint32_t> focus_group_of(std::span<const RetainedNode> nodes,
                                                          std::uint32_t index);
// A focus group is one Tab stop among the focusable candidates (in Tab
// order): the focused element, else the selected one, else the first.
// Elements outside a group are stops of their own.
[[nodiscard]] bool is_tab_stop(std::span<const RetainedNode> nodes, const FocusRecord& focus,
                               std::span<const std::uint32_t> candidates, std::uint32_t index);
// The node that holds the focus the record names.
[[nodiscard]] std::optional<std::uint32_t> focused_element(std::span<const RetainedNode> nodes,
                                                           const FocusRecord& focus);
// The same node of the tree's list, found through the tree's path and id
// tables rather than a walk of the list wherever they name it.
[[nodiscard]] std::optional<std::uint32_t> focused_element(const RetainedTree& tree,
                                                           const FocusRecord& focus);

// A candidate test of focus recovery: an even answer is no, 1 yes, any other
// odd answer stops the search.
using FocusCandidateTest = std::function<std::uint32_t(std::uint32_t index)>;

// The index range (first, end) a vanished node's ancestor spanned.
struct AncestorRange {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
};

struct FocusRecovery {
  bool found = false;
  std::uint32_t index = 0;
  std::uint32_t code = 0;
};

// Where focus goes when the node at `lost` vanished: after it within its
// innermost former ancestor, then before it, then the ancestor itself, then
// one level up; each pass with its own test.
[[nodiscard]] FocusRecovery find_focus_recovery(bool second_pass, std::uint32_t lost,
                                                std::span<const AncestorRange> ancestors,
                                                std::span<const FocusCandidateTest, 3> tests);

// Tab index ascending, an index below 1 counting as the largest; ties in
// tree order.
[[nodiscard]] bool focus_order_less(std::int32_t tab_a, std::uint32_t node_a, std::int32_t tab_b,
                                    std::uint32_t node_b);

}  // namespace tarn
