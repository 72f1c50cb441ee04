#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "tarn/runtime/handler_cx.h"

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

}  // namespace tarn
