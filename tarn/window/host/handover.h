#pragma once

// How a CPU-first window comes to draw on the GPU: the start on its own
// thread, the adoption of what it built, the hand-over frames drawn beside
// the CPU's, and the commit that shows the GPU's frame. The decisions are
// plain functions of these records, so a scripted clock can walk them.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include <sys/types.h>
#include <vector>

#include "platform/gpu/objects.h"
#include "tarn-core/instance.h"
#include "tarn/states/handler_cx.h"
#include "tarn/window/host/frame_pacing.h"

namespace tarn {

struct GpuWindow;

// Starts a window may make before it keeps the CPU renderer for good.
inline constexpr std::uint8_t kGpuStartAttempts = 3;
inline constexpr std::chrono::seconds kGpuRetryDelay{30};
// A ready GPU is adopted at the latest this long after it was first found
// ready while the UI moved.
inline constexpr std::chrono::seconds kAdoptionDeferral{1};
inline constexpr std::chrono::milliseconds kNudgeInterval{100};
inline constexpr std::chrono::seconds kHandOverLimit{5};
inline constexpr std::chrono::milliseconds kRaiseAfter{500};
inline constexpr std::chrono::seconds kSlowAfter{20};

// What the start thread leaves for the window, under its lock.
struct GpuStartPacket {
  enum class State : std::uint8_t { Ready, Failed, Empty };
  std::mutex lock;
  // The start thread's id, once it runs: the watchdog raises it.
  std::atomic<pid_t> thread_id{0};
  State state = State::Empty;
  std::unique_ptr<GpuWindow> window;
  std::string reason;
};

// The latest drawing records of the CPU-first frames, for the warm frame.
struct SharedDisplayList {
  std::mutex lock;
  std::vector<Instance> instances;
};

// The start thread's handle: let go without waiting, since the thread
// ends on its own once it has posted its result.
// A start still loading the driver when the window goes would run on into
// the process's exit, where the driver's static state is being torn down
// under it: the window waits for it a while, and only a start stuck past
// that is left to itself.
struct StartThread {
  static constexpr std::chrono::seconds kEndWait{5};
  StartThread(std::thread t, std::future<void> ended)
      : thread(std::move(t)), done(std::move(ended)) {}
  StartThread(const StartThread&) = delete;
  StartThread& operator=(const StartThread&) = delete;
  ~StartThread() {
    if (!thread.joinable()) return;
    if (done.valid() && done.wait_for(kEndWait) == std::future_status::ready) {
      thread.join();
    } else {
      thread.detach();
    }
  }
  std::thread thread;
  std::future<void> done;
};

namespace gpu_start {
struct Running {
  Instant started{};
  std::optional<Instant> first_ready;
  std::shared_ptr<GpuStartPacket> packet;
  std::shared_ptr<SharedDisplayList> display_list;
  // Joinable until the result is adopted or dropped, so the watchdog may
  // still raise it.
  std::shared_ptr<StartThread> thread;
  bool raised = false;
  // The UI was still in motion at the last frame step.
  bool in_motion = false;
  // Started for a frame with video, which the CPU draws without its
  // pictures.
  bool for_video = false;
  std::uint8_t attempt = 1;
};
struct Idle {
  std::optional<Instant> retry_at;
  std::uint8_t attempts = 0;
};
// No further start is tried for the window.
struct GaveUp {};
}  // namespace gpu_start

using GpuStart = std::variant<gpu_start::Idle, gpu_start::Running, gpu_start::GaveUp>;

// A hand-over frame submitted to the GPU, not yet shown.
struct PendingHandOverFrame {
  std::shared_ptr<std::atomic<bool>> done;
  Instant submitted{};
};

// A copy of a hand-over frame the drift count reads.
struct HandOverReadback {
  gpu::Buffer buffer;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytes_per_row = 0;
};

struct HandOver {
  // Adoption, or the last pause or resume.
  Instant phase_start{};
  std::optional<Instant> nudged_at;
  std::optional<PendingHandOverFrame> pending;
  std::optional<HandOverReadback> readback;
  bool paused = false;
  // For a video: the CPU's frames show its stage without the pictures, and
  // the motion that remains is the video playing.
  bool for_video = false;
  std::uint8_t attempt = 1;
};

namespace frame_mode {
struct CpuBoot {
  GpuStart start;
};
struct HandingOver {
  HandOver hand_over;
};
// X keeps no composition tree: a committed window presents straight to
// its swap chain, as a GPU-first one does.
struct Composed {};
struct Retired {};
struct Gpu {};
}  // namespace frame_mode

using FrameMode = std::variant<frame_mode::CpuBoot, frame_mode::HandingOver, frame_mode::Composed,
                               frame_mode::Retired, frame_mode::Gpu>;

// Whether the GPU draws and presents the window's frames itself.
[[nodiscard]] bool gpu_presents(const FrameMode& mode);

// A committed window whose surface is replaced leaves its composition:
// `Composed` becomes `Retired`; any other mode stays.
void retire_composition(FrameMode& mode);

// After a failed attempt: the next start 30 s later, or none after the third.
[[nodiscard]] GpuStart start_after_failure(std::uint8_t attempt, Instant now);

[[nodiscard]] std::string handover_failure_line(std::uint8_t attempt, const std::string& reason);

// The background retry test the end of turn asks: a CPU-first window with
// no start running whose retry instant, if any, has come, once its first
// frame finished. Never with TARN_CPU_FIRST=only.
[[nodiscard]] bool gpu_retry_due(const FrameMode& mode, Instant now, bool cpu_only,
                                 bool first_frame_finished);

enum class Adoption : std::uint8_t {
  // Ready while the UI moves: kept for later.
  Deferred,
  Take,
};

// Whether the packet's result is taken now: a failure always is, a ready
// GPU only while the UI rests or a second after it was first found ready,
// but at once for a video, whose playing is the motion.
[[nodiscard]] Adoption adoption_now(gpu_start::Running& running, bool ready, Instant now);

// What the loop-turn watchdog asks the host to do.
struct WatchdogStep {
  bool adopt = false;
  bool raise = false;
  bool slow = false;
  bool nudge = false;
  bool retry = false;
  std::optional<std::string> failure;
  std::uint8_t attempt = 0;
};

// One turn of the watchdog over the mode; it writes the nudge instant and
// the raised flag itself.
[[nodiscard]] WatchdogStep watchdog_turn(FrameMode& mode, Instant now, bool first_frame_finished);

// When the watch over the mode is next due (the limits and nudges the
// watchdog serves), and whether the step gate waits for a hand-over frame
// (one is pending and no input is queued): the frame's end wakes the loop.
[[nodiscard]] RendererWake renderer_wake(const FrameMode& mode, bool input_queued, Instant now);

enum class HandOverGate : std::uint8_t {
  // The GPU's frame is awaited: no step.
  Wait,
  // Queued input paused the hand-over; the CPU answers it.
  Paused,
  Run,
};

// The gate's hand-over rule: a pending frame with no input waits; input
// pauses (dropping the pending frame and readback), once.
[[nodiscard]] HandOverGate hand_over_gate(HandOver& hand_over, bool input_queued, Instant now,
                                          bool& newly_paused);

// The resume after a pause: no input queued and the UI at rest, or only
// no input for a hand-over a video asked for: while the video plays the UI
// never rests, and only the GPU can show it.
void resume_hand_over(HandOver& hand_over, bool input_queued, bool in_motion, Instant now);

}  // namespace tarn
