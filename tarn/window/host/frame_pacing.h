#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <variant>

#include "platform/wsys/monitor.h"
#include "tarn/states/handler_cx.h"
#include "tarn/window/host/acquire_failure.h"
#include "tarn/window/host/map_after_first_frame.h"
#include "tarn/window/host/pacing_timers.h"
#include "tarn/window/host/redraw_gate.h"

namespace tarn {

// When a window's surface is tried again after a failed frame, and the two
// waits that double after each use, up to 2 s: one after a covered
// surface, one between frames that back off.
struct RetryTimer {
  std::optional<Instant> deadline;
  std::chrono::milliseconds covered_backoff{250};
  std::chrono::milliseconds frame_backoff{16};

  struct Failed {
    AcquireFailure reason = AcquireFailure::Covered;
    bool no_retry = false;
    Instant at{};
  };
  struct Backoff {
    bool stop = false;
    Instant at{};
  };
  struct At {
    Instant at{};
  };
  struct Clear {};
  struct ClearAndResetCovered {};
  struct ResetCovered {};
  struct Reset {};
  using Event = std::variant<Failed, Backoff, At, Clear, ClearAndResetCovered, ResetCovered, Reset>;

  // Whether a deadline is set after the step.
  bool step(const Event& event);
};

// A refresh of a window that is not shown, due 250 ms after its instant.
struct HiddenRefresh {
  enum class State : std::uint8_t { None, Done, Pending };
  State state = State::None;
  Instant at{};
};

// When a window gives back the memory of what it drew: none (nothing was
// drawn since the last trim), at an instant after its last frame, or
// spent (trimmed when due since).
struct TrimDeadline {
  enum class State : std::uint8_t { None, At, Spent };
  State state = State::None;
  Instant at{};
};

enum class TrimKind : std::uint8_t { Now, WhenDue };

// Whether a trim of this kind runs now, stepping the deadline: a trim now
// unless nothing was drawn since the last one; a trim when due once, at
// its instant.
[[nodiscard]] bool take_trim(TrimDeadline& deadline, TrimKind kind, Instant now);

// Whether /proc/meminfo's text says less than 1/16 of the memory is
// available; false when it says neither figure.
[[nodiscard]] bool memory_is_low(std::string_view meminfo);
// How long after its frame a GPU window trims: 1 s while memory is low
// (read at most once a second), else 10 s.
[[nodiscard]] std::chrono::nanoseconds trim_delay(Instant now);

// The pacing state of a window record: it exists while the native window
// does.
struct WindowPacing {
  RedrawGate redraw;
  // When a frame first became due for input or timers and was asked for.
  std::optional<Instant> input_ready;
  bool redraw_asked = false;
  bool drop_hover = false;
  TrimDeadline trim_deadline;
  HiddenRefresh hidden_refresh;
  SettleDeadline delayed_redraw;
  RetryTimer retry;
  OcclusionTimer occlusion_timer;
  FirstFrameTimer first_frame;
  CloakState cloak;
  // A swap-chain frame wait is registered; its completion wakes the loop.
  bool swap_wait_registered = false;
};

// What the window's renderer state asks of the loop: the instant its
// watch over a GPU start or a hand-over is next due, and whether a GPU
// frame is awaited whose end wakes the loop itself.
struct RendererWake {
  std::optional<Instant> at;
  bool frame_awaited = false;
};

// The earliest instant the window needs the loop: the runtime's deadline
// (not while a frame wait is registered or a GPU frame is awaited, since
// no frame runs until it ends; `input_ready` + 250 ms instead of a past
// deadline while an asked frame has not come), the renderer state's watch
// and the window's own timers. `window` is none while no native window
// exists.
[[nodiscard]] std::optional<Instant> next_wake_of(const WindowPacing* window, bool shown,
                                                  std::optional<Instant> runtime_deadline,
                                                  Instant now, const RendererWake& renderer = {});

// The earliest of `given` and every deadline set among the window's own
// timers; a timer not set takes no part, and without a window (`window`
// none) none of them does.
[[nodiscard]] std::optional<Instant> earliest_deadline(std::optional<Instant> given,
                                                       const WindowPacing* window, bool shown,
                                                       Instant now);

// The display's next refresh: one refresh of the window's monitor from now,
// 16.667 ms while the monitor reports no rate.
[[nodiscard]] Instant next_vblank_instant(Instant now, const std::optional<wsys::Monitor>& monitor);

}  // namespace tarn
