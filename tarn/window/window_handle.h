#pragma once

// A thread-safe handle on one window that the application may keep and use
// from any thread. Copies share one record. Requests travel as user events
// of the event loop to the window's host; a handle whose window is not
// attached yet keeps them and sends them, in order, at the attachment.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/wsys/proxy.h"
#include "tarn/window/host_event.h"

namespace tarn {

class WindowHandle {
 public:
  // A new record, not attached, labelled "main".
  WindowHandle();
  explicit WindowHandle(std::shared_ptr<const std::string> label);

  // Shows the window and brings it to the front.
  void show() const;
  void post(WindowRequest request) const;
  // The swap chain's frame wait has fired.
  // Another thread has something for the application: the window runs a
  // frame soon. Any thread.
  void wake() const;
  void post_wait_signalled() const;
  // The GPU started on its thread is ready for the window.
  void post_gpu() const;
  // A screen reader left a request in the window's accessibility inbox.
  void post_accessibility_action() const;

  // The visibility requests still waiting for the window, in order.
  [[nodiscard]] std::vector<WindowRequest> requests() const;
  [[nodiscard]] const std::string& label() const { return *label_; }
  // Whether the window exists and is shown, as its host last published.
  [[nodiscard]] bool shown() const;
  void publish_shown(bool shown) const;
  // What went wrong with the window's first frame, as its host last said;
  // none while all is well.
  [[nodiscard]] std::optional<std::string> message() const;
  void set_message(std::optional<std::string> message) const;

  // What the host keeps of the attachment.
  struct Attachment {
    std::shared_ptr<std::atomic<bool>> sync_pending;
    // Sets `sync_pending` and posts a sync event; any thread, any number of
    // times.
    std::function<void()> sync;
    std::uint64_t slot = 0;
  };
  // Connects the handle to the host in `slot`: the requests made so far go
  // out first, in order.
  Attachment attach(const wsys::Proxy& proxy, std::uint64_t slot) const;

 private:
  struct Deferred {
    HostEventKind kind = HostEventKind::Wake;
    std::optional<WindowRequest> request;
  };
  struct Record {
    std::mutex mutex;
    std::optional<wsys::Proxy> proxy;
    std::uint64_t slot = 0;
    std::vector<Deferred> pending;
    std::atomic<bool> shown{false};
    std::optional<std::string> message;
  };
  static HostEvent make_event(const Deferred& deferred, std::uint64_t slot);
  void send(Deferred deferred) const;

  std::shared_ptr<Record> record_;
  std::shared_ptr<const std::string> label_;
};

}  // namespace tarn
