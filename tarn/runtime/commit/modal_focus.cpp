/*
 * Settles focus after a commit: modals at the top of the stack whose root is gone are popped, the
 * modal that traps focus is pushed or kept, focus outside it is pulled in, and focus on a
 * delegating container moves on. `modal_focus_event` changes the stack and answers with commands,
 * which `apply_focus_commands` carries out through `move_focus`. The mask and trap root in
 * `ModalRecord` are only read here and must describe the tree in `cx.tree`, as both go by its node
 * indices.
 */
#include "tarn/runtime/commit/modal_focus.h"

#include <utility>

#include "base/fatal.h"
#include "tarn/runtime/commit/focus_decision.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace commit {
namespace {

bool is_editor(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->edit_field;
}

// Without a mask every node passes; with one, an index past its end counts as outside.
bool in_scope(const ModalFocusCx& cx, std::uint32_t i) {
  return !cx.modal.mask || (i < cx.modal.mask->size() && (*cx.modal.mask)[i] != 0);
}

// The open modal's first autofocus target after its root, else its first
// field that takes focus, else the root itself.
std::uint32_t autofocus_target(const ModalFocusCx& cx, std::uint32_t root) {
  // Both searches run to the end of the node list, not of the root's subtree, so `in_scope`
  // decides what counts. A target wins over an earlier field: with a field at root + 1 and a
  // target at root + 5, the target is taken.
  const std::vector<RetainedNode>& nodes = cx.tree.nodes;
  for (std::uint32_t i = root + 1; i < nodes.size(); ++i) {
    const Behaviour* b = behaviour_of(nodes[i]);
    if (in_scope(cx, i) && b && b->focus_target != 0 && is_focusable(nodes, i)) return i;
  }
  for (std::uint32_t i = root + 1; i < nodes.size(); ++i)
    if (in_scope(cx, i) && is_editor(nodes[i]) && is_focusable(nodes, i)) return i;
  return root;
}

// Runs the stack step's commands in order, up to the first end.
void apply_focus_commands(const ModalFocusCx& cx, const std::vector<ModalFocusCommand>& commands) {
  FocusRecord& focus = cx.focus.focus;
  for (const ModalFocusCommand& command : commands) {
    if (std::holds_alternative<modal_focus_command::End>(command)) return;
    if (const auto* back = std::get_if<modal_focus_command::ReturnFocus>(&command)) {
      // A path that names nothing after the commit clears focus instead.
      const bool found = find_element_by_path(cx.tree, cx.motion, cx.paint, back->path).has_value();
      const std::uint8_t visible = back->visible != 0 && focus.focus_visible != 0 ? 1 : 0;
      cx.move_focus(found ? std::optional(back->path) : std::nullopt, visible != 0);
    } else if (cx.modal.trap_root && *cx.modal.trap_root < cx.tree.nodes.size()) {
      const std::uint32_t target = autofocus_target(cx, *cx.modal.trap_root);
      cx.move_focus(std::string(cx.tree.nodes[target].path), focus.focus_visible != 0);
    }
  }
}

bool list_role(std::string_view role) {
  return role == "listbox" || role == "menu";
}

void drop_vanished_modals(const ModalFocusCx& cx, AppView& view) {
  // Only the top entry is tested, and each `ModalGone` pops it, so the loop ends at the first
  // modal still in the tree or at an empty stack. Focus is read again each turn, because the
  // command before may have moved it.
  while (!cx.modal.stack.empty()) {
    const std::string path = cx.modal.stack.back().path;
    if (find_element_by_path(cx.tree, cx.motion, cx.paint, path)) return;
    const std::optional<std::string>& focused = cx.focus.focus.focused_key;
    const bool survives = focused && !path_inside(*focused, path) &&
                          find_element_by_path(cx.tree, cx.motion, cx.paint, *focused).has_value();
    apply_focus_commands(cx,
                         modal_focus_event(cx.modal, view, modal_event::ModalGone{path, survives}));
  }
}

// Focus held on a node that exists, shows and lies inside the trap.
bool focus_inside_trap(const ModalFocusCx& cx, std::optional<std::uint32_t> focused) {
  if (!focused || cx.tree.nodes[*focused].detached) return false;
  return !cx.modal.mask || (*focused < cx.modal.mask->size() && (*cx.modal.mask)[*focused] != 0);
}

bool trap_is_list_like(const ModalFocusCx& cx, std::uint32_t root) {
  if (list_role(cx.tree.nodes[root].role)) return true;
  for (std::uint32_t i = root + 1; i < cx.tree.nodes.size(); ++i)
    if (cx.tree.nodes[i].parent == root && list_role(cx.tree.nodes[i].role)) return true;
  return false;
}

void refresh_trapping_modal(const ModalFocusCx& cx, AppView& view, bool focus_lost) {
  if (!cx.modal.trap_root) return;
  const std::uint32_t root = *cx.modal.trap_root;
  if (root >= cx.tree.nodes.size()) base::fatal("modal focus: the trap root is out of range");
  const std::optional<std::uint32_t> focused = focused_element(cx.tree, cx.focus.focus);
  // Still good after the refresh below, as `ModalRefresh` answers with no commands and so moves no
  // focus.
  const bool inside = focus_inside_trap(cx, focused);
  std::optional<std::string> restore;
  // The focus to give back on closing: `return_to` when focus was lost or is already inside, the
  // focused key when it stands outside, none when nothing is focused. It is stored only if the
  // refresh pushes a new entry.
  if (focus_lost || inside) {
    restore = cx.focus.focus.return_to;
  } else if (focused) {
    restore = cx.focus.focus.focused_key;
  }
  const bool list_like = trap_is_list_like(cx, root) && cx.focus.focus.focus_visible == 0;
  const std::uint8_t visible = cx.focus.focus.focus_visible;
  apply_focus_commands(
      cx, modal_focus_event(cx.modal, view,
                            modal_event::ModalRefresh{std::string(cx.tree.nodes[root].path),
                                                      restore, visible, list_like}));
  // The refresh has left this modal's entry on the stack, so the check answers with
  // `AutofocusModal`.
  if (!inside)
    apply_focus_commands(cx, modal_focus_event(cx.modal, view, modal_event::FocusCheck{}));
}

bool delegates(const RetainedNode& node) {
  const Behaviour* b = behaviour_of(node);
  return b && b->delegates_focus != 0;
}

// Focus on a delegating container, or on an element inside one that is no
// focus target itself, moves to the container's first focus target.
void delegate_focus(const ModalFocusCx& cx) {
  const std::optional<std::uint32_t> focused = focused_element(cx.tree, cx.focus.focus);
  if (!focused) return;
  const RetainedNode& node = cx.tree.nodes[*focused];
  const Behaviour* own = behaviour_of(node);
  if (is_editor(node) || (own && own->focus_target != 0)) return;
  const FoundIndex container = delegates(node) && is_focusable(cx.tree.nodes, *focused)
                                   ? FoundIndex{true, *focused}
                                   : focusable_ancestor(cx.tree.nodes, *focused);
  if (!container.found || !delegates(cx.tree.nodes[container.index])) return;
  for (std::uint32_t i = 0; i < cx.tree.nodes.size(); ++i) {
    const Behaviour* target = behaviour_of(cx.tree.nodes[i]);
    if (!target || target->focus_target == 0) continue;
    // A target that answers to a different focusable ancestor is passed over; if none fits, focus
    // stays where it is.
    if (focusable_ancestor(cx.tree.nodes, i) != container || !is_focusable(cx.tree.nodes, i))
      continue;
    cx.move_focus(std::string(cx.tree.nodes[i].path), cx.focus.focus.focus_visible != 0);
    return;
  }
}

}  // namespace

