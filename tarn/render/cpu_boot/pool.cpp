#include "tarn/render/cpu_boot/pool.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>

#include "base/fatal.h"
#include "base/thread_name.h"

namespace tarn {
namespace {

using Phase = PaintPoolState::Phase;

constexpr uint64_t kClosed = uint64_t{1} << 31;
constexpr uint64_t kInside = kClosed - 1;
// How long an idle thread of a warm pool spins for the next post before it
// sleeps (longer than the gaps between a frame's jobs), the longest a pool
// stays warm without a rest, and how long a poster spins for the painting
// threads still inside its job (in their last claim of the work) before it
// sleeps. A spin never yields its core: on a machine with more runnable
// threads than cores a yielding thread waits a whole time slice to run
// again, where a woken sleeper is run soon.
constexpr int64_t kIdleSpinNs = 100'000;
constexpr int64_t kWarmLimitNs = 8'000'000;
constexpr int64_t kFinishSpinNs = 50'000;
// Spins between looks at the clock.
constexpr uint32_t kSpinsPerLook = 64;

// Set once as a painting thread starts.
thread_local uint32_t participant_index = 0;

int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The processor's spin-wait hint (not a yield to the system).
void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Spins until `done` holds or the clock passes `until`; whether it holds.
bool spin_until(const auto& done, int64_t until) {
  for (uint32_t spins = 1;; ++spins) {
    if (done()) return true;
    if (spins % kSpinsPerLook == 0 && steady_ns() >= until) return false;
    relax();
  }
}

// Returns once the post word has moved from `post`: spinning while the
// pool is warm, asleep otherwise.
void await_post(PaintPoolState& s, uint32_t post) {
  const auto moved = [&] { return s.post_word.load(std::memory_order_acquire) != post; };
  const int64_t warm_until = s.warm_until.load(std::memory_order_relaxed);
  if (warm_until != 0 && spin_until(moved, std::min(warm_until, steady_ns() + kIdleSpinNs))) return;
  s.post_word.wait(post);
}

uint64_t entry_of(uint64_t generation) {
  return generation << 32;
}

// Enters the job of `generation` unless its poster closed it or posted a
// later one.
bool enter_job(PaintPoolState& s, uint64_t generation) {
  uint64_t word = s.entry.load();
  do {
    if ((word & ~kInside) != entry_of(generation)) return false;
  } while (!s.entry.compare_exchange_weak(word, word + 1));
  return true;
}

void finish_on_worker(PaintPoolState& s) {
  // The last thread out of a closed job wakes its poster.
  if ((s.entry.fetch_sub(1) & (kClosed | kInside)) != (kClosed | 1)) return;
  std::lock_guard guard(s.lock);
  s.done_word.fetch_add(1);
  s.done_word.notify_all();
}

}  // namespace

PaintPool::PaintPool(uint32_t size) : state_(std::make_shared<PaintPoolState>()) {
  if (size > 1) threads_ = spawn_painters(state_, 1, size);
}

PaintPool::~PaintPool() {
  cpu_pool_shutdown(*this);
}

std::vector<std::thread> spawn_painters(const std::shared_ptr<PaintPoolState>& state,
                                        uint32_t first, uint32_t last) {
  std::vector<std::thread> threads;
  for (uint32_t index = first; index < last; ++index) {
    try {
      threads.emplace_back([state, index] {
        base::set_thread_name("tarn-cpu-paint-" + std::to_string(index));
        participant_index = index;
        pool_worker_loop(state, index);
      });
    } catch (const std::system_error& error) {
      base::fatal(std::string("a painting thread: ") + error.what());
    }
  }
  return threads;
}

void pool_worker_loop(const std::shared_ptr<PaintPoolState>& state, uint32_t index) {
  PaintPoolState& s = *state;
  uint64_t seen = 0;
  for (;;) {
    std::unique_lock guard(s.lock);
    // A share posted before the shutdown is still run: its poster waits for
    // every share it asked for, and the job stays valid until then.
    const bool unseen_job = s.job != nullptr && s.generation != seen;
    if (s.phase == Phase::ShutDown && !(unseen_job && s.wanted >= index)) return;
    if (s.phase != Phase::Idle && unseen_job) {
      seen = s.generation;
      if (s.wanted >= index) {
        const std::function<void()>* job = s.job;
        guard.unlock();
        if (!enter_job(s, seen)) continue;
        try {
          (*job)();
        } catch (...) {
          // A failed share of the work is dropped; the poster must not wait
          // for it.
        }
        finish_on_worker(s);
        continue;
      }
    }
    const uint32_t post = s.post_word.load();
    guard.unlock();
    await_post(s, post);
  }
}

void cpu_pool_run(PaintPool& pool, uint32_t max_extra, const std::function<void()>& job) {
  PaintPoolState& s = *pool.state();
  uint32_t extra = 0;
  {
    // The painter list is read under the lock: a shutdown on another thread
    // clears it under the same lock.
    std::unique_lock guard(s.lock);
    extra = std::min(pool.workers(), max_extra);
    if (extra == 0 || s.phase != Phase::Idle) {
      guard.unlock();
      job();
      return;
    }
    s.phase = Phase::Posted;
    ++s.generation;
    s.entry.store(entry_of(s.generation));
    s.wanted = extra;
    s.job = &job;
  }
  s.post_word.fetch_add(1);
  s.post_word.notify_all();
  // The painting threads read `job` until they finish, so the poster waits
  // for them even when its own share fails.
  std::exception_ptr failure;
  try {
    job();
  } catch (...) {
    failure = std::current_exception();
  }
  s.entry.fetch_or(kClosed);
  spin_until([&] { return (s.entry.load() & kInside) == 0; }, steady_ns() + kFinishSpinNs);
  std::unique_lock guard(s.lock);
  while ((s.entry.load() & kInside) != 0) {
    const uint32_t done = s.done_word.load();
    guard.unlock();
    s.done_word.wait(done);
    guard.lock();
  }
  if (s.phase == Phase::Posted) s.phase = Phase::Idle;
  s.job = nullptr;
  guard.unlock();
  if (failure) std::rethrow_exception(failure);
}

void cpu_pool_for(PaintPool& pool, uint32_t max_extra, uint32_t count, uint32_t chunk,
                  const std::function<void(uint32_t, uint32_t)>& part) {
  chunk = std::max(chunk, 1u);
  if (count <= chunk || max_extra == 0) {
    if (count > 0) part(0, count);
    return;
  }
  std::atomic<uint32_t> next{0};
  cpu_pool_run(pool, max_extra, [&] {
    for (;;) {
      const uint32_t first = next.fetch_add(chunk);
      if (first >= count) return;
      part(first, std::min(count - first, chunk) + first);
    }
  });
}

uint32_t cpu_pool_participant() {
  return participant_index;
}

BandClaims::BandClaims(uint32_t count, uint32_t bands)
    : bands_(std::max(bands, 1u)), count_(count) {
  const auto n = static_cast<uint64_t>(bands_.size());
  for (uint64_t k = 0; k < n; ++k) {
    bands_[k].next.store(static_cast<uint32_t>(count * k / n), std::memory_order_relaxed);
    bands_[k].end = static_cast<uint32_t>(count * (k + 1) / n);
  }
}

uint32_t BandClaims::next(uint32_t index) {
  const auto n = static_cast<uint32_t>(bands_.size());
  for (uint32_t k = 0; k < n; ++k) {
    Band& band = bands_[(index + k) % n];
    // A look before the claim keeps finished bands' cursors from growing.
    if (band.next.load(std::memory_order_relaxed) >= band.end) continue;
    const uint32_t item = band.next.fetch_add(1, std::memory_order_relaxed);
    if (item < band.end) return item;
  }
  return count_;
}

void cpu_pool_warm(PaintPool& pool) {
  PaintPoolState& s = *pool.state();
  s.warm_until.store(steady_ns() + kWarmLimitNs, std::memory_order_relaxed);
  s.post_word.fetch_add(1);
  s.post_word.notify_all();
}

void cpu_pool_rest(PaintPool& pool) {
  pool.state()->warm_until.store(0, std::memory_order_relaxed);
}

void cpu_pool_shutdown(PaintPool& pool) {
  PaintPoolState& s = *pool.state();
  {
    std::lock_guard guard(s.lock);
    s.phase = Phase::ShutDown;
  }
  s.post_word.fetch_add(1);
  s.post_word.notify_all();
  for (std::thread& thread : pool.threads()) {
    if (thread.joinable()) thread.join();
  }
  std::lock_guard guard(s.lock);
  pool.threads().clear();
}

uint32_t copy_chunk_rows(uint32_t rows, uint32_t threads) {
  return std::min(std::max(rows, 1u), std::max(rows / (2 * threads), 8u));
}

void copy_flagged_row(const RowCopy& copy, uint32_t y, int32_t dy) {
  constexpr uint32_t kBinWidth = 64;
  constexpr uint32_t kBinHeight = 32;
  const uint8_t* flags = copy.blit.data() + size_t{y / kBinHeight} * copy.across;
  uint8_t* row = copy.frame + uint64_t{y} * copy.pitch;
  const uint8_t* source = copy.frame + uint64_t(int64_t{y} - dy) * copy.pitch;
  for (uint32_t a = 0; a < copy.across;) {
    if (flags[a] == 0) {
      ++a;
      continue;
    }
    uint32_t b = a;
    while (b < copy.across && flags[b] != 0)
      ++b;
    const uint64_t x0 = uint64_t{a} * kBinWidth * 4;
    const uint64_t x1 = uint64_t{std::min(b * kBinWidth, copy.width)} * 4;
    std::memmove(row + x0, source + x0, x1 - x0);
    a = b;
  }
}

void copy_rows_parallel(const RowCopy& copy, PaintPool& pool, uint32_t extra, uint32_t first_row,
                        uint32_t end_row, int32_t dy) {
  if (first_row >= end_row) return;
  const uint32_t threads = std::min(pool.workers(), extra) + 1;
  const uint32_t rows = end_row - first_row;
  cpu_pool_for(pool, extra, rows, copy_chunk_rows(rows, threads), [&](uint32_t a, uint32_t b) {
    for (uint32_t y = first_row + a; y < first_row + b; ++y)
      copy_flagged_row(copy, y, dy);
  });
}

}  // namespace tarn
