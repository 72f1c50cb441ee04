#include "tarn/window/host/gpu_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

#include "tarn-core/image_atlas.h"
#include "tarn-core/trace.h"
#include "tarn/env_settings.h"
#include "tarn/render/damage_fill.h"
#include "tarn/render/frame_drift.h"
#include "tarn/render/loop_pixel_check.h"
#include "tarn/render/pass.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

LoopCheckTargets::~LoopCheckTargets() {
  if (compared > 0) std::fputs(loop_check_summary(compared, differing, true).c_str(), stderr);
}

GpuWindow::~GpuWindow() {
  // The wait's thread polls the device too: it ends first.
  waiter.end();
  renderer.reset();
  if (!context) return;
  if (device_usable(*context)) {
    (void)context->device.poll(gpu::PollMode::Wait, std::chrono::seconds(1));
  } else {
    // A lost device never finishes what it was given, and what it was
    // given holds it: it goes only once that is let go.
    context->device.destroy();
  }
}

namespace {

// Damage as the renderer's scissors take it: corner and size.
std::vector<ScissorRect> scissor_boxes(std::span<const DamageRect> rects) {
  std::vector<ScissorRect> boxes;
  for (const DamageRect& r : rects)
    boxes.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
  return boxes;
}

base::Result<std::unique_ptr<GpuWindow>> gpu_window_on(base::Result<gpu::Surface> surface,
                                                       wsys::PhysicalSize size, bool srgb_blend,
                                                       bool video_needs_gpu) {
  if (!surface) return base::err(surface.error());
  auto made = gpu_for_window(std::move(*surface), gpu::Features{}, video_needs_gpu);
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
  apply_surface_blend(*window);
  return window;
}

}  // namespace

base::Result<std::unique_ptr<GpuWindow>> make_gpu_window(wsys::EventLoop& loop, wsys::WindowId id,
                                                         wsys::PhysicalSize size, bool srgb_blend) {
  return gpu_window_on(create_surface_text(loop, id, gpu_instance()), size, srgb_blend, false);
}

base::Result<std::unique_ptr<GpuWindow>> make_gpu_window(const wsys::NativeWindow& native,
                                                         wsys::PhysicalSize size, bool srgb_blend,
                                                         bool video_needs_gpu) {
  return gpu_window_on(create_surface_text_from(native, gpu_instance()), size, srgb_blend,
                       video_needs_gpu);
}

void apply_surface_blend(GpuWindow& window) {
  const gpu::TextureFormat view = window_view_format(window);
  // The renderer's pipeline draws in the view's format, which says whether
  // it blends sRGB values as they stand.
  window.renderer->uber_pipeline_for(window.context->device, view);
  const gpu::SurfaceConfiguration& config = window.chosen.configuration;
  if (window.alpha) {
    if (window.alpha->target_format != view)
      window.alpha =
          build_alpha_conversion(window.context->device, view, config.width, config.height);
    return;
  }
  // See-through windows stay on the CPU (a 24-bit visual): no GPU window
  // asks for a see-through surface.
  constexpr bool kTransparent = false;
  window.alpha = ensure_alpha_conversion(window.context->device, kTransparent, config, view);
}

bool blend_matches(const GpuWindow& window, bool srgb_blend) {
  return gpu::is_srgb(window_view_format(window)) != srgb_blend;
}

bool reconfigure_for_blend(GpuWindow& window, bool srgb_blend) {
  window.waiter.set_idle();
  gpu::SurfaceConfiguration& current = window.chosen.configuration;
  auto chosen = surface_configuration_for(window.surface->surface(), window.context->adapter,
                                          current.width, current.height, srgb_blend);
  if (!chosen) return false;
  const gpu::SurfaceConfiguration& wanted = chosen->configuration;
  if (!window.configured || wanted.format != current.format ||
      wanted.view_formats != current.view_formats) {
    gpu::SurfaceConfiguration next = current;
    next.format = wanted.format;
    next.view_formats = wanted.view_formats;
    auto configured = configure_surface(*window.surface, *window.context, next);
    if (!configured) {
      window.configured = false;
      std::fprintf(stderr, "tarn: could not reconfigure a surface for a blend switch: %s\n",
                   configured.error().c_str());
      return false;
    }
    current = std::move(next);
    window.configured = true;
  }
  apply_surface_blend(window);
  // The kept frame was drawn for the other blend.
  window.last_frame_valid = false;
  window.damage.has_previous = false;
  return true;
}

