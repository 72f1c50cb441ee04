/*
 * Posts window requests through copies of one handle and reads what arrives on the event queue,
 * before and after the handle is attached to it. Requests made early are held in state the copies
 * share; attaching forwards them ahead of later posts, and each event carries the slot given at
 * the attachment. The tests pin down that order, the slot, and the count when a worker posts
 * during the attachment.
 */
#include "tarn/window/window_handle.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tarn {
namespace {

// Takes everything queued, so a second drain sees just what was posted since. The cast is
// unchecked: each entry must be a PostedHostEvent.
std::vector<HostEvent> drain(wsys::UserQueue& queue) {
  std::vector<HostEvent> events;
  for (auto& e : queue.take_all())
    events.push_back(static_cast<PostedHostEvent&>(*e).event);
  return events;
}

// For an event with another payload std::get throws, which fails the test at that position.
WindowRequest request_of(const HostEvent& e) {
  return std::get<VisibilityPayload>(e.payload).request;
}

TEST(WindowHandle, RequestsBeforeTheAttachmentGoOutFirstInOrder) {
  auto queue = std::make_shared<wsys::UserQueue>([] {});
  const WindowHandle handle;
  const WindowHandle copy = handle;
  handle.post(WindowRequest::Hide);
  copy.show();
  handle.post_gpu();
  EXPECT_EQ(handle.requests(), (std::vector{WindowRequest::Hide, WindowRequest::Show}));
  const WindowHandle::Attachment attached = handle.attach(wsys::Proxy(queue), 4);
  copy.post(WindowRequest::ShowInactive);
  attached.sync();
  EXPECT_TRUE(attached.sync_pending->load());
  EXPECT_TRUE(handle.requests().empty());
  const std::vector<HostEvent> events = drain(*queue);
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(request_of(events[0]), WindowRequest::Hide);
  EXPECT_EQ(request_of(events[1]), WindowRequest::Show);
  EXPECT_EQ(events[2].kind, HostEventKind::GpuStarted);
  EXPECT_EQ(request_of(events[3]), WindowRequest::ShowInactive);
  EXPECT_EQ(events[4].kind, HostEventKind::Sync);
  for (const HostEvent& e : events)
    EXPECT_EQ(e.slot, 4u);
}

// A screen reader can ask before the window's loop is connected: its news
// waits in the handle and reaches the window once it is.
TEST(WindowHandle, AccessibilityNewsBeforeTheAttachmentWaitsForIt) {
  auto queue = std::make_shared<wsys::UserQueue>([] {});
  const WindowHandle handle;
  handle.post_accessibility_action();
  handle.show();
  EXPECT_TRUE(drain(*queue).empty());
  (void)handle.attach(wsys::Proxy(queue), 7);
  handle.post_accessibility_action();
  const std::vector<HostEvent> events = drain(*queue);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].kind, HostEventKind::AccessibilityAction);
  EXPECT_EQ(request_of(events[1]), WindowRequest::Show);
  EXPECT_EQ(events[2].kind, HostEventKind::AccessibilityAction);
  for (const HostEvent& e : events)
    EXPECT_EQ(e.slot, 7u);
}

TEST(WindowHandle, AWorkerPostingDuringTheAttachmentLosesAndDoublesNothing) {
  // Where the attachment falls among the fifty posts is up to the scheduler; many rounds make it
  // land in different places.
  for (int round = 0; round < 200; ++round) {
    auto queue = std::make_shared<wsys::UserQueue>([] {});
    const WindowHandle handle;
    constexpr int kPosts = 50;
    std::thread worker([&] {
      for (int i = 0; i < kPosts; ++i)
        handle.post_wait_signalled();
    });
    (void)handle.attach(wsys::Proxy(queue), 1);
    // The worker uses this round's locals by reference, so it must end before they do; joining
    // also makes the drained count final.
    worker.join();
    ASSERT_EQ(drain(*queue).size(), static_cast<std::size_t>(kPosts)) << round;
  }
}

}  // namespace
}  // namespace tarn
