/*
 * Gives the scroll module's operations access to the runtime's state and carries their findings
 * back out. Scroll metrics go straight to their handlers, while end flips and visible list ranges
 * become events in the runtime's input queue. The records hold callbacks that capture the runtime,
 * and for a pass also the view, by reference, so they must not outlive either.
 */
#include "tarn/runtime/frame/scroll_records.h"

#include <vector>

#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/scroll/list_scroll.h"
#include "tarn/runtime/scroll/reports.h"
#include "tarn/states/action_context.h"

namespace tarn {

ScrollCx scroll_records(Runtime& rt) {
  return ScrollCx{
      rt.tree,
      rt.scroll,
      rt.motion,
      rt.metrics,
      rt.paint.painted,
      rt.paint.scales,
      rt.commit.generation,
      [&rt](std::uint32_t index) { return node_in_exit(rt.tree, rt.motion, rt.paint, index); },
      rt.pointer.touch_arbiter,
      rt.pointer.state};
}

ScrollPassCx scroll_pass_records(Runtime& rt, AppView& view) {
  return ScrollPassCx{scroll_records(rt), rt.lists,
                      [&rt, &view](std::uint8_t urgency) {
                        // The nested commit gets a new context that has just the pass's urgency
                        // set, and Virtual as its single reason.
                        HandlerCx fresh;
                        fresh.urgency = urgency;
                        rt.build_and_commit(view, fresh, CommitReasons{} | CommitReason::Virtual);
                      },
                      rt.focus_state.focus.focused_key, rt.paint.content.field_scroll};
}

bool report_scroll_metrics(Runtime& rt) {
  const std::vector<ScrollMetricsCall> calls =
      changed_scroll_metrics(rt.tree, rt.scroll.states, rt.motion);
  // Tells handlers whether the last commit was made at the current motion time: with both at 4.0
  // it is 1, with a commit at 3.9 it is 0.
  const std::uint8_t committed = rt.commit.time == rt.motion.clock ? 1 : 0;
  for (const ScrollMetricsCall& call : calls) {
    const ActionContextScope context({call.user ? std::uint8_t{1} : std::uint8_t{0},
                                      rt.motion.reveal_animate, rt.motion.clock, committed});
    (*call.handler)(call.metrics);
  }
  return !calls.empty();
}

void queue_scroll_end_events(Runtime& rt) {
  for (ScrollEndFlip& flip : flipped_scroll_ends(scroll_records(rt))) {
    if (flip.edge == ScrollEndFlip::Edge::AtEnd) {
      queue_input_event(rt.input.input_queue,
                        input::ScrollEndChange{std::move(flip.path), flip.value});
    } else {
      queue_input_event(rt.input.input_queue,
                        input::ScrollAwayChange{std::move(flip.path), flip.value});
    }
  }
}

bool report_list_ranges(Runtime& rt) {
  const std::vector<ListRangeReport> changed = changed_list_ranges(scroll_records(rt), rt.lists);
  for (const ListRangeReport& report : changed) {
    // Drops a range still queued for the same path, so a list that moved to rows 0-10 and then
    // 5-15 before the queue was drained delivers just 5-15.
    std::erase_if(rt.input.input_queue, [&](const QueuedInput& q) {
      const auto* old = std::get_if<input::VisibleRange>(&q.event);
      return old && old->path == report.path;
    });
    queue_input_event(rt.input.input_queue,
                      input::VisibleRange{report.path, report.range.first, report.range.end});
  }
  return !changed.empty();
}

}  // namespace tarn
