/*
 * Applies a focus move to the focus record, then files the new path under its landmark and reports
 * it to the waiting replies; both later steps read the path back from the record, so they come
 * after the change.
 */
#include "tarn/runtime/focus/focus_set.h"

#include <utility>

#include "tarn/runtime/focus/focus_command.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/landmark.h"
#include "tarn/runtime/pending_replies.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

void remember_in_landmark(const FocusSetCx& cx) {
  const std::optional<std::string>& path = cx.focus.focused_key;
  if (!path) return;
  // A path that no node of the list has leaves the landmark memory as it was.
  for (std::uint32_t i = 0; i < cx.nodes.size(); ++i) {
    if (cx.nodes[i].path != *path) continue;
    const FoundIndex landmark = nearest_landmark(cx.nodes, i);
    if (landmark.found) remember_scope_focus(cx.focus, cx.nodes[landmark.index].path, *path);
    return;
  }
}

}  // namespace

bool move_focus_record(const FocusSetCx& cx, std::optional<std::string> path, bool visible,
                       bool keep_within) {
  const bool changed =
      focus_state_apply(cx.focus, focus_command::Set{std::move(path), visible, keep_within});
  remember_in_landmark(cx);
  cx.replies.on_focus(cx.focus.focused_key);
  return changed;
}

}  // namespace tarn
