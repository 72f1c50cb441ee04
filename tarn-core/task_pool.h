#pragma once

// Named background jobs on a few shared threads. A thread is started when
// more jobs wait than workers are idle, up to kMaxWorkers; two workers stay
// parked for later work and any further ones end after an idle time-out.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tarn {

class TaskPool {
 public:
  static constexpr std::chrono::milliseconds kIdleExit{10000};
  // Jobs spawned past this many workers wait in the queue; the pool never
  // has more threads. A job spawned by a pool job while no worker is free
  // runs inline on its spawner's worker instead: its spawner may be waiting
  // for it, and every other worker may be too.
  static constexpr uint32_t kMaxWorkers = 64;

  // Workers beyond the two parked ones end after `idle_exit` without work.
  explicit TaskPool(std::chrono::milliseconds idle_exit);

  // Queues the job under `name` and makes sure a worker will run it. Fails
  // only when no worker exists and none could be started; the job is then
  // dropped without running.
  base::Result<void> spawn(std::string name, std::move_only_function<void()> job);

  // Workers started and not yet ended, and those of them waiting for work.
  [[nodiscard]] uint32_t threads() const;
  [[nodiscard]] uint32_t idle() const;

  struct State;

 private:
  // Shared with the detached workers, which outlive any handle to the pool.
  std::shared_ptr<State> state_;
};

// Runs the job on the process's pool, which is never torn down.
base::Result<void> spawn_task(std::string name, std::move_only_function<void()> job);

// Names the calling thread "tarn-task: " followed by the label.
void set_task_thread_description(std::string_view label);

}  // namespace tarn
