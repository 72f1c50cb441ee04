/*
 * Settles the configuration a window's surface is given. surface_configuration_for fetches the
 * surface's default and its capabilities, then choose_surface_configuration overrides format,
 * usage, present mode and latency on that default, while size and the current alpha mode stay as
 * they came. The see-through alpha mode is only reported beside the configuration, not applied to
 * it.
 */
#include "tarn/window/host/surface_configuration.h"

#include <algorithm>

namespace tarn {
namespace {

bool offers(const gpu::SurfaceCapabilities& offered, gpu::TextureFormat format) {
  return std::find(offered.formats.begin(), offered.formats.end(), format) != offered.formats.end();
}

bool offers(const gpu::SurfaceCapabilities& offered, gpu::CompositeAlphaMode mode) {
  return std::find(offered.alpha_modes.begin(), offered.alpha_modes.end(), mode) !=
         offered.alpha_modes.end();
}

// The list order is the preference: a surface that offers both modes gets PreMultiplied.
std::optional<gpu::CompositeAlphaMode> transparent_mode(const gpu::SurfaceCapabilities& offered) {
  for (gpu::CompositeAlphaMode mode :
       {gpu::CompositeAlphaMode::PreMultiplied, gpu::CompositeAlphaMode::PostMultiplied}) {
    if (offers(offered, mode)) return mode;
  }
  return std::nullopt;
}

}  // namespace

ChosenSurfaceConfiguration choose_surface_configuration(gpu::SurfaceConfiguration plain,
                                                        const gpu::SurfaceCapabilities& offered,
                                                        bool srgb_blend) {
  ChosenSurfaceConfiguration chosen{std::move(plain), std::nullopt};
  gpu::SurfaceConfiguration& configuration = chosen.configuration;
  auto srgb = std::find_if(offered.formats.begin(), offered.formats.end(), gpu::is_srgb);
  // With no sRGB format on offer the default's own format stays, and the blend step below still
  // applies if that one is sRGB.
  if (srgb != offered.formats.end()) configuration.format = *srgb;
  if (srgb_blend && gpu::is_srgb(configuration.format)) {
    // Blending sRGB values as they stand wants a plain target; an sRGB-only
    // surface is viewed through its twin instead.
    const gpu::TextureFormat twin = *gpu::twin_format(configuration.format);
    if (offers(offered, twin)) {
      configuration.format = twin;
    } else {
      configuration.view_formats = {twin};
    }
  }
  // Each copy usage is added onto the default's usages, and only when offered.
  for (gpu::TextureUsageBit copy : {gpu::TextureUsageBit::CopySrc, gpu::TextureUsageBit::CopyDst}) {
    if (offered.usages.has(copy)) configuration.usage = configuration.usage | copy;
  }
  configuration.present_mode = gpu::PresentMode::Fifo;
  configuration.desired_maximum_frame_latency = 1;
  chosen.transparent_alpha_mode = transparent_mode(offered);
  return chosen;
}

std::optional<ChosenSurfaceConfiguration> surface_configuration_for(const gpu::Surface& surface,
                                                                    const gpu::Adapter& adapter,
                                                                    std::uint32_t width,
                                                                    std::uint32_t height,
                                                                    bool srgb_blend) {
  // A zero side is raised to 1, so 0x600 asks for 1x600.
  auto plain = surface.default_configuration(adapter, std::max(width, 1u), std::max(height, 1u));
  if (!plain) return std::nullopt;
  auto offered = surface.capabilities(adapter);
  // Without capabilities a default-constructed set stands in, so the caller still gets a
  // configuration.
  return choose_surface_configuration(std::move(*plain),
                                      offered ? *offered : gpu::SurfaceCapabilities{}, srgb_blend);
}

}  // namespace tarn
