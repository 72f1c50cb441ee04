/*
 * Checks the order of messages, how each side learns that the other has gone, and what a timed
 * wait reports. A test ends one side by moving its handle into a local that dies at once.
 */
#include "base/channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(Channel, DeliversInOrderAcrossThreads) {
  auto [tx, rx] = base::channel<int>();
  // The lambda owns the only sender, which is destroyed with the thread's state. That lets the
  // last recv return nullopt instead of blocking.
  std::thread producer([tx = std::move(tx)] {
    for (int i = 0; i < 100; ++i)
      tx.send(i);
  });
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(rx.recv(), i);
  producer.join();
  EXPECT_EQ(rx.recv(), std::nullopt);
}

TEST(Channel, ReceiverSeesDisconnectOnlyAfterDraining) {
  auto [tx, rx] = base::channel<std::string>();
  base::RecvError error{};
  EXPECT_EQ(rx.try_recv(error), std::nullopt);
  EXPECT_EQ(error, base::RecvError::Empty);
  {
    auto second = tx;
    second.send("a");
  }
  tx.send("b");
  { auto gone = std::move(tx); }
  // Both senders are gone by now, yet the two queued strings must still come out before
  // Disconnected is reported.
  EXPECT_EQ(rx.try_recv(error), "a");
  EXPECT_EQ(rx.try_recv(error), "b");
  EXPECT_EQ(rx.try_recv(error), std::nullopt);
  EXPECT_EQ(error, base::RecvError::Disconnected);
  EXPECT_EQ(rx.recv_timeout(1s, error), std::nullopt);
  EXPECT_EQ(error, base::RecvError::Disconnected);
}

TEST(Channel, SendFailsOnceReceiverIsGone) {
  auto [tx, rx] = base::channel<int>();
  EXPECT_TRUE(tx.send(1));
  { auto gone = std::move(rx); }
  EXPECT_FALSE(tx.send(2));
}

TEST(Channel, RecvTimeoutReportsTimeoutWhileSendersRemain) {
  auto [tx, rx] = base::channel<int>();
  base::RecvError error{};
  EXPECT_EQ(rx.recv_timeout(5ms, error), std::nullopt);
  EXPECT_EQ(error, base::RecvError::Timeout);
  // Capturing by copy leaves the outer sender alive, so the channel stays connected throughout.
  std::thread late([tx] {
    std::this_thread::sleep_for(5ms);
    tx.send(7);
  });
  EXPECT_EQ(rx.recv_timeout(5s, error), 7);
  late.join();
}

TEST(Channel, RecvWakesWhenLastSenderDrops) {
  auto [tx, rx] = base::channel<int>();
  // The lambda is mutable so that the sender can be moved out of it and dropped inside the thread.
  std::thread dropper([tx = std::move(tx)]() mutable {
    std::this_thread::sleep_for(5ms);
    auto gone = std::move(tx);
  });
  EXPECT_EQ(rx.recv(), std::nullopt);
  dropper.join();
}

}  // namespace
