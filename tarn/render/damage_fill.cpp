/*
 * Turns damage rectangles into box records, uploads them to a vertex buffer and draws them one at
 * a time by index. write_damage_fills must run before draw_damage_fill in a frame, as it sets both
 * the buffer and the count that the draw checks.
 */
#include "tarn/render/damage_fill.h"

#include <algorithm>

#include "base/fatal.h"
#include "platform/gpu/descriptors.h"
#include "tarn/render/renderer.h"

namespace tarn {

std::vector<Instance> damage_fill_instances(std::span<const ScissorRect> rects,
                                            const std::array<float, 4>& colour) {
  std::vector<Instance> fills;
  // Rectangles past the fourth are dropped, which keeps the upload within the buffer's fixed size.
  for (const ScissorRect& r : rects.first(std::min(rects.size(), kDamageFills))) {
    const auto x = static_cast<float>(r.x);
    const auto y = static_cast<float>(r.y);
    const auto w = static_cast<float>(r.width);
    const auto h = static_cast<float>(r.height);
    Instance fill{};
    fill.rect = {x, y, w, h};
    fill.fill = {colour[0], colour[1], colour[2], colour[3]};
    fill.clip = {x, y, x + w, y + h};
    fills.push_back(fill);
  }
  return fills;
}

void Renderer::write_damage_fills(const gpu::Device& gpu_device, const gpu::Queue& queue,
                                  std::span<const ScissorRect> rects,
                                  const std::array<float, 4>& colour) {
  const std::vector<Instance> fills = damage_fill_instances(rects, colour);
  // Set before the early return, so that an empty list also invalidates the indices of the
  // previous frame.
  damage_fill_count = static_cast<std::uint32_t>(fills.size());
  if (fills.empty()) return;
  // Made on first use at full capacity, so later frames with more rectangles reuse it.
  if (!damage_fill.valid()) {
    damage_fill = gpu_device.create_buffer(
        {"damage clear", kDamageFills * sizeof(Instance),
         gpu::BufferUsageBit::Vertex | gpu::BufferUsageBit::CopyDst, false});
  }
  belt_for(gpu_device, queue).write_buffer(damage_fill, 0, std::as_bytes(std::span(fills)));
}

void Renderer::draw_damage_fill(gpu::RenderPass& pass, std::uint32_t index) {
  // The buffer is made before the first fill is written: a fill drawn
  // without one was never recorded.
  if (index >= damage_fill_count || !damage_fill.valid())
    base::fatal("damage fills are written before they are drawn");
  pass.set_pipeline(pipeline_for(format, std::nullopt));
  pass.set_bind_group(0, pipelines.main_group);
  pass.set_vertex_buffer(0, damage_fill);
  // Four vertices for one instance; `index` is the first instance and so selects the record.
  pass.draw(4, 1, 0, index);
}

}  // namespace tarn
