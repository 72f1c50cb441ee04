#include "tarn/runtime/commit/focus_decision.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/fatal.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn::commit {
namespace {

std::optional<std::uint32_t> find_path(std::span<const RetainedNode> nodes, std::string_view path) {
  for (std::uint32_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].path == path) return i;
  return std::nullopt;
}

bool candidate(std::span<const RetainedNode> nodes, std::uint32_t i) {
  return can_hold_focus(nodes[i]) && node_shown(nodes, i);
}

bool has_byte(const RetainedNode& node, std::uint8_t Behaviour::*byte) {
  const Behaviour* b = behaviour_of(node);
  return b && b->*byte != 0;
}

const EditField* field_of(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->edit_field ? &*(*node.semantics)->edit_field
                                                         : nullptr;
}

bool editor_active(const RetainedNode& node) {
  const EditField* field = field_of(node);
  return field && field->active != 0;
}

const EditorIdentity* editor_of(const EditField& field) {
  return field.editor ? (*field.editor).get() : nullptr;
}

const EditorIdentity* editor_of(const RetainedNode& node) {
  const EditField* field = field_of(node);
  return field ? editor_of(*field) : nullptr;
}

// A field the registry holds at `path` asks for focus.
bool registry_active(const FieldStateTable* registry, std::string_view path) {
  if (!registry) return false;
  const auto found = registry->find(path);
  return found != registry->end() && found->second.active != 0;
}

bool any_registry_active(const FieldStateTable* registry) {
  return registry &&
         std::ranges::any_of(*registry, [](const auto& entry) { return entry.second.active != 0; });
}

bool is_vanished(std::span<const base::Weak<EditorIdentity>> vanished,
                 const EditorIdentity* editor) {
  return editor && std::ranges::any_of(vanished, [&](const base::Weak<EditorIdentity>& w) {
           const std::optional<base::Rc<EditorIdentity>> live = w.upgrade();
           return live && live->get() == editor;
         });
}

// The active fields of the old tree and the old registry, by path and by
// editor. A record the build carried over left a placeholder without its
// path and field, so its id stands for it: such a field was active before
// exactly when it is now.
struct OldActiveFields {
  std::unordered_set<std::string_view> paths;
  std::unordered_set<const EditorIdentity*> editors;
  std::unordered_set<std::uint64_t> carried;

  // Only the ids of `asked`, the active fields of the new tree, are
  // looked for among the carried records.
  OldActiveFields(std::span<const RetainedNode> old_nodes,
                  const std::unordered_set<std::uint64_t>& asked,
                  const FieldStateTable* old_registry) {
    for (const RetainedNode& old : old_nodes) {
      if (old.taken != 0 && asked.contains(old.node_id)) carried.insert(old.node_id);
      if (!editor_active(old)) continue;
      paths.insert(old.path);
      if (const EditorIdentity* editor = editor_of(old)) editors.insert(editor);
    }
    if (!old_registry) return;
    for (const auto& [path, field] : *old_registry) {
      if (field.active == 0) continue;
      paths.insert(path);
      if (const EditorIdentity* editor = editor_of(field)) editors.insert(editor);
    }
  }

  [[nodiscard]] bool had(std::string_view path, const EditorIdentity* editor) const {
    return paths.contains(path) || (editor && editors.contains(editor));
  }
  [[nodiscard]] bool had(const RetainedNode& node) const {
    return carried.contains(node.node_id) || had(node.path, editor_of(node));
  }
};

// The nodes whose fields are active, in tree order: the decision looks
// for them twice, and most trees have none among thousands of nodes.
std::vector<std::uint32_t> active_fields(const FocusInputs& in) {
  std::vector<std::uint32_t> out;
  if (in.field_nodes) {
    for (const std::uint32_t i : *in.field_nodes)
      if (editor_active(in.new_nodes[i])) out.push_back(i);
  } else {
    for (std::uint32_t i = 0; i < in.new_nodes.size(); ++i)
      if (editor_active(in.new_nodes[i])) out.push_back(i);
  }
  return out;
}

