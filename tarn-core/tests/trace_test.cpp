/*
 * Checks the trace log at two levels. The TraceLog cases build a log of their own and so can
 * demand exact sizes and positions, except the last one, which records through the free functions
 * into the process log. The text timing case counts in that same log and then sets the first-frame
 * flag, which stays set for the rest of the process. Results are read back through snapshots,
 * which are copies.
 */
#include "tarn-core/trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace tarn {
namespace {

// An empty result means the name was never counted, which differs from a total of 0, so a dropped
// measurement can be told from a very short one.
std::optional<uint64_t> counter_total(const TraceLog& log, std::string_view name) {
  for (const TextCounter& c : log.counters_snapshot()) {
    if (c.name == name) return c.total;
  }
  return std::nullopt;
}

TEST(TraceLog, StartsEmpty) {
  TraceLog log;
  EXPECT_TRUE(log.marks_snapshot().empty());
  EXPECT_TRUE(log.values_snapshot().empty());
  EXPECT_TRUE(log.counters_snapshot().empty());
}

TEST(TraceLog, MilestoneKeepsItsFirstInstant) {
  TraceLog log;
  log.mark("window.shown");
  log.mark("window.create");
  // This copy keeps the instant from before the repeated mark, so the comparison below would catch
  // an overwritten time.
  const std::vector<TraceMark> first = log.marks_snapshot();
  log.mark("window.shown");
  const std::vector<TraceMark> again = log.marks_snapshot();
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].name, "window.shown");
  EXPECT_EQ(again[0].at, first[0].at);
  EXPECT_EQ(again[1].name, "window.create");
  EXPECT_LE(again[0].at, again[1].at);
}

TEST(TraceLog, NamesCompareByTheirBytes) {
  TraceLog log;
  // Same bytes as the literal at another address, so comparing pointers would record it twice; the
  // shorter name below shows that a prefix is no match.
  const std::string built = std::string("gpu.") + "adapter";
  log.mark("gpu.adapter");
  log.mark(built);
  log.mark("gpu.adapte");
  ASSERT_EQ(log.marks_snapshot().size(), 2u);
  EXPECT_EQ(log.marks_snapshot()[1].name, "gpu.adapte");
}

TEST(TraceLog, HasValueLooksAtValuedFactsOnly) {
  TraceLog log;
  log.mark("frame.first.presented");
  EXPECT_FALSE(log.has_value("frame.first.presented"));
  EXPECT_FALSE(log.has_value("adapter"));
  log.mark_value("adapter", "llvmpipe (LLVM 15.0.6, 256 bits)");
  EXPECT_TRUE(log.has_value("adapter"));
  EXPECT_EQ(log.marks_snapshot().size(), 1u);
}

TEST(TraceLog, FirstValueOfANameStays) {
  TraceLog log;
  log.mark_value("gpu.window.why", "the device was lost");
  // A long text, so that a value dropped without being freed would show up
  // as a leak under the sanitizer.
  log.mark_value("gpu.window.why", std::string(200, 'x'));
  log.mark_value("uber", "classic");
  const std::vector<TraceValue> values = log.values_snapshot();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].name, "gpu.window.why");
  EXPECT_EQ(values[0].value, "the device was lost");
  EXPECT_EQ(values[1].value, "classic");
}

TEST(TraceLog, CountersAddUpInOrderOfFirstUse) {
  TraceLog log;
  log.count("text.glyphs", 1);
  log.count("text.raster_ns", 250);
  log.count("text.glyphs", 1);
  log.count("text.glyphs", 1);
  const std::vector<TextCounter> counters = log.counters_snapshot();
  ASSERT_EQ(counters.size(), 2u);
  EXPECT_EQ(counters[0].name, "text.glyphs");
  EXPECT_EQ(counters[0].total, 3u);
  EXPECT_EQ(counters[1].total, 250u);
}

TEST(TraceLog, ProcessLogRecordsFromManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 100; ++i) {
        trace_mark("quit.start");
        trace_mark_value("video.decoder", "software");
      }
    });
  }
  for (std::thread& t : threads)
    t.join();
  const std::vector<TraceMark> marks = trace_marks_snapshot();
  // Counts by name instead of taking the list's size, since other code in the process may mark the
  // same log; 400 calls must leave one record.
  EXPECT_EQ(std::count_if(marks.begin(), marks.end(),
                          [](const TraceMark& m) { return m.name == "quit.start"; }),
            1);
  EXPECT_TRUE(trace_has_mark("video.decoder"));
  EXPECT_FALSE(trace_has_mark("quit.start"));
}

// The flag never goes back, so the whole story of the process log's
// counters is told in one test.
TEST(TextTiming, CountersFreezeOnceTheFirstFrameIsPresented) {
  ASSERT_EQ(first_frame_presented.load(), 0);
  for (int i = 0; i < 3; ++i)
    text_timing_event("text.glyphs", 1);
  EXPECT_EQ(counter_total(trace_log(), "text.glyphs"), 3u);

  const TextTimer finished = text_timer_start("text.outline_ns");
  ASSERT_TRUE(finished.start);
  text_timing_mark(finished);
  // Only presence is checked: even an elapsed time of 0 creates the counter.
  EXPECT_TRUE(counter_total(trace_log(), "text.outline_ns"));

  // Started before the flag is set and finished after it: the start is present, but the flag is
  // read again when the time is added, so no counter appears.
  const TextTimer straddling = text_timer_start("text.raster_ns");
  ASSERT_TRUE(straddling.start);
  first_frame_presented.store(1);
  text_timing_mark(straddling);
  EXPECT_FALSE(counter_total(trace_log(), "text.raster_ns"));

  text_timing_event("text.glyphs", 1);
  EXPECT_EQ(counter_total(trace_log(), "text.glyphs"), 3u);
  const TextTimer late = text_timer_start("text.shape_ns");
  EXPECT_FALSE(late.start);
  text_timing_mark(late);
  EXPECT_FALSE(counter_total(trace_log(), "text.shape_ns"));
}

}  // namespace
}  // namespace tarn
