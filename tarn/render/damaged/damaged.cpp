/*
 * Works out what a partial redraw covers. group_runs cuts the display list into units that cannot
 * be split, present_damage_rects reduces the bounds of changed records to a few rectangles, and
 * plan_partial_redraw combines both into record ranges per rectangle. The functions keep no state;
 * the runs passed to the plan must come from the same list as the instances.
 */
#include "tarn/render/damaged/damaged.h"

#include <algorithm>

namespace tarn {
namespace {

constexpr size_t kMaxPresentRects = 4;
constexpr int32_t kDamageGrowth = 2;
constexpr int32_t kMergeReach = 8;

// Both must be non-empty, as the corners of an empty one would stretch the result; callers test
// for that first.
PixelBounds unite(const PixelBounds& a, const PixelBounds& b) {
  return PixelBounds{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                     std::max(a.y1, b.y1)};
}

// Holds for overlap and for gaps up to 8 px on both axes: a right edge at 10 is near a left edge
// at 18, not at 19.
bool near(const PixelBounds& a, const PixelBounds& b) {
  return a.x0 <= b.x1 + kMergeReach && b.x0 <= a.x1 + kMergeReach && a.y0 <= b.y1 + kMergeReach &&
         b.y0 <= a.y1 + kMergeReach;
}

void swap_remove(std::vector<PixelBounds>& list, size_t index) {
  list[index] = list.back();
  list.pop_back();
}

void add_damage(std::vector<PixelBounds>& rects, PixelBounds rect) {
  // Repeats because the united rectangle may reach others that neither part reached. Each pass
  // removes one from the list, so it ends, and no two rectangles left are near each other.
  for (;;) {
    const auto hit = std::find_if(rects.begin(), rects.end(),
                                  [&](const PixelBounds& r) { return near(rect, r); });
    if (hit == rects.end()) break;
    rect = unite(rect, *hit);
    swap_remove(rects, static_cast<size_t>(hit - rects.begin()));
  }
  rects.push_back(rect);
}

}  // namespace

base::Result<std::vector<DrawRun>> group_runs(std::span<const Instance> instances, uint32_t width,
                                              uint32_t height) {
  std::vector<DrawRun> runs;
  uint32_t depth = 0;
  for (uint32_t i = 0; i < instances.size(); ++i) {
    const Instance& r = instances[i];
    const PixelBounds bounds = instance_pixel_bounds(r, width, height);
    // Outside a layer a record is a run of its own, even a stray ScopeEnd, so depth never drops
    // below zero. Box, Layer, Box, ScopeEnd, Box gives [0, 1), [1, 4), [4, 5).
    if (depth == 0) {
      runs.push_back({i, i + 1, bounds});
      if (kind_of(r) == InstanceKind::Layer) depth = 1;
      continue;
    }
    DrawRun& run = runs.back();
    if (!bounds.empty()) run.bounds = run.bounds.empty() ? bounds : unite(run.bounds, bounds);
    run.end = i + 1;
    const std::optional<InstanceKind> kind = kind_of(r);
    if (kind == InstanceKind::Layer) ++depth;
    if (kind == InstanceKind::ScopeEnd) --depth;
  }
  if (depth > 0) return base::err("open layer");
  return runs;
}

std::vector<PixelBounds> present_damage_rects(std::span<const Instance> records, uint32_t width,
                                              uint32_t height) {
  std::vector<PixelBounds> rects;
  const auto w = static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX));
  const auto h = static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX));
  for (const Instance& r : records) {
    const PixelBounds b = instance_pixel_bounds(r, width, height);
    if (b.empty()) continue;
    add_damage(rects,
               PixelBounds{std::max(b.x0 - kDamageGrowth, 0), std::max(b.y0 - kDamageGrowth, 0),
                           std::min(b.x1 + kDamageGrowth, w), std::min(b.y1 + kDamageGrowth, h)});
  }
  // The last two are united however far apart they lie, until four remain.
  while (rects.size() > kMaxPresentRects) {
    const PixelBounds last = rects.back();
    rects.pop_back();
    rects.back() = unite(rects.back(), last);
  }
  return rects;
}

PartialRedraw plan_partial_redraw(std::span<const Instance> instances,
                                  std::span<const DrawRun> runs,
                                  std::span<const PixelBounds> damage,
                                  std::span<const uint32_t> changed) {
  PartialRedraw plan;
  for (const PixelBounds& d : damage) {
    plan.ranges.push_back(tile_instance_ranges(d, runs, changed));
    // A negative edge would wrap to a huge value in the unsigned rectangle, so -3 becomes 0.
    const auto edge = [](int32_t v) { return static_cast<uint32_t>(std::max(v, 0)); };
    plan.rects.push_back({edge(d.x0), edge(d.y0), edge(d.x1), edge(d.y1)});
  }
  for (const DrawRun& run : runs) {
    if (run.start >= instances.size() || kind_of(instances[run.start]) != InstanceKind::Layer)
      continue;
    for (const auto& ranges : plan.ranges) {
      for (const InstanceRange& range : ranges) {
        // The range must hold the run from its Layer record to its end; one such range in any
        // rectangle sets the flag for the whole plan.
        if (range.start <= run.start && range.end >= run.end) plan.draws_whole_layer = true;
      }
    }
  }
  return plan;
}

}  // namespace tarn