bool resize_surface(GpuWindow& window, std::uint32_t width, std::uint32_t height) {
  const gpu::SurfaceConfiguration& config = window.chosen.configuration;
  if (config.width == std::max(width, 1u) && config.height == std::max(height, 1u)) return false;
  configure_gpu_surface(window, width, height);
  return true;
}

void configure_gpu_surface(GpuWindow& window, std::uint32_t width, std::uint32_t height) {
  window.waiter.set_idle();
  gpu::SurfaceConfiguration& config = window.chosen.configuration;
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  config.width = width;
  config.height = height;
  auto configured = configure_surface(*window.surface, *window.context, config);
  window.configured = static_cast<bool>(configured);
  if (window.alpha) window.alpha->resize(window.context->device, width, height);
  if (!configured) {
    std::fprintf(stderr, "tarn: a window's surface refused its new size: %s\n",
                 configured.error().c_str());
  }
}

GpuFrameInput gpu_frame_input(Runtime& runtime, std::span<image::AtlasPage> image_pages) {
  const Color clear = runtime.window_clear_color();
  return {runtime.paint.display_list.instances, runtime.paint.display_list.surfaces,
          &runtime.texts.text->atlas,           image_pages,
          {clear.r, clear.g, clear.b, clear.a}, &runtime.paint.pass.layer_registry, std::nullopt};
}

SurfaceConfig present_surface_config(const GpuWindow& window) {
  const gpu::SurfaceConfiguration& config = window.chosen.configuration;
  return {
      {static_cast<std::uint32_t>(window_view_format(window)), {}}, config.width, config.height};
}

gpu::TextureFormat window_view_format(const GpuWindow& window) {
  const gpu::SurfaceConfiguration& config = window.chosen.configuration;
  return config.view_formats.empty() ? config.format : config.view_formats.front();
}

namespace {

// Blending sRGB values into an sRGB-only surface goes through its plain
// view.
GpuTarget window_target(const GpuWindow& window, const gpu::Texture& texture) {
  return {texture.create_view(window_view_format(window)), texture, texture.width(),
          texture.height()};
}

RendererFrame renderer_frame(const GpuWindow& window, const GpuFrameInput& input,
                             const gpu::Texture& texture, gpu::CommandEncoder& encoder) {
  const GpuContext& context = *window.context;
  RendererFrame frame;
  frame.device = context.device;
  frame.queue = context.queue;
  frame.encoder = &encoder;
  frame.target = window_target(window, texture);
  if (window.alpha) {
    const AlphaConversion& alpha = *window.alpha;
    frame.target = {alpha.composition_view, alpha.composition, alpha.width, alpha.height};
  }
  frame.surface_format = window_view_format(window);
  frame.clear_colour = input.clear_colour;
  frame.instances = input.instances;
  frame.surfaces = input.surfaces;
  frame.atlas = input.atlas;
  frame.layer_registry = input.layer_registry;
  return frame;
}

}  // namespace

void encode_window_frame(GpuWindow& window, const GpuFrameInput& input, const gpu::Texture& texture,
                         gpu::CommandEncoder& encoder) {
  (void)Renderer::draw(window.renderer.get(), renderer_frame(window, input, texture, encoder));
  if (window.alpha)
    encode_straight_alpha_pass(*window.alpha, encoder,
                               texture.create_view(window_view_format(window)));
}

