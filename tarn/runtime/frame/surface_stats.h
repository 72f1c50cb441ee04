#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tarn/states/handler_cx.h"

namespace tarn {

enum class PacingKind : std::uint32_t {
  Idle = 0,
  DisplayLink = 1,
  Unpaced = 2,
  Vsync = 3,
  DisplayLinkFailed = 4,
};

struct Pacing {
  PacingKind kind = PacingKind::Idle;
  std::int32_t code = 0;  // the failure code of DisplayLinkFailed
};

// "idle", "display link", "unpaced", "vsync", "display link failed (N)".
[[nodiscard]] std::string pacing_text(Pacing pacing);

// The nine counters of a window's surface, in this order.
enum class SurfaceCounter : std::uint8_t {
  Redraws,
  UnpacedRedraws,
  Presents,
  Skipped,
  Occluded,
  Timeout,
  Outdated,
  LoopTurns,
  Wakes,
};
using SurfaceCounts = std::array<std::uint64_t, 9>;

[[nodiscard]] inline std::uint64_t counter(const SurfaceCounts& counts, SurfaceCounter which) {
  return counts[static_cast<std::size_t>(which)];
}

// What the window host publishes of its surface statistics once a second:
// totals and per-second rates of the last report.
struct SurfaceSnapshot {
  std::string label;
  Pacing pacing;
  std::optional<Instant> last_report;
  SurfaceCounts totals{};
  SurfaceCounts rates{};
};

// The published copy, shared between the host that writes it and the frame
// reporter that reads it.
struct PublishedSurfaceStats {
  mutable std::mutex lock;
  SurfaceSnapshot published;
};

// A copy under the lock; the rates read 0 when no report was made yet or the
// last one is more than 2 s before `now`.
[[nodiscard]] SurfaceSnapshot surface_stats_snapshot(const PublishedSurfaceStats& stats,
                                                     Instant now);

// The one-line statistics text of a snapshot.
[[nodiscard]] std::string surface_stats_line(const SurfaceSnapshot& snapshot);

// Whether a surface spins: redraws or failed acquisitions over the limit.
enum class SpinState : std::int32_t { Calm = 0, OverOnce = 1, Reported = 2 };

// A window's surface counters, turned into per-second rates once a second
// and published for the frame reporter. UI thread only, except the
// published copy.
struct SurfaceStats {
  SpinState spin = SpinState::Calm;
  std::uint32_t spin_count = 0;
  Pacing pacing;
  std::optional<Instant> last_report;
  std::shared_ptr<PublishedSurfaceStats> published = std::make_shared<PublishedSurfaceStats>();
  SurfaceCounts counts{};
  SurfaceCounts reported_counts{};
  // Set by the host when the next redraw is paced by the frame clock.
  bool paced = false;
  // Where the spin warning goes.
  std::FILE* diagnostics = stderr;

  void count(SurfaceCounter which) { ++counts[static_cast<std::size_t>(which)]; }
};

[[nodiscard]] SurfaceStats surface_stats_new(std::string label, Instant now);
void surface_stats_record(SurfaceStats& stats, Pacing pacing);
// The statistics line when a report was due: at least a second after the
// last one. A surface over the limit in two reports in a row is reported
// once on the diagnostics stream.
std::optional<std::string> surface_stats_report(SurfaceStats& stats, Instant now);
void surface_stats_count_redraw(SurfaceStats& stats, bool paced, Instant now);

}  // namespace tarn
