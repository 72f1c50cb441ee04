#pragma once

// The runtime's records that the queries, the layout reads and events, the
// element entries and the playground's focus reports work on.

#include "tarn/runtime/elements/element_entry.h"
#include "tarn/runtime/elements/element_queries.h"
#include "tarn/runtime/layout_read/layout_events.h"
#include "tarn/runtime/layout_read/layout_read.h"
#include "tarn/runtime/playground_focus.h"
#include "tarn/runtime/queries/caret_queries.h"
#include "tarn/runtime/queries/links.h"
#include "tarn/runtime/queries/selection_reads.h"

namespace tarn {

class AppHooks;
class Runtime;

[[nodiscard]] LayoutReadCx layout_read_records(const Runtime& rt);
[[nodiscard]] ReadRefreshCx read_refresh_records(Runtime& rt);
[[nodiscard]] LayoutEventCx layout_event_records(Runtime& rt);
[[nodiscard]] ElementEntryCx element_entry_records(const Runtime& rt);
[[nodiscard]] ElementQueryCx element_query_records(Runtime& rt);
[[nodiscard]] LinksCx links_records(const Runtime& rt);
[[nodiscard]] CaretCx caret_records(const Runtime& rt);
[[nodiscard]] PlaygroundFocusCx playground_focus_records(Runtime& rt);

// Clears focus and tells a developer driver that it moved.
void clear_focus_and_notify(Runtime& rt, AppHooks& hooks);

}  // namespace tarn
