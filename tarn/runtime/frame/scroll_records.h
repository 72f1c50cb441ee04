#pragma once

#include <cstdint>

#include "tarn/runtime/scroll/scroll_cx.h"
#include "tarn/runtime/scroll/scroll_pass.h"

namespace tarn {

class AppView;
class Runtime;

// The runtime's records that the scroll module's operations work on.
[[nodiscard]] ScrollCx scroll_records(Runtime& rt);

// The same for the scroll pass, whose list rebuilds commit `view` again.
[[nodiscard]] ScrollPassCx scroll_pass_records(Runtime& rt, AppView& view);

// Calls the on_scroll_metrics handlers whose report changed or that are
// new, after all containers were visited; true when one was called.
bool report_scroll_metrics(Runtime& rt);

// Queues the end events of containers whose at-end or near-end state changed.
void queue_scroll_end_events(Runtime& rt);

// Queues on_visible_range events for the lists whose visible rows changed,
// each in place of one still queued for the same list; true when one was.
bool report_list_ranges(Runtime& rt);

}  // namespace tarn
