#include "tarn/window/host/gpu_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "tarn-core/image_atlas.h"
#include "tarn-core/trace.h"
#include "tarn/render/frame_drift.h"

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
  return make_gpu_window(*native, size, srgb_blend);
}

base::Result<std::unique_ptr<GpuWindow>> make_gpu_window(const wsys::NativeWindow& native,
                                                         wsys::PhysicalSize size, bool srgb_blend) {
  auto made = gpu_for_window(native, gpu::Features{});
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
  const gpu::SurfaceConfiguration& config = window.chosen.configuration;
  if (config.width == std::max(width, 1u) && config.height == std::max(height, 1u)) return false;
  configure_gpu_surface(window, width, height);
  return true;
}

void configure_gpu_surface(GpuWindow& window, std::uint32_t width, std::uint32_t height) {
  gpu::SurfaceConfiguration& config = window.chosen.configuration;
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  config.width = width;
  config.height = height;
  auto configured = configure_surface(*window.surface, *window.context, config);
  window.configured = static_cast<bool>(configured);
  if (!configured) {
    std::fprintf(stderr, "tarn: a window's surface refused its new size: %s\n",
                 configured.error().c_str());
  }
}

gpu::TextureFormat window_view_format(const GpuWindow& window) {
  const gpu::SurfaceConfiguration& config = window.chosen.configuration;
  return config.view_formats.empty() ? config.format : config.view_formats.front();
}

namespace {

AcquireResult acquire_window_texture(GpuWindow& window, SurfaceStats& stats, Instant now) {
  AcquireResult acquired =
      acquire_surface_texture(*window.surface, *window.context, window.chosen.configuration,
                              window.configured, 1, stats, now);
  if (const auto* failure = std::get_if<AcquireFailure>(&acquired);
      failure != nullptr && *failure == AcquireFailure::Unusable) {
    window.configured = false;
  }
  return acquired;
}

// Records the whole frame into `encoder`, drawn into `texture`.
void encode_window_frame(GpuWindow& window, const GpuFrameInput& input, const gpu::Texture& texture,
                         gpu::CommandEncoder& encoder) {
  GpuContext& context = *window.context;
  // Blending sRGB values into an sRGB-only surface goes through its plain
  // view.
  const gpu::TextureFormat target_format = window_view_format(window);
  RendererFrame frame;
  frame.device = context.device;
  frame.queue = context.queue;
  frame.encoder = &encoder;
  frame.target = {texture.create_view(target_format), texture, texture.width(), texture.height()};
  frame.surface_format = target_format;
  frame.clear_colour = input.clear_colour;
  frame.instances = input.instances;
  frame.atlas = input.atlas;
  (void)Renderer::draw(window.renderer.get(), frame);
}

HandOverReadback read_back_handover_frame(const gpu::Device& device, gpu::CommandEncoder& encoder,
                                          const gpu::Texture& texture) {
  HandOverReadback readback;
  readback.width = texture.width();
  readback.height = texture.height();
  readback.bytes_per_row = readback_bytes_per_row(readback.width);
  readback.buffer = device.create_buffer(
      {"tarn hand-over readback", std::uint64_t{readback.bytes_per_row} * readback.height,
       gpu::BufferUsageBit::MapRead | gpu::BufferUsageBit::CopyDst, false});
  encoder.copy_texture_to_buffer({texture, 0, 0}, {readback.buffer, 0, readback.bytes_per_row},
                                 {readback.width, readback.height});
  return readback;
}

}  // namespace

std::optional<AcquireFailure> draw_gpu_frame(GpuWindow& window, const GpuFrameInput& input,
                                             SurfaceStats& stats, Instant now) {
  AcquireResult acquired = acquire_window_texture(window, stats, now);
  if (const auto* failure = std::get_if<AcquireFailure>(&acquired)) return *failure;
  GpuContext& context = *window.context;
  window.renderer->upload_image_atlas(context.device, context.queue, input.image_pages);
  gpu::CommandEncoder encoder = context.device.create_command_encoder("window frame");
  encode_window_frame(window, input, std::get<gpu::Texture>(acquired), encoder);
  window.renderer->finish_frame(context.queue, encoder);
  // A present the surface refuses is the next acquire's to find.
  (void)window.surface->present();
  window.replacements = 0;
  ++window.presents;
  return std::nullopt;
}

HandOverDraw draw_hand_over_frame(GpuWindow& window, const GpuFrameInput& input, bool read_back,
                                  SurfaceStats& stats, Instant now) {
  // The surface keeps the texture it gave until it presents it, so a later
  // hand-over frame draws into the same one.
  AcquireResult acquired = acquire_window_texture(window, stats, now);
  if (const auto* failure = std::get_if<AcquireFailure>(&acquired)) return *failure;
  const gpu::Texture& texture = std::get<gpu::Texture>(acquired);
  GpuContext& context = *window.context;
  window.renderer->upload_image_atlas(context.device, context.queue, input.image_pages);
  gpu::CommandEncoder encoder = context.device.create_command_encoder("hand-over frame");
  encode_window_frame(window, input, texture, encoder);
  HandOverDrawn drawn;
  const bool copyable = window.chosen.configuration.usage.has(gpu::TextureUsageBit::CopySrc);
  if (read_back && copyable)
    drawn.readback = read_back_handover_frame(context.device, encoder, texture);
  window.renderer->finish_frame(context.queue, encoder);
  drawn.done = std::make_shared<std::atomic<bool>>(false);
  context.queue.on_submitted_work_done([done = drawn.done] { done->store(true); });
  return drawn;
}

gpu::SurfaceStatus present_held_frame(GpuWindow& window) {
  const gpu::SurfaceStatus status = window.surface->present();
  window.replacements = 0;
  ++window.presents;
  return status;
}

}  // namespace tarn
