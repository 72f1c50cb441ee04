#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace base {

// A multi-producer, single-consumer queue between threads. Dropping every
// Sender disconnects the Receiver once the queue is drained; dropping the
// Receiver makes every later send fail.
template <class T>
class Sender;
template <class T>
class Receiver;

enum class RecvError { Empty, Timeout, Disconnected };

namespace detail {

template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  std::size_t senders = 1;
  bool receiver_alive = true;
};

}  // namespace detail

template <class T>
class Sender {
 public:
  Sender(const Sender& other) : state_(other.state_) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    if (--state_->senders == 0) state_->ready.notify_all();
  }

  // Queues the value; false when the receiver is gone (the value is dropped).
  bool send(T value) const {
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(value));
    state_->ready.notify_one();
    return true;
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> channel();
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    disconnect();
    state_ = std::move(other.state_);
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { disconnect(); }

  std::optional<T> try_recv() const {
    RecvError error;
    return try_recv(error);
  }

  // The next value, or why there is none: Empty while senders remain,
  // Disconnected once all are gone and the queue is drained.
  std::optional<T> try_recv(RecvError& error) const {
    std::lock_guard lock(state_->mutex);
    return pop(error);
  }

  // Waits for the next value; nothing once every sender is gone.
  std::optional<T> recv() const {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    RecvError error;
    return pop(error);
  }

  std::optional<T> recv_timeout(std::chrono::steady_clock::duration timeout,
                                RecvError& error) const {
    std::unique_lock lock(state_->mutex);
    bool woke = state_->ready.wait_for(
        lock, timeout, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (!woke) {
      error = RecvError::Timeout;
      return std::nullopt;
    }
    return pop(error);
  }

  std::optional<T> recv_timeout(std::chrono::steady_clock::duration timeout) const {
    RecvError error;
    return recv_timeout(timeout, error);
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> channel();
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

  std::optional<T> pop(RecvError& error) const {
    if (state_->queue.empty()) {
      error = state_->senders == 0 ? RecvError::Disconnected : RecvError::Empty;
      return std::nullopt;
    }
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    return value;
  }

  void disconnect() {
    if (!state_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(state_->mutex);
      state_->receiver_alive = false;
      dropped.swap(state_->queue);
    }
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace base
