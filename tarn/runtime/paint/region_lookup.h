#pragma once

// Lookups over the region lists the last paint pass left: what lies under
// a point, which node a key path can still reach, and where a node's link
// spans are. Rectangles are edges in logical pixels.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-core/shape.h"
#include "tarn/runtime/paint/hit_queries.h"
#include "tarn/runtime/paint/records/input_regions.h"

namespace tarn {

class ScrollTable;
struct ModalRecord;
struct RetainedNode;
struct RetainedTree;
struct WindowMetrics;

// Where one link of a node's text is drawn: its index among the text's
// links and a box hugging its glyphs on one line.
struct LinkSpanRect {
  std::uint32_t link = 0;
  Vec4 rect;
};

// The boxes of every link of the node's text, placed on `drawn` (the
// node's drawn rectangle) at its drawn scale; none without a text layout.
[[nodiscard]] std::vector<LinkSpanRect> link_span_rects(const ScrollTable& states,
                                                        const WindowMetrics& metrics,
                                                        std::span<const RetainedNode> nodes,
                                                        std::uint32_t node, const Vec4& drawn,
                                                        float scale);

// The help target under the point: the topmost tooltip region holding it
// (an element's own tooltip or one of its links). `valid` is false when a
// pointer region recorded above it, of a node outside the tooltip node's
// subtree, holds the point, or when the tooltip's node is disabled or
// outside the input mask; a region above whose node is gone covers
// nothing.
struct TooltipHit {
  TooltipKind kind = TooltipKind::Element;
  std::uint64_t link = 0;
  std::uint32_t node = 0;
  bool valid = false;
};
[[nodiscard]] std::optional<TooltipHit> help_target_at(const HitCx& cx, Point point);

// The first node of the key path that is not leaving, when input could
// reach it: it and its ancestors are present, it is enabled and inside
// the input mask.
[[nodiscard]] std::optional<std::uint32_t> element_hittable_by_key(const HitCx& cx,
                                                                   std::string_view path);

// Whether input may reach the node: enabled and inside the input mask.
[[nodiscard]] bool takes_input(const RetainedTree& tree, const ModalRecord& modal,
                               std::uint32_t node);

// Whether `node` is `root` or lies inside it.
[[nodiscard]] bool in_subtree(const RetainedTree& tree, std::uint32_t node, std::uint32_t root);

}  // namespace tarn
