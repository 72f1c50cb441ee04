#include "tarn/runtime/commit/modal_focus.h"

#include <utility>

#include "base/fatal.h"
#include "tarn/runtime/commit/focus_decision.h"
#include "tarn/runtime/queries/focus_queries.h"
#include "tarn/runtime/runtime.h"

namespace tarn {
namespace commit {
namespace {

const Behaviour* behaviour_of(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->behaviour ? &**(*node.semantics)->behaviour : nullptr;
}

bool is_editor(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->edit_field;
}

bool list_role(std::string_view role) {
  return role == "listbox" || role == "menu";
}

void drop_vanished_modals(Runtime& rt, AppView& view) {
  while (!rt.modal.stack.empty()) {
    const std::string path = rt.modal.stack.back().path;
    if (rt.find_element_by_path(path)) return;
    const std::optional<std::string>& focused = rt.focus_state.focus.focused_key;
    const bool survives =
        focused && !path_inside(*focused, path) && rt.find_element_by_path(*focused).has_value();
    modal_focus_event(rt, view, modal_event::ModalGone{path, survives});
  }
}

// Focus held on a node that exists, shows and lies inside the trap.
bool focus_inside_trap(const Runtime& rt, std::optional<std::uint32_t> focused) {
  if (!focused || rt.tree.nodes[*focused].detached) return false;
  return !rt.modal.mask || (*focused < rt.modal.mask->size() && (*rt.modal.mask)[*focused] != 0);
}

bool trap_is_list_like(const Runtime& rt, std::uint32_t root) {
  if (list_role(rt.tree.nodes[root].role)) return true;
  for (std::uint32_t i = root + 1; i < rt.tree.nodes.size(); ++i)
    if (rt.tree.nodes[i].parent == root && list_role(rt.tree.nodes[i].role)) return true;
  return false;
}

void refresh_trapping_modal(Runtime& rt, AppView& view, bool focus_lost) {
  if (!rt.modal.trap_root) return;
  const std::uint32_t root = *rt.modal.trap_root;
  if (root >= rt.tree.nodes.size()) base::fatal("modal focus: the trap root is out of range");
  const std::optional<std::uint32_t> focused = rt.focused_element();
  const bool inside = focus_inside_trap(rt, focused);
  std::optional<std::string> restore;
  if (focus_lost || inside) {
    restore = rt.focus_state.focus.return_to;
  } else if (focused) {
    restore = rt.focus_state.focus.focused_key;
  }
  const bool list_like = trap_is_list_like(rt, root) && rt.focus_state.focus.focus_visible == 0;
  modal_focus_event(rt, view,
                    modal_event::ModalRefresh{rt.tree.nodes[root].path, restore, list_like});
  if (!inside) modal_focus_event(rt, view, modal_event::FocusCheck{});
}

bool delegates(const RetainedNode& node) {
  const Behaviour* b = behaviour_of(node);
  return b && b->delegates_focus != 0;
}

// Focus on a delegating container, or on an element inside one that is no
// focus target itself, moves to the container's first focus target.
void delegate_focus(Runtime& rt) {
  const std::optional<std::uint32_t> focused = rt.focused_element();
  if (!focused) return;
  const RetainedNode& node = rt.tree.nodes[*focused];
  const Behaviour* own = behaviour_of(node);
  if (is_editor(node) || (own && own->focus_target != 0)) return;
  const FoundIndex container = delegates(node) && is_focusable(rt.tree.nodes, *focused)
                                   ? FoundIndex{true, *focused}
                                   : focusable_ancestor(rt.tree.nodes, *focused);
  if (!container.found || !delegates(rt.tree.nodes[container.index])) return;
  for (std::uint32_t i = 0; i < rt.tree.nodes.size(); ++i) {
    const Behaviour* target = behaviour_of(rt.tree.nodes[i]);
    if (!target || target->focus_target == 0) continue;
    if (focusable_ancestor(rt.tree.nodes, i) != container || !is_focusable(rt.tree.nodes, i))
      continue;
    rt.focus_set(rt.tree.nodes[i].path, rt.focus_state.focus.focus_visible);
    return;
  }
}

}  // namespace

void refresh_modal_focus(Runtime& rt, AppView& view) {
  const bool focus_lost = std::exchange(rt.focus_state.focus_lost, 0) != 0;
  drop_vanished_modals(rt, view);
  refresh_trapping_modal(rt, view, focus_lost);
  delegate_focus(rt);
}

}  // namespace commit

void modal_focus_event(Runtime& rt, AppView& view, const ModalEvent& event) {
  (void)view;
  if (std::holds_alternative<modal_event::ModalGone>(event) && !rt.modal.stack.empty())
    rt.modal.stack.pop_back();
}

}  // namespace tarn