namespace {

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

// Why a frame cannot be drawn through its damage, of the reasons known
// before it is prepared, in the order they are tested; empty when none
// holds. Backdrops and layers are the prepared frame's to judge
// (Renderer::whole_frame_reason), so a frame that also has one of the
// later reasons here is noted for that one.
std::string_view whole_frame_note(const GpuWindow& window, const GpuFrameInput& input,
                                  const VideoLayerSync& layers, const gpu::Texture& texture) {
  const auto has = [&](InstanceKind kind) {
    return std::ranges::any_of(input.instances,
                               [&](const Instance& r) { return kind_of(r) == kind; });
  };
  if (has(InstanceKind::Effect)) return "effect";
  // The conversion rewrites the whole frame.
  if (window.alpha) return "straight alpha";
  // A video's picture changes with no record changing, unless it shows on
  // a layer of its own.
  if (input.surfaces.size() > layers.layered.size()) return "surface";
  const gpu::SurfaceConfiguration& config = window.chosen.configuration;
  if (texture.width() != config.width || texture.height() != config.height) return "size";
  return {};
}

void ensure_last_frame(GpuWindow& window) {
  const gpu::SurfaceConfiguration& config = window.chosen.configuration;
  const gpu::Texture& last = window.last_frame;
  if (last.valid() && last.width() == config.width && last.height() == config.height &&
      last.format() == config.format)
    return;
  window.last_frame = window.context->device.create_texture(
      {"last frame", config.width, config.height, config.format,
       gpu::TextureUsageBit::RenderAttachment | gpu::TextureUsageBit::CopySrc});
  window.last_frame_valid = false;
}

void ensure_loop_check(GpuWindow& window) {
  const gpu::Texture& last = window.last_frame;
  if (window.loop_check && window.loop_check->whole.width() == last.width() &&
      window.loop_check->whole.height() == last.height() &&
      window.loop_check->whole.format() == last.format())
    return;
  const gpu::Device& device = window.context->device;
  auto check = std::make_unique<LoopCheckTargets>();
  check->whole = device.create_texture(
      {"loop pixel check", last.width(), last.height(), last.format(),
       gpu::TextureUsageBit::RenderAttachment | gpu::TextureUsageBit::CopySrc});
  check->pitch = loop_check_pitch(last.width());
  const std::uint64_t size = std::uint64_t{check->pitch} * last.height();
  const gpu::BufferUsage usage = gpu::BufferUsageBit::MapRead | gpu::BufferUsageBit::CopyDst;
  check->kept_copy = device.create_buffer({"loop pixel check: kept", size, usage, false});
  check->whole_copy = device.create_buffer({"loop pixel check: whole", size, usage, false});
  window.loop_check = std::move(check);
}

// The damage frame drawn whole beside it from the same prepared frame,
// and both copied for the comparison after the frame's submission.
void copy_for_loop_check(GpuWindow& window, const GpuFrameInput& input,
                         gpu::CommandEncoder& encoder, const std::vector<DamageRect>& rects) {
  ensure_loop_check(window);
  LoopCheckTargets& check = *window.loop_check;
  const gpu::Texture& last = window.last_frame;
  window.renderer->encode_frame(encoder, window_target(window, check.whole), input.clear_colour);
  const gpu::Extent extent{last.width(), last.height()};
  encoder.copy_texture_to_buffer({last, 0, 0}, {check.kept_copy, 0, check.pitch}, extent);
  encoder.copy_texture_to_buffer({check.whole, 0, 0}, {check.whole_copy, 0, check.pitch}, extent);
  check.pending = rects;
}

void compare_loop_check(GpuWindow& window) {
  LoopCheckTargets& check = *window.loop_check;
  std::optional<std::vector<DamageRect>> rects = std::exchange(check.pending, {});
  if (!rects) return;
  auto mapped = std::make_shared<std::atomic<int>>(0);
  for (const gpu::Buffer* buffer : {&check.kept_copy, &check.whole_copy}) {
    buffer->map_async(gpu::MapMode::Read, [mapped](gpu::MapStatus status) {
      if (status == gpu::MapStatus::Success) ++*mapped;
    });
  }
  const auto polled = window.context->device.poll(gpu::PollMode::Wait, std::chrono::seconds(10));
  if (polled && mapped->load() == 2) {
    const gpu::Texture& last = window.last_frame;
    const LoopFrameComparison result =
        compare_loop_frames(check.kept_copy.mapped_range(), check.whole_copy.mapped_range(),
                            last.width(), last.height(), check.pitch);
    ++check.compared;
    if (result.differ > 0) {
      ++check.differing;
      note_loop_check_mismatch();
      std::vector<std::array<std::uint32_t, 4>> boxes;
      for (const DamageRect& r : *rects)
        boxes.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
      std::fputs(loop_check_line(result, boxes).c_str(), stderr);
    }
    if (check.compared % 240 == 0)
      std::fputs(loop_check_summary(check.compared, check.differing, false).c_str(), stderr);
  }
  check.kept_copy.unmap();
  check.whole_copy.unmap();
}

// How a frame offered damage was drawn.
enum class DamageDraw : std::uint8_t {
  Whole,     // into the swap chain's texture, for the reason noted
  Refilled,  // whole into the last frame's texture, which held no frame
  Damage,    // only its rectangles, over the last frame
};

// The frame prepared, then drawn into the last frame's texture (only its
// damage unless that texture holds no whole frame yet) and copied into the
// swap chain's, or drawn whole there when what preparation found forbids
// the damage.
DamageDraw draw_through_last_frame(GpuWindow& window, const GpuFrameInput& input,
                                   WindowFrame& frame) {
  Renderer& renderer = *window.renderer;
  const gpu::Texture& last = window.last_frame;
  gpu::CommandEncoder& encoder = frame.encoder;
  const RendererFrame prepared = renderer_frame(window, input, last, encoder);
  renderer.prepare_drawn_frame(prepared);
  if (const std::string_view reason = renderer.whole_frame_reason(); !reason.empty()) {
    window.frame_note = reason;
    window.last_frame_valid = false;
    renderer.encode_frame(encoder, window_target(window, frame.texture), input.clear_colour);
    return DamageDraw::Whole;
  }
  const bool through_damage = window.last_frame_valid;
  if (!through_damage) {
    renderer.encode_frame(encoder, prepared.target, input.clear_colour);
    window.last_frame_valid = true;
  } else {
    const FrameDamage& damage = window.frame_damage;
    renderer.encode_damaged_frame(encoder, prepared.target, scissor_boxes(damage.rects),
                                  damage.ranges);
    window.last_damage = damage.rects;
    ++window.damage_frames;
    if (loop_pixel_check_on()) copy_for_loop_check(window, input, encoder, damage.rects);
  }
  encoder.copy_texture_to_texture({last, 0, 0}, {frame.texture, 0, 0},
                                  {last.width(), last.height()});
  window.frame_note = {};
  return through_damage ? DamageDraw::Damage : DamageDraw::Refilled;
}

// The record ranges each rectangle of a loop-only frame redraws: the runs
// of records that touch it or changed, kept from the frame before while
// the recorded list is the same; none (every record under each rectangle)
// when a layer scope is left open.
std::vector<std::vector<InstanceRange>> loop_only_ranges(GpuWindow& window,
                                                        const GpuFrameInput& input,
                                                        std::span<const DamageRect> rects,
                                                        std::uint32_t width,
                                                        std::uint32_t height) {
  const std::optional<std::vector<DrawRun>>& runs = display_runs(
      window.spans, window.damage.list, input.instances, *input.changed, width, height);
  if (!runs) return {};
  std::vector<PixelBounds> damage;
  for (const DamageRect& r : rects)
    damage.push_back({static_cast<std::int32_t>(r.left), static_cast<std::int32_t>(r.top),
                      static_cast<std::int32_t>(r.right), static_cast<std::int32_t>(r.bottom)});
  return plan_partial_redraw(input.instances, *runs, damage, *input.changed).ranges;
}

}  // namespace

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

