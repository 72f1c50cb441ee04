/*
 * Checks the queue that carries user events from other threads to a loop: when it signals, what
 * order it keeps and what closing it does.
 */
#include "platform/wsys/proxy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct Numbered : wsys::UserEvent {
  explicit Numbered(int n) : number(n) {}
  int number;
};

TEST(UserQueue, ManySendsFromAThreadSignalOnceAndKeepTheirOrder) {
  // Atomic because the signal runs on the sending thread and is read on this one.
  std::atomic<int> signals{0};
  auto queue = std::make_shared<wsys::UserQueue>([&] { ++signals; });
  const wsys::Proxy proxy(queue);
  std::thread worker([proxy] {
    for (int i = 0; i < 1000; ++i)
      EXPECT_TRUE(proxy.send(std::make_unique<Numbered>(i)));
  });
  worker.join();
  // Only the send that finds the queue empty signals; the 999 after it join events still waiting
  // to be taken.
  EXPECT_EQ(signals.load(), 1);
  const auto events = queue->take_all();
  ASSERT_EQ(events.size(), 1000u);
  for (int i = 0; i < 1000; ++i)
    EXPECT_EQ(static_cast<Numbered&>(*events[i]).number, i);
  // Taken: the next send signals again.
  proxy.send(std::make_unique<Numbered>(0));
  EXPECT_EQ(signals.load(), 2);
}

TEST(UserQueue, AClosedQueueRefusesAndDropsItsEvents) {
  int signals = 0;
  auto queue = std::make_shared<wsys::UserQueue>([&] { ++signals; });
  const wsys::Proxy proxy(queue);
  proxy.send(std::make_unique<Numbered>(1));
  queue->close();
  // Closing drops the event already queued. The later send is refused and does not signal, so the
  // count stays at 1.
  EXPECT_TRUE(queue->empty());
  EXPECT_FALSE(proxy.send(std::make_unique<Numbered>(2)));
  EXPECT_EQ(signals, 1);
}

}  // namespace
