/*
 * Works out scales along anchor chains. Both scale queries share one recursive walk and differ
 * only in where a node's scale comes from, while the rectangle mapping runs from the root down and
 * asks the stored-scale query for what each ancestor adds to its own scale.
 */
#include "tarn/runtime/anchor/chain.h"

#include <cmath>
#include <vector>

#include "base/fatal.h"
#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

constexpr PropId kScaleChannel = 3;

bool is_anchored(const RetainedNode& node) {
  return node.anchor() != nullptr;
}

// Whether the element takes its anchor chain's scale at all.
bool takes_chain_scale(std::span<const RetainedNode> nodes, std::size_t index) {
  const RetainedNode& node = nodes[index];
  if (index == 0 || !is_anchored(node)) return false;
  // An element with a scale of its own, fixed or animated, ignores the chain; the comparison with
  // 1 is exact.
  return !node.anchor()->unscaled && !node.scale_animated && node.scale == 1.0f;
}

template <class ScaleOf>
float chain_scale(std::span<const RetainedNode> nodes, std::size_t index, const ScaleOf& scale_of) {
  if (index >= nodes.size()) base::fatal("anchor chain: index out of range");
  if (!takes_chain_scale(nodes, index)) return 1.0f;
  const std::optional<std::size_t> target = anchor_target(nodes, index);
  if (!target) return 1.0f;
  float result = 1.0f;
  for (std::optional<std::size_t> at = target; at;) {
    const RetainedNode& up = nodes[*at];
    result *= scale_of(up);
    // An anchored element continues from its own target, not its layout parent. If it is itself
    // scaled to 0.5, the inner call gives 1 and the product ends with that 0.5.
    if (*at != 0 && is_anchored(up)) return result * chain_scale(nodes, *at, scale_of);
    if (up.parent && *up.parent >= nodes.size()) base::fatal("anchor chain: parent out of range");
    at = up.parent;
  }
  return result;
}

}  // namespace

float anchor_chain_scale(std::span<const RetainedNode> nodes, std::size_t index) {
  return chain_scale(nodes, index, [](const RetainedNode& n) { return n.scale; });
}

float anchor_chain_scale_live(std::span<const RetainedNode> nodes, std::size_t index,
                              const Scene& scene) {
  return chain_scale(nodes, index, [&](const RetainedNode& n) {
    // Falls back to the stored scale unless the scene yields a value, of which the first component
    // is used.
    if (!n.scale_animated || !scene.has_channel(n.node_id, kScaleChannel)) return n.scale;
    const std::optional<std::array<float, 2>> value = scene.value(n.node_id, kScaleChannel);
    return value ? (*value)[0] : n.scale;
  });
}

Corners anchor_chain_transform(std::span<const RetainedNode> nodes, const ScrollTable* scrolls,
                               std::size_t index, const Corners& rect, float window_width,
                               float window_height) {
  if (index >= nodes.size()) base::fatal("anchor chain: index out of range");
  std::vector<std::size_t> ancestors;
  for (std::optional<std::uint32_t> at = nodes[index].parent; at; at = nodes[*at].parent) {
    if (*at >= nodes.size()) base::fatal("anchor chain: parent out of range");
    ancestors.push_back(*at);
  }
  float factor = 1.0f;
  Point offset;
  Point last;
  // Root first: the mapping so far is factor * (p - last) + offset. Scale 2 about 100, then 0.5
  // about 150, gives factor 1, last 150, offset 200, so 160 lands on 210.
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    const RetainedNode& up = nodes[*it];
    const bool anchored = *it != 0 && is_anchored(up);
    // The product below already includes any chain scale this ancestor takes, so keeping the outer
    // factor would count it twice.
    if (anchored) {
      factor = 1.0f;
      offset = {};
      last = {};
    }
    const float product = up.scale * anchor_chain_scale(nodes, *it);
    // Written as a negation so that a NaN product is skipped too. An anchored ancestor skipped
    // here has still restarted the mapping.
    if (!(std::fabs(product - 1.0f) > 1e-5f)) continue;
    const Corners drawn = node_visual_rect(nodes, scrolls, *it, window_width, window_height);
    const float fraction = anchored ? 0.0f : 0.5f;
    const Point origin{drawn[0] + (drawn[2] - drawn[0]) * fraction,
                       drawn[1] + (drawn[3] - drawn[1]) * fraction};
    // Moves the offset to where the mapping so far puts the new origin, so this must run before
    // factor and last change.
    offset.x += factor * (origin.x - last.x);
    offset.y += factor * (origin.y - last.y);
    factor *= product;
    last = origin;
  }
  const auto map = [&](float v, float from, float by) { return factor * (v - from) + by; };
  return {map(rect[0], last.x, offset.x), map(rect[1], last.y, offset.y),
          map(rect[2], last.x, offset.x), map(rect[3], last.y, offset.y)};
}

}  // namespace tarn
