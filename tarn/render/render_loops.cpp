/*
 * Fills buffers with one value, rewrites instance copies for a warm-up, and works out which
 * instance ranges each tile draws. A run is kept if its bounds come near the tile or it holds an
 * always-drawn instance, and ranges lying close together are merged. Runs must come in ascending
 * order.
 */
#include "tarn/render/render_loops.h"

#include <algorithm>

namespace tarn {
namespace {

constexpr std::uint32_t kJoinGap = 16;

bool touches_with_slack(const PixelBounds& box, const PixelBounds& tile) {
  // 64-bit, so the slack cannot overflow at the ends of the 32-bit range.
  const auto i = [](std::int32_t v) { return static_cast<std::int64_t>(v); };
  // A box with x1 = 10 still touches a tile with x0 = 10, but not one with x0 = 11.
  return !box.empty() && i(box.x0) - 1 < tile.x1 && tile.x0 < i(box.x1) + 1 &&
         i(box.y0) - 1 < tile.y1 && tile.y0 < i(box.y1) + 1;
}

bool holds_always_drawn(const DrawRun& run, std::span<const std::uint32_t> always_drawn) {
  // Needs ascending indices. For run [20, 30) and indices {5, 30} it finds 30, which is outside
  // the run.
  const auto it = std::lower_bound(always_drawn.begin(), always_drawn.end(), run.start);
  return it != always_drawn.end() && *it < run.end;
}

}  // namespace

std::vector<Vec4> fill_span_buffer(const Vec4& value) {
  if (value == Vec4{}) return std::vector<Vec4>(kSpanBufferLength);
  return std::vector<Vec4>(kSpanBufferLength, value);
}

void warm_up_instances(std::span<const Instance> instances, std::vector<Instance>& out) {
  out.reserve(out.size() + instances.size());
  // Taken by value, so the caller's instances keep their kinds and parameters.
  for (Instance copy : instances) {
    const std::optional<InstanceKind> kind = kind_of(copy);
    if (kind == InstanceKind::Glyph) {
      copy.params.z = 0.0f;
    } else if (kind == InstanceKind::Image || kind == InstanceKind::Effect) {
      copy.params.y = static_cast<float>(InstanceKind::Box);
    }
    out.push_back(copy);
  }
}

std::vector<InstanceRange> tile_instance_ranges(const PixelBounds& tile,
                                                std::span<const DrawRun> runs,
                                                std::span<const std::uint32_t> always_drawn) {
  std::vector<InstanceRange> ranges;
  for (const DrawRun& run : runs) {
    if (!touches_with_slack(run.bounds, tile) && !holds_always_drawn(run, always_drawn)) continue;
    // After a range ending at 100, a run starting at 116 is joined and one at 117 is not. Joining
    // also draws skipped instances in the gap. The 64-bit sum cannot wrap.
    if (!ranges.empty() && run.start <= static_cast<std::uint64_t>(ranges.back().end) + kJoinGap) {
      ranges.back().end = run.end;
    } else {
      ranges.push_back({run.start, run.end});
    }
  }
  return ranges;
}

std::vector<std::vector<InstanceRange>> tile_instance_ranges(
    std::span<const PixelBounds> tiles, std::span<const DrawRun> runs,
    std::span<const std::uint32_t> always_drawn) {
  std::vector<std::vector<InstanceRange>> lists;
  lists.reserve(tiles.size());
  for (const PixelBounds& tile : tiles)
    lists.push_back(tile_instance_ranges(tile, runs, always_drawn));
  return lists;
}

}  // namespace tarn
