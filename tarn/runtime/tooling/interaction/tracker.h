#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "tarn/runtime/tooling/interaction/names.h"
#include "tarn/runtime/tooling/interaction/record.h"
#include "tarn/runtime/tooling/interaction/rollup.h"

namespace tarn {

// The frame's phase times of the interaction being measured on this thread,
// and whether one is: the frame's steps add to them only while it is set.
struct PhaseTimes {
  std::array<double, kPhaseSlots> ms{};
  bool in_interaction = false;
};
PhaseTimes& phase_times_slot();
inline bool phase_timing_flag() {
  return phase_times_slot().in_interaction;
}
void add_phase_time(TracePhase phase, double ms);

// The UI thread's own CPU time in ms, none when the clock cannot be read.
std::optional<double> thread_cpu_ms();

struct TraceFrameOpen {
  std::optional<double> cpu;
  TraceInstant frame_start;
  std::uint16_t commit_reasons = 0;
  bool input_queued = false;
};

struct TraceOpen {
  std::optional<double> cpu_start;
  TraceInstant input_arrival;
  TraceInstant update_start;
  NamedTrace route;
  NamedTrace control;
  std::string_view action;
  std::uint8_t weight = 0;
  double handler_ms = 0;
  std::uint32_t commits = 0;
  std::uint16_t commit_reasons = 0;
  std::optional<TraceInstant> latest_frame_start;
};

// Finished, awaiting the frame's presentation.
struct TraceDone {
  TraceOpen open;
  std::optional<double> cpu;
  TraceInstant encode_start;
  std::array<double, kPhaseSlots> phase_ms{};
  std::uint32_t shaped = 0;
};

using TrackerSlot = std::variant<std::monostate, TraceFrameOpen, TraceOpen, TraceDone>;

struct InteractionTracker {
  TrackerSlot slot;
  RollupWindow rollups;
  std::optional<TraceInstant> export_start;
  std::uint32_t export_count = 0;
  TraceNameTable names;

  InteractionTracker() = default;
  InteractionTracker(const InteractionTracker&) = delete;
  InteractionTracker& operator=(const InteractionTracker&) = delete;
  // Sends the open rollup window however young it is.
  ~InteractionTracker();
};

struct TraceFrameStart {
  std::optional<double> cpu;
  TraceInstant at;
  bool input_queued = false;
};
struct TraceHandled {
  std::optional<TraceInstant> input_arrival;
  TraceInstant handler_start;
  std::chrono::nanoseconds duration{};
  NamedTrace route;
  NamedTrace control;
  std::string_view action;
  // 1 motion and hover, 2 drags, wheel and gestures, 3 keys and presses.
  std::uint8_t weight = 0;
};
struct TraceCommit {
  std::uint16_t reasons = 0;
};
struct TraceFrameEndOpen {
  std::optional<double> cpu;
  std::array<double, kPhaseSlots> phase_ms{};
  TraceInstant at;
  std::uint32_t shaped = 0;
};
struct TraceFrameEndPlain {};
struct TraceTake {};
using TrackerEvent = std::variant<TraceFrameStart, TraceHandled, TraceCommit, TraceFrameEndOpen,
                                  TraceFrameEndPlain, TraceTake>;

enum class TrackerStep : std::uint8_t { Nothing, Opened, Finished, Taken };
struct TrackerOutcome {
  TrackerStep step = TrackerStep::Nothing;
  std::optional<TraceDone> taken;
};

TrackerOutcome finish_interaction_frame(InteractionTracker& tracker, TrackerEvent event);

struct FinishedInteraction {
  InteractionRecord record;
  bool exported = false;
};

// Finishes the interaction awaiting presentation: adds it to the rollups and
// decides its cause and whether it is exported (ten slow ones a second).
std::optional<FinishedInteraction> frame_timing_report(InteractionTracker& tracker,
                                                       TraceInstant submitted,
                                                       std::optional<TraceInstant> presented,
                                                       double slow_ms);

// Opens the frame; first finishes an interaction no presentation reported.
std::optional<FinishedInteraction> trace_frame_start(InteractionTracker& tracker,
                                                     bool input_queued);
void trace_frame_end(InteractionTracker& tracker, std::uint32_t shaped);
// Records a handled input event; opens an interaction when none is.
void trace_handled(InteractionTracker& tracker, TraceHandled handled);

// Sends the rollup window when it is due (at once when forced).
void send_due_rollups(InteractionTracker& tracker, bool force);

}  // namespace tarn
