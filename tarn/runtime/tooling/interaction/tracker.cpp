/*
 * Follows one interaction at a time through a single slot: a frame opens, a handled input turns it
 * into an open interaction, the frame's end makes it done, and a take empties the slot. Transition
 * holds these state changes, while the trace_ functions around it sample the clocks and feed it
 * events. A taken interaction is judged slow or not, added to the rollups and returned as a
 * record. Phase times and CPU time belong to the calling thread, so the hooks of one interaction
 * must run on the same thread.
 */
#include "tarn/runtime/tooling/interaction/tracker.h"

#include <time.h>

#include <algorithm>

#include "tarn/env_settings.h"
#include "tarn/runtime/tooling/interaction/exporter.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kExportsPerWindow = 10;
constexpr auto kExportWindow = 1s;
// Less CPU than this share of the work means the thread waited.
constexpr double kBlockedShare = 0.5;

// Instants out of order give 0 rather than a negative duration.
double duration_ms(TraceInstant from, TraceInstant to) {
  if (to < from) return 0;
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Work counts from the frame's start if input was already queued then, else from the handler. With
// a frame start at 100 ms, handler at 104 and arrival at 95, update_start is 100 and input_arrival
// 95; without queued input, update_start is 104. An unknown arrival is taken as update_start, and
// a later one is pulled back to it.
TraceOpen opened(const TrackerSlot& slot, const TraceHandled& handled) {
  const auto* frame = std::get_if<TraceFrameOpen>(&slot);
  TraceOpen open;
  open.update_start = frame && frame->input_queued ? frame->frame_start : handled.handler_start;
  open.input_arrival =
      std::min(handled.input_arrival.value_or(open.update_start), open.update_start);
  open.cpu_start = frame ? frame->cpu : std::nullopt;
  open.route = handled.route;
  open.control = handled.control;
  open.action = handled.action;
  open.weight = handled.weight;
  open.handler_ms = std::chrono::duration<double, std::milli>(handled.duration).count();
  open.commit_reasons = frame ? frame->commit_reasons : 0;
  return open;
}

// Folds a further input into the open interaction: handler time adds up and the earliest arrival
// wins, while the names come from the heaviest input. On equal weight the earlier input keeps
// them.
void merge(TraceOpen& open, const TraceHandled& handled) {
  if (!open.latest_frame_start) open.latest_frame_start = handled.handler_start;
  const TraceInstant reference = *open.latest_frame_start;
  open.input_arrival =
      std::min({open.input_arrival, handled.input_arrival.value_or(reference), reference});
  open.handler_ms += std::chrono::duration<double, std::milli>(handled.duration).count();
  if (handled.weight > open.weight) {
    open.route = handled.route;
    open.control = handled.control;
    open.action = handled.action;
    open.weight = handled.weight;
  }
}

struct Transition {
  InteractionTracker& tracker;

  TrackerOutcome operator()(const TraceFrameStart& event) {
    TrackerSlot& slot = tracker.slot;
    if (auto* open = std::get_if<TraceOpen>(&slot)) {
      // The interaction outlives its first frame, so update_start stays and only the reference for
      // later merges moves. Without queued input it is cleared, and the next merge falls back to
      // its handler's start.
      open->latest_frame_start =
          event.input_queued ? std::optional<TraceInstant>(event.at) : std::nullopt;
      return {};
    }
    slot = TraceFrameOpen{event.cpu, event.at, 0, event.input_queued};
    return {};
  }
  TrackerOutcome operator()(const TraceHandled& event) {
    TrackerSlot& slot = tracker.slot;
    if (auto* open = std::get_if<TraceOpen>(&slot)) {
      merge(*open, event);
      return {};
    }
    slot = opened(slot, event);
    return {TrackerStep::Opened, std::nullopt};
  }
  TrackerOutcome operator()(const TraceCommit& event) {
    // Reasons seen before any input is handled are kept on the frame, and opened() carries them
    // into the interaction.
    if (auto* frame = std::get_if<TraceFrameOpen>(&tracker.slot))
      frame->commit_reasons |= event.reasons;
    if (auto* open = std::get_if<TraceOpen>(&tracker.slot)) {
      open->commit_reasons |= event.reasons;
      ++open->commits;
    }
    return {};
  }
  TrackerOutcome operator()(const TraceFrameEndOpen& event) {
    auto* open = std::get_if<TraceOpen>(&tracker.slot);
    if (open == nullptr) return {};
    TraceDone done;
    // Built in a local first, because assigning the slot destroys the TraceOpen that `open` points
    // to.
    done.open = std::move(*open);
    done.open.latest_frame_start.reset();
    // Needs both samples. The first is taken only at the start of a frame with queued input, so an
    // interaction opened otherwise has no CPU time.
    if (event.cpu && done.open.cpu_start) done.cpu = *event.cpu - *done.open.cpu_start;
    done.encode_start = event.at;
    done.phase_ms = event.phase_ms;
    done.shaped = event.shaped;
    tracker.slot = std::move(done);
    return {TrackerStep::Finished, std::nullopt};
  }
  TrackerOutcome operator()(const TraceFrameEndPlain&) {
    // Only a frame without an interaction is dropped; a done one stays until it is taken.
    if (std::holds_alternative<TraceFrameOpen>(tracker.slot)) tracker.slot = std::monostate{};
    return {};
  }
  TrackerOutcome operator()(const TraceTake&) {
    auto* done = std::get_if<TraceDone>(&tracker.slot);
    if (done == nullptr) return {};
    TrackerOutcome out{TrackerStep::Taken, std::move(*done)};
    tracker.slot = std::monostate{};
    return out;
  }
};

// Grants up to ten exports per window, which opens at a presentation and lasts one second. With
// the first at 0 s, an eleventh at 0.5 s is refused and one at 1 s opens a new window. An instant
// before the start counts in the current window.
bool take_export_turn(InteractionTracker& tracker, TraceInstant presented) {
  const std::optional<TraceInstant> start = tracker.export_start;
  if (!start || (presented >= *start && presented - *start >= kExportWindow)) {
    tracker.export_start = presented;
    tracker.export_count = 1;
    return true;
  }
  const bool turn = tracker.export_count < kExportsPerWindow;
  ++tracker.export_count;
  return turn;
}

}  // namespace

