#include "tarn-core/task_pool.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "base/thread_name.h"

namespace tarn {
namespace {

using namespace std::chrono_literals;

// Generous, so that the tests pass on a loaded machine; nothing is timed.
constexpr auto kDeadline = 60s;
constexpr std::chrono::milliseconds kShortIdleExit{50};

template <class Predicate>
bool eventually(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Jobs wait at the gate until the test opens it; the gate also counts the
// jobs that reached it.
class Gate {
 public:
  void pass() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait_for(lock, kDeadline, [&] { return open_; });
  }
  bool wait_for_arrivals(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] { return arrived_ >= count; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool open_ = false;
};

// Set by a job when it has run.
class Done {
 public:
  void set() {
    std::lock_guard lock(mutex_);
    done_ = true;
    changed_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kDeadline, [&] { return done_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
};

std::string system_thread_name(pid_t tid) {
  std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

TEST(TaskPool, TwoTasksOnAnEmptyPoolStartTwoThreads) {
  TaskPool pool(kShortIdleExit);
  auto gate = std::make_shared<Gate>();
  ASSERT_TRUE(pool.spawn("first", [gate] { gate->pass(); }));
  ASSERT_TRUE(pool.spawn("second", [gate] { gate->pass(); }));
  EXPECT_EQ(pool.threads(), 2u);
  EXPECT_TRUE(gate->wait_for_arrivals(2));
  gate->open();
}

TEST(TaskPool, AnIdleWorkerTakesTheNextTaskWithoutANewThread) {
  TaskPool pool(kShortIdleExit);
  auto first = std::make_shared<Done>();
  ASSERT_TRUE(pool.spawn("first", [first] { first->set(); }));
  ASSERT_TRUE(first->wait());
  ASSERT_TRUE(eventually([&] { return pool.idle() == 1; }));
  auto second = std::make_shared<Done>();
  ASSERT_TRUE(pool.spawn("second", [second] { second->set(); }));
  EXPECT_TRUE(second->wait());
  EXPECT_EQ(pool.threads(), 1u);
}

TEST(TaskPool, SurplusWorkersEndAndTwoStayParked) {
  TaskPool pool(kShortIdleExit);
  auto gate = std::make_shared<Gate>();
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(pool.spawn("burst", [gate] { gate->pass(); }));
  // All five run at once, so each has a thread of its own.
  ASSERT_TRUE(gate->wait_for_arrivals(5));
  EXPECT_EQ(pool.threads(), 5u);
  gate->open();
  ASSERT_TRUE(eventually([&] { return pool.threads() == 2 && pool.idle() == 2; }));

  auto later = std::make_shared<Done>();
  ASSERT_TRUE(pool.spawn("later", [later] { later->set(); }));
  EXPECT_TRUE(later->wait());
  EXPECT_EQ(pool.threads(), 2u);
}

TEST(TaskPool, AJobCanSpawnAJob) {
  TaskPool pool(kShortIdleExit);
  auto inner = std::make_shared<Done>();
  auto outer = std::make_shared<Done>();
  bool inner_seen = false;
  ASSERT_TRUE(pool.spawn("outer", [&pool, inner, outer, &inner_seen] {
    EXPECT_TRUE(pool.spawn("inner", [inner] { inner->set(); }));
    // The outer job holds its worker while the inner one runs beside it.
    inner_seen = inner->wait();
    outer->set();
  }));
  ASSERT_TRUE(outer->wait());
  EXPECT_TRUE(inner_seen);
  EXPECT_EQ(pool.threads(), 2u);
}

TEST(TaskPool, ManyBlockingJobsShareAtMostTheCapOfThreads) {
  TaskPool pool(kShortIdleExit);
  constexpr int kJobs = 3 * TaskPool::kMaxWorkers;
  auto gate = std::make_shared<Gate>();
  auto finished = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < kJobs; ++i)
    ASSERT_TRUE(pool.spawn("blocking", [gate, finished] {
      gate->pass();
      ++*finished;
    }));
  ASSERT_TRUE(gate->wait_for_arrivals(TaskPool::kMaxWorkers));
  EXPECT_EQ(pool.threads(), TaskPool::kMaxWorkers);
  gate->open();
  EXPECT_TRUE(eventually([&] { return finished->load() == kJobs; }));
  EXPECT_LE(pool.threads(), TaskPool::kMaxWorkers);
}

TEST(TaskPool, AtTheCapAJobThatWaitsForItsOwnSpawnIsNotStuck) {
  TaskPool pool(kShortIdleExit);
  auto gate = std::make_shared<Gate>();
  for (uint32_t i = 1; i < TaskPool::kMaxWorkers; ++i)
    ASSERT_TRUE(pool.spawn("blocking", [gate] { gate->pass(); }));
  ASSERT_TRUE(gate->wait_for_arrivals(TaskPool::kMaxWorkers - 1));
  auto inner = std::make_shared<Done>();
  auto outer = std::make_shared<Done>();
  ASSERT_TRUE(pool.spawn("outer", [&pool, inner, outer] {
    EXPECT_TRUE(pool.spawn("inner", [inner] { inner->set(); }));
    if (inner->wait()) outer->set();
  }));
  // Every other worker still waits at the gate.
  EXPECT_TRUE(outer->wait());
  gate->open();
}

// A chain of 2,000 jobs, each spawning the next and waiting for it, as a
// decoder that fans out does: the pool stays at its cap of threads, the
// jobs past it run inline, and the whole chain ends.
struct Chain {
  explicit Chain(TaskPool& pool) : pool(pool) {}
  TaskPool& pool;
  std::atomic<uint32_t> most_threads{0};
  std::atomic<int> ran{0};

  void link(int left) {
    ++ran;
    uint32_t threads = pool.threads();
    uint32_t seen = most_threads.load();
    while (threads > seen && !most_threads.compare_exchange_weak(seen, threads)) {
    }
    if (left == 0) return;
    auto next = std::make_shared<Done>();
    EXPECT_TRUE(pool.spawn("chain", [this, left, next] {
      link(left - 1);
      next->set();
    }));
    EXPECT_TRUE(next->wait());
  }
};

TEST(TaskPool, NestedJobsThatWaitForEachOtherStayAtTheCap) {
  TaskPool pool(kShortIdleExit);
  Chain chain(pool);
  auto done = std::make_shared<Done>();
  ASSERT_TRUE(pool.spawn("chain", [&chain, done] {
    chain.link(1999);
    done->set();
  }));
  ASSERT_TRUE(done->wait());
  EXPECT_EQ(chain.ran.load(), 2000);
  EXPECT_EQ(chain.most_threads.load(), TaskPool::kMaxWorkers);
  EXPECT_LE(pool.threads(), TaskPool::kMaxWorkers);
}

TEST(TaskPool, ThreadDescriptionNamesTheRunningJob) {
  struct Seen {
    std::string description;
    pid_t tid = 0;
    Done done;
  };
  auto seen = std::make_shared<Seen>();
  ASSERT_TRUE(spawn_task("tarn-images", [seen] {
    seen->description = base::current_thread_name();
    seen->tid = static_cast<pid_t>(syscall(SYS_gettid));
    seen->done.set();
  }));
  ASSERT_TRUE(seen->done.wait());
  EXPECT_EQ(seen->description, "tarn-task: tarn-images");
  // Between jobs the description is "tarn-task: idle", exactly the 15 bytes
  // the system keeps.
  EXPECT_TRUE(eventually([&] { return system_thread_name(seen->tid) == "tarn-task: idle"; }))
      << system_thread_name(seen->tid);
}

}  // namespace
}  // namespace tarn
