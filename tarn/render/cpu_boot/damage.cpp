/*
 * Turns a list of bins into at most kMaxCpuDamageRects pixel rectangles that together cover them.
 * Neighbours in a row become runs, equal runs in successive rows are stacked by add_run, and
 * merge_damage_rects joins pairs while there are too many, which may take in pixels of unlisted
 * bins. Runs and stacks form only if the bins come in ascending order.
 */
#include "tarn/render/cpu_boot/damage.h"

#include <algorithm>

#include "tarn/render/cpu_boot/bin.h"

namespace tarn {
namespace {

int64_t area(const PixelBounds& r) {
  return int64_t{r.x1 - r.x0} * (r.y1 - r.y0);
}

PixelBounds unite_bounds(const PixelBounds& a, const PixelBounds& b) {
  return PixelBounds{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                     std::max(a.y1, b.y1)};
}

void add_run(std::vector<PixelBounds>& rects, uint32_t row, uint32_t c0, uint32_t c1,
             uint32_t width, uint32_t height) {
  const auto x0 = static_cast<int32_t>(c0 * kBinWidth);
  const auto x1 = static_cast<int32_t>(std::min(width, (c1 + 1) * kBinWidth));
  const auto y0 = static_cast<int32_t>(row * kBinHeight);
  const auto y1 = static_cast<int32_t>(std::min(height, row * kBinHeight + kBinHeight));
  for (PixelBounds& r : rects) {
    // Extends a rectangle only if it has the same columns and ends where this row starts.
    if (r.x0 == x0 && r.x1 == x1 && r.y1 == y0) {
      r.y1 = static_cast<int32_t>(std::min<int64_t>(height, int64_t{y0} + kBinHeight));
      return;
    }
  }
  rects.push_back({x0, y0, x1, y1});
}

}  // namespace

std::vector<PixelBounds> damage_rects_from_bins(std::span<const uint32_t> bins, uint32_t across,
                                                uint32_t width, uint32_t height) {
  std::vector<PixelBounds> rects;
  size_t i = 0;
  while (i < bins.size()) {
    const uint32_t row = bins[i] / across;
    const uint32_t c0 = bins[i] % across;
    uint32_t c1 = c0;
    size_t j = i + 1;
    // The row check matters at the edge: with 20 across, bins 19 and 20 are consecutive but lie in
    // different rows.
    while (j < bins.size() && bins[j] == bins[j - 1] + 1 && bins[j] / across == row) {
      c1 = bins[j] % across;
      ++j;
    }
    add_run(rects, row, c0, c1, width, height);
    i = j;
  }
  merge_damage_rects(rects);
  return rects;
}

void merge_damage_rects(std::vector<PixelBounds>& rects) {
  while (rects.size() > kMaxCpuDamageRects) {
    size_t best_i = 0;
    size_t best_j = 1;
    int64_t best = INT64_MAX;
    for (size_t i = 0; i < rects.size(); ++i) {
      for (size_t j = i + 1; j < rects.size(); ++j) {
        // Pixels the union adds; overlap would make it negative, hence the 0.
        const int64_t cost = std::max<int64_t>(
            area(unite_bounds(rects[i], rects[j])) - area(rects[i]) - area(rects[j]), 0);
        if (cost < best) {
          best = cost;
          best_i = i;
          best_j = j;
        }
      }
    }
    rects[best_i] = unite_bounds(rects[best_i], rects[best_j]);
    // best_j is greater than best_i, so this never overwrites the merged rectangle.
    rects[best_j] = rects.back();
    rects.pop_back();
  }
}

}  // namespace tarn
