#pragma once

// The painting-thread pool of a CPU-first window: one job at a time, run by
// the posting thread and by as many long-lived painting threads as the
// poster allows. Participants share the work through the job's own
// counters; the pool only starts them and waits for them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace tarn {

// The state the painting threads share with the poster.
struct PaintPoolState {
  enum class Phase : uint8_t { Idle = 0, Posted = 1, ShutDown = 2 };

  std::mutex lock;
  Phase phase = Phase::Idle;
  uint64_t generation = 0;
  uint64_t wanted = 0;
  const std::function<void()>* job = nullptr;
  // The posted job's entry: its generation (high half), whether the poster
  // closed it (bit 31) and how many painting threads are inside it.
  std::atomic<uint64_t> entry{0};
  std::atomic<uint32_t> post_word{0};
  std::atomic<uint32_t> done_word{0};
  // Until this steady-clock time (ns) an idle painting thread spins a while
  // for the next post before it sleeps: 0 when the pool rests.
  std::atomic<int64_t> warm_until{0};
};

class PaintPool {
 public:
  // A pool of `size` participants: the calling thread and size - 1
  // painting threads "tarn-cpu-paint-1" … (none for 0 or 1).
  explicit PaintPool(uint32_t size);
  ~PaintPool();
  PaintPool(const PaintPool&) = delete;
  PaintPool& operator=(const PaintPool&) = delete;

  [[nodiscard]] uint32_t workers() const { return static_cast<uint32_t>(threads_.size()); }
  [[nodiscard]] const std::shared_ptr<PaintPoolState>& state() const { return state_; }
  std::vector<std::thread>& threads() { return threads_; }

 private:
  std::shared_ptr<PaintPoolState> state_;
  std::vector<std::thread> threads_;
};

// Runs `job` on the calling thread and on up to min(workers, max_extra)
// painting threads, returning when all are done. A painting thread that
// comes to the job only after the calling thread's run ended skips it, so
// that the caller never waits for a thread still waiting for a core: jobs
// share their work through their own counters. A call made while a job is
// posted (from inside a job, or another thread) or after shutdown runs its
// job on the calling thread alone and leaves the pool untouched. A failure
// of the job on the calling thread propagates; on a painting thread it is
// discarded and the thread counts as finished.
void cpu_pool_run(PaintPool& pool, uint32_t max_extra, const std::function<void()>& job);

// Runs `part(first, end)` over [0, count) in parts of `chunk` items,
// claimed in turn by the calling thread and up to `max_extra` painting
// threads; on the calling thread alone when there is one part.
void cpu_pool_for(PaintPool& pool, uint32_t max_extra, uint32_t count, uint32_t chunk,
                  const std::function<void(uint32_t, uint32_t)>& part);

// The participant the calling thread is in a job: painting thread i's
// index i, 0 on any other thread (the poster).
[[nodiscard]] uint32_t cpu_pool_participant();

// Items [0, count) cut in order into one band per participant of a job, so
// that each participant, frame after frame, paints the same part of the
// frame and finds the pixels it wrote last in its own core's cache: a bin
// another thread painted the frame before has all its lines moved between
// cores, which made the frame's stores several times dearer on four threads
// than on one. A participant takes its own band's items first, then helps
// with the others' bands, the next one first.
class BandClaims {
 public:
  BandClaims(uint32_t count, uint32_t bands);
  // The next item for participant `index` (indices wrap round the bands),
  // or the count when every item is taken.
  [[nodiscard]] uint32_t next(uint32_t index);

 private:
  // Each band's cursor on its own cache line.
  struct alignas(64) Band {
    std::atomic<uint32_t> next{0};
    uint32_t end = 0;
  };
  std::vector<Band> bands_;
  uint32_t count_ = 0;
};

// Wakes the painting threads for a frame about to post jobs: until
// `cpu_pool_rest` (or a few milliseconds at most) an idle thread spins a
// while for the next job, longer than the gaps between a frame's jobs,
// before it sleeps, so that the time a sleeping thread takes to wake passes
// while the caller prepares the frame instead of inside its jobs.
void cpu_pool_warm(PaintPool& pool);

// Lets the painting threads sleep again once their current job is done.
void cpu_pool_rest(PaintPool& pool);

// Stops and joins every painting thread; later runs use the calling thread.
void cpu_pool_shutdown(PaintPool& pool);

// What a parallel row copy needs of the frame: the blit flags choose, per
// row, the columns of the flagged bins of its bin row.
struct RowCopy {
  uint8_t* frame = nullptr;
  uint64_t pitch = 0;  // bytes per row
  uint32_t width = 0;
  std::span<const uint8_t> blit;  // per bin
  uint32_t across = 0;
};

// The rows each participant claims at a time: at least 8, about two
// chunks per participant.
[[nodiscard]] uint32_t copy_chunk_rows(uint32_t rows, uint32_t threads);

// Copies rows [first_row, end_row) from the rows dy away (row y takes row
// y - dy) on the pool; the band must not overlap its source.
void copy_rows_parallel(const RowCopy& copy, PaintPool& pool, uint32_t extra, uint32_t first_row,
                        uint32_t end_row, int32_t dy);

// Copies the flagged columns of one row from the row dy away.
void copy_flagged_row(const RowCopy& copy, uint32_t y, int32_t dy);

// Starts the painting threads first .. last - 1, in order.
std::vector<std::thread> spawn_painters(const std::shared_ptr<PaintPoolState>& state,
                                        uint32_t first, uint32_t last);

// The body of painting thread `index` (1-based).
void pool_worker_loop(const std::shared_ptr<PaintPoolState>& state, uint32_t index);

}  // namespace tarn
