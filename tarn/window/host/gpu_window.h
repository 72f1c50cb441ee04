#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/result.h"
#include "platform/wsys/event_loop.h"
#include "tarn/render/renderer.h"
#include "tarn/window/host/gpu_context.h"
#include "tarn/window/host/surface_configuration.h"
#include "tarn/window/host/surface_ops.h"

namespace tarn {

class GlyphAtlas;
namespace image {
struct AtlasPage;
}

// The GPU side of a window that draws on the GPU: its context, its
// surface with the chosen configuration, and its renderer. It goes before
// the native window does.
struct GpuWindow {
  GpuWindow() = default;
  GpuWindow(const GpuWindow&) = delete;
  GpuWindow& operator=(const GpuWindow&) = delete;
  // Lets the device finish what it was given, so that nothing the frames
  // submitted is left holding the device when the window goes.
  ~GpuWindow();

  std::shared_ptr<GpuContext> context;
  std::unique_ptr<GpuSwapChainSurface> surface;
  ChosenSurfaceConfiguration chosen;
  bool configured = false;
  std::unique_ptr<Renderer> renderer;
  // Surfaces made in place of one whose device was lost, since the last
  // present.
  std::uint32_t replacements = 0;
  std::uint64_t presents = 0;
};

// Context, surface, configuration and renderer for the window at `size`
// (each side at least 1); the failure says why the window cannot draw on
// the GPU.
base::Result<std::unique_ptr<GpuWindow>> make_gpu_window(wsys::EventLoop& loop, wsys::WindowId id,
                                                         wsys::PhysicalSize size, bool srgb_blend);

// Keeps the swap chain at the window's size; true when it changed. A
// configuration the surface refuses is printed, and no texture is taken
// until one succeeds.
bool resize_gpu_surface(GpuWindow& window, std::uint32_t width, std::uint32_t height);

// What a whole GPU frame draws.
struct GpuFrameInput {
  std::span<const Instance> instances;
  std::span<const SurfacePlacement> surfaces;
  GlyphAtlas* atlas = nullptr;
  std::span<image::AtlasPage> image_pages;
  std::array<float, 4> clear_colour{0, 0, 0, 1};
};

// Takes the next texture, draws the whole frame into it and presents it;
// the failure is why no frame was presented.
std::optional<AcquireFailure> draw_gpu_frame(GpuWindow& window, const GpuFrameInput& input,
                                             SurfaceStats& stats, Instant now);

}  // namespace tarn
