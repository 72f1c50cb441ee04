#include "tarn-core/instance.h"
#include "tarn/runtime/names.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

// The content element's background, following its colour animation, with
// the alpha left out: a window surface is either cleared transparent or
// opaque.
Color Runtime::window_clear_color() const {
  if (paint.clear_transparent != 0) return Color{0.0f, 0.0f, 0.0f, 0.0f};
  const std::optional<std::uint32_t> root = content_root_index();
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
