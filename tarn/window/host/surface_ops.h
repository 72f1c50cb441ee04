#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/result.h"
#include "platform/gpu/objects.h"
#include "tarn/runtime/frame/surface_stats.h"
#include "tarn/window/host/acquire_failure.h"
#include "tarn/window/host/gpu_context.h"

namespace tarn {

// What the host asks of a window's swap chain: the GPU library's surface,
// or a scripted one in tests.
class SwapChainSurface {
 public:
  virtual ~SwapChainSurface() = default;
  // The surface's identity in the configuration registry.
  [[nodiscard]] virtual const void* identity() const = 0;
  // The library's configure call, and the first out-of-memory or internal
  // error it raised.
  virtual std::optional<gpu::Error> configure(const gpu::Device& device,
                                              const gpu::SurfaceConfiguration& config) = 0;
  virtual gpu::Surface::Acquired acquire(std::chrono::nanoseconds limit) = 0;
  // `dirty`: what changed since the texture presented before; empty for
  // all of it.
  virtual gpu::SurfaceStatus present(std::span<const gpu::Surface::DirtyRect> dirty) = 0;
};

// The GPU library's surface of a window.
class GpuSwapChainSurface final : public SwapChainSurface {
 public:
  explicit GpuSwapChainSurface(gpu::Surface surface) : surface_(std::move(surface)) {}
  [[nodiscard]] const void* identity() const override { return surface_.state().get(); }
  std::optional<gpu::Error> configure(const gpu::Device& device,
                                      const gpu::SurfaceConfiguration& config) override;
  gpu::Surface::Acquired acquire(std::chrono::nanoseconds limit) override {
    return surface_.get_current_texture(limit);
  }
  gpu::SurfaceStatus present(std::span<const gpu::Surface::DirtyRect> dirty) override {
    return surface_.present(dirty);
  }
  [[nodiscard]] const gpu::Surface& surface() const { return surface_; }

 private:
  gpu::Surface surface_;
};

// How long an acquire waits for the next texture.
inline constexpr std::chrono::milliseconds kAcquireLimit{100};

// Applies the configuration; the failure names the size, format, present
// mode and alpha mode. A lost device fails without a library call. Each
// success gives the surface the next configuration number.
base::Result<void> configure_surface(SwapChainSurface& surface, const GpuContext& context,
                                     const gpu::SurfaceConfiguration& config);

// The number of the surface's latest configuration; 0 when it was never
// configured, or has been pushed out of the 64 kept.
[[nodiscard]] std::uint64_t surface_configuration_number(const void* surface);

using AcquireResult = std::variant<gpu::Texture, AcquireFailure>;

// The next texture; an outdated or lost surface is configured again and
// tried again `retries` times.
AcquireResult acquire_surface_texture(SwapChainSurface& surface, const GpuContext& context,
                                      const gpu::SurfaceConfiguration& config, bool configured,
                                      std::uint32_t retries, SurfaceStats& stats, Instant now);

// Whether the context's device still works.
[[nodiscard]] bool device_usable(const GpuContext& context);

}  // namespace tarn
