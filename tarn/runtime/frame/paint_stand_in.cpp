/*
 * Rebuilds the painted records, the paint order and the box instances from nothing on each call,
 * walking the nodes by index so a later node's box follows an earlier one's. The records keep
 * logical units; the scale factor enters only when a box is built.
 */
#include "tarn/runtime/frame/paint_stand_in.h"

#include <cmath>

#include "tarn/runtime/runtime.h"

namespace tarn {
namespace {

Vec4 premultiplied(const Color& c, float opacity) {
  // Opacity multiplies alpha before alpha multiplies the channels: red 1, alpha 0.5 and opacity
  // 0.5 give 0.25 for both.
  const float a = c.a * opacity;
  return Vec4{c.r * a, c.g * a, c.b * a, a};
}

Instance box_instance(const RetainedNode& node, const Rect& logical, float scale) {
  Instance box;
  box.rect =
      Vec4{logical.x * scale, logical.y * scale, logical.width * scale, logical.height * scale};
  // A NaN radius counts as square corners.
  const float radius = std::isnan(node.radius) ? 0.0f : node.radius * scale;
  box.radii = Vec4{radius, radius, radius, radius};
  if (node.decor) box.fill = premultiplied((*node.decor)->fill_color, node.opacity);
  box.params = Vec4{0.0f, static_cast<float>(InstanceKind::Box), 0.0f, node.opacity};
  box.clip = kUnboundedClip;
  return box;
}

}  // namespace

bool paint_stand_in(Runtime& runtime, std::span<const std::uint8_t> exiting) {
  runtime.painted.assign(runtime.nodes.size(), PaintedRecord{0.0f, Rect{}});
  runtime.paint_order.clear();
  runtime.display_list.instances.clear();
  for (std::uint32_t i = 0; i < runtime.nodes.size(); ++i) {
    // A skipped node keeps its zero record, so painted stays indexed by node. Nodes past the end
    // of exiting are painted.
    if (i < exiting.size() && exiting[i] != 0) continue;
    const RetainedNode& node = runtime.nodes[i];
    const Rect rect{node.laid_rect[0], node.laid_rect[1], node.laid_rect[2] - node.laid_rect[0],
                    node.laid_rect[3] - node.laid_rect[1]};
    runtime.painted[i] = PaintedRecord{node.opacity, rect};
    runtime.paint_order.push_back(i);
    runtime.display_list.instances.push_back(box_instance(node, rect, runtime.scale_factor));
  }
  return false;
}

}  // namespace tarn
