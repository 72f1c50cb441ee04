#include "tarn/runtime/focus/focus_queries.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include <limits>
#include "base/fatal.h"
#include "tarn/runtime/focus/focus_command.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/states/roles.h"

namespace tarn {

namespace {

bool role_takes_focus(std::string_view role) {
  const std::optional<std::uint8_t> index = role_index(role);
  return index && role_table()[*index].focus;
}

const RetainedNode& node_at(std::span<const RetainedNode> nodes, std::uint32_t index) {
  if (index >= nodes.size()) base::fatal("focus query: node index out of range");
  return nodes[index];
}

enum class Probe : std::uint8_t { No, Found, Stop };

Probe probe(const FocusCandidateTest& test, std::uint32_t index, std::uint32_t& code) {
  code = test(index);
  if (code % 2 == 0) return Probe::No;
  return code == 1 ? Probe::Found : Probe::Stop;
}

// One pass over the ancestor ranges; `stop_returns` gives a stop at a
// range's first node as the result instead of ending the pass.
std::optional<FocusRecovery> recovery_pass(const FocusCandidateTest& test, std::uint32_t lost,
                                           std::span<const AncestorRange> ancestors,
                                           bool stop_returns, std::uint32_t& last) {
  std::uint32_t code = 0;
  for (const AncestorRange& range : ancestors) {
    for (std::uint32_t i = lost + 1; i < range.end; ++i) {
      last = i;
      if (probe(test, i, code) != Probe::No) return FocusRecovery{true, i, code};
    }
    for (std::uint32_t i = lost; i > range.first + 1;) {
      last = --i;
      if (probe(test, i, code) != Probe::No) return FocusRecovery{true, i, code};
    }
    last = range.first;
    const Probe p = probe(test, range.first, code);
    if (p == Probe::Found || (p == Probe::Stop && stop_returns)) {
      return FocusRecovery{true, range.first, code};
    }
    if (p == Probe::Stop) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

bool takes_focus(const RetainedNode& node) {
  const Behaviour* b =
      node.semantics && (*node.semantics)->behaviour ? &**(*node.semantics)->behaviour : nullptr;
  if (b != nullptr && b->focusable != 0) return true;
  if (b != nullptr && b->not_focusable != 0) return false;
  return node.handler_slots().on_press && role_takes_focus(node.role);
}

bool is_focusable(std::span<const RetainedNode> nodes, std::uint32_t index) {
  return takes_focus(node_at(nodes, index));
}

FoundIndex focusable_ancestor(std::span<const RetainedNode> nodes, std::uint32_t index) {
  std::optional<std::uint32_t> at = node_at(nodes, index).parent;
  while (at) {
    if (is_focusable(nodes, *at)) return {true, *at};
    at = node_at(nodes, *at).parent;
  }
  return {};
}

bool is_composite_role(std::span<const RetainedNode> nodes, std::uint32_t index) {
  static constexpr std::array<std::string_view, 5> kComposite = {"list", "tree", "grid", "menu",
                                                                 "listbox"};
  const std::string_view role = node_at(nodes, index).role;
  return std::find(kComposite.begin(), kComposite.end(), role) != kComposite.end();
}

std::optional<std::uint32_t> focus_group_of(std::span<const RetainedNode> nodes,
                                            std::uint32_t index) {
  for (std::optional<std::uint32_t> at = node_at(nodes, index).parent; at && *at < nodes.size();
       at = nodes[*at].parent) {
    const Behaviour* b = behaviour_of(nodes[*at]);
    if (b != nullptr && b->focus_group != 0) return at;
    if (is_focusable(nodes, *at)) return std::nullopt;
  }
  return std::nullopt;
}

bool is_tab_stop(std::span<const RetainedNode> nodes, const FocusRecord& focus,
                 std::span<const std::uint32_t> candidates, std::uint32_t index) {
  const std::optional<std::uint32_t> group = focus_group_of(nodes, index);
  if (!group) return true;
  std::optional<std::uint32_t> first;
  std::optional<std::uint32_t> selected;
  for (const std::uint32_t c : candidates) {
    if (c >= nodes.size() || focus_group_of(nodes, c) != group) continue;
    if (focus.focused_key && nodes[c].path == *focus.focused_key) return c == index;
    if (!first) first = c;
    const Behaviour* b = behaviour_of(nodes[c]);
    if (!selected && b != nullptr && b->selected != 0) selected = c;
  }
  return (selected ? selected : first) == index;
}

// The commit stores the focused element's path; a bare key names the first
// node with that key.
std::optional<std::uint32_t> focused_element(std::span<const RetainedNode> nodes,
                                             const FocusRecord& focus) {
  if (!focus.focused_key) return std::nullopt;
  const std::string& focused = *focus.focused_key;
  for (std::uint32_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].path == focused) return i;
  for (std::uint32_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].key == focused) return i;
  return std::nullopt;
}

// A commit's list holds each path once: a repeated sibling key is renamed,
// and a node that leaves has an id, and so a path, that no node of the new
// list has. So a node of the list that has the focused path is the first
// one, whether or not the tables index this list (a commit swaps its new
// list in for a while before it files it); the walk answers whatever the
// tables do not name. A short list is walked sooner than a path is hashed.
std::optional<std::uint32_t> focused_element(const RetainedTree& tree, const FocusRecord& focus) {
  constexpr std::size_t kWalkedList = 16;
  if (!focus.focused_key || tree.nodes.size() <= kWalkedList)
    return focused_element(tree.nodes, focus);
  const std::string& focused = *focus.focused_key;
  if (const std::optional<std::uint64_t> id = tree.path_ids.find(focused)) {
    const std::optional<std::uint32_t> index = tree.node_ids.find(*id);
    if (index && *index < tree.nodes.size() && tree.nodes[*index].node_id == *id &&
        tree.nodes[*index].path == focused)
      return index;
  }
  return focused_element(tree.nodes, focus);
}

bool shows_focus_ring(std::span<const RetainedNode> nodes, const FocusRecord& focus,
                      std::uint32_t index, bool all_focusables) {
  if (all_focusables || !focus_shown(focus)) return false;
  const std::optional<std::uint32_t> focused = focused_element(nodes, focus);
  if (!focused) return false;
  if (index == *focused) return true;
  // The ring belongs to the nearest focusable element: a control inside a
  // focused card does not show the card's.
  if (is_focusable(nodes, index)) return false;
  std::optional<std::uint32_t> at = node_at(nodes, index).parent;
  while (at) {
    if (*at == *focused) return true;
    if (is_focusable(nodes, *at)) return false;
    at = nodes[*at].parent;
  }
  return false;
}

bool path_within(const std::vector<RetainedNode>& nodes, std::uint32_t a, std::uint32_t b) {
  const std::string_view pa = nodes[a].path;
  const std::string_view pb = nodes[b].path;
  if (pa == pb || pb.empty()) return true;
  return pa.size() > pb.size() && pa.starts_with(pb) && pa[pb.size()] == '/';
}

bool ancestors_visible(const std::vector<RetainedNode>& nodes, std::uint32_t index) {
  for (std::optional<std::uint32_t> at = index; at; at = nodes[*at].parent) {
    const RetainedNode& node = nodes[*at];
    if (node.semantics && (*node.semantics)->disabled != 0) return false;
    if (!(node.opacity > 0.0f)) return false;
  }
  return true;
}

FocusRecovery find_focus_recovery(bool second_pass, std::uint32_t lost,
                                  std::span<const AncestorRange> ancestors,
                                  std::span<const FocusCandidateTest, 3> tests) {
  std::uint32_t last = lost;
  if (auto r = recovery_pass(tests[0], lost, ancestors, false, last)) return *r;
  if (second_pass) {
    if (auto r = recovery_pass(tests[1], lost, ancestors, false, last)) return *r;
  }
  if (auto r = recovery_pass(tests[2], lost, ancestors, true, last)) return *r;
  return FocusRecovery{false, last, 0};
}

bool focus_order_less(std::int32_t tab_a, std::uint32_t node_a, std::int32_t tab_b,
                      std::uint32_t node_b) {
  const auto rank = [](std::int32_t tab) {
    return tab < 1 ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(tab);
  };
  if (rank(tab_a) != rank(tab_b)) return rank(tab_a) < rank(tab_b);
  return node_a < node_b;
}

}  // namespace tarn
