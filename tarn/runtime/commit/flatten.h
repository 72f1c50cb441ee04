#pragma once

// Flattening: the first step of every commit. It walks the element tree the
// view built and appends one retained node per element, in depth-first
// pre-order, each with its parent's index, its path and node id, the side
// records later steps need and the resolved inherited flags; on the way it
// writes each node's style and children into the layout store.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarn {

struct El;
struct RetainedNode;
struct ReuseRecord;
class LayoutStore;

namespace commit {

struct FlattenCx;
struct ReusePair;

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
};

// One algorithm, two entry points: `flatten_into` consumes the element (its
// children are moved on), `flatten` copies what it keeps. The path buffer
// is `cx.path`, extended by one segment and cut back before returning.
FlattenResult flatten_into(El element, std::optional<std::uint32_t> parent, std::size_t child_index,
                           const Inherited& inherited, LayoutStore& store,
                           std::vector<RetainedNode>& list, float scale, FlattenCx& cx);
FlattenResult flatten(const El& element, std::optional<std::uint32_t> parent,
                      std::size_t child_index, const Inherited& inherited, LayoutStore& store,
                      std::vector<RetainedNode>& list, float scale, FlattenCx& cx);

// Whether every record of the new list took over the previous list's
// record at its own index, singly or in runs carried under their paths:
// then ids, paths and keys stand where they stood, and what is indexed by
// them still holds.
[[nodiscard]] bool keeps_every_place(std::size_t old_count, std::size_t new_count,
                                     std::span<const ReusePair> pairs,
                                     std::span<const ReuseRecord> runs);

// The next stamp of the process-wide node revision counter (from 1).
[[nodiscard]] std::uint32_t next_revision();

}  // namespace commit
}  // namespace tarn