void record_frame_damage(GpuWindow& window, std::span<const DamageRect> rects,
                         const std::array<float, 4>& fill_colour) {
  ensure_last_frame(window);
  FrameDamage& damage = window.frame_damage;
  damage.rects.assign(rects.begin(), rects.begin() + std::min(rects.size(), kDamageFills));
  damage.ranges.clear();
  window.renderer->write_damage_fills(window.context->device, window.context->queue,
                                      scissor_boxes(damage.rects), fill_colour);
  window.frame_note = kDrawnByTheCompositor;
}

WindowFrame begin_window_frame(GpuWindow& window, const GpuFrameInput& input,
                               gpu::Texture texture) {
  GpuContext& context = *window.context;
  // A picture that is still being uploaded changes pixels no record says.
  const bool uploads_pending = std::ranges::any_of(
      input.image_pages, [](const image::AtlasPage& page) { return page.dirty.has_value(); });
  window.renderer->upload_image_atlas(context.device, context.queue, input.image_pages);
  WindowFrame frame{std::move(texture), context.device.create_command_encoder("window frame"),
                    std::nullopt, {}};
  const VideoLayerSync layers = sync_video_layers(composition_of(window), input.surfaces);
  window.frame_note = whole_frame_note(window, input, layers, frame.texture);
  const gpu::SurfaceConfiguration& config = window.chosen.configuration;
  // The kept frame is copied into the swap chain's texture.
  const bool in_place = config.usage.has(gpu::TextureUsageBit::CopyDst) &&
                        window.frame_note.empty() && !uploads_pending;
  const std::uint64_t swap_chain = surface_configuration_number(window.surface->identity());
  // A cycle frame's changes are known: only those records are compared,
  // and each rectangle redraws only the runs that reach it.
  if (input.changed && in_place && !env::whole_frames()) {
    if (auto rects = window_damage::loop_only_damage(window.damage, input.instances,
                                                     *input.changed, config.width, config.height,
                                                     input.clear_colour, swap_chain)) {
      record_frame_damage(window, *rects, input.clear_colour);
      window.frame_damage.ranges =
          loop_only_ranges(window, input, *rects, config.width, config.height);
      frame.present_damage = std::move(*rects);
      return frame;
    }
  }
  const window_damage::DamageVerdict verdict =
      window_damage::classify_damage(window.damage, input.instances, config.width, config.height,
                                     input.clear_colour, swap_chain, in_place,
                                     env::whole_frames());
  if (const auto* damage = std::get_if<window_damage::Damage>(&verdict)) {
    record_frame_damage(window, damage->rects, input.clear_colour);
    frame.present_damage = damage->rects;
  } else if (window.frame_note.empty()) {
    window.frame_note = std::get<window_damage::Whole>(verdict).reason;
  }
  return frame;
}

