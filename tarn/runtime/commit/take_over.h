#pragma once

// Taking the previous frame's records over: a record at a path the last
// list holds takes that record's id and path text. Inline: a steady commit
// takes each of its records over, the next in order, and asks once a node.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/commit/paths.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn::commit {

// A record under the one the new parent took over, with the same last
// segment, has the same path: a path is its parent's path and one segment,
// and the parent's path is the one the new parent took over with it. So
// neither the path text, which lies in a block of its own that the walk
// would otherwise miss in cache once a node, nor the new path is needed.
[[gnu::always_inline]] inline bool continues_parent(const RetainedNode& old, const PathStep& step) {
  if (!step.parent_taken_from || old.parent != step.parent_taken_from) return false;
  return step.key ? old.key == step.key : !old.key && old.child_index == step.child_index;
}

// Whether the old record at `index` may be taken over in order: neither
// carried by a run nor kept from it by its editor or leading behaviour.
[[nodiscard]] inline bool takes_over_in_order(std::size_t index, const FlattenCx& cx) {
  const RetainedNode& node = cx.old_nodes[index];
  if (node.taken != 0 || cx.stayed.holds(index)) return false;
  if (!node.semantics) return true;
  const Semantics& s = **node.semantics;
  if (s.edit_field) return false;
  return !s.behaviour || !(*s.behaviour)->behaviour_text;
}

// The old records a lookup may take: those before the pass's limit.
[[nodiscard]] inline std::size_t takeable_count(const FlattenCx& cx) {
  return std::min(cx.old_nodes.size(), cx.old_limit);
}

// Whether the old record next in order continues the parent's record at
// the step's place and may be taken over. A record already taken over gave
// its path away; a lookup by id can set the cursor back in front of one.
[[gnu::always_inline]] inline bool next_continues(const PathStep& step, const FlattenCx& cx) {
  if (!cx.reuse_enabled || cx.cursor >= takeable_count(cx)) return false;
  const RetainedNode& next = cx.old_nodes[cx.cursor];
  return !next.path.empty() && continues_parent(next, step) && takes_over_in_order(cx.cursor, cx);
}

[[gnu::always_inline]] inline ResolvedId take_over(RetainedNode& old, std::size_t old_index,
                                                   std::uint32_t new_index, FlattenCx& cx) {
  cx.reuse_pairs.push_back({static_cast<std::uint32_t>(old_index), new_index});
  cx.cursor = old_index + 1;
  cx.taken_past = std::max(cx.taken_past, cx.cursor);
  // Moved out, the old record's path is left empty.
  return {std::move(old.path), old.node_id, old_index};
}

// The record `next_continues` found, taken over by the record at
// `new_index`.
[[gnu::always_inline]] inline ResolvedId take_over_next(std::uint32_t new_index, FlattenCx& cx) {
  return take_over(cx.old_nodes[cx.cursor], cx.cursor, new_index, cx);
}

// The node id of the path the step makes under `parent_path`, taking the
// previous frame's record (and its path text) over when one matches;
// `new_index` is the new record's index. The record next in order is
// taken over without a call, as each of a steady commit's records is.
[[gnu::always_inline]] inline ResolvedId resolve_node_id(std::string_view parent_path,
                                                         const PathStep& step,
                                                         std::uint32_t new_index, FlattenCx& cx) {
  if (next_continues(step, cx)) return take_over_next(new_index, cx);
  return resolve_by_path(parent_path, step, new_index, cx);
}

}  // namespace tarn::commit
