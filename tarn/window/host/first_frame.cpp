#include "tarn/window/host/first_frame.h"

#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/gpu/objects.h"
#include "tarn-core/trace.h"
#include "tarn/render/cpu_boot/first_frame_masks.h"
#include "tarn/render/cpu_boot/image_pages.h"
#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/runtime.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {
namespace {

// A window whose first CPU frame found no frame buffer tries again a
// 60 Hz frame later.
constexpr auto kRetryDelay = std::chrono::microseconds(16667);

// The first-frame marks are recorded once per process.
void mark_once(std::atomic<bool>& done, std::string_view name) {
  if (!done.exchange(true)) trace_mark(name);
}

std::atomic<bool> layout_marked{false};
std::atomic<bool> masks_marked{false};
std::atomic<bool> painted_marked{false};
std::atomic<bool> needs_gpu_marked{false};

double elapsed_ms(Instant from, Instant to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

Vec4 as_vec4(const Color& c) {
  return Vec4{c.r, c.g, c.b, c.a};
}

// The frame's pixel size, rounded as the window system rounds the window.
std::uint32_t physical(float logical, float scale) {
  const float v = std::round(logical * scale);
  return v > 0.0f ? static_cast<std::uint32_t>(v) : 0u;
}

// A CPU frame that holds videos is painted without their pictures (the
// stage's own background shows where they would be), so the window never
// stops updating while the sound plays on. The hand-over to the GPU is
// what will draw them; without any Vulkan device one line says so.
void note_video_on_cpu(FirstFrameState& state) {
  if (state.video_on_cpu_noted) return;
  state.video_on_cpu_noted = true;
  state.video_device_found = !gpu::Instance::process().enumerate_adapters().empty();
  if (!state.video_device_found)
    fmt::print(state.diagnostics,
               "tarn: video needs a Vulkan device; its pictures are not shown\n");
}

}  // namespace

HostStepRecord first_frame_layout(AppHost& host, wsys::EventLoop& loop) {
  FirstFrameState& state = host.first_frame_;
  const Instant start = loop.now();
  state.record.start = start;
  bool in_motion = false;
  run_on_runtime(*host.hooks_, [&](Runtime& rt, AppHooks& app) {
    if (state.clocked) {
      if (!state.settled) {
        rt.commit.window_frame_flag = 1;
        rt.commit.dirty = 1;
      }
      in_motion = rt.clocked_frame(state.frame_clock, app, start, false).result;
    } else {
      in_motion = rt.run_frame(app, 0.0, 0.0);
    }
  });
  // Only the first frame is forced; later ones build what changed.
  state.settled = true;
  state.record.ran = true;
  mark_once(layout_marked, "frame.first.layout");
  return HostStepRecord{start, elapsed_ms(start, loop.now()), in_motion};
}

std::optional<CpuDamage> cpu_first_frame(AppHost& host, wsys::EventLoop& loop) {
  FirstFrameState& state = host.first_frame_;
  if (!host.window_ || host.state_ == host::WindowState::Closed) return std::nullopt;
  AppHost::Window& window = *host.window_;
  CpuFrame& frame = *window.cpu;
  mark_once(masks_marked, "frame.first.masks");
  std::optional<CpuDamage> damage;
  bool video_needs_gpu = false;
  bool holds_video = false;
  run_on_runtime(*host.hooks_, [&](Runtime& rt, AppHooks&) {
    const std::uint32_t width =
        std::max(physical(rt.metrics.logical_width, rt.metrics.scale_factor), 1u);
    const std::uint32_t height =
        std::max(physical(rt.metrics.logical_height, rt.metrics.scale_factor), 1u);
    if (frame.touch)
      frame.bitmap = take_touched_frame_buffer(std::exchange(frame.touch, std::nullopt));
    if (!frame.bitmap || !frame_buffer_serves({frame.bitmap->width(), frame.bitmap->height()},
                                              frame.monitor, {width, height})) {
      std::optional<wsys::PhysicalSize> monitor;
      if (const auto m = loop.window_monitor(window.id)) {
        monitor = wsys::PhysicalSize{static_cast<std::uint32_t>(std::max(m->width, 0)),
                                     static_cast<std::uint32_t>(std::max(m->height, 0))};
      }
      auto made = loop.create_cpu_bitmap(window.id, frame_buffer_size(monitor, {width, height}));
      if (!made) {
        fmt::print(state.diagnostics, "tarn: no memory for a {} x {} frame buffer\n", width,
                   height);
        window.pacing.retry.deadline = add_to_instant(loop.now(), kRetryDelay);
        return;
      }
      free_frame_buffer_on_worker(std::move(frame.bitmap));
      frame.bitmap = std::move(*made);
      frame.monitor = monitor;
      frame.renderer.forget_pixels();
    }
    // Masks placed for the GPU to fill are filled here: the CPU painter
    // draws text from the pages in memory.
    fill_first_frame_masks(rt.texts.text->atlas, frame.renderer.pool);
    const std::vector<ImageRowSpan> rows = take_image_pages(host.images_);
    CpuPaintInput input =
        build_paint_input(rt.paint.display_list.instances, rows, rt.texts.text->atlas, width,
                          height, as_vec4(rt.window_clear_color()));
    holds_video = !rt.paint.display_list.surfaces.empty();
    if (holds_video) note_video_on_cpu(state);
    wsys::CpuBitmap& bitmap = *frame.bitmap;
    const FrameTarget target{bitmap.pixels(), bitmap.length(), bitmap.pitch(), width, height};
    damage = paint_cpu_frame(frame.renderer, input, target);
    if (damage) return;
    video_needs_gpu = input.modes.native_surfaces;
    // The painter declined: only a GPU can draw this frame. The CPU tries
    // again while the GPU starts.
    mark_once(needs_gpu_marked, "cpu_first.needs_gpu");
    ++state.gpu_starts;
    window.pacing.retry.deadline = add_to_instant(loop.now(), kRetryDelay);
  });
  if (!damage) {
    host.start_gpu(loop, false, video_needs_gpu);
    return std::nullopt;
  }
  // Only the GPU draws the pictures: the software device when the machine
  // has no other. The CPU frames stay on screen until its first present.
  if (holds_video && state.video_device_found) host.start_gpu(loop, false, true);
  host.frame_pending_ = false;
  mark_once(painted_marked, "frame.first.painted");
  return damage;
}

void first_frame_after_present(AppHost& host, wsys::EventLoop& loop) {
  FirstFrameState& state = host.first_frame_;
  if (state.record.start) state.record.duration_ms = elapsed_ms(*state.record.start, loop.now());
  if (state.frame_slot) {
    const std::lock_guard guard(state.frame_slot->lock);
    run_on_runtime(*host.hooks_, [&](Runtime& rt, AppHooks&) {
      state.frame_slot->instances = rt.paint.display_list.instances;
    });
  }
  state.result = state.record.result;
  if (state.result == 0 && state.redraw_at) host.request_window_redraw(loop);
}

void probe_monitor_refresh(AppHost& host, wsys::EventLoop& loop, bool skip) {
  if (skip) return;
  FirstFrameState& state = host.first_frame_;
  ++state.placements;
  state.placement_elapsed.reset();
  run_on_runtime(*host.hooks_, [&](Runtime& rt, AppHooks&) {
    if (rt.motion.clock_anchor) {
      state.placement_elapsed =
          std::chrono::duration<double>(loop.now() - *rt.motion.clock_anchor).count();
    }
  });
  if (!host.window_) return;
  const auto monitor = loop.window_monitor(host.window_->id);
  if (const std::optional<double> hz = monitor ? wsys::refresh_hz(*monitor) : std::nullopt)
    state.refresh_rate = hz;
}

}  // namespace tarn