void draw_frame(GpuWindow& window, const GpuFrameInput& input, WindowFrame& frame) {
  if (!frame.present_damage) {
    window.last_frame_valid = false;
    encode_window_frame(window, input, frame.texture, frame.encoder);
    return;
  }
  // Only a frame drawn through its damage names what changed to the
  // present; the texture of a whole one may differ anywhere.
  if (draw_through_last_frame(window, input, frame) != DamageDraw::Damage) return;
  for (const DamageRect& r : *frame.present_damage)
    frame.dirty.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
}

bool submit_and_present(GpuWindow& window, WindowFrame frame) {
  GpuContext& context = *window.context;
  window.renderer->finish_frame(context.queue, frame.encoder);
  // A device lost with the frame's work never shows it: the frame is the
  // replacement's to draw.
  if (!device_usable(context)) return false;
  if (window.loop_check) compare_loop_check(window);
  // A present the surface refuses is the next acquire's to find.
  (void)window.surface->present(frame.dirty);
  ++window.presents;
  arm_swap_chain_wait(window);
  return true;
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
  const gpu::SurfaceStatus status = window.surface->present({});
  ++window.presents;
  arm_swap_chain_wait(window);
  return status;
}

void arm_swap_chain_wait(GpuWindow& window) {
  auto fence = std::make_shared<std::atomic<bool>>(false);
  window.context->queue.on_submitted_work_done([fence] { fence->store(true); });
  window.waiter.arm(surface_configuration_number(window.surface->identity()), std::move(fence));
}

bool poll_swap_chain_wait(GpuWindow& window, const WaitWake& wake) {
  // The fence of work that ended is set by any poll; this one waits for
  // nothing.
  (void)window.context->device.poll(gpu::PollMode::Poll);
  const auto wait = [context = window.context](std::chrono::milliseconds limit) {
    (void)context->device.poll(gpu::PollMode::Wait, limit);
  };
  return window.waiter.poll(surface_configuration_number(window.surface->identity()), wait, wake);
}

}  // namespace tarn
