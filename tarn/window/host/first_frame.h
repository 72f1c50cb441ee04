#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/render/cpu_boot/painter.h"
#include "tarn/runtime/frame/frame_clock.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

class AppHooks;
class HeadlessHost;

// How the first frame went: when it started, how long it took to reach the
// screen and whether it showed.
struct FirstFrameRecord {
  bool ran = false;
  std::optional<Instant> start;
  double duration_ms = 0.0;
  std::uint8_t result = 0;
};

// The CPU frame buffer of a window's first frames: premultiplied BGRA8 rows.
struct CpuFrameBuffer {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The monitor a window shows on, as the window system reports it.
struct MonitorMode {
  std::string device;
  double frequency = 0.0;  // hertz
};

// What a host keeps for its window's first frames.
struct FirstFrameState {
  explicit FirstFrameState(Instant created) : frame_clock(created) {}

  // The host asks for a clocked first frame.
  bool clocked = true;
  // The frame is already settled: the clocked frame marks nothing.
  bool settled = false;
  bool window_gone = false;
  // The window shows its first frames from the CPU until the GPU is up.
  bool cpu_boot = true;
  bool hands_over = false;
  std::optional<Instant> handover_at;
  std::optional<Instant> redraw_at;
  FrameClock frame_clock;
  FirstFrameRecord record;
  std::uint8_t result = 0;

  CpuBootRenderer renderer{1};
  std::optional<CpuFrameBuffer> buffer;
  // The largest buffer the window system lets a window have; none: any.
  std::optional<std::uint64_t> buffer_limit;
  std::optional<double> retry_at;
  std::uint32_t gpu_starts = 0;
  // Where the no-memory line goes.
  std::FILE* diagnostics = stderr;

  // The drawing records handed to the GPU at the hand-over.
  std::mutex frame_slot_lock;
  std::optional<std::vector<Instance>> frame_slot;

  // The monitor's mode, or the system error code reading it gave.
  std::optional<MonitorMode> monitor;
  int monitor_error = 0;
  std::optional<double> refresh_rate;
  std::uint32_t placements = 0;
  std::optional<double> placement_elapsed;
};

// What the CPU paint of a first frame came to.
enum class CpuFirstFrame : std::uint8_t {
  // The window is gone or waits for the GPU.
  None = 0,
  Painted = 1,
  NothingPainted = 2,
};

// The window host's first-frame steps, in the order it runs them.
void first_frame_layout(HeadlessHost& host, AppHooks& hooks);
CpuFirstFrame cpu_first_frame(HeadlessHost& host, AppHooks& hooks);
void first_frame_after_present(HeadlessHost& host, AppHooks& hooks);
void probe_monitor_refresh(HeadlessHost& host, AppHooks& hooks, bool skip);

}  // namespace tarn