PhaseTimes& phase_times_slot() {
  thread_local PhaseTimes times;
  return times;
}

// Adds whether or not an interaction is open; trace_handled() clears what was gathered before one
// opens.
void add_phase_time(TracePhase phase, double ms) {
  phase_times_slot().ms[static_cast<std::size_t>(phase)] += ms;
}

// None when the clock cannot be read, which leaves the record without CPU time and rules out the
// Blocked cause.
std::optional<double> thread_cpu_ms() {
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return std::nullopt;
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

InteractionTracker::~InteractionTracker() {
  // Forced, so groups of a window younger than 60 s are still sent.
  send_due_rollups(*this, true);
}

TrackerOutcome finish_interaction_frame(InteractionTracker& tracker, TrackerEvent event) {
  return std::visit(Transition{tracker}, event);
}

std::optional<FinishedInteraction> frame_timing_report(InteractionTracker& tracker,
                                                       TraceInstant submitted,
                                                       std::optional<TraceInstant> presented_at,
                                                       double slow_ms) {
  TrackerOutcome taken = finish_interaction_frame(tracker, TraceTake{});
  if (!taken.taken) return std::nullopt;
  TraceDone& done = *taken.taken;
  // The clamps keep encode start, present start and presented in order even if the caller's
  // instants are not. With no presented_at, the interaction ends at present start.
  const TraceInstant present_start = std::max(done.encode_start, submitted);
  const TraceInstant presented =
      presented_at ? std::max(present_start, *presented_at) : present_start;
  const double input_to_present = duration_ms(done.open.input_arrival, presented);
  const double work = duration_ms(done.open.update_start, present_start);
  // Total latency counts too, so quick work after a long wait is slow. With a 100 ms limit,
  // arrival at 0, update at 80 and presentation at 120, work is 40 and the cause is Queued. Work
  // of 120 ms with 30 ms of CPU is a share of 0.25, hence Blocked.
  const bool slow = work > slow_ms || input_to_present > slow_ms;
  TraceCause cause = TraceCause::Cpu;
  if (work <= slow_ms)
    cause = TraceCause::Queued;
  else if (done.cpu && *done.cpu / work < kBlockedShare)
    cause = TraceCause::Blocked;
  rollup_add(tracker.rollups.table, done.open.route, done.open.control, done.open.action,
             input_to_present, slow, false);
  // The short circuit matters: an interaction that is not slow must not use up an export turn. A
  // refused one is still counted in the rollups and returned, with exported false.
  const bool exported = slow && take_export_turn(tracker, presented);
  // Without a start, flush_rollups would hold the table back even when forced.
  if (!tracker.rollups.start) tracker.rollups.start = done.open.input_arrival;

  FinishedInteraction out;
  out.exported = exported;
  InteractionRecord& record = out.record;
  record.cpu = done.cpu;
  record.input_arrival = done.open.input_arrival;
  record.update_start = done.open.update_start;
  record.encode_start = done.encode_start;
  record.present_start = present_start;
  record.presented = presented;
  record.route = done.open.route.name;
  record.control = done.open.control.name;
  record.action = done.open.action;
  record.handler_ms = done.open.handler_ms;
  record.phase_ms = done.phase_ms;
  record.commits = done.open.commits;
  record.shaped = done.shaped;
  record.commit_reasons = done.open.commit_reasons;
  record.cause = cause;
  return out;
}

std::optional<FinishedInteraction> trace_frame_start(InteractionTracker& tracker,
                                                     bool input_queued) {
  std::optional<FinishedInteraction> finished;
  // A done interaction that nobody took must be reported now, since the new frame overwrites the
  // slot. Its encode start stands in for the submit time.
  if (const auto* done = std::get_if<TraceDone>(&tracker.slot)) {
    finished = frame_timing_report(tracker, done->encode_start, std::nullopt, env::perf_slow_ms());
  }
  // Read after the report, so that work is not charged to the new frame.
  const TraceInstant now = std::chrono::steady_clock::now();
  const std::optional<double> cpu = input_queued ? thread_cpu_ms() : std::nullopt;
  finish_interaction_frame(tracker, TraceFrameStart{cpu, now, input_queued});
  return finished;
}

void trace_frame_end(InteractionTracker& tracker, std::uint32_t shaped) {
  if (!std::holds_alternative<TraceOpen>(tracker.slot)) {
    finish_interaction_frame(tracker, TraceFrameEndPlain{});
    return;
  }
  PhaseTimes& times = phase_times_slot();
  TraceFrameEndOpen end{thread_cpu_ms(), times.ms, std::chrono::steady_clock::now(), shaped};
  // Cleared once copied into the event, so the next frame on this thread starts from zero.
  times.ms = {};
  if (finish_interaction_frame(tracker, end).step == TrackerStep::Finished) {
    times.in_interaction = false;
  }
}

void trace_handled(InteractionTracker& tracker, TraceHandled handled) {
  // Only the input that opens an interaction resets the phase times; a merged one must keep what
  // has been gathered so far.
  if (finish_interaction_frame(tracker, std::move(handled)).step == TrackerStep::Opened) {
    PhaseTimes& times = phase_times_slot();
    times.ms = {};
    times.in_interaction = true;
  }
}

void send_due_rollups(InteractionTracker& tracker, bool force) {
  // An untraced runtime never opens a window, so it reads no clock here.
  if (!tracker.rollups.start || tracker.rollups.table.empty()) return;
  // Gives nothing while the window is too young, unless forced, so this can be called often.
  if (auto batch = flush_rollups(tracker.rollups, force, std::chrono::steady_clock::now())) {
    send_trace_message(*std::move(batch));
  }
}

}  // namespace tarn
