#include "tarn/window/host/gpu_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "tarn-core/image_atlas.h"
#include "tarn-core/trace.h"

namespace tarn {

GpuWindow::~GpuWindow() {
  renderer.reset();
  if (context && device_usable(*context)) {
    (void)context->device.poll(gpu::PollMode::Wait, std::chrono::seconds(1));
  }
}

base::Result<std::unique_ptr<GpuWindow>> make_gpu_window(wsys::EventLoop& loop, wsys::WindowId id,
                                                         wsys::PhysicalSize size, bool srgb_blend) {
  const std::optional<wsys::NativeWindow> native = loop.native_window(id);
  if (!native) return base::err("the window system cannot present to this window");
  auto made = gpu_for_window(*native, gpu::Features{});
  if (!made) return base::err(made.error());
  auto window = std::make_unique<GpuWindow>();
  window->context = std::move(made->context);
  window->surface = std::make_unique<GpuSwapChainSurface>(std::move(made->surface));
  auto chosen = surface_configuration_for(window->surface->surface(), window->context->adapter,
                                          size.width, size.height, srgb_blend);
  if (!chosen) return base::err("the surface offers no configuration for the adapter");
  window->chosen = std::move(*chosen);
  trace_mark("gpu.surface");
  auto configured =
      configure_surface(*window->surface, *window->context, window->chosen.configuration);
  if (!configured) return base::err(configured.error());
  window->configured = true;
  window->renderer =
      std::make_unique<Renderer>(window->context->device, window->chosen.configuration.format);
  return window;
}

bool resize_gpu_surface(GpuWindow& window, std::uint32_t width, std::uint32_t height) {
  gpu::SurfaceConfiguration& config = window.chosen.configuration;
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  if (config.width == width && config.height == height) return false;
  config.width = width;
  config.height = height;
  auto configured = configure_surface(*window.surface, *window.context, config);
  window.configured = static_cast<bool>(configured);
  if (!configured) {
    std::fprintf(stderr, "tarn: a window's surface refused its new size: %s\n",
                 configured.error().c_str());
  }
  return true;
}

std::optional<AcquireFailure> draw_gpu_frame(GpuWindow& window, const GpuFrameInput& input,
                                             SurfaceStats& stats, Instant now) {
  GpuContext& context = *window.context;
  const gpu::SurfaceConfiguration& config = window.chosen.configuration;
  AcquireResult acquired =
      acquire_surface_texture(*window.surface, context, config, window.configured, 1, stats, now);
  if (auto* failure = std::get_if<AcquireFailure>(&acquired)) {
    if (*failure == AcquireFailure::Unusable) window.configured = false;
    return *failure;
  }
  const gpu::Texture& texture = std::get<gpu::Texture>(acquired);
  // Blending sRGB values into an sRGB-only surface goes through its plain
  // view.
  const gpu::TextureFormat target_format =
      config.view_formats.empty() ? config.format : config.view_formats.front();
  window.renderer->upload_image_atlas(context.device, context.queue, input.image_pages);
  gpu::CommandEncoder encoder = context.device.create_command_encoder("window frame");
  RendererFrame frame;
  frame.device = context.device;
  frame.queue = context.queue;
  frame.encoder = &encoder;
  frame.target = {texture.create_view(target_format), texture, texture.width(), texture.height()};
  frame.surface_format = target_format;
  frame.clear_colour = input.clear_colour;
  frame.instances = input.instances;
  frame.surfaces = input.surfaces;
  frame.atlas = input.atlas;
  (void)Renderer::draw(window.renderer.get(), frame);
  window.renderer->finish_frame(context.queue, encoder);
  // A present the surface refuses is the next acquire's to find.
  (void)window.surface->present();
  window.replacements = 0;
  ++window.presents;
  return std::nullopt;
}

}  // namespace tarn
