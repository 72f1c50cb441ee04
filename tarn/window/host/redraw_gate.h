#pragma once

#include <chrono>
#include <optional>

#include "tarn/states/handler_cx.h"

namespace tarn {

// An instant plus a duration; an overflow stops the program.
[[nodiscard]] Instant add_to_instant(Instant instant, std::chrono::nanoseconds duration);

// Whether a request to redraw the window goes to the window system, or is
// absorbed by a redraw already asked for or a frame being drawn.
enum class RedrawState : std::uint8_t { Idle, Asked, InFrame, InFrameAsked, Owed };

struct RedrawGate {
  RedrawState state = RedrawState::Idle;
  // In `Asked`: when the first request since the last idle state came.
  Instant asked_at{};
  friend bool operator==(const RedrawGate&, const RedrawGate&) = default;
};

struct RedrawAsk {
  RedrawGate gate;
  // The caller asks the window system for a redraw.
  bool ask = false;
};

[[nodiscard]] RedrawAsk redraw_gate_request(RedrawGate gate, Instant now);
// A frame starts and ends.
[[nodiscard]] RedrawGate redraw_gate_begin(RedrawGate gate);
[[nodiscard]] RedrawGate redraw_gate_end(RedrawGate gate);

// What the frame tick does about the gate.
enum class RedrawTick : std::uint8_t {
  Nothing,
  // Owed: the gate is asked again and the window system is asked.
  AskSystem,
  // The system's redraw is 16 ms late: the tick runs the frame itself.
  ForceFrame,
};
struct RedrawTickResult {
  RedrawGate gate;
  RedrawTick action = RedrawTick::Nothing;
};
// `drawable`: shown, not hidden from view and not minimised.
[[nodiscard]] RedrawTickResult redraw_gate_tick(RedrawGate gate, Instant now, bool drawable);

// The delayed redraw of a window shown but hidden from view: due 250 ms
// after the latest touch, never more than 1 s after the first.
struct SettleDeadline {
  enum class State : std::uint8_t { None, Armed, Fired };
  State state = State::None;
  Instant start{};
  Instant deadline{};
  friend bool operator==(const SettleDeadline&, const SettleDeadline&) = default;
};

// With an instant: touches the record; with none: clears it.
[[nodiscard]] SettleDeadline settle_deadline_touch(SettleDeadline record,
                                                   std::optional<Instant> now);

}  // namespace tarn