// A field the application made active in this frame takes focus from
// anything; one whose editor only came back into the tree does not take it
// from another active field. The fields of the tree go first, then those
// the registry holds, the smallest path first.
std::optional<std::string> newly_active_field(const FocusInputs& in,
                                              std::span<const std::uint32_t> fields) {
  std::unordered_set<std::uint64_t> active;
  for (const std::uint32_t i : fields)
    active.insert(in.new_nodes[i].node_id);
  if (active.empty() && !any_registry_active(in.registry)) return std::nullopt;
  const OldActiveFields before(in.old_nodes, active, in.old_registry);
  const bool on_active_field = in.held
                                   ? editor_active(in.old_nodes[*in.held])
                                   : in.focused && registry_active(in.old_registry, *in.focused);
  for (const std::uint32_t i : fields) {
    const RetainedNode& node = in.new_nodes[i];
    if (!node_shown(in.new_nodes, i)) continue;
    if (in.focused && node.path == *in.focused) continue;
    if (before.had(node)) continue;
    if (on_active_field && is_vanished(in.vanished_editors, editor_of(node))) continue;
    return std::string(node.path);
  }
  if (!in.registry) return std::nullopt;
  for (const auto& [path, field] : *in.registry) {
    if (field.active == 0 || (in.focused && path == *in.focused)) continue;
    if (before.had(path, editor_of(field))) continue;
    if (on_active_field && is_vanished(in.vanished_editors, editor_of(field))) continue;
    return path;
  }
  return std::nullopt;
}

std::optional<std::string> first_active_field(std::span<const RetainedNode> nodes,
                                              std::span<const std::uint32_t> fields,
                                              const FieldStateTable* registry) {
  for (const std::uint32_t i : fields)
    if (node_shown(nodes, i)) return std::string(nodes[i].path);
  if (!registry) return std::nullopt;
  for (const auto& [path, field] : *registry)
    if (field.active != 0) return path;
  return std::nullopt;
}

// The first shown node inside `root`'s subtree that can take focus,
// preferring one marked as a focus target.
std::optional<std::string> first_target_inside(std::span<const RetainedNode> nodes,
                                               std::uint32_t root) {
  std::optional<std::uint32_t> any;
  for (std::uint32_t i = root; i < nodes.size() && path_inside(nodes[i].path, nodes[root].path);
       ++i) {
    if (!candidate(nodes, i)) continue;
    if (has_byte(nodes[i], &Behaviour::focus_target)) return std::string(nodes[i].path);
    if (!any) any = i;
  }
  if (any) return std::string(nodes[*any].path);
  return std::nullopt;
}

// Where a marker stands for: itself when it is a real element, else its
// parent (a childless zero-size marker inside a dialog).
std::optional<std::string> return_anchor(std::span<const RetainedNode> old_nodes,
                                         std::span<const RetainedNode> new_nodes,
                                         std::uint32_t marker) {
  const RetainedNode& node = old_nodes[marker];
  const bool has_children = marker + 1 < old_nodes.size() && old_nodes[marker + 1].parent == marker;
  const bool real = has_children || has_byte(node, &Behaviour::focusable) ||
                    (node.semantics && (*node.semantics)->edit_field) || node.size.x != 0.0f ||
                    node.size.y != 0.0f;
  if (real) return std::string(node.path);
  if (!node.parent) return std::nullopt;
  if (*node.parent >= old_nodes.size()) base::fatal("focus: a parent out of range");
  const RetainedNode& parent = old_nodes[*node.parent];
  if (parent.taken == 0 && !parent.path.empty()) return std::string(parent.path);
  for (const RetainedNode& n : new_nodes)
    if (n.node_id == parent.node_id) return std::string(n.path);
  return std::nullopt;
}

