#pragma once

#include <cstdint>
#include <optional>

#include "platform/gpu/objects.h"

namespace tarn {

// A window's swap-chain shape, and the alpha mode it would switch to to be
// see-through.
struct ChosenSurfaceConfiguration {
  gpu::SurfaceConfiguration configuration;
  std::optional<gpu::CompositeAlphaMode> transparent_alpha_mode;
  bool operator==(const ChosenSurfaceConfiguration&) const = default;
};

// The choice over what the surface offers: its first sRGB format (the
// plain twin, or the twin as view format, when sRGB values are blended
// into a plain target), copy usages where offered, FIFO, one frame of
// latency. Inherited alpha is never see-through here: SDL's windows have a
// 24-bit visual.
[[nodiscard]] ChosenSurfaceConfiguration choose_surface_configuration(
    gpu::SurfaceConfiguration plain, const gpu::SurfaceCapabilities& offered, bool srgb_blend);

// The surface's configuration for the adapter, each side at least 1; none
// when the adapter cannot present to it.
[[nodiscard]] std::optional<ChosenSurfaceConfiguration> surface_configuration_for(
    const gpu::Surface& surface, const gpu::Adapter& adapter, std::uint32_t width,
    std::uint32_t height, bool srgb_blend);

}  // namespace tarn
