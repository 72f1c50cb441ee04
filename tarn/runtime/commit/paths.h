#pragma once

// Element paths: segments joined by "/", each an element's key (escaped, so
// that a key never reads as a separator or a position) or "#" and its child
// index in decimal. The root's path is its own segment.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tarn/runtime/tree/node_path.h"

namespace tarn::commit {

struct FlattenCx;

void push_path_segment(std::string& path, const std::optional<std::string>& key,
                       std::size_t child_index);
// `path` becomes the parent's path and the segment, as `concat_path` spells
// it, in the buffer's own room; `parent_path` views other text than `path`.
void spell_path(std::string& path, std::string_view parent_path,
                const std::optional<std::string>& key, std::size_t child_index);
[[nodiscard]] std::string concat_path(std::string_view parent_path,
                                      const std::optional<std::string>& key,
                                      std::size_t child_index);
// True without a name; otherwise true when a segment of the path is the
// name's segment.
[[nodiscard]] bool path_matches(std::string_view path, std::optional<std::string_view> name);

struct ResolvedId {
  NodePath path;  // the text the new record holds
  std::uint64_t id = 0;
  // The previous frame's record taken over, by its index in the old list.
  std::optional<std::size_t> taken_from;
};
// Where a path's last segment hangs: the element's key or place under its
// parent, and the previous frame's record the parent took over, if any.
struct PathStep {
  const std::optional<std::string>& key;
  std::size_t child_index = 0;
  std::optional<std::size_t> parent_taken_from;
};

// The node id of the path the step makes under `parent_path` when the
// record next in order does not continue the parent's record at the same
// place (`resolve_node_id` in take_over.h takes that one over): the path
// is spelled out, into the path table's text, and the previous frame's
// record at it (and its path text) taken over when one matches.
// `new_index` is the new record's index.
ResolvedId resolve_by_path(std::string_view parent_path, const PathStep& step,
                           std::uint32_t new_index, FlattenCx& cx);

}  // namespace tarn::commit
