#include "tarn/runtime/frame/surface_stats.h"

#include <fmt/format.h>

namespace tarn {
namespace {

constexpr auto kRatesKeptFor = std::chrono::seconds(2);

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

}  // namespace tarn
