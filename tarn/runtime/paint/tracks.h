#pragma once

// The commit's lookup of a node's counterpart in the previous list, and the
// test by which a node's paint track carries on without new motion work.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

#include "base/fx_hash.h"
#include "tarn-core/rect.h"

namespace tarn {

class Scene;
struct RetainedNode;

// The index of an element id in a node list: in-order lookups cost one
// comparison; the map is built on the first miss.
class IdCursor {
 public:
  [[nodiscard]] std::optional<std::size_t> find(std::span<const RetainedNode> nodes,
                                                std::uint64_t id);
  [[nodiscard]] bool map_built() const { return map_.has_value(); }

 private:
  std::optional<std::unordered_map<std::uint64_t, std::size_t, base::FxIdHash>> map_;
  std::size_t next_ = 0;
};

// What the frame's paint tracks compare against.
struct PaintTrackRecord {
  std::span<const RetainedNode> old_nodes;
  // Nodes whose tracks must start over (flights among them).
  std::span<const std::uint64_t> excluded_ids;
};

// Whether the node at `new_index` is unchanged for its paint track: the
// same box, parent, visuals and text as its old counterpart, and a scene
// node at rest at `frame`.
[[nodiscard]] bool paint_track_keep(const PaintTrackRecord& record, const Scene& scene,
                                    std::span<const RetainedNode> nodes, std::size_t new_index,
                                    std::optional<std::size_t> old_index, Rect frame);

}  // namespace tarn
