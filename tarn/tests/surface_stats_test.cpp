/*
 * Checks the once-a-second report on a surface's counters, its warning about a spinning surface
 * and the count of unpaced redraws. The tests count events into SurfaceStats, call
 * surface_stats_report at chosen instants after kStart and read back the line, the published
 * snapshot or the diagnostics stream. Time is passed in everywhere, so nothing depends on the real
 * clock.
 */
#include "tarn/runtime/frame/surface_stats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tarn {
namespace {

constexpr Instant kStart{std::chrono::seconds(100)};

Instant at(double seconds) {
  return kStart + std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::duration<double>(seconds));
}

// What a stream received, read back from its temporary file.
std::string contents(std::FILE* file) {
  // The flush and rewind are needed before reading a stream that was just written.
  std::fflush(file);
  std::rewind(file);
  std::string out;
  // c is an int so that EOF stays distinct from every byte value.
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
    out.push_back(static_cast<char>(c));
  return out;
}

TEST(SurfaceStatsReport, OnlyAWholeSecondAfterTheLastReport) {
  SurfaceStats stats = surface_stats_new("main", kStart);
  surface_stats_record(stats, Pacing{PacingKind::DisplayLinkFailed, 5});
  for (int i = 0; i < 120; ++i)
    stats.count(SurfaceCounter::Presents);
  stats.count(SurfaceCounter::Timeout);
  EXPECT_FALSE(surface_stats_report(stats, at(0.9)));
  EXPECT_EQ(stats.published->published.totals[2], 120u) << "totals are published every call";

  const std::optional<std::string> line = surface_stats_report(stats, at(2.0));
  ASSERT_TRUE(line);
  const SurfaceSnapshot snapshot = surface_stats_snapshot(*stats.published, at(2.5));
  EXPECT_EQ(snapshot.rates[2], 60u) << "half the growth over two seconds";
  EXPECT_EQ(snapshot.rates[5], 1u) << "half a timeout a second rounds away from zero";
  EXPECT_NE(line->find("pacing: display link failed (5)"), std::string::npos) << *line;
  EXPECT_FALSE(surface_stats_report(stats, at(2.5))) << "the report just made counts as the last";
}

TEST(SurfaceStatsReport, SpinWarningOnceAfterTwoReportsOverTheLimit) {
  struct Case {
    const char* name;
    int unpaced_per_second;
    int failed_per_second;
    const char* warning;
  };
  // The limit is passed only above 400. The last case has 400 of both kinds, 800 together, and
  // still stays silent, so the two rates are judged apart.
  const Case cases[] = {
      {"401 unpaced redraws a second", 401, 0, "tarn: surface has spun for 2 s, a bug in Tarn: "},
      {"401 failed acquisitions a second", 0, 401,
       "tarn: surface has spun for 2 s, a bug in Tarn: "},
      {"400 a second is within the limit", 400, 400, ""},
  };
  for (const Case& c : cases) {
    std::FILE* err = std::tmpfile();
    SurfaceStats stats = surface_stats_new("w", kStart);
    stats.diagnostics = err;
    // The second report over the limit brings the warning; the third and fourth show that it is
    // not repeated.
    for (int second = 1; second <= 4; ++second) {
      for (int i = 0; i < c.unpaced_per_second; ++i)
        surface_stats_count_redraw(stats, false, at(second - 0.5));
      for (int i = 0; i < c.failed_per_second; ++i)
        stats.count(SurfaceCounter::Occluded);
      ASSERT_TRUE(surface_stats_report(stats, at(second))) << c.name;
    }
    const std::string written = contents(err);
    std::fclose(err);
    if (*c.warning == '\0') {
      EXPECT_EQ(written, "") << c.name;
      continue;
    }
    EXPECT_EQ(written.rfind(c.warning, 0), 0u) << c.name << ": " << written;
    // The search starts at 1 to pass over the "tarn:" that opens the warning itself.
    EXPECT_EQ(written.find("tarn:", 1), std::string::npos) << c.name << ": reported once";
  }
}

TEST(SurfaceStatsReport, PacedRedrawsAreNotUnpaced) {
  SurfaceStats stats = surface_stats_new("w", kStart);
  stats.paced = true;
  // This redraw uses up the paced mark, the next is paced by its own argument, and only the third
  // counts as unpaced.
  surface_stats_count_redraw(stats, false, at(0.1));
  surface_stats_count_redraw(stats, true, at(0.2));
  surface_stats_count_redraw(stats, false, at(0.3));
  EXPECT_EQ(counter(stats.counts, SurfaceCounter::Redraws), 3u);
  EXPECT_EQ(counter(stats.counts, SurfaceCounter::UnpacedRedraws), 1u)
      << "the host's paced mark covers one redraw";
}

}  // namespace
}  // namespace tarn
