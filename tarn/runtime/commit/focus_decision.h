#pragma once

// Where keyboard focus goes in a freshly built tree, decided once per
// commit before apply: a field the application has just made active, else
// a request for a key, else the element a vanished container returns focus
// to, else the element that keeps focus, else the first active field, else
// a successor of an element that vanished; or nowhere.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/rc.h"
#include "tarn/runtime/field/field_states.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

struct EditorIdentity;
struct ListEntry;
struct RetainedNode;

namespace commit {

// Both sides of the commit and the focus state before it.
struct FocusInputs {
  std::span<const RetainedNode> old_nodes;
  std::span<const RetainedNode> new_nodes;
  // The old node that holds focus, and its path; the build has taken the
  // paths of the old nodes it carried over, so counterparts match by id.
  std::optional<std::uint32_t> held;
  std::optional<std::string_view> focused;
  std::uint8_t focus_visible = 0;
  std::optional<FocusRequest> pending;
  // Counts as a request kept until an element can take it.
  std::optional<FocusRequest> deferred;
  // The trapping modal's root in the old list and its inside bytes: focus
  // lost inside is left to the modal step.
  std::optional<std::uint32_t> modal_trap_root;
  std::span<const std::uint8_t> modal_inside;
  // The editors of active fields that left the tree.
  std::span<const base::Weak<EditorIdentity>> vanished_editors;
  // The fields built but not mounted, by path, before this commit and
  // after it; both may be one table.
  const FieldStateTable* old_registry = nullptr;
  const FieldStateTable* registry = nullptr;
  // The new nodes that hold an edit field, in tree order, when the caller
  // has them (`edit_field_nodes`); every new node is looked at otherwise.
  std::optional<std::span<const std::uint32_t>> field_nodes;
};

struct FocusDecision {
  std::optional<std::string> target;
  // The focus-visible byte to hand `focus_set`.
  std::uint8_t focus_visible = 0;
  // Set for the modal step when a request asked for it and won.
  std::uint8_t focus_lost = 0;
  // A kept request whose key no node could take yet.
  std::optional<FocusRequest> deferred;
};

// What the request bytes mean: the first is the focus-visible byte, the
// second the mode.
enum class FocusRequestMode : std::uint8_t { Once = 0, UntilTaken = 1, MarkModal = 2 };

[[nodiscard]] FocusDecision decide_focus(const FocusInputs& in);

// Before the decision: the editors of the old tree's active fields that no
// new field or registry entry has, by path or by editor, join the vanished
// list. `old_fields` are the old nodes that hold a field, in tree order
// (the tree summary's list).
void note_vanished_editors(std::vector<base::Weak<EditorIdentity>>& vanished,
                           std::span<const RetainedNode> old_nodes,
                           std::span<const std::uint32_t> old_fields,
                           std::span<const RetainedNode> new_nodes,
                           const FieldStateTable& registry);
// After it: editors the application let go of leave the list.
void drop_gone_editors(std::vector<base::Weak<EditorIdentity>>& vanished);

// Shown: a positive size, and no ancestor (the node included) hidden or
// transparent.
[[nodiscard]] bool node_shown(std::span<const RetainedNode> nodes, std::uint32_t index);
// Whether the node can hold focus through a commit: an edit field, or an
// element that takes focus as Tab's stops do.
[[nodiscard]] bool can_hold_focus(const RetainedNode& node);
[[nodiscard]] bool path_inside(std::string_view path, std::string_view outer);

// The candidate that takes over from the old node at `lost`, searched
// outwards through its ancestors' subtrees: after it, then before it, then
// the ancestor itself. Candidates inside the lost node's focus scope go
// first, then (for a node Tab reaches) those Tab reaches, then any. The
// answer is a path of the new list.
[[nodiscard]] std::optional<std::string> focus_successor(std::span<const RetainedNode> old_nodes,
                                                         std::span<const RetainedNode> new_nodes,
                                                         std::uint32_t lost);

// After apply: the list remembers which of its rows holds focus, by key,
// while the focused path lies inside it.
void update_focused_row(ListEntry& entry, std::string_view list_path,
                        std::span<const RetainedNode> nodes,
                        std::optional<std::string_view> focused);

}  // namespace commit
}  // namespace tarn
