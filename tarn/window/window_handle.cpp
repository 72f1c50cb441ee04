/*
 * Carries requests from any thread to a window's host as posted events, and holds them back while
 * no host is attached. The public request methods all go through send, which either queues in the
 * shared record or posts through the stored proxy. attach empties that queue into the proxy and
 * then stores it, so later requests go out directly.
 */
#include "tarn/window/window_handle.h"

namespace tarn {

WindowHandle::WindowHandle() : WindowHandle(std::make_shared<const std::string>("main")) {}

WindowHandle::WindowHandle(std::shared_ptr<const std::string> label)
    : record_(std::make_shared<Record>()), label_(std::move(label)) {}

HostEvent WindowHandle::make_event(const Deferred& deferred, std::uint64_t slot) {
  HostEvent event{deferred.kind, slot, std::monostate{}};
  if (deferred.request) event.payload = VisibilityPayload{*deferred.request, std::nullopt};
  return event;
}

// The lock is held across the post as well, so a request racing with attach is either queued in
// time to be flushed or posted after the older ones; it can neither be lost nor overtake them.
void WindowHandle::send(Deferred deferred) const {
  const std::lock_guard lock(record_->mutex);
  if (!record_->proxy) {
    record_->pending.push_back(deferred);
    return;
  }
  // A loop that has ended drops the event.
  record_->proxy->send(std::make_unique<PostedHostEvent>(make_event(deferred, record_->slot)));
}

void WindowHandle::show() const {
  send({HostEventKind::Visibility, WindowRequest::Show});
}

void WindowHandle::post(WindowRequest request) const {
  send({HostEventKind::Visibility, request});
}

void WindowHandle::wake() const {
  send({HostEventKind::Wake, {}});
}

void WindowHandle::post_wait_signalled() const {
  send({HostEventKind::WaitSignalled, {}});
}

void WindowHandle::post_gpu() const {
  send({HostEventKind::GpuStarted, {}});
}

void WindowHandle::post_accessibility_action() const {
  send({HostEventKind::AccessibilityAction, {}});
}

// Wakes and other events without a request are left out. After the attachment the list is empty,
// because send no longer queues.
std::vector<WindowRequest> WindowHandle::requests() const {
  const std::lock_guard lock(record_->mutex);
  std::vector<WindowRequest> requests;
  for (const Deferred& deferred : record_->pending) {
    if (deferred.request) requests.push_back(*deferred.request);
  }
  return requests;
}

bool WindowHandle::shown() const {
  // Relaxed is enough for a lone flag: it orders no other data, so a reader must not conclude
  // anything else from it.
  return record_->shown.load(std::memory_order_relaxed);
}

void WindowHandle::publish_shown(bool shown) const {
  record_->shown.store(shown, std::memory_order_relaxed);
}

std::optional<std::string> WindowHandle::message() const {
  const std::lock_guard guard(record_->mutex);
  return record_->message;
}

void WindowHandle::set_message(std::optional<std::string> message) const {
  const std::lock_guard guard(record_->mutex);
  record_->message = std::move(message);
}

WindowHandle::Attachment WindowHandle::attach(const wsys::Proxy& proxy, std::uint64_t slot) const {
  {
    const std::lock_guard lock(record_->mutex);
    // With a proxy already stored nothing can be pending, so attaching again only redirects later
    // requests to the new proxy and slot.
    if (!record_->proxy) {
      for (const Deferred& deferred : record_->pending) {
        proxy.send(std::make_unique<PostedHostEvent>(make_event(deferred, slot)));
      }
      record_->pending.clear();
    }
    record_->proxy = proxy;
    record_->slot = slot;
  }
  auto sync_pending = std::make_shared<std::atomic<bool>>(false);
  auto sync = [sync_pending, proxy, slot] {
    // The flag is set before the event is posted, so whoever handles the event finds it set.
    sync_pending->store(true);
    proxy.send(std::make_unique<PostedHostEvent>(HostEvent{HostEventKind::Sync, slot, {}}));
  };
  return Attachment{std::move(sync_pending), std::move(sync), slot};
}

}  // namespace tarn
