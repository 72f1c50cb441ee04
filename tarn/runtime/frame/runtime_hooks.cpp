// The runtime's entry points beside the commit: a window's wake handle, its
// activation, and measuring the view off screen.
#include <utility>

#include "tarn/runtime/app_hooks.h"
#include "tarn/runtime/commit/apply.h"
#include "tarn/runtime/commit/build_context.h"
#include "tarn/runtime/commit/commit_output.h"
#include "tarn/runtime/commit/measure.h"
#include "tarn/runtime/frame/query_records.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

void Runtime::attach_window_handle(std::function<void()> waker) {
  for (const std::shared_ptr<LiveDependent>& r : wake.live_registrations)
    r->active.store(0);
  wake.live_registrations.clear();
  wake.slot.install(std::move(waker));
  sync_live_bindings(motion.clock);
}

void Runtime::run_host_hook(AppHooks& hooks, bool active) {
  const bool changed = (activation.state == 0) == active;
  if (active) {
    const std::uint8_t was = wake.slot.target->flags.fetch_and(~WakeTarget::kClosed);
    // A wake that came while the window was inactive is served now.
    if (was == (WakeTarget::kPending | WakeTarget::kClosed)) wake.slot.target->wake();
    if (activation.state == 0) {
      activation.variant = static_cast<std::uint8_t>(activation.variant + 1);
      activation.state = activation.variant;
    }
  } else {
    wake.slot.target->flags.fetch_or(WakeTarget::kClosed);
    if (activation.state == 1) {
      activation.variant = 0;
    } else if (activation.state == 2) {
      activation.variant = 1;
    } else {
      activation.variant &= 1;
    }
    activation.state = 0;
  }
  if (!changed || !hooks.has_window_focus()) return;
  HandlerCx cx = new_handler_cx();
  hooks.window_focus(active, cx);
  answer_element_queries(element_query_records(*this), hooks, cx);
  apply_requests(hooks, cx);
  pending.absorb(std::move(cx));
  commit.needed = 1;
}

// A scratch commit at the given size: the retained tree, its indexes and
// focus stay as they are.
void Runtime::measure_offscreen(AppView& view, float width, float height) {
  commit::CommitState state;
  commit::CommitCx cx(state);
  build_context(cx.build, view);
  cx.build.width = width;
  cx.build.height = height;
  cx.build.fit_height = false;
  cx.store = LayoutStore::with_capacity(32);
  (void)commit::measure(std::move(cx), texts.text, 0);
  texts.text->trim_caches();
}

float Runtime::measure_view_extent(AppView& view) {
  CommitOutput out;
  build_and_measure(out, view);
  const float extent = out.nodes.empty() ? metrics.logical_height : out.nodes.front().size.y;
  discard_commit_outcome(std::move(out));
  return commit::whole_pixel_extent(extent * window.content_zoom, window.host_scale);
}

}  // namespace tarn
