/*
 * Applies single steps to the pointer state its callers own: hover delays, press pairs and counts,
 * a timed redelivery, held file drops and the delayed show. Hover delay steps run through
 * hover_delay_apply, which turns an immediate change into a queued event and reports a later one
 * to its caller. Presses pair up through a small bit state in the tracker, while redelivery relies
 * on a ticket that changes with each store. Functions edit the state in place and return what the
 * caller must still act on, such as a wake time, a taken path or the events left to dispatch.
 */
#include "tarn/runtime/interaction/pointer_state.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

void queue_hover_change(std::vector<QueuedInput>& queue, std::string_view path, bool hovered) {
  queue.push_back(QueuedInput{input::HoverChange{std::string(path), hovered},
                              std::chrono::steady_clock::now(), false});
}

// Copies the paths because stepping the delay machine can remove entries from the table, which
// would invalidate a loop running over it directly.
std::vector<std::string> delay_paths(const PointerState& state) {
  std::vector<std::string> paths;
  paths.reserve(state.hover_delays.size());
  for (const HoverDelayEntry& entry : state.hover_delays)
    paths.push_back(entry.path);
  return paths;
}

bool continues_sequence(const PressTracker& tracker, const PressTrackerInput& input) {
  // All limits are inclusive. With an interval of 0.4, a press at time 10.0 and (100, 50) is
  // continued by one at 10.3 and (104, 47), but not by one at (105, 50).
  return input.interval >= input.time - tracker.last_time &&
         std::fabs(input.position.x - tracker.last_position.x) <= 4.0f &&
         std::fabs(input.position.y - tracker.last_position.y) <= 4.0f;
}

void record_press(PressTracker& tracker, const PressTrackerInput& input) {
  tracker.last_time = input.time;
  tracker.last_position = input.position;
}

// A press of either kind: the first of a pair arms the tracker, the second
// within reach completes the pair and disarms it.
PressTrackerResult press_step(PressTracker& tracker, const PressTrackerInput& input,
                              PressTrackerResult unpaired) {
  PressTrackerResult result = unpaired;
  // Three quick presses in one place, starting unarmed, answer unpaired, Multi, unpaired: the
  // second clears bit 0, so the third starts a new pair.
  if ((tracker.mode & 1) == 0) {
    tracker.mode |= 1;
  } else if (continues_sequence(tracker, input)) {
    tracker.mode &= ~std::uint64_t{1};
    result = PressTrackerResult::Multi;
  }
  // Also runs when the press came too late or too far away. Bit 0 is still set then, so this press
  // becomes the first of the next possible pair.
  record_press(tracker, input);
  return result;
}

PressTrackerResult tracker_step(PressTracker& tracker, const PressTrackerInput& input) {
  switch (input.kind) {
    case PressInput::Press:
      return press_step(tracker, input, PressTrackerResult::Single);
    case PressInput::CaptionPress:
      if (!input.flag) return PressTrackerResult::Nothing;
      // Shares bit 0 and the recorded position with plain presses, so a plain press and a flagged
      // caption press can form a pair. A lone caption press reports nothing.
      return press_step(tracker, input, PressTrackerResult::Nothing);
    case PressInput::SecondaryPress:
      if (input.flag) {
        tracker.mode &= ~std::uint64_t{2};
      } else {
        tracker.mode |= 2;
      }
      return PressTrackerResult::Nothing;
    case PressInput::SecondaryRelease:
      // A flagged secondary press clears bit 1 and the first release sets it again, so a further
      // release reports nothing.
      if ((tracker.mode & 2) != 0) return PressTrackerResult::Nothing;
      tracker.mode |= 2;
      return input.flag ? PressTrackerResult::SecondCleared : PressTrackerResult::Nothing;
    case PressInput::Cancel:
      // Overwrites both bits: the next press cannot complete an old pair, and a release that
      // follows directly reports nothing.
      tracker.mode = 2;
      return PressTrackerResult::Nothing;
  }
  return PressTrackerResult::Nothing;
}

