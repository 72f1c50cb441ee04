#include "tarn/window/host/first_frame.h"

#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "tarn-core/trace.h"
#include "tarn/runtime/app_hooks.h"
#include "tarn/window/host/headless_host.h"

namespace tarn {
namespace {

// A window whose first CPU frame found no frame buffer tries again a
// 60 Hz frame later.
constexpr double kRetryDelay = 0.016667;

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

// The window system's frame buffer: none when the window may not have one
// of that size.
std::optional<CpuFrameBuffer> cpu_frame_buffer_new(const FirstFrameState& state,
                                                   std::uint32_t width, std::uint32_t height) {
  const std::uint64_t bytes = std::uint64_t{width} * height * 4;
  if (state.buffer_limit && bytes > *state.buffer_limit) return std::nullopt;
  return CpuFrameBuffer{std::vector<std::uint8_t>(bytes), width, height};
}

// A buffer at least the window's size, each side at least 1; the previous
// one serves while it is large enough.
bool ensure_frame_buffer(FirstFrameState& state, std::uint32_t width, std::uint32_t height) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  if (state.buffer && state.buffer->width >= width && state.buffer->height >= height) return true;
  std::optional<CpuFrameBuffer> made = cpu_frame_buffer_new(state, width, height);
  if (!made) return false;
  state.buffer = std::move(made);
  state.renderer.forget_pixels();
  return true;
}

Vec4 as_vec4(const Color& c) {
  return Vec4{c.r, c.g, c.b, c.a};
}

std::uint32_t physical(float logical, float scale) {
  const float v = std::ceil(logical * scale);
  return v > 0.0f ? static_cast<std::uint32_t>(v) : 0u;
}

}  // namespace

void first_frame_layout(HeadlessHost& host, AppHooks& hooks) {
  FirstFrameState& state = host.first_frame;
  Runtime& rt = host.runtime();
  const Instant start = host.instant();
  state.record.start = start;
  if (state.clocked) {
    if (!state.window_gone && !state.settled) {
      rt.commit.window_frame_flag = 1;
      rt.commit.dirty = 1;
    }
    (void)rt.clocked_frame(state.frame_clock, hooks, start, false);
    if (!state.window_gone) state.record.ran = true;
  } else {
    rt.run_frame(hooks, 0.0, 0.0);
  }
  mark_once(layout_marked, "frame.first.layout");
}

CpuFirstFrame cpu_first_frame(HeadlessHost& host, AppHooks& hooks) {
  (void)hooks;
  FirstFrameState& state = host.first_frame;
  Runtime& rt = host.runtime();
  if (state.window_gone) return CpuFirstFrame::None;
  mark_once(masks_marked, "frame.first.masks");
  const std::uint32_t width = physical(rt.metrics.logical_width, rt.metrics.scale_factor);
  const std::uint32_t height = physical(rt.metrics.logical_height, rt.metrics.scale_factor);
  if (!ensure_frame_buffer(state, width, height)) {
    fmt::print(state.diagnostics, "tarn: no memory for a {} x {} frame buffer\n",
               std::max(width, 1u), std::max(height, 1u));
    state.retry_at = host.now() + kRetryDelay;
    return CpuFirstFrame::NothingPainted;
  }
  const CpuPaintInput input = build_paint_input(rt.paint.display_list.instances, {}, rt.text->atlas,
                                                width, height, as_vec4(rt.window_clear_color()));
  CpuFrameBuffer& buffer = *state.buffer;
  const FrameTarget target{buffer.pixels.data(), buffer.pixels.size(),
                           std::uint64_t{buffer.width} * 4, width, height};
  if (paint_cpu_frame(state.renderer, input, target)) {
    mark_once(painted_marked, "frame.first.painted");
    return CpuFirstFrame::Painted;
  }
  mark_once(needs_gpu_marked, "cpu_first.needs_gpu");
  ++state.gpu_starts;
  state.cpu_boot = false;
  if (!state.window_gone) state.retry_at = host.now() + kRetryDelay;
  return CpuFirstFrame::None;
}

void first_frame_after_present(HeadlessHost& host, AppHooks& hooks) {
  (void)hooks;
  FirstFrameState& state = host.first_frame;
  if (state.record.start)
    state.record.duration_ms = elapsed_ms(*state.record.start, host.instant());
  if (!state.window_gone) host.sync_window_state();
  if (state.hands_over && state.handover_at) {
    const std::lock_guard guard(state.frame_slot_lock);
    state.frame_slot = host.runtime().paint.display_list.instances;
  }
  state.result = state.record.result;
  if (state.result == 0 && state.redraw_at) host.request_redraw();
}

void probe_monitor_refresh(HeadlessHost& host, AppHooks& hooks, bool skip) {
  (void)hooks;
  if (skip) return;
  FirstFrameState& state = host.first_frame;
  const Runtime& rt = host.runtime();
  ++state.placements;
  state.placement_elapsed.reset();
  if (rt.clock_anchor) {
    state.placement_elapsed =
        std::chrono::duration<double>(host.instant() - *rt.clock_anchor).count();
  }
  if (!host.window_created && state.window_gone) return;
  if (!state.monitor) {
    fmt::print(state.diagnostics, "tarn: the monitor could not be read (error {})\n",
               state.monitor_error);
    return;
  }
  const double hz = state.monitor->frequency;
  if (hz > 0.0 && std::isfinite(hz)) state.refresh_rate = hz;
}

}  // namespace tarn
