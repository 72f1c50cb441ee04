#pragma once

#include <cstdint>
#include <optional>

#include "platform/gpu/objects.h"

namespace tarn {

// A see-through window whose surface takes straight alpha only: its frame
// is drawn into the premultiplied composition texture, and the last pass
// divides each pixel by its alpha into the surface's texture.
struct AlphaConversion {
  gpu::Texture composition;
  gpu::TextureView composition_view;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  gpu::BindGroup source;
  gpu::RenderPipeline pipeline;
  gpu::BindGroupLayout source_layout;
  gpu::TextureFormat target_format = gpu::TextureFormat::Bgra8Unorm;

  // A composition texture of each side at least 1, made anew only when
  // that size changes; what it held does not survive.
  void resize(const gpu::Device& device, std::uint32_t width, std::uint32_t height);
};

// The conversion a surface needs: only for a see-through window whose
// surface is configured for straight alpha.
[[nodiscard]] std::optional<AlphaConversion> ensure_alpha_conversion(
    const gpu::Device& device, bool transparent, const gpu::SurfaceConfiguration& configuration,
    gpu::TextureFormat target_format);

// The "straight alpha" pipeline from its precompiled programs, else its
// text, and a composition texture of the size.
[[nodiscard]] AlphaConversion build_alpha_conversion(const gpu::Device& device,
                                                     gpu::TextureFormat target_format,
                                                     std::uint32_t width, std::uint32_t height);

// The conversion's texture, view and source group for the size, each side
// at least 1.
void create_composition_target(const gpu::Device& device, AlphaConversion& conversion,
                               std::uint32_t width, std::uint32_t height);

// The frame's last pass: the composition, converted, over the whole frame
// view.
void encode_straight_alpha_pass(const AlphaConversion& conversion, gpu::CommandEncoder& encoder,
                                const gpu::TextureView& frame_view);

}  // namespace tarn
