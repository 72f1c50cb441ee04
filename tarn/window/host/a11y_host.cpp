#include "platform/atspi/bridge.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {

void AppHost::install_a11y(wsys::EventLoop& loop, wsys::WindowId id) {
  if (a11y_ || !loop.reachable_by_assistive_technology(id)) return;
  // The bridge's thread only posts: the news is read on this loop.
  a11y_ = install_a11y_link(spec_.title, [sender = sender_, slot = slot_] {
    (void)sender.send(
        std::make_unique<PostedHostEvent>(HostEvent{HostEventKind::AccessibilityAction, slot, {}}));
  });
}

void AppHost::accessibility_news(wsys::EventLoop& loop) {
  if (!a11y_ || !window_) return;
  const bool frame = run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    return drain_accessibility_inbox(*a11y_, runtime, spec_.title);
  });
  if (frame && shown()) request_window_redraw(loop);
}

void AppHost::a11y_turn_end(wsys::EventLoop& loop) {
  if (!a11y_ || !a11y_->state || !window_) return;
  const bool more = run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    return a11y_end_of_turn(*a11y_, runtime, spec_.title);
  });
  if (more && shown()) request_window_redraw(loop);
}

}  // namespace tarn