// Seconds to the nearest nanosecond; a negative or NaN wait is none, one
// past the range of the duration saturates.
std::chrono::nanoseconds wait_duration(double seconds) {
  if (!(seconds > 0.0)) return std::chrono::nanoseconds(0);
  const double nanos = std::round(seconds * 1e9);
  // Converting a double beyond the 64-bit range is undefined, so the cut-off sits just below that
  // limit and also catches infinity. A wait of 0.25 becomes 250000000.
  if (nanos >= 9.2e18) return std::chrono::nanoseconds::max();
  return std::chrono::nanoseconds(static_cast<std::int64_t>(nanos));
}

}  // namespace

bool hover_delay_apply(PointerState& state, std::string_view path, const HoverDelayEvent& input,
                       std::vector<QueuedInput>& queue) {
  const HoverDelayOutcome outcome = hover_delay_step(state.hover_delays, path, input);
  if (!outcome) return false;
  if (outcome->due) return true;
  queue_hover_change(queue, path, outcome->visible);
  return false;
}

void hover_delay_tick(PointerState& state, double time, std::vector<QueuedInput>& queue) {
  // Skips copying the paths when every entry is already shown. If one is not, all entries are
  // stepped.
  const bool waiting = std::ranges::any_of(state.hover_delays, [](const HoverDelayEntry& e) {
    return e.state != HoverDelayState::Shown;
  });
  if (!waiting) return;
  for (const std::string& path : delay_paths(state)) {
    hover_delay_apply(state, path, hover_delay::Due{time}, queue);
  }
}

void hover_delay_cancel_all(PointerState& state, std::vector<QueuedInput>& queue) {
  for (const std::string& path : delay_paths(state)) {
    hover_delay_apply(state, path, hover_delay::HideNow{}, queue);
  }
}

bool hover_release_node(PointerState& state, const RetainedNode& node) {
  // Both tables are cleaned before the first return, so the node's hover is forgotten even when it
  // binds no handler.
  const bool listed = std::erase(state.hovered_paths, node.path) > 0;
  const bool delayed_hovered = hover_delay_forget(state.hover_delays, node.path);
  const Handlers& handlers = node.handler_slots();
  if (!handlers.on_hover_change) return false;
  const bool no_delays = handlers.hover_delays[0] == 0.0f && handlers.hover_delays[1] == 0.0f;
  // With both delays zero the hovered list decides; otherwise the delay machine's answer does,
  // since the pointer can be over an element whose hover has not yet been shown.
  if (!(no_delays ? listed : delayed_hovered)) return false;
  state.hover_off.push_back(DepartedHover{std::string(node.path), *handlers.on_hover_change});
  return true;
}

void pointer_state_reset(PointerState& state) {
  state.press = std::monostate{};
  state.hover_off.clear();
  state.hovered_paths.clear();
  state.hover_delays.clear();
}

std::uint32_t press_count_update(PressCounter& counter, std::string_view path, double now, Point p,
                                 double interval) {
  // Time and distance are measured from the previous press, not the first. With an interval of
  // 0.4, presses at 1.0, 1.3 and 1.6 count 1, 2 and 3.
  const bool repeat = counter.path && *counter.path == path && now - counter.time <= interval &&
                      std::abs(p.x - counter.point.x) <= kPressSlop &&
                      std::abs(p.y - counter.point.y) <= kPressSlop;
  if (!repeat) {
    counter.path = std::string(path);
    counter.count = 0;
  }
  counter.time = now;
  counter.point = p;
  // Stays at the maximum, since wrapping would answer 0 for a real press.
  counter.count = counter.count == UINT32_MAX ? counter.count : counter.count + 1;
  return counter.count;
}

void box_pointer_event(PressSlot& slot, PressRecord record) {
  slot = std::move(record);
}

void press_yield_to_capture(PointerState& state, std::span<const RetainedNode> nodes,
                            std::uint64_t capturing_id) {
  auto* press = std::get_if<PressRecord>(&state.press);
  if (press == nullptr) return;
  const auto pressed =
      std::ranges::find_if(nodes, [&](const RetainedNode& n) { return n.path == press->path; });
  if (pressed == nodes.end() || pressed->handler_slots().on_drag) return;
  // Starts at the parent, so a capture by the pressed element itself changes nothing. The bounds
  // test ends the walk at an index outside the span.
  for (std::optional<std::uint32_t> at = pressed->parent; at && *at < nodes.size();
       at = nodes[*at].parent) {
    if (nodes[*at].node_id == capturing_id) {
      press->tracking = PressTracking::NotTracked;
      press->owns_drag = 0;
      return;
    }
  }
}

