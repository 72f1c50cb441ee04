#pragma once

// Flattening: the first step of every commit. It walks the element tree the
// view built and appends one retained node per element, in depth-first
// pre-order, each with its parent's index, its path and node id, the side
// records later steps need and the resolved inherited flags; on the way it
// writes each node's style and children into the layout store.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarn {

struct El;
struct RetainedNode;
class LayoutStore;

namespace commit {

struct FlattenCx;

// What a parent hands each child.
struct Inherited {
  float spring_duration = 0.3f;
  float spring_bounce = 0.0f;
  std::uint8_t mode = 0;
  // False below a column that neither wraps nor clips.
  bool axis = true;
};

struct FlattenResult {
  std::uint32_t slot = 0;  // the element's layout slot
  bool changed = false;
  // Every node of the subtree holds the boxes its old record held, so the
  // read-back may pass the whole subtree by.
  bool boxes_held = false;
};

// One algorithm, two entry points: `flatten_into` consumes the element (its
// children are moved on), `flatten` copies what it keeps. `cx.path` is the
// path of the element's parent.
FlattenResult flatten_into(El element, std::optional<std::uint32_t> parent, std::size_t child_index,
                           const Inherited& inherited, LayoutStore& store,
                           std::vector<RetainedNode>& list, float scale, FlattenCx& cx);
FlattenResult flatten(const El& element, std::optional<std::uint32_t> parent,
                      std::size_t child_index, const Inherited& inherited, LayoutStore& store,
                      std::vector<RetainedNode>& list, float scale, FlattenCx& cx);

// The next stamp of the process-wide node revision counter (from 1).
[[nodiscard]] std::uint32_t next_revision();

}  // namespace commit
}  // namespace tarn
