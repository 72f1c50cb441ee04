/*
 * Derives window-level colours from the retained tree: the clear colour, and whether the content
 * root or the area behind the caption buttons is dark. An animated fill takes the place of the
 * node's declared one throughout. Darkness means a weighted sum of red, green and blue below 0.25,
 * with green counting most.
 */
#include "tarn/runtime/paint/clear_color.h"

#include <algorithm>

#include "tarn-core/instance.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

// The alpha is left out: a window surface is either cleared transparent or
// opaque.
Color window_clear_color(const PaintState& paint, const RetainedTree& tree,
                         const MotionState& motion, std::optional<std::uint32_t> root) {
  if (paint.clear_transparent != 0) return Color{0.0f, 0.0f, 0.0f, 0.0f};
  // A missing or out-of-range root clears to opaque black.
  if (!root || *root >= tree.nodes.size()) return Color{0.0f, 0.0f, 0.0f, 1.0f};
  const RetainedNode& node = tree.nodes[*root];
  Color c = node.decor ? (*node.decor)->fill_color : Color{};
  if (const std::optional<Color> animated =
          motion.scene.color(node.node_id, prop_of(MotionChannel::FillColor))) {
    c = *animated;
  }
  // Encoding with alpha 1 keeps a translucent fill from being darkened by its own alpha.
  const Vec4 encoded =
      srgb_encode_color(Color{c.r, c.g, c.b, 1.0f}, 1.0f, paint.srgb_colors == SrgbColors::On);
  return Color{encoded.x, encoded.y, encoded.z, 1.0f};
}
std::optional<bool> frame_background_is_dark(const WindowMetrics& metrics, const RetainedTree& tree,
                                             const MotionState& motion) {
  if (metrics.frame_color_switch != 0) return std::nullopt;
  const std::optional<std::uint32_t> root = content_root_index(tree);
  if (!root || *root >= tree.nodes.size()) return std::nullopt;
  const RetainedNode& node = tree.nodes[*root];
  Color c = node.decor ? (*node.decor)->fill_color : Color{};
  if (const std::optional<Color> animated =
          motion.scene.color(node.node_id, prop_of(MotionChannel::FillColor))) {
    c = *animated;
  }
  // Exactly half opaque, or NaN, gives no answer.
  if (!(c.a > 0.5f)) return std::nullopt;
  // Grey 0.2 and pure red (0.2126) are dark; pure green (0.7152) is not.
  return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b < 0.25f;
}

namespace {

Color node_fill(const RetainedNode& node, const MotionState& motion) {
  Color c = node.decor ? (*node.decor)->fill_color : Color{};
  if (const std::optional<Color> animated =
          motion.scene.color(node.node_id, prop_of(MotionChannel::FillColor))) {
    c = *animated;
  }
  return c;
}

// Nodes are recognised by key prefix alone, so an element whose key starts this way is left out of
// the backdrop.
bool caption_button_node(const RetainedNode& node) {
  return node.key && node.key->starts_with("tarn-caption");
}

}  // namespace

bool caption_backdrop_is_dark(const WindowMetrics& metrics, const RetainedTree& tree,
                              const PaintState& paint, const MotionState& motion,
                              float caption_height) {
  // Inside the close button, which sits at the strip's right end.
  const float x = metrics.logical_width - 12.0f;
  const float y = caption_height / 2.0f;
  Color seen{0.0f, 0.0f, 0.0f, 1.0f};
  if (const std::optional<std::uint32_t> root = content_root_index(tree);
      root && *root < tree.nodes.size()) {
    const Color fill = node_fill(tree.nodes[*root], motion);
    // The root's fill is taken as opaque, since it stands for the cleared surface that everything
    // else is blended on.
    seen = Color{fill.r, fill.g, fill.b, 1.0f};
  }
  // The node list is in paint order: a later node draws over an earlier.
  const std::size_t count = std::min(tree.nodes.size(), paint.painted.size());
  for (std::size_t i = 0; i < count; ++i) {
    const RetainedNode& node = tree.nodes[i];
    const PaintedRecord& drawn = paint.painted[i];
    const Rect& r = drawn.rect;
    // Right and bottom edges are exclusive, so of two adjoining nodes only one covers the point.
    if (caption_button_node(node) || !(drawn.opacity > 0.0f) || x < r.x || x >= r.x + r.width ||
        y < r.y || y >= r.y + r.height) {
      continue;
    }
    const Color fill = node_fill(node, motion);
    // White with alpha 0.5 drawn at opacity 0.4 gives 0.2; over black that leaves grey 0.2, still
    // dark.
    const float a = std::clamp(fill.a * drawn.opacity, 0.0f, 1.0f);
    seen = Color{fill.r * a + seen.r * (1.0f - a), fill.g * a + seen.g * (1.0f - a),
                 fill.b * a + seen.b * (1.0f - a), 1.0f};
  }
  return 0.2126f * seen.r + 0.7152f * seen.g + 0.0722f * seen.b < 0.25f;
}

}  // namespace tarn
