/*
 * Finds the rectangle an anchored node hangs from and the scale of its anchor chain, then leaves
 * the arithmetic to place_anchored. While a target resolves, each call refreshes the node's table
 * entry, and that entry is what later calls fall back on once the target is gone. Targets are
 * sought only below the node's own index, and their painted bounds help only if they were drawn
 * before this call.
 */
#include "tarn/runtime/anchor/paint_anchor.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "base/debug_text.h"
#include "tarn/el/anchor.h"
#include "tarn/runtime/anchor/chain.h"
#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/anchor/place_anchored.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// Floor for the chain scale. place_anchored divides by it, so a chain shrunk to 0 would otherwise
// yield an infinite or NaN translation.
constexpr float kLeastScale = 0.001f;

// The first earlier node with the key that is not leaving; the first
// leaving one when every match leaves.
std::optional<std::uint32_t> paint_target(const PaintAnchorCx& cx, std::uint32_t index,
                                          const std::string& key) {
  // A leaving match is only held back while the scan goes on, so with nodes 2 (leaving) and 5
  // (staying) under one key, 5 wins.
  std::optional<std::uint32_t> leaving;
  for (std::uint32_t i = 0; i < index; ++i) {
    if (cx.nodes[i].key != key) continue;
    if (!cx.leaving(i)) return i;
    if (!leaving) leaving = i;
  }
  return leaving;
}

// The target as this frame drew it, or as laid out and scrolled while it
// is not drawn yet (carried through its chain's scales when they apply).
Corners target_rect(const PaintAnchorCx& cx, std::uint32_t index, std::uint32_t target,
                    float scale) {
  if (target < cx.painted.size()) {
    const Vec4& b = cx.painted[target];
    // All four must be 0 to count as not drawn: a target at 0, 0 sized 30 by 10 is still taken as
    // painted.
    if (b.x != 0.0f || b.y != 0.0f || b.z != 0.0f || b.w != 0.0f)
      return {b.x, b.y, b.x + b.z, b.y + b.w};
  }
  const float w = cx.metrics.logical_width;
  const float h = cx.metrics.logical_height;
  const Corners laid = node_visual_rect(cx.nodes, cx.scrolls, target, w, h);
  if (scale == 1.0f) return laid;
  return anchor_chain_transform(cx.nodes, cx.scrolls, index, laid, w, h);
}

void warn_unresolved(const PaintAnchorCx& cx, const RetainedNode& node, const std::string& key) {
  // The emplace both tests and records the pair, so a repeat stops here; with no set, nothing is
  // printed.
  if (cx.warned == nullptr || !cx.warned->emplace(node.path, key).second) return;
  std::fprintf(stderr,
               "tarn: anchored overlay %s could not resolve anchor %s; suppressed (never drawn at "
               "origin)\n",
               base::debug_quoted(node.path).c_str(), base::debug_quoted(key).c_str());
}

}  // namespace

PaintedAnchor paint_anchor(const PaintAnchorCx& cx, std::uint32_t index, bool parent_stop) {
  const RetainedNode& node = cx.nodes[index];
  const AnchorSpec* spec = node.anchor();
  if (spec == nullptr || index == 0) return {};
  PaintedAnchor out;
  out.outcome = AnchorOutcome::Placed;
  if (const std::optional<std::uint32_t> target = paint_target(cx, index, spec->key)) {
    const float scale = std::max(anchor_chain_scale_live(cx.nodes, index, cx.scene), kLeastScale);
    const Corners rect = target_rect(cx, index, *target, scale);
    // The rectangle is stored with the floored scale, so the fallback below can divide by it
    // without flooring again.
    cx.table[node.node_id] = AnchorPlacement{rect, scale};
    place_anchored(node, cx.metrics, cx.scene, *spec, rect, scale, parent_stop, out.state);
    return out;
  }
  if (const auto last = cx.table.find(node.node_id); last != cx.table.end()) {
    place_anchored(node, cx.metrics, cx.scene, *spec, last->second.anchor, last->second.scale,
                   parent_stop, out.state);
    return out;
  }
  warn_unresolved(cx, node, spec->key);
  out.outcome = AnchorOutcome::Suppressed;
  return out;
}

void trim_anchor_table(AnchorTable& table, const RetainedTree& tree) {
  std::erase_if(table, [&](const auto& entry) { return !tree.node_ids.contains(entry.first); });
}

}  // namespace tarn
