#include "tarn-core/task_pool.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>

#include "base/thread_name.h"

namespace tarn {
namespace {

struct Task {
  std::string name;
  std::move_only_function<void()> job;
};

}  // namespace

struct TaskPool::State {
  explicit State(std::chrono::milliseconds idle_exit) : idle_exit(idle_exit) {}

  const std::chrono::milliseconds idle_exit;
  std::mutex mutex;
  std::deque<Task> queue;
  uint32_t idle = 0;
  uint32_t threads = 0;
  // Idle workers wait on it; every queued task raises it.
  std::atomic<uint32_t> wake_word{0};
};

namespace {

// Pool jobs decode images and the like; the default stack of a thread
// started by std::thread cannot be chosen, so the threads are made here.
constexpr size_t kStackBytes = 8 * 1024 * 1024;
constexpr uint32_t kParkedWorkers = 2;

// Set on the pool's own threads, whose spawns at the cap run inline.
thread_local bool on_pool_worker = false;

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "the wake word is waited on as a plain 32-bit futex word");

uint32_t* futex_word(std::atomic<uint32_t>& word) {
  return reinterpret_cast<uint32_t*>(&word);
}

void wake_one(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, futex_word(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Waits while `word` still holds `seen`, for at most `limit` when one is
// given. std::atomic::wait has no time-out, so this is the futex itself.
// Answers false when the time ran out first.
bool wait_for_change(std::atomic<uint32_t>& word, uint32_t seen,
                     std::optional<std::chrono::milliseconds> limit) {
  const auto deadline =
      std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds{0});
  while (word.load() == seen) {
    timespec relative{};
    timespec* timeout = nullptr;
    if (limit) {
      const auto left = deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::nanoseconds{0}) return false;
      const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      relative.tv_sec = static_cast<time_t>(nanos / 1000000000);
      relative.tv_nsec = static_cast<long>(nanos % 1000000000);
      timeout = &relative;
    }
    // Spurious returns (a signal, the time-out) are sorted out by the loop.
    syscall(SYS_futex, futex_word(word), FUTEX_WAIT_PRIVATE, seen, timeout, nullptr, 0);
  }
  return true;
}

void run_task(Task task) {
  set_task_thread_description(task.name);
  task.job();
  task.job = nullptr;
  set_task_thread_description("idle");
}

// A job spawned by a pool job while every worker is taken runs on its
// spawner's worker at once: the spawner may be waiting for it, and every
// other worker may be too, so queueing it could leave them all waiting.
void run_inline(Task task) {
  const std::string spawner = base::current_thread_name();
  set_task_thread_description(task.name);
  task.job();
  task.job = nullptr;
  base::set_thread_name(spawner);
}

void task_worker_main(const std::shared_ptr<TaskPool::State>& pool) {
  base::set_thread_name("tarn-task");
  on_pool_worker = true;
  TaskPool::State& s = *pool;
  // Taking the lock first also waits until the spawning call has finished.
  std::unique_lock lock(s.mutex);
  for (;;) {
    if (!s.queue.empty()) {
      Task task = std::move(s.queue.front());
      s.queue.pop_front();
      lock.unlock();
      run_task(std::move(task));
      lock.lock();
      continue;
    }
    ++s.idle;
    const uint32_t seen = s.wake_word.load();
    const bool surplus = s.threads > kParkedWorkers;
    lock.unlock();
    const bool woken =
        wait_for_change(s.wake_word, seen, surplus ? std::optional(s.idle_exit) : std::nullopt);
    lock.lock();
    --s.idle;
    if (!woken && s.queue.empty() && s.threads > kParkedWorkers) {
      --s.threads;
      return;
    }
  }
}

void* worker_entry(void* arg) {
  std::unique_ptr<std::shared_ptr<TaskPool::State>> pool(
      static_cast<std::shared_ptr<TaskPool::State>*>(arg));
  task_worker_main(*pool);
  return nullptr;
}

// Starts one detached worker thread; nobody joins pool threads.
base::Result<void> start_worker(const std::shared_ptr<TaskPool::State>& pool) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackBytes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  auto arg = std::make_unique<std::shared_ptr<TaskPool::State>>(pool);
  pthread_t thread;
  const int failure = pthread_create(&thread, &attributes, worker_entry, arg.get());
  pthread_attr_destroy(&attributes);
  if (failure != 0) {
    return base::err("cannot start a task thread: " + std::system_category().message(failure));
  }
  arg.release();
  return {};
}

}  // namespace

TaskPool::TaskPool(std::chrono::milliseconds idle_exit)
    : state_(std::make_shared<State>(idle_exit)) {}

base::Result<void> TaskPool::spawn(std::string name, std::move_only_function<void()> job) {
  // Declared before the lock so that a dropped job is destroyed after the
  // lock is released: its destructor may queue a task of its own.
  std::optional<Task> dropped;
  std::optional<Task> run_here;
  base::Result<void> started;
  {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    s.queue.push_back({std::move(name), std::move(job)});
    s.wake_word.fetch_add(1);
    wake_one(s.wake_word);
    if (s.idle >= s.queue.size()) return {};
    if (s.threads >= kMaxWorkers) {
      if (!on_pool_worker) return {};
      run_here = std::move(s.queue.back());
      s.queue.pop_back();
    } else {
      started = start_worker(state_);
      if (started) {
        ++s.threads;
        return {};
      }
      if (s.threads != 0) return {};
      dropped = std::move(s.queue.back());
      s.queue.pop_back();
      return started;
    }
  }
  run_inline(std::move(*run_here));
  return {};
}

uint32_t TaskPool::threads() const {
  std::lock_guard lock(state_->mutex);
  return state_->threads;
}

uint32_t TaskPool::idle() const {
  std::lock_guard lock(state_->mutex);
  return state_->idle;
}

base::Result<void> spawn_task(std::string name, std::move_only_function<void()> job) {
  static TaskPool* pool = new TaskPool(TaskPool::kIdleExit);
  return pool->spawn(std::move(name), std::move(job));
}

void set_task_thread_description(std::string_view label) {
  std::string description = "tarn-task: ";
  description += label;
  base::set_thread_name(description);
}

}  // namespace tarn
