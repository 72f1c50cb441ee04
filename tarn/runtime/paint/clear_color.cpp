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
}  // namespace tarn