void refresh_modal_focus(const ModalFocusCx& cx, AppView& view) {
  // Read and cleared at once, so that one loss is seen by one refresh only.
  const bool focus_lost = std::exchange(cx.focus.focus_lost, 0) != 0;
  // Vanished modals go first, or the refresh would push the trap root on top of a dead entry.
  // Delegation goes last, as the steps before may put focus on a container.
  drop_vanished_modals(cx, view);
  refresh_trapping_modal(cx, view, focus_lost);
  delegate_focus(cx);
}

}  // namespace commit

std::vector<ModalFocusCommand> modal_focus_event(ModalRecord& modal, AppView& view,
                                                 const ModalEvent& event) {
  (void)view;
  if (const auto* gone = std::get_if<modal_event::ModalGone>(&event)) {
    if (modal.stack.empty()) return {};
    ModalEntry closed = std::move(modal.stack.back());
    modal.stack.pop_back();
    if (gone->focus_survives || !closed.restore) return {modal_focus_command::End{}};
    return {modal_focus_command::ReturnFocus{std::move(*closed.restore), closed.restore_visible}};
  }
  if (const auto* refresh = std::get_if<modal_event::ModalRefresh>(&event)) {
    // Only a root that is not already on top is pushed. Refreshing the same root twice therefore
    // keeps the focus saved the first time, even though focus has since moved into the modal.
    if (modal.stack.empty() || modal.stack.back().path != refresh->root)
      modal.stack.push_back(ModalEntry{refresh->root, refresh->restore, refresh->restore_visible});
    return {};
  }
  if (modal.stack.empty()) return {};
  return {modal_focus_command::AutofocusModal{}};
}

}  // namespace tarn
