#include "tarn/runtime/paint/clear_color.h"

#include "tarn-core/instance.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/names.h"
#include "tarn/runtime/paint/paint_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

// The alpha is left out: a window surface is either cleared transparent or
// opaque.
Color window_clear_color(const PaintState& paint, const RetainedTree& tree,
                         const MotionState& motion, std::optional<std::uint32_t> root) {
  if (paint.clear_transparent != 0) return Color{0.0f, 0.0f, 0.0f, 0.0f};
  if (!root || *root >= tree.nodes.size()) return Color{0.0f, 0.0f, 0.0f, 1.0f};
  const RetainedNode& node = tree.nodes[*root];
  Color c = node.decor ? (*node.decor)->fill_color : Color{};
  if (motion.scene.store().has_track(node.node_id, kFillColorChannel)) {
    if (const std::optional<Color> animated = motion.scene.color(node.node_id, kFillColorChannel)) {
      c = *animated;
    }
  }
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
  if (const std::optional<Color> animated = motion.scene.color(node.node_id, kFillColorChannel)) {
    c = *animated;
  }
  if (!(c.a > 0.5f)) return std::nullopt;
  return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b < 0.25f;
}

}  // namespace tarn
