/*
 * Runs the CPU painting pool and the work-sharing helpers on top of it with real threads. A job is
 * one callable that the caller and the wanted workers each run once, and cpu_pool_run returns when
 * the shares are done, which is why counters can be read right after it. Shares that must all take
 * part meet in wait_for_all. The later tests check how items are divided, by chunks or by bands
 * with one owner each, and end with a row copy that uses the pool.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tarn/render/cpu_boot/pool.h"

namespace tarn {
namespace {

// A painting thread that comes to a job after the caller's share ended
// skips it; shares that wait (a bounded time) for every participant make
// each wanted thread run.
void wait_for_all(const std::atomic<int>& count, int participants) {
  // On a timeout this returns quietly. A missing participant then shows as a wrong count in the
  // test instead of a hang.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (count.load() < participants && std::chrono::steady_clock::now() < limit)
    std::this_thread::yield();
}

TEST(PaintPool, SizesGiveOneThreadFewerThanParticipants) {
  // The caller counts as a participant, so sizes 0 and 1 both leave no thread to start.
  for (const auto& [size, workers] : {std::pair{0u, 0u}, {1u, 0u}, {2u, 1u}, {6u, 5u}}) {
    PaintPool pool(size);
    EXPECT_EQ(pool.workers(), workers) << size;
  }
}

TEST(PaintPool, AJobRunsOnTheCallerAndOnTheWantedWorkersOnly) {
  PaintPool pool(6);
  // runs is the wanted number of workers plus the caller, capped by the five workers there are:
  // asking for 9 still gives 6.
  for (const auto& [wanted, runs] : {std::pair{0u, 1}, {2u, 3}, {5u, 6}, {9u, 6}}) {
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::atomic<int> count{0};
    cpu_pool_run(pool, wanted, [&] {
      ++count;
      {
        std::lock_guard guard(lock);
        // The id is recorded before the wait, so a share that met the others has already been
        // counted as a distinct thread.
        threads.insert(std::this_thread::get_id());
      }
      wait_for_all(count, runs);
    });
    EXPECT_EQ(count.load(), runs) << wanted;
    EXPECT_EQ(threads.size(), static_cast<size_t>(runs)) << wanted;
    EXPECT_TRUE(threads.contains(std::this_thread::get_id()));
  }
}

TEST(PaintPool, NestedRunsStayOnTheirThreadAndDoNotWait) {
  PaintPool pool(3);
  std::atomic<int> outer{0};
  std::atomic<int> inner{0};
  cpu_pool_run(pool, 2, [&] {
    ++outer;
    const auto self = std::this_thread::get_id();
    // The inner job also asks for two workers but gets none. Three outer shares therefore make
    // three inner runs, not nine.
    cpu_pool_run(pool, 2, [&] {
      EXPECT_EQ(std::this_thread::get_id(), self);
      ++inner;
    });
    wait_for_all(outer, 3);
  });
  EXPECT_EQ(outer.load(), 3);
  EXPECT_EQ(inner.load(), 3);
}

TEST(PaintPool, FailuresAndShutdown) {
  PaintPool pool(3);
  const auto caller = std::this_thread::get_id();
  std::atomic<int> count{0};
  // A worker's failure is dropped; the caller's propagates after the
  // workers are done.
  cpu_pool_run(pool, 2, [&] {
    ++count;
    wait_for_all(count, 3);
    // The throw comes after the meeting point, so all three shares are known to have started
    // before a worker fails.
    if (std::this_thread::get_id() != caller) throw std::runtime_error("worker");
  });
  EXPECT_EQ(count.load(), 3);
  EXPECT_THROW(cpu_pool_run(pool, 2, [&] { throw std::runtime_error("all"); }), std::runtime_error);
  cpu_pool_shutdown(pool);
  EXPECT_EQ(pool.workers(), 0u);
  count = 0;
  // After the shutdown a job still runs, on the caller alone, though two workers are asked for.
  cpu_pool_run(pool, 2, [&] {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    ++count;
  });
  EXPECT_EQ(count.load(), 1);
}

TEST(PaintPool, AShutdownWhileAJobIsPostedLetsEveryShareFinish) {
  // The shutdown comes from the poster's own share, before the painting
  // threads may have looked at the job: the poster must not wait for shares
  // that nobody runs.
  for (int round = 0; round < 20; ++round) {
    PaintPool pool(4);
    const auto caller = std::this_thread::get_id();
    std::atomic<int> count{0};
    cpu_pool_run(pool, 3, [&] {
      ++count;
      if (std::this_thread::get_id() == caller) cpu_pool_shutdown(pool);
    });
    EXPECT_EQ(count.load(), 4) << round;
    EXPECT_EQ(pool.workers(), 0u);
  }
}

TEST(PaintPool, AWarmPoolRunsItsJobsAndShutsDownWhileWarm) {
  PaintPool pool(4);
  cpu_pool_warm(pool);
  for (int round = 0; round < 3; ++round) {
    std::atomic<int> count{0};
    cpu_pool_run(pool, 3, [&] {
      ++count;
      wait_for_all(count, 4);
    });
    EXPECT_EQ(count.load(), 4) << round;
  }
  // Resting ends the warm state but keeps the threads, so the next job must still reach all four
  // participants.
  cpu_pool_rest(pool);
  std::atomic<int> rested{0};
  cpu_pool_run(pool, 3, [&] {
    ++rested;
    wait_for_all(rested, 4);
  });
  EXPECT_EQ(rested.load(), 4);
  // Spinning threads see the shutdown as they see a post.
  cpu_pool_warm(pool);
  cpu_pool_shutdown(pool);
  EXPECT_EQ(pool.workers(), 0u);
}

TEST(CpuPoolFor, EveryItemOnceInPartsOfTheChunk) {
  struct Case {
    uint32_t count, chunk, extra;
    bool caller_alone;
  };
  // The caller works alone when no extra threads are allowed, or when all items fit one chunk, as
  // 5 or 8 do with a chunk of 8. A chunk of 0 counts as 1.
  for (const Case c : {Case{0, 4, 3, true},
                       {5, 8, 3, true},
                       {8, 8, 3, true},
                       {100, 7, 0, true},
                       {100, 7, 3, false},
                       {1000, 1, 3, false},
                       {9, 0, 2, false}}) {
    PaintPool pool(4);
    std::vector<std::atomic<int>> seen(c.count);
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::atomic<bool> part_too_long{false};
    const uint32_t chunk = std::max(c.chunk, 1u);
    cpu_pool_for(pool, c.extra, c.count, c.chunk, [&](uint32_t first, uint32_t end) {
      // A caller working alone may take the items in one longer part, so the length is checked for
      // shared work only.
      if (end - first > chunk && !c.caller_alone) part_too_long = true;
      for (uint32_t i = first; i < end; ++i)
        ++seen[i];
      std::lock_guard guard(lock);
      threads.insert(std::this_thread::get_id());
    });
    for (uint32_t i = 0; i < c.count; ++i)
      EXPECT_EQ(seen[i].load(), 1) << c.count << " " << i;
    EXPECT_FALSE(part_too_long.load()) << c.count;
    if (c.caller_alone) {
      EXPECT_TRUE(threads.empty() ||
                  (threads.size() == 1 && threads.contains(std::this_thread::get_id())))
          << c.count;
    }
  }
}

TEST(BandClaims, EachParticipantTakesItsOwnBandThenHelpsTheOthers) {
  struct Case {
    uint32_t count, bands, participant;
    std::vector<uint32_t> order;
  };
  // Band k starts at k * count / bands, so 10 items in 3 bands start at 0, 3 and 6. Participant 4
  // wraps round to band 1 and takes 3 to 5, then goes on through the later bands and back to the
  // first.
  for (const Case& c : {Case{10, 3, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
                        {10, 3, 1, {3, 4, 5, 6, 7, 8, 9, 0, 1, 2}},
                        {10, 3, 2, {6, 7, 8, 9, 0, 1, 2, 3, 4, 5}},
                        {10, 3, 4, {3, 4, 5, 6, 7, 8, 9, 0, 1, 2}},
                        {2, 4, 1, {0, 1}},
                        {5, 0, 3, {0, 1, 2, 3, 4}},
                        {0, 4, 0, {}}}) {
    BandClaims claims(c.count, c.bands);
    std::vector<uint32_t> order;
    for (uint32_t item = claims.next(c.participant); item < c.count;
         item = claims.next(c.participant))
      order.push_back(item);
    EXPECT_EQ(order, c.order) << c.count << " " << c.bands << " " << c.participant;
    // Once everything is claimed, each further call returns count again, so count serves as the
    // end mark.
    EXPECT_EQ(claims.next(c.participant), c.count);
  }
}

TEST(BandClaims, PaintingThreadsClaimEveryItemOnceFromTheirOwnBandFirst) {
  PaintPool pool(4);
  constexpr uint32_t kCount = 4000;
  BandClaims claims(kCount, 4);
  std::vector<std::atomic<int>> seen(kCount);
  // kCount means that nothing was claimed, since no item has that number.
  std::array<std::atomic<uint32_t>, 4> first{kCount, kCount, kCount, kCount};
  std::atomic<int> arrived{0};
  cpu_pool_run(pool, 3, [&] {
    // Each takes its first item before any can go on to help the others.
    const uint32_t participant = cpu_pool_participant();
    first[participant % 4] = claims.next(participant);
    ++arrived;
    wait_for_all(arrived, 4);
    // The loop begins with the item claimed before the wait. Asking for a new one here would leave
    // that first item uncounted.
    for (uint32_t item = first[participant % 4]; item < kCount; item = claims.next(participant))
      ++seen[item];
  });
  for (uint32_t i = 0; i < kCount; ++i)
    EXPECT_EQ(seen[i].load(), 1) << i;
  // With 4000 items in 4 bands the first claims must be 0, 1000, 2000 and 3000.
  for (uint32_t k = 0; k < 4; ++k)
    EXPECT_EQ(first[k].load(), k * kCount / 4) << k;
  EXPECT_EQ(cpu_pool_participant(), 0u);
}

TEST(CopyRowsParallel, ChunksAndFlaggedColumns) {
  EXPECT_EQ(copy_chunk_rows(20, 5), 8u);  // 8, 8, 4
  EXPECT_EQ(copy_chunk_rows(200, 2), 50u);
  EXPECT_EQ(copy_chunk_rows(3, 4), 3u);
  // 130 × 96 pixels, 3 bins across; rows 48.. take the rows 40 below, in
  // the flagged bins (0 and 2 of bin row 1, all of bin row 2) only.
  std::vector<uint8_t> frame(size_t{130} * 4 * 96);
  // Each byte holds the number of its row, so a copied row can be recognised by its value.
  for (size_t i = 0; i < frame.size(); ++i)
    frame[i] = uint8_t(i / (130 * 4));
  std::vector<uint8_t> expected = frame;
  const std::vector<uint8_t> flags = {0, 0, 0, 1, 0, 1, 1, 1, 1};
  for (uint32_t y = 48; y < 56; ++y) {
    for (uint32_t x = 0; x < 130; ++x) {
      // In these rows the middle flag of the second bin row is 0, so pixels 64 to 127 keep their
      // own row number.
      const bool flagged = y >= 64 || x < 64 || x >= 128;
      if (flagged) std::fill_n(expected.begin() + (y * 130 + x) * 4, 4, uint8_t(y + 40));
    }
  }
  PaintPool pool(3);
  const RowCopy copy{frame.data(), 130 * 4, 130, flags, 3};
  // The last argument is destination minus source: row 48 takes row 88, so the shift is -40. Rows
  // 48 to 55 and 88 to 95 don't overlap, and so the chunks can be copied in any order.
  copy_rows_parallel(copy, pool, 2, 48, 56, -40);
  EXPECT_EQ(frame, expected);
}

}  // namespace
}  // namespace tarn
