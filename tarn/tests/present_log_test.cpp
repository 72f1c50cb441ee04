/*
 * Checks the log that writes one JSON line per frame and fills in present times that arrive later,
 * along with the report computed from the finished file. A frame's line is queued, reports are
 * collected from a present source and matched by id, and lines are then written strictly in frame
 * order, so an unresolved line holds back those behind it. Taking the report or destroying the log
 * comes before the tests read the file. Other tests cover percentiles, surface statistics and a
 * headless host that feeds the source.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tarn/runtime/frame/present_log.h"
#include "tarn/runtime/frame/surface_stats.h"
#include "tarn/tests/runtime_fixture.h"
#include "tarn/testing/scripted_hooks.h"
#include "tarn/window/host/headless_host.h"
#include "tarn/window/host/queued_present_source.h"
#include "testing/temp_folder.h"

namespace tarn {
namespace {

// A fixed origin, so times in the file come out as exact offsets from it and do not depend on when
// the test runs.
const Instant kStart = std::chrono::steady_clock::time_point(std::chrono::seconds(500));

// Converts fractional milliseconds to whole nanoseconds after the origin; negative values give
// instants before it.
Instant at_ms(double ms) {
  return kStart + std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::duration<double, std::milli>(ms));
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The JSON text is left without its closing brace, because the log appends the present fields and
// closes the object when it writes the line.
PendingLine pending_frame(std::uint64_t id, bool in_interval = true) {
  return PendingLine{PresentState::Pending,          id, 0.0,
                     "{\"t\":" + std::to_string(id), 0,  in_interval};
}

// Members are built in the order folder, path, source, log, and destroyed in reverse. The path
// needs the folder first, and the log goes away before the folder that holds its file.
struct LogFixture {
  explicit LogFixture(std::shared_ptr<const PublishedSurfaceStats> stats = nullptr,
                      std::function<std::string()> app = nullptr) {
    auto made = PresentLog::create(path, PresentLog::Options{source, kStart, stats, app});
    EXPECT_TRUE(made.has_value());
    log = std::move(*made);
  }

  // One frame's turn: queue the line, match the reports that have arrived, then write what is due.
  // Reports pushed before this call can therefore resolve the line queued in it.
  void frame(PendingLine line) {
    log->queue_line(std::move(line));
    log->collect_presents();
    log->write_due_lines(false);
  }

  // The report's text; the file is complete once it ran.
  std::string report() { return log->take_report(); }

  ::testing::TempFolder folder;
  std::filesystem::path path = folder / "present.jsonl";
  std::shared_ptr<QueuedPresentSource> source = std::make_shared<QueuedPresentSource>();
  std::unique_ptr<PresentLog> log;
};

TEST(PresentLog, LinesKeepFrameOrderBehindAYoungPendingLine) {
  LogFixture f;
  f.log->write_header("{\"hz\":60}");
  f.frame(pending_frame(1));
  f.frame(pending_frame(2));
  // Frame 3 is resolved at once, yet it must wait: frame 1 is still pending at the front, so all
  // three lines stay queued.
  f.source->push({3, at_ms(40.0)});
  f.frame(pending_frame(3));
  EXPECT_EQ(f.log->pending().size(), 3u);
  f.source->push({1, at_ms(16.6667)});
  // A report without a time means the frame was never shown, and it is written as null. Frame 3
  // then has no interval, since the frame before it has no time to measure from.
  f.source->push({2, std::nullopt});
  // A line already marked as not presented expects no report, so it gets no present field at all,
  // unlike the null of frame 2.
  f.frame(PendingLine{PresentState::NotPresented, 4, 0.0, "{\"t\":4", 0, true});
  f.report();
  EXPECT_EQ(read_file(f.path),
            "{\"hz\":60}\n"
            "{\"t\":1,\"present_ms\":16.667}\n"
            "{\"t\":2,\"present_ms\":null}\n"
            "{\"t\":3,\"present_ms\":40}\n"
            "{\"t\":4}\n");
}

TEST(PresentLog, PendingLineHoldsUntilItIsOlderThan31Frames) {
  LogFixture f;
  f.frame(pending_frame(1));
  // Frame 1 never gets a report, while frames 2 to 32 do and pile up behind it. Every later frame
  // ages it by one, so after frame 32 its age is 31, still within the limit.
  for (std::uint64_t id = 2; id <= 32; ++id) {
    f.source->push({id, at_ms(static_cast<double>(id) * 10.0)});
    f.frame(pending_frame(id));
  }
  EXPECT_EQ(f.log->pending().front().age, 31u);
  EXPECT_EQ(f.log->pending().size(), 32u);
  f.source->push({33, at_ms(330.0)});
  f.frame(pending_frame(33));
  EXPECT_EQ(f.log->pending().size(), 0u);
  f.report();
  std::istringstream lines(read_file(f.path));
  std::string first, second, third;
  std::getline(lines, first);
  std::getline(lines, second);
  std::getline(lines, third);
  EXPECT_EQ(first, "{\"t\":1}");
  EXPECT_EQ(second, "{\"t\":2,\"present_ms\":20}");
  EXPECT_EQ(third, "{\"t\":3,\"present_ms\":30,\"present_dt_ms\":10}");
}

TEST(PresentLog, IntervalChain) {
  LogFixture f;
  // An interval needs a present time on the frame before and the flag on the frame itself. Frame 1
  // has no predecessor, frame 2 has the flag off, and frame 4 follows a null, so none of them gets
  // one. Frame 5 gets 70 - 60 = 10, and frame 6 gets -1.25 - 70 = -71.25, which shows negative
  // values are kept.
  f.source->push({1, at_ms(10.0)});
  f.source->push({2, at_ms(26.5)});
  f.source->push({3, std::nullopt});
  f.source->push({4, at_ms(60.0)});
  f.source->push({5, at_ms(70.0)});
  f.source->push({6, at_ms(-1.25)});
  f.log->queue_line(pending_frame(1));
  f.log->queue_line(pending_frame(2, false));
  f.log->queue_line(pending_frame(3));
  f.log->queue_line(pending_frame(4));
  f.log->queue_line(pending_frame(5));
  f.log->queue_line(pending_frame(6));
  f.log->collect_presents();
  f.log->write_due_lines(false);
  f.report();
  EXPECT_EQ(read_file(f.path),
            "{\"t\":1,\"present_ms\":10}\n"
            "{\"t\":2,\"present_ms\":26.5}\n"
            "{\"t\":3,\"present_ms\":null}\n"
            "{\"t\":4,\"present_ms\":60}\n"
            "{\"t\":5,\"present_ms\":70,\"present_dt_ms\":10}\n"
            "{\"t\":6,\"present_ms\":-1.25,\"present_dt_ms\":-71.25}\n");
}

TEST(PresentLog, FinalFlushWaitsForAPresentThatArrivesLate) {
  // The source answers nothing on its first call, then the present.
  class LateSource final : public PresentSource {
   public:
    void take_reports(std::vector<PresentReport>& out) override {
      // The counter is compared before it is raised, so the first call sees 0 and adds nothing,
      // and the second sees 1 and reports. The final flush must ask at least twice for the time to
      // reach the file.
      if (calls++ == 1) out.push_back({1, at_ms(5.0)});
    }
    int calls = 0;
  };
  auto source = std::make_shared<LateSource>();
  ::testing::TempFolder folder;
  auto log = *PresentLog::create(folder / "p.jsonl", PresentLog::Options{source, kStart, {}, {}});
  log->queue_line(pending_frame(1));
  log->flush_final();
  // Destroying the log completes the file before it is read.
  log.reset();
  EXPECT_EQ(read_file(folder / "p.jsonl"), "{\"t\":1,\"present_ms\":5}\n");
}

TEST(PercentileSummary, NearestRank) {
  EXPECT_EQ(percentile_summary({}), std::nullopt);
  // Nearest rank picks a value from the sorted input and never interpolates. For four values, p50
  // is rank 2 and p95 is 3.8 rounded up to rank 4, giving 2 and 4. The input is unsorted on
  // purpose.
  EXPECT_EQ(percentile_summary({4, 1, 3, 2}), (PercentileSummary{2, 4, 4}));
  EXPECT_EQ(percentile_summary({7.5}), (PercentileSummary{7.5, 7.5, 7.5}));
  std::vector<double> hundred;
  for (int i = 100; i >= 1; --i)
    hundred.push_back(i);
  EXPECT_EQ(percentile_summary(hundred), (PercentileSummary{50, 95, 100}));
}

TEST(PresentLogReport, SummaryOfTheFile) {
  struct Case {
    const char* name;
    std::string text;
    std::string summary;
  };
  // In the first case the line with t 0 has no present field and is not counted, and the malformed
  // lines are skipped. Intervals of exactly 2 and 25 are neither bunched nor missed, as both
  // limits are strict. The missed limit is one and a half refresh periods: 25 ms at 60 Hz, 10.42
  // ms at 144 Hz. Lag is 37 - 30 = 7.
  const Case cases[] = {
      {"no hz, thresholds at their edges",
       "{\"t\":0}\n{\"t\":1,\"present_ms\":10}\n{\"t\":2,\"present_ms\":12,\"present_dt_ms\":2}\n"
       "{\"t\":3,\"present_ms\":37,\"present_dt_ms\":25,\"target_ms\":30}\n"
       "{\"t\":4,\"present_ms\":null}\nnot json\n[1]\n{\"x\":1}\n",
       "present: 4 frames, 3 presented, 1 skipped at 60 Hz; interval p50 2.00 p95 25.00 max 25.00 "
       "ms; 0 bunched (<2 ms), 0 missed (>25.00 ms); lag p50 7.00 p95 7.00 max 7.00 ms\n"},
      {"hz 144",
       "{\"hz\":144}\n{\"t\":1,\"present_ms\":1,\"present_dt_ms\":1.5}\n"
       "{\"t\":2,\"present_ms\":20,\"present_dt_ms\":19}\n",
       "present: 2 frames, 2 presented, 0 skipped at 144 Hz; interval p50 1.50 p95 19.00 max "
       "19.00 ms; 1 bunched (<2 ms), 1 missed (>10.42 ms); lag none\n"},
      {"hz 0 counts as 60", "{\"hz\":0}\n{\"t\":1,\"present_ms\":1}\n",
       "present: 1 frames, 1 presented, 0 skipped at 60 Hz; interval none; 0 bunched (<2 ms), 0 "
       "missed (>25.00 ms); lag none\n"},
      {"no present_ms at all", "{\"hz\":60}\n{\"t\":1}\n{\"t\":2}\n", ""},
      {"no header", "not json\n", ""},
  };
  for (const Case& c : cases) {
    LogFixture f;
    // The whole sample file goes in as the header. Its last newline is cut off because writing the
    // header adds one.
    f.log->write_header(c.text.substr(0, c.text.size() - 1));
    EXPECT_EQ(f.report(), c.summary) << c.name;
  }
}

TEST(PresentLogReport, SurfaceAndApplicationLines) {
  auto stats = std::make_shared<PublishedSurfaceStats>();
  stats->published.label = "main";
  stats->published.pacing = Pacing{PacingKind::DisplayLinkFailed, 5};
  // A fresh report time is needed, because old rates read as zero.
  stats->published.last_report = std::chrono::steady_clock::now();
  // Failed acquires are the sum of three entries, 3 + 4 + 5 = 12, and likewise 30 + 40 + 50 = 120
  // in the totals.
  stats->published.rates = {60, 2, 59, 1, 3, 4, 5, 120, 7};
  stats->published.totals = {600, 20, 590, 10, 30, 40, 50, 1200, 70};
  LogFixture f(stats, [] { return std::string("rows 3"); });
  EXPECT_EQ(f.report(),
            "tarn: frames main: 60 redraws/s (2 unpaced), 59 presents/s, 12 failed acquires/s "
            "(occluded 3, timeout 4, outdated 5), 1 skipped/s, 120 loop turns/s (7 wakes); totals "
            "590 presents, 120 failed, 10 skipped; pacing: display link failed (5)\n"
            "tarn: app rows 3\n");

  // Built directly, with neither a file nor statistics, the log reports nothing, not even the
  // application's line.
  PresentLog without_stats(PresentLog::Options{nullptr, kStart, nullptr, [] { return "x"; }});
  EXPECT_EQ(without_stats.take_report(), "");
}

TEST(SurfaceStats, OldRatesReadZero) {
  PublishedSurfaceStats stats;
  stats.published.rates.fill(9);
  const Instant now = std::chrono::steady_clock::now();
  // No report time has been set yet, so the rates read zero although they are filled in. Rates 2.5
  // seconds old also read zero, while those 1.5 seconds old still count.
  EXPECT_EQ(surface_stats_snapshot(stats, now).rates[0], 0u);
  stats.published.last_report = now - std::chrono::milliseconds(2500);
  EXPECT_EQ(surface_stats_snapshot(stats, now).rates[0], 0u);
  stats.published.last_report = now - std::chrono::milliseconds(1500);
  EXPECT_EQ(surface_stats_snapshot(stats, now).rates[0], 9u);
  EXPECT_EQ(pacing_text(Pacing{PacingKind::Vsync, 0}), "vsync");
}

TEST(PresentLog, AFileThatCannotBeMadeIsAnError) {
  ::testing::TempFolder folder;
  // The parent folder does not exist and is not created, so opening fails and comes back as an
  // error value.
  const auto made = PresentLog::create(folder / "missing" / "p.jsonl",
                                       PresentLog::Options{nullptr, kStart, {}, {}});
  ASSERT_FALSE(made.has_value());
  EXPECT_TRUE(made.error().starts_with("open present log ")) << made.error();
}

// The host double fills the present-time source as its presents happen.
TEST(PresentLog, HeadlessHostReportsItsPresents) {
  auto rt = test::make_runtime();
  int state = 0;
  auto hooks = testing::ScriptedHooks::of(state);
  HeadlessHost host(*rt, hooks);
  ::testing::TempFolder folder;
  // The log's origin is the host's own clock, so advancing by 0.016 seconds makes the present land
  // at 16 ms.
  auto log = *PresentLog::create(folder / "p.jsonl",
                                 PresentLog::Options{host.present_source, host.instant(), {}, {}});
  host.advance(0.016);
  // The id must be 1 to match the report of the host's first present.
  log->queue_line(pending_frame(1));
  host.present();
  log->collect_presents();
  log->write_due_lines(false);
  log.reset();
  EXPECT_EQ(read_file(folder / "p.jsonl"), "{\"t\":1,\"present_ms\":16}\n");
}

}  // namespace
}  // namespace tarn
