/*
 * Keeps the grouped runs of a display list between frames. While list number and size match,
 * display_runs only widens the bounds of runs with changed records; otherwise it groups the list
 * again. A change to the scopes or the record count needs a new list number, since a hit leaves
 * the grouping as it was.
 */
#include "tarn/render/damaged/span_cache.h"

#include <algorithm>
#include <iterator>

#include "tarn/render/damaged/damaged.h"

namespace tarn {
namespace {

void grow_changed_runs(std::vector<DrawRun>& runs, std::span<const Instance> instances,
                       std::span<const std::uint32_t> changed, std::uint32_t width,
                       std::uint32_t height) {
  for (const std::uint32_t i : changed) {
    if (i >= instances.size()) continue;
    const PixelBounds b = instance_pixel_bounds(instances[i], width, height);
    if (b.empty()) continue;
    // Runs are sorted by start, so the one before the first later start holds i: with starts 0, 1
    // and 4, record 3 falls in the run at 1.
    const auto after = std::ranges::upper_bound(runs, i, {}, &DrawRun::start);
    if (after == runs.begin()) continue;
    PixelBounds& run = std::prev(after)->bounds;
    run = run.empty() ? b
                      : PixelBounds{std::min(run.x0, b.x0), std::min(run.y0, b.y0),
                                    std::max(run.x1, b.x1), std::max(run.y1, b.y1)};
  }
}

}  // namespace

const std::optional<std::vector<DrawRun>>& display_runs(SpanCache& cache, std::uint64_t list,
                                                        std::span<const Instance> instances,
                                                        std::span<const std::uint32_t> changed,
                                                        std::uint32_t width, std::uint32_t height) {
  if (cache.filled && cache.list == list && cache.width == width && cache.height == height) {
    ++cache.hits;
    if (cache.runs) grow_changed_runs(*cache.runs, instances, changed, width, height);
    return cache.runs;
  }
  cache.filled = true;
  cache.list = list;
  cache.width = width;
  cache.height = height;
  auto runs = group_runs(instances, width, height);
  // A failed grouping is kept as well, so later hits return none without scanning again.
  cache.runs = runs ? std::optional(std::move(*runs)) : std::nullopt;
  return cache.runs;
}

}  // namespace tarn
