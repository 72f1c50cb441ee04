#include "tarn/runtime/commit/focus_decision.h"

#include <unordered_map>
#include <vector>

#include "base/fatal.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn::commit {
namespace {

std::optional<std::uint32_t> find_path(std::span<const RetainedNode> nodes, std::string_view path) {
  for (std::uint32_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].path == path) return i;
  return std::nullopt;
}

bool candidate(std::span<const RetainedNode> nodes, std::uint32_t i) {
  return takes_focus_by_flags(nodes[i]) && node_shown(nodes, i);
}

// The target of a request: the first shown node with the key, then the
// first focus candidate from it onwards inside its subtree.
std::optional<std::string> request_target(std::span<const RetainedNode> nodes,
                                          const FocusRequest& request) {
  std::uint32_t keyed = 0;
  for (; keyed < nodes.size(); ++keyed)
    if (nodes[keyed].key == request.key && node_shown(nodes, keyed)) break;
  if (keyed == nodes.size()) return std::nullopt;
  for (std::uint32_t i = keyed; i < nodes.size() && path_inside(nodes[i].path, nodes[keyed].path);
       ++i)
    if (candidate(nodes, i)) return nodes[i].path;
  return std::nullopt;
}

// Focus stays where it is while its element can still take it.
bool keeps_focus(std::span<const RetainedNode> nodes, std::string_view focused) {
  const std::optional<std::uint32_t> at = find_path(nodes, focused);
  return at && candidate(nodes, *at);
}

// An element that held focus and vanished hands it to a successor; one
// that is still there but cannot take focus gives it up.
std::optional<std::string> lost_focus_target(const FocusInputs& in) {
  if (!in.focused || !in.held) return std::nullopt;
  const std::optional<std::uint32_t> now = find_path(in.new_nodes, *in.focused);
  if (now && takes_focus_by_flags(in.new_nodes[*now])) return std::nullopt;
  return focus_successor(in.old_nodes, in.new_nodes, *in.held);
}

// The end of the old subtree of `ancestor`: the old list is in tree order,
// so its descendants follow it without a gap.
std::uint32_t subtree_end(std::span<const RetainedNode> old_nodes, std::uint32_t ancestor) {
  std::vector<std::uint8_t> inside(old_nodes.size(), 0);
  inside[ancestor] = 1;
  std::uint32_t end = ancestor + 1;
  for (; end < old_nodes.size(); ++end) {
    const std::optional<std::uint32_t> parent = old_nodes[end].parent;
    if (!parent || *parent < ancestor || *parent >= end || inside[*parent] == 0) break;
    inside[end] = 1;
  }
  return end;
}

}  // namespace

bool path_inside(std::string_view path, std::string_view outer) {
  return path.starts_with(outer) && (path.size() == outer.size() || path[outer.size()] == '/');
}

bool node_shown(std::span<const RetainedNode> nodes, std::uint32_t index) {
  const RetainedNode& node = nodes[index];
  if (!(node.size.x > 0.0f && node.size.y > 0.0f)) return false;
  for (std::optional<std::uint32_t> at = index; at; at = nodes[*at].parent) {
    if (*at >= nodes.size()) base::fatal("focus: a parent out of range");
    if (nodes[*at].detached || !(nodes[*at].opacity > 0.0f)) return false;
  }
  return true;
}

bool takes_focus_by_flags(const RetainedNode& node) {
  if (node.semantics && (*node.semantics)->edit_field) return true;
  return node.semantics && (*node.semantics)->behaviour &&
         (*(*node.semantics)->behaviour)->focusable != 0;
}

std::optional<std::string> focus_successor(std::span<const RetainedNode> old_nodes,
                                           std::span<const RetainedNode> new_nodes,
                                           std::uint32_t lost) {
  std::unordered_map<std::uint64_t, std::uint32_t> counterparts;
  counterparts.reserve(new_nodes.size());
  for (std::uint32_t i = 0; i < new_nodes.size(); ++i)
    counterparts.emplace(new_nodes[i].node_id, i);
  const auto counterpart = [&](std::uint32_t old) -> std::optional<std::uint32_t> {
    const auto found = counterparts.find(old_nodes[old].node_id);
    if (found == counterparts.end()) return std::nullopt;
    return found->second;
  };
  const auto passes = [&](std::uint32_t old) {
    const std::optional<std::uint32_t> now = counterpart(old);
    return now && candidate(new_nodes, *now);
  };
  for (std::optional<std::uint32_t> up = old_nodes[lost].parent; up; up = old_nodes[*up].parent) {
    if (*up >= old_nodes.size()) base::fatal("focus: a parent out of range");
    if (!counterpart(*up)) continue;
    const std::uint32_t end = subtree_end(old_nodes, *up);
    for (std::uint32_t i = lost + 1; i < end; ++i)
      if (passes(i)) return new_nodes[*counterpart(i)].path;
    for (std::uint32_t i = lost; i > *up + 1; --i)
      if (passes(i - 1)) return new_nodes[*counterpart(i - 1)].path;
    if (passes(*up)) return new_nodes[*counterpart(*up)].path;
  }
  return std::nullopt;
}

FocusDecision decide_focus(const FocusInputs& in) {
  FocusDecision out;
  out.focus_visible = in.focus_visible;
  const std::optional<FocusRequest>& request = in.pending ? in.pending : in.deferred;
  if (request) {
    const auto mode =
        in.pending ? static_cast<FocusRequestMode>(request->second) : FocusRequestMode::UntilTaken;
    if (std::optional<std::string> target = request_target(in.new_nodes, *request)) {
      out.target = std::move(target);
      out.focus_visible = request->first;
      out.focus_lost = mode == FocusRequestMode::MarkModal ? 1 : 0;
      return out;
    }
    if (mode == FocusRequestMode::UntilTaken) out.deferred = request;
  }
  if (in.focused && keeps_focus(in.new_nodes, *in.focused)) {
    out.target = std::string(*in.focused);
    return out;
  }
  out.target = lost_focus_target(in);
  return out;
}

void update_focused_row(ListEntry& entry, std::string_view list_path,
                        std::span<const RetainedNode> nodes,
                        std::optional<std::string_view> focused) {
  if (!focused || focused->size() <= list_path.size() || !path_inside(*focused, list_path)) {
    entry.focused_row.reset();
    return;
  }
  if (const std::optional<std::uint32_t> at = find_path(nodes, *focused)) {
    for (std::optional<std::uint32_t> row = at; row; row = nodes[*row].parent) {
      const std::optional<std::uint32_t> parent = nodes[*row].parent;
      if (parent && nodes[*parent].path == list_path) {
        entry.focused_row = nodes[*row].key;
        return;
      }
    }
    return;
  }
  const std::string_view rest = focused->substr(list_path.size() + 1);
  if (entry.focused_row && path_inside(rest, *entry.focused_row)) return;
  entry.focused_row.reset();
  for (const std::string& key : entry.list.row_keys) {
    if (path_inside(rest, key)) {
      entry.focused_row = key;
      return;
    }
  }
}

}  // namespace tarn::commit
