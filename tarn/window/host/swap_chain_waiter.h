#pragma once

// A GPU window's wait for its last frame's work before it draws the next:
// a frame still in flight holds the next one back, and the end of its work
// (or 100 ms) wakes the loop for it. Vulkan gives a swap chain no waitable
// object; the fence of the frame the window presented last stands in.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

namespace tarn {

// Set once the GPU finished the work of a submitted frame.
using FrameFence = std::shared_ptr<std::atomic<bool>>;

// How long a registered wait waits for its fence before it wakes the loop
// anyway.
inline constexpr std::chrono::milliseconds kSwapChainWaitLimit{100};

// Waits for a fence's work, at most the limit; runs on the waiting thread.
using FenceWait = std::function<void(std::chrono::milliseconds limit)>;
// Wakes the window's loop; runs on the waiting thread.
using WaitWake = std::function<void()>;

// "tarn-swap-wait", one per GPU window: it waits for one fence at a time
// and then wakes the loop, unless the wait was cancelled first.
class SwapWaitThread {
 public:
  // Throws std::system_error when the thread cannot start.
  SwapWaitThread();
  SwapWaitThread(const SwapWaitThread&) = delete;
  SwapWaitThread& operator=(const SwapWaitThread&) = delete;
  // Cancels the wait and joins the thread.
  ~SwapWaitThread();

  // Replaces the wait the thread was given, if any.
  void start(FenceWait wait, WaitWake wake);
  // The wait's wake will not run; returns once a wake that was running
  // ended.
  void cancel();

 private:
  struct Job {
    FenceWait wait;
    WaitWake wake;
  };
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Job> job_;
  std::uint64_t generation_ = 0;
  bool waking_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

namespace swap_wait {
struct Idle {};
// The frame presented last on the swap chain of this configuration.
struct Armed {
  std::uint64_t configuration = 0;
  FrameFence fence;
};
// The thread waits for the fence and wakes the loop.
struct Registered {
  std::uint64_t configuration = 0;
  FrameFence fence;
};
}  // namespace swap_wait
using SwapWaitState = std::variant<swap_wait::Idle, swap_wait::Armed, swap_wait::Registered>;

// The window's waiter: armed by every present with the frame's fence and
// the surface's configuration number, polled by the surface step before a
// frame is drawn. Main thread only; the thread only waits and wakes.
class SwapChainWaiter {
 public:
  void arm(std::uint64_t configuration, FrameFence fence);
  // Whether the frame must wait for the last one's work on the swap chain
  // of `configuration`: a fence not yet signalled registers a wait, whose
  // end runs `wake`. A wait that cannot be registered is no wait.
  [[nodiscard]] bool poll(std::uint64_t configuration, const FenceWait& wait, const WaitWake& wake);
  // Cancels a registered wait, waiting for a running wake, and goes idle.
  void set_idle();
  // Goes idle and ends the waiting thread.
  void end();
  [[nodiscard]] const SwapWaitState& state() const { return state_; }
  [[nodiscard]] bool registered() const {
    return std::holds_alternative<swap_wait::Registered>(state_);
  }

 private:
  SwapWaitState state_;
  // Started with the first wait the window registers.
  std::unique_ptr<SwapWaitThread> thread_;
};

}  // namespace tarn
