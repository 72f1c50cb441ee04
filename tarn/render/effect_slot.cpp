#include "tarn/render/effect_slot.h"

#include <algorithm>
#include <cmath>

#include "base/int_math.h"
#include "tarn/render/pass.h"
#include "tarn/render/renderer.h"

namespace tarn {
namespace {

// An edge limited to 0..side, as a whole pixel.
std::uint32_t limited_edge(float v, std::uint32_t side) {
  return std::min(base::saturating_cast<std::uint32_t>(std::max(v, 0.0f)), side);
}

}  // namespace

namespace render {

std::uint32_t effect_slot_id(const Instance& record) {
  const auto low = base::saturating_cast<std::uint16_t>(record.border.x);
  const auto high = base::saturating_cast<std::uint16_t>(record.border.y);
  return std::uint32_t{low} | std::uint32_t{high} << 16;
}

}  // namespace render

// The hook draws inside the slot's clip, rounded outwards; a slot whose
// record asks for it first gets a copy of what its target holds, at the
// target's place in the window.
void Renderer::draw_effect_slot(FramePass& pass, gpu::TextureFormat target_format,
                                const EffectRecord& record, std::optional<std::uint32_t> layer) {
  if (!effect_hook) return;
  const Instance& r = record.instance;
  const TargetPlace place = target_place(*this, layer);
  const std::uint32_t x0 = limited_edge(std::floor(r.clip.x) - place.x, place.width);
  const std::uint32_t y0 = limited_edge(std::floor(r.clip.y) - place.y, place.height);
  const std::uint32_t x1 = limited_edge(std::ceil(r.clip.z) - place.x, place.width);
  const std::uint32_t y1 = limited_edge(std::ceil(r.clip.w) - place.y, place.height);
  if (x1 <= x0 || y1 <= y0) return;
  render::EffectSlot slot{.uv = r.uv,
                          .value = r.params.w,
                          .record = &r,
                          .index = record.index,
                          .id = render::effect_slot_id(r),
                          .format = target_format,
                          .origin = {place.x, place.y},
                          .size = {place.width, place.height},
                          .layer = layer.has_value(),
                          .srgb_blend = upload.srgb_blend,
                          .stop_curve = upload.stop_curve};
  const auto effect = std::ranges::find(effect_backdrops, target_format, &EffectBackdrop::format);
  if (r.params.x != 0.0f && pass.state == PassState::Owned && pass.encoder != nullptr &&
      pass.target.usage().has(gpu::TextureUsageBit::CopySrc) && effect != effect_backdrops.end()) {
    end_pass_for_copy(pass, *effect, layer.has_value());
    const std::uint32_t sx = limited_edge(-place.x, place.width);
    const std::uint32_t sy = limited_edge(-place.y, place.height);
    const std::uint32_t dx = base::saturating_cast<std::uint32_t>(std::max(place.x, 0.0f));
    const std::uint32_t dy = base::saturating_cast<std::uint32_t>(std::max(place.y, 0.0f));
    const auto room = [](std::uint32_t side, std::uint32_t at) {
      return side > at ? side - at : 0;
    };
    const std::uint32_t w = std::min(room(effect->texture.width(), dx),
                                     room(std::min(pass.target.width(), place.width), sx));
    const std::uint32_t h = std::min(room(effect->texture.height(), dy),
                                     room(std::min(pass.target.height(), place.height), sy));
    if (w > 0 && h > 0)
      pass.encoder->copy_texture_to_texture({pass.target, sx, sy}, {effect->texture, dx, dy},
                                            {w, h});
    slot.backdrop = &effect->view;
    effect_hook({render::EffectPhase::Copied, pass.encoder, nullptr}, slot);
    resume_pass(pass, layer.has_value(), place);
  }
  pass.set_scissor({x0, y0, x1 - x0, y1 - y0});
  effect_hook({render::EffectPhase::InPass, nullptr, &pass.pass}, slot);
  pass.pass.set_viewport(0.0f, 0.0f, static_cast<float>(place.width),
                         static_cast<float>(place.height), 0.0f, 1.0f);
  pass.set_scissor(pass.scissor.value_or(ScissorRect{0, 0, pass.target_width, pass.target_height}));
}

}  // namespace tarn