// A container that vanished with focus inside gives focus back to the
// element its marker names, or to the first focus target inside that one.
std::optional<std::string> return_focus_target(const FocusInputs& in) {
  if (!in.focused) return std::nullopt;
  // Few trees hold a marker: the new ids are indexed at the first one.
  std::optional<std::unordered_set<std::uint64_t>> kept;
  for (std::uint32_t i = static_cast<std::uint32_t>(in.old_nodes.size()); i > 0; --i) {
    const RetainedNode& old = in.old_nodes[i - 1];
    const Behaviour* b = behaviour_of(old);
    if (!b || !b->focus_return || old.detached || old.taken != 0) continue;
    if (!kept) {
      kept.emplace();
      for (const RetainedNode& n : in.new_nodes)
        kept->insert(n.node_id);
    }
    if (kept->contains(old.node_id)) continue;
    const std::optional<std::string> anchor = return_anchor(in.old_nodes, in.new_nodes, i - 1);
    if (!anchor || !path_inside(*in.focused, *anchor)) continue;
    for (std::uint32_t n = 0; n < in.new_nodes.size(); ++n) {
      if (in.new_nodes[n].key != b->focus_return) continue;
      if (std::optional<std::string> target = first_target_inside(in.new_nodes, n)) return target;
      break;
    }
  }
  return std::nullopt;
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
    if (candidate(nodes, i)) return std::string(nodes[i].path);
  return std::nullopt;
}

// Focus stays where it is while its element can still take it.
bool keeps_focus(std::span<const RetainedNode> nodes, std::string_view focused) {
  const std::optional<std::uint32_t> at = find_path(nodes, focused);
  return at && candidate(nodes, *at);
}

// An element that held focus and vanished hands it to a successor; one
// that is still there but cannot take focus gives it up, and so does one
// inside a trapping modal, whose own step decides.
std::optional<std::string> lost_focus_target(const FocusInputs& in) {
  if (!in.focused || !in.held) return std::nullopt;
  const std::optional<std::uint32_t> now = find_path(in.new_nodes, *in.focused);
  if (now && can_hold_focus(in.new_nodes[*now])) return std::nullopt;
  if (in.modal_trap_root && *in.held >= *in.modal_trap_root && *in.held < in.modal_inside.size() &&
      in.modal_inside[*in.held] != 0)
    return std::nullopt;
  return focus_successor(in.old_nodes, in.new_nodes, *in.held);
}

// The nearest node at or above `index` that opens a focus scope.
std::optional<std::uint32_t> scope_root(std::span<const RetainedNode> nodes, std::uint32_t index) {
  for (std::optional<std::uint32_t> at = index; at; at = nodes[*at].parent) {
    if (*at >= nodes.size()) base::fatal("focus: a parent out of range");
    if (has_byte(nodes[*at], &Behaviour::focus_scope)) return at;
  }
  return std::nullopt;
}

// The new counterpart of the scope the lost node sat in.
template <class Counterpart>
std::optional<std::uint32_t> lost_scope_root(std::span<const RetainedNode> old_nodes,
                                             std::uint32_t lost, const Counterpart& counterpart) {
  const std::optional<std::uint32_t> scope = scope_root(old_nodes, lost);
  return scope ? counterpart(*scope) : std::nullopt;
}

