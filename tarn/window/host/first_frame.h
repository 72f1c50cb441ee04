#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/wsys/event_loop.h"
#include "tarn-core/instance.h"
#include "tarn/render/cpu_boot/painter.h"
#include "tarn/runtime/frame/frame_clock.h"
#include "tarn/states/handler_cx.h"
#include "tarn/window/host/handover.h"

namespace tarn {

class AppHost;

// How the first frame went: when it started, how long it took to reach the
// screen and whether it showed.
struct FirstFrameRecord {
  bool ran = false;
  std::optional<Instant> start;
  double duration_ms = 0.0;
  std::uint8_t result = 0;
};

// One step's frame: when its runtime frame began, how long its layout took
// and whether its motion goes on.
struct HostStepRecord {
  Instant start{};
  double layout_ms = 0.0;
  bool in_motion = false;
};

// A first frame laid out before its window was made, at the size and scale
// the window system said the window would start with. It is painted as it
// stands when the window came out so; otherwise the frame is laid out again
// before the window is shown.
struct FirstLayoutAhead {
  wsys::NewWindowMetrics expected;
  HostStepRecord record;
};

// What a host keeps for its window's first frames.
struct FirstFrameState {
  explicit FirstFrameState(Instant created) : frame_clock(created) {}

  // The host asks for a clocked first frame.
  bool clocked = true;
  std::optional<FirstLayoutAhead> ahead;
  // The first bitmap's memory, reserved before the window was made, and the
  // worker that touches its pages meanwhile.
  std::optional<wsys::ReservedPixels> reserved;
  std::jthread reserved_touch;
  // Opens the GPU's own connection to the display while the first frame
  // is laid out, off the main thread's way to the first window.
  std::jthread gpu_connection;
  // The frame is already settled: the clocked frame marks nothing.
  bool settled = false;
  std::optional<Instant> redraw_at;
  FrameClock frame_clock;
  FirstFrameRecord record;
  std::uint8_t result = 0;
  std::uint32_t gpu_starts = 0;
  // A frame with videos was painted here once.
  bool video_on_cpu_noted = false;
  // Some Vulkan device exists, the software one at least: a frame with
  // video starts the hand-over that draws it.
  bool video_device_found = false;
  // Where the no-memory line goes.
  std::FILE* diagnostics = stderr;

  // The latest drawing records, shared with a running GPU start for its
  // warm frame.
  std::shared_ptr<SharedDisplayList> frame_slot;

  // The monitor's refresh rate, once the window system told it.
  std::optional<double> refresh_rate;
  std::uint32_t placements = 0;
  std::optional<double> placement_elapsed;
};

// The window host's first-frame steps, in the order it runs them: the
// clocked runtime frame with layout; the CPU paint into the window's
// bitmap (its damage, or none when nothing was painted); the bookkeeping
// once the frame is in the window; the monitor's refresh rate.
HostStepRecord first_frame_layout(AppHost& host, wsys::EventLoop& loop);
std::optional<CpuDamage> cpu_first_frame(AppHost& host, wsys::EventLoop& loop);
void first_frame_after_present(AppHost& host, wsys::EventLoop& loop);
void probe_monitor_refresh(AppHost& host, wsys::EventLoop& loop, bool skip);

}  // namespace tarn