PressTrackerResult pointer_button_update(PressTracker& tracker, const PressTrackerInput& input) {
  const PressTrackerResult result = tracker_step(tracker, input);
  if (result == PressTrackerResult::Single) tracker.multi_press = 0;
  if (result == PressTrackerResult::Multi) tracker.multi_press = 1;
  if (result == PressTrackerResult::SecondCleared) tracker.second_result = 0;
  return result;
}

CaptureAnswer capture_take(RedeliverySlot& slot, CaptureCommand command) {
  if (auto* store = std::get_if<capture::Store>(&command)) {
    // Raised before use, so a ticket given for an earlier store no longer matches. Clear leaves
    // the counter alone for the same reason.
    ++slot.ticket_counter;
    slot.path = std::move(store->path);
    slot.due = store->due;
    slot.ticket = slot.ticket_counter;
    return CaptureAnswer{std::nullopt, store->due};
  }
  if (std::holds_alternative<capture::Clear>(command)) {
    slot.path.reset();
    return {};
  }
  const auto& take = std::get<capture::Take>(command);
  // The small tolerance lets a path due at 2.0 go out at 1.9999995. The negated comparison also
  // refuses a NaN time.
  if (!slot.path || slot.ticket != take.ticket || !(slot.due <= take.time + 1e-6)) return {};
  return CaptureAnswer{std::exchange(slot.path, std::nullopt), std::nullopt};
}

std::optional<std::string> redelivery_due(PointerState& state, double time) {
  if (!state.redelivery.path) return std::nullopt;
  return capture_take(state.redelivery, capture::Take{state.redelivery.ticket, time}).taken;
}

std::vector<QueuedInput> hold_file_drop_events(PointerState& state, std::vector<QueuedInput> events,
                                               bool flag) {
  // Consumed on every call, even when nothing would be held, so the pass covers one call.
  const bool skip = std::exchange(state.skip_drop_hold, 0) != 0;
  const auto is_drop = [](const QueuedInput& q) {
    const auto* drop = std::get_if<input::FileDrop>(&q.event);
    return drop != nullptr && drop->sub_kind != input::FileDropKind::Leave;
  };
  if (!flag || skip || std::ranges::none_of(events, is_drop)) return events;
  std::vector<QueuedInput> held;
  std::vector<QueuedInput> now;
  // A Leave alone holds nothing back, but beside another drop kind it is held too, keeping the
  // drop events in their order.
  for (QueuedInput& event : events) {
    (std::holds_alternative<input::FileDrop>(event.event) ? held : now).push_back(std::move(event));
  }
  // Replaces the previous batch, so that one must have been taken out before.
  state.held_drops = std::move(held);
  return now;
}

std::optional<std::chrono::nanoseconds> delay_controller_wait(DelayController& controller,
                                                              DelayedShow& records,
                                                              const DelayInput& input,
                                                              double show_delay, double hide_delay,
                                                              double now, bool show) {
  std::optional<std::chrono::nanoseconds> wait;
  for (const DelayOutcome& outcome : controller.step(input, show_delay, hide_delay)) {
    if (outcome.kind == DelayOutcome::Kind::Wait) {
      // Later waits overwrite earlier ones, and a change does not clear a wait already found. Due
      // 5.5 at now 5.0 gives half a second.
      wait = wait_duration(outcome.due - now);
      continue;
    }
    records.pending_text.reset();
    // Emptied whether or not it is shown. With show set and nothing pending, the current target
    // becomes none; without show, it stays.
    std::optional<DelayTarget> pending = std::exchange(records.pending, std::nullopt);
    if (show) records.current = std::move(pending);
    records.last_change = now;
  }
  return wait;
}

}  // namespace tarn