// Tab reaches a node whose tab index is not negative when no scope opens
// between it and its nearest focusable ancestor (or the root).
bool tab_reachable(std::span<const RetainedNode> nodes, std::uint32_t index) {
  const Behaviour* b = behaviour_of(nodes[index]);
  if (b && b->tab_index < 0) return false;
  for (std::optional<std::uint32_t> up = nodes[index].parent; up; up = nodes[*up].parent) {
    if (*up >= nodes.size()) base::fatal("focus: a parent out of range");
    if (can_hold_focus(nodes[*up])) return true;
    if (has_byte(nodes[*up], &Behaviour::focus_scope)) return false;
  }
  return true;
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

bool can_hold_focus(const RetainedNode& node) {
  return (node.semantics && (*node.semantics)->edit_field) || takes_focus(node);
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
  std::vector<AncestorRange> ranges;
  for (std::optional<std::uint32_t> up = old_nodes[lost].parent; up; up = old_nodes[*up].parent) {
    if (*up >= old_nodes.size()) base::fatal("focus: a parent out of range");
    if (counterpart(*up)) ranges.push_back(AncestorRange{*up, subtree_end(old_nodes, *up) + 1});
  }
  const std::optional<std::uint32_t> scope = lost_scope_root(old_nodes, lost, counterpart);
  const Behaviour* b = behaviour_of(old_nodes[lost]);
  const bool tab_pass = (!b || b->tab_index >= 0) && !focusable_ancestor(old_nodes, lost).found;
  const auto test = [&](auto passes) -> FocusCandidateTest {
    return [&, passes](std::uint32_t old) -> std::uint32_t {
      const std::optional<std::uint32_t> now = counterpart(old);
      return now && candidate(new_nodes, *now) && passes(*now) ? 1 : 0;
    };
  };
  const std::array<FocusCandidateTest, 3> tests = {
      test([&](std::uint32_t now) { return scope && scope_root(new_nodes, now) == scope; }),
      test([&](std::uint32_t now) { return tab_reachable(new_nodes, now); }),
      test([](std::uint32_t) { return true; }),
  };
  const FocusRecovery found = find_focus_recovery(tab_pass, lost, ranges, tests);
  if (!found.found) return std::nullopt;
  return std::string(new_nodes[*counterpart(found.index)].path);
}

FocusDecision decide_focus(const FocusInputs& in) {
  FocusDecision out;
  out.focus_visible = in.focus_visible;
  const std::optional<FocusRequest>& request = in.pending ? in.pending : in.deferred;
  std::optional<std::string> requested;
  if (request) {
    requested = request_target(in.new_nodes, *request);
    const auto mode =
        in.pending ? static_cast<FocusRequestMode>(request->second) : FocusRequestMode::UntilTaken;
    if (!requested && mode == FocusRequestMode::UntilTaken) out.deferred = request;
    if (requested) out.focus_lost = mode == FocusRequestMode::MarkModal ? 1 : 0;
  }
  const std::vector<std::uint32_t> fields = active_fields(in);
  if ((out.target = newly_active_field(in, fields))) {
    out.focus_lost = 0;
    return out;
  }
  if (requested) {
    out.target = std::move(requested);
    out.focus_visible = request->first;
    return out;
  }
  if ((out.target = return_focus_target(in))) return out;
  if (in.focused &&
      (keeps_focus(in.new_nodes, *in.focused) || registry_active(in.registry, *in.focused))) {
    out.target = std::string(*in.focused);
    return out;
  }
  if ((out.target = first_active_field(in.new_nodes, fields, in.registry))) return out;
  out.target = lost_focus_target(in);
  return out;
}

void note_vanished_editors(std::vector<base::Weak<EditorIdentity>>& vanished,
                           std::span<const RetainedNode> old_nodes,
                           std::span<const std::uint32_t> old_fields,
                           std::span<const RetainedNode> new_nodes,
                           const FieldStateTable& registry) {
  // Most commits have no active field: the new tree is indexed only when
  // one was there before.
  std::vector<const RetainedNode*> active;
  for (const std::uint32_t i : old_fields) {
    const RetainedNode& old = old_nodes[i];
    const EditorIdentity* editor = editor_of(old);
    if (editor && editor_active(old) && !is_vanished(vanished, editor)) active.push_back(&old);
  }
  if (active.empty()) return;
  std::unordered_set<std::string_view> paths;
  std::unordered_set<const EditorIdentity*> editors;
  for (const RetainedNode& node : new_nodes) {
    paths.insert(node.path);
    if (const EditorIdentity* editor = editor_of(node)) editors.insert(editor);
  }
  for (const auto& [path, field] : registry) {
    paths.insert(path);
    if (const EditorIdentity* editor = editor_of(field)) editors.insert(editor);
  }
  for (const RetainedNode* old : active) {
    const EditorIdentity* editor = editor_of(*old);
    if (paths.contains(old->path) || editors.contains(editor) || is_vanished(vanished, editor))
      continue;
    vanished.push_back((*field_of(*old)->editor).downgrade());
  }
}

void drop_gone_editors(std::vector<base::Weak<EditorIdentity>>& vanished) {
  std::erase_if(vanished,
                [](const base::Weak<EditorIdentity>& w) { return w.strong_count() == 0; });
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
