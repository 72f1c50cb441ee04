/*
 * Turns a surface's running counters into per-second rates, publishes them in a locked copy and
 * warns about a surface that spins. Each counted redraw also tries to report: once a second has
 * passed since the last report, the counters' growth becomes rates, the spin state advances and a
 * text line is made. The counters and the spin state have no lock of their own and belong to one
 * thread.
 */
#include "tarn/runtime/frame/surface_stats.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace tarn {
namespace {

constexpr auto kRatesKeptFor = std::chrono::seconds(2);
// Redraws or failed acquisitions a second past which a surface spins.
constexpr std::uint64_t kSpinLimit = 400;

std::uint64_t rate(std::uint64_t growth, double seconds) {
  const double r = std::round(static_cast<double>(growth) / seconds);
  // Written so that not-a-number, as from no growth over 0 seconds, also gives 0.
  if (!(r >= 0.0)) return 0;
  if (r >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(r);
}

// Answers whether the surface has just been found spinning, with the
// seconds it spun.
std::optional<std::uint32_t> check_spin(SurfaceStats& stats, const SurfaceCounts& rates) {
  using C = SurfaceCounter;
  const std::uint64_t unpaced = counter(rates, C::UnpacedRedraws);
  const std::uint64_t failed =
      counter(rates, C::Occluded) + counter(rates, C::Timeout) + counter(rates, C::Outdated);
  // Failures are summed before the test: 150 occluded, 150 timed out and 101 outdated make 401 and
  // count as over, while exactly 400 does not.
  const bool over = unpaced > kSpinLimit || failed > kSpinLimit;
  switch (stats.spin) {
    case SpinState::Calm:
      if (over) stats.spin = SpinState::OverOnce;
      stats.spin_count = 1;
      return std::nullopt;
    case SpinState::OverOnce:
      if (!over) {
        stats.spin = SpinState::Calm;
        stats.spin_count = 1;
        return std::nullopt;
      }
      // Second report in a row over the limit: the count of 1 set by the first gives 2. No case
      // leaves Reported, so a surface warns once at most.
      stats.spin = SpinState::Reported;
      return stats.spin_count + 1;
    case SpinState::Reported:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string pacing_text(Pacing pacing) {
  switch (pacing.kind) {
    case PacingKind::Idle:
      return "idle";
    case PacingKind::DisplayLink:
      return "display link";
    case PacingKind::Unpaced:
      return "unpaced";
    case PacingKind::Vsync:
      return "vsync";
    case PacingKind::DisplayLinkFailed:
      return fmt::format("display link failed ({})", pacing.code);
  }
  return "idle";
}

SurfaceSnapshot surface_stats_snapshot(const PublishedSurfaceStats& stats, Instant now) {
  const std::lock_guard guard(stats.lock);
  SurfaceSnapshot copy = stats.published;
  // Rates change just when the host reports, so the last ones would stand after it stops; clearing
  // them in the copy leaves the published ones alone.
  if (!copy.last_report || now - *copy.last_report > kRatesKeptFor) copy.rates = {};
  return copy;
}

std::string surface_stats_line(const SurfaceSnapshot& s) {
  using C = SurfaceCounter;
  const auto& r = s.rates;
  const auto& t = s.totals;
  const std::uint64_t failed_rate =
      counter(r, C::Occluded) + counter(r, C::Timeout) + counter(r, C::Outdated);
  const std::uint64_t failed_total =
      counter(t, C::Occluded) + counter(t, C::Timeout) + counter(t, C::Outdated);
  return fmt::format(
      "{}: {} redraws/s ({} unpaced), {} presents/s, {} failed acquires/s (occluded {}, timeout "
      "{}, outdated {}), {} skipped/s, {} loop turns/s ({} wakes); totals {} presents, {} failed, "
      "{} skipped; pacing: {}",
      s.label, counter(r, C::Redraws), counter(r, C::UnpacedRedraws), counter(r, C::Presents),
      failed_rate, counter(r, C::Occluded), counter(r, C::Timeout), counter(r, C::Outdated),
      counter(r, C::Skipped), counter(r, C::LoopTurns), counter(r, C::Wakes),
      counter(t, C::Presents), failed_total, counter(t, C::Skipped), pacing_text(s.pacing));
}

SurfaceStats surface_stats_new(std::string label, Instant now) {
  SurfaceStats stats;
  {
    const std::lock_guard guard(stats.published->lock);
    stats.published->published.label = std::move(label);
  }
  // Without this start time the report function would return early on each call and never make a
  // first report.
  stats.last_report = now;
  return stats;
}

void surface_stats_record(SurfaceStats& stats, Pacing pacing) {
  stats.pacing = pacing;
  const std::lock_guard guard(stats.published->lock);
  stats.published->published.pacing = pacing;
}

std::optional<std::string> surface_stats_report(SurfaceStats& stats, Instant now) {
  std::optional<std::uint32_t> spun;
  std::string line;
  {
    const std::lock_guard guard(stats.published->lock);
    SurfaceSnapshot& published = stats.published->published;
    // Totals are refreshed on each call, even when no report is due yet.
    published.totals = stats.counts;
    if (!stats.last_report || now - *stats.last_report < std::chrono::seconds(1)) {
      return std::nullopt;
    }
    const double seconds = std::chrono::duration<double>(now - *stats.last_report).count();
    for (std::size_t i = 0; i < stats.counts.size(); ++i)
      published.rates[i] = rate(stats.counts[i] - stats.reported_counts[i], seconds);
    published.pacing = stats.pacing;
    published.last_report = now;
    spun = check_spin(stats, published.rates);
    line = surface_stats_line(published);
  }
  // Printing waits until the lock is released, so a slow stream does not block readers.
  if (spun) {
    fmt::print(stats.diagnostics, "tarn: surface has spun for {} s, a bug in Tarn: {}\n", *spun,
               line);
  }
  // The baseline moves just with a finished report, so growth seen by calls that returned early is
  // kept for the next one.
  stats.reported_counts = stats.counts;
  stats.last_report = now;
  return line;
}

void surface_stats_count_redraw(SurfaceStats& stats, bool paced, Instant now) {
  stats.count(SurfaceCounter::Redraws);
  // The host's mark covers one redraw: it is cleared below even when the caller passed `paced`
  // itself.
  if (!paced && !stats.paced) stats.count(SurfaceCounter::UnpacedRedraws);
  stats.paced = false;
  (void)surface_stats_report(stats, now);
}

}  // namespace tarn
