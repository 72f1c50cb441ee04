/*
 * Ties one window to the accessibility bridge and brings the desktop's look into its runtime. News
 * from the bridge's thread is posted to the window's loop, where the inbox is drained into the
 * runtime; at the end of a turn the tree update goes back the other way. Both directions need the
 * link and a native window, and ask for a redraw only while the window shows.
 */
#include "platform/atspi/bridge.h"
#include "tarn/window/contrast_settings.h"
#include "tarn/window/host/app_host.h"
#include "tarn/window/run_on_runtime.h"

namespace tarn {

void AppHost::install_a11y(wsys::EventLoop& loop, wsys::WindowId id) {
  if (auto look = loop.desktop_look()) {
    run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
      (void)apply_desktop_look(runtime, look->theme_name, look->animations_off);
    });
  }
  // The look above is applied even when no link is made, and a second call keeps the link there
  // is.
  if (a11y_ || !loop.reachable_by_assistive_technology(id)) return;
  // The bridge's thread only posts, through the handle, which holds the
  // news until the window's loop is connected: it is read on this loop.
  a11y_ = install_a11y_link(spec_.title,
                            [handle = spec_.handle] { handle.post_accessibility_action(); });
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
    return a11y_end_of_turn(*a11y_, runtime, spec_.title, clipboard_);
  });
  if (more && shown()) request_window_redraw(loop);
}

void AppHost::desktop_look_changed(wsys::EventLoop& loop,
                                   const wsys::EventLoop::DesktopLook& look) {
  const bool changed = run_on_runtime(*hooks_, [&](Runtime& runtime, AppHooks&) {
    return apply_desktop_look(runtime, look.theme_name, look.animations_off);
  });
  if (a11y_) {
    // The later drain applies the look from these two fields, not from the event, so they are
    // stored before the inbox is signalled.
    a11y_->theme_name = look.theme_name;
    a11y_->animations_off = look.animations_off;
    signal_and_wake(*a11y_->inbox);
  }
  if (changed && window_) request_window_redraw(loop);
}

}  // namespace tarn
