/*
 * Holds a window's next frame back until the last one's GPU work ends, using a helper thread that
 * waits and then wakes the loop. SwapChainWaiter moves from idle to armed to registered, and hands
 * the thread a job on the last step. The thread's mutex guards the job, the flags and a generation
 * number, which tells a finished wait whether it is still wanted.
 */
#include "tarn/window/host/swap_chain_waiter.h"

#include <system_error>
#include <utility>

#include "base/thread_name.h"

namespace tarn {

SwapWaitThread::SwapWaitThread() : thread_([this] { run(); }) {}

SwapWaitThread::~SwapWaitThread() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    ++generation_;
    job_.reset();
  }
  changed_.notify_all();
  thread_.join();
}

void SwapWaitThread::start(FenceWait wait, WaitWake wake) {
  {
    const std::lock_guard lock(mutex_);
    ++generation_;
    job_ = Job{std::move(wait), std::move(wake)};
  }
  changed_.notify_all();
}

void SwapWaitThread::cancel() {
  std::unique_lock lock(mutex_);
  ++generation_;
  job_.reset();
  // A wait already under way is not interrupted and may outlast this call; only a running wake is
  // waited for, so a wake must not call cancel itself.
  changed_.wait(lock, [this] { return !waking_; });
}

void SwapWaitThread::run() {
  base::set_thread_name("tarn-swap-wait");
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || job_.has_value(); });
    if (stopping_) return;
    Job job = std::move(*job_);
    job_.reset();
    // If start made this 1 and a cancel makes it 2 during the unlocked wait, the numbers differ
    // and the wake is skipped.
    const std::uint64_t generation = generation_;
    lock.unlock();
    job.wait(kSwapChainWaitLimit);
    lock.lock();
    // A cancel or a newer wait while this one waited: its wake is stale.
    if (generation != generation_) continue;
    // Set under the same lock as the generation check, so a cancel either prevents the wake or
    // sees it running.
    waking_ = true;
    lock.unlock();
    job.wake();
    lock.lock();
    waking_ = false;
    changed_.notify_all();
  }
}

void SwapChainWaiter::arm(std::uint64_t configuration, FrameFence fence) {
  set_idle();
  state_ = swap_wait::Armed{configuration, std::move(fence)};
}

bool SwapChainWaiter::poll(std::uint64_t configuration, const FenceWait& wait,
                           const WaitWake& wake) {
  if (auto* registered = std::get_if<swap_wait::Registered>(&state_)) {
    // The swap chain was made again, or the work ended before its wake
    // came round.
    if (registered->configuration != configuration || registered->fence->load()) {
      set_idle();
      return false;
    }
    return true;
  }
  auto* armed = std::get_if<swap_wait::Armed>(&state_);
  if (armed == nullptr) return false;
  if (armed->configuration != configuration || !armed->fence || armed->fence->load()) {
    state_ = swap_wait::Idle{};
    return false;
  }
  try {
    if (!thread_) thread_ = std::make_unique<SwapWaitThread>();
  } catch (const std::system_error&) {
    state_ = swap_wait::Idle{};
    return false;
  }
  thread_->start(wait, wake);
  state_ = swap_wait::Registered{armed->configuration, std::move(armed->fence)};
  return true;
}

void SwapChainWaiter::set_idle() {
  if (registered() && thread_) thread_->cancel();
  state_ = swap_wait::Idle{};
}

void SwapChainWaiter::end() {
  set_idle();
  thread_.reset();
}

}  // namespace tarn
