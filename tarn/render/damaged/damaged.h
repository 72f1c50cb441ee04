#pragma once

// What the GPU present path redraws when only part of a frame changed: the
// records grouped into runs that are drawn as units, the damage rectangles
// of the changed records, and per damage rectangle the record ranges to
// draw. Pure functions over the display list.

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "tarn-core/instance.h"
#include "tarn/render/render_loops.h"

namespace tarn {

// A rectangle of a frame to redraw and present, in device pixels; right
// and bottom are exclusive.
struct DamageRect {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t right = 0;
  uint32_t bottom = 0;
  friend bool operator==(const DamageRect&, const DamageRect&) = default;
};

struct PartialRedraw {
  std::vector<std::vector<InstanceRange>> ranges;  // per damage rectangle
  bool draws_whole_layer = false;                  // some range holds a whole layer run
  std::vector<DamageRect> rects;
};

// Fails with "open layer" when a layer scope is not closed.
base::Result<std::vector<DrawRun>> group_runs(std::span<const Instance> instances, uint32_t width,
                                              uint32_t height);

// `records`: for every changed index the previous and the current record,
// then the records found in only one of the two lists. At most four
// rectangles, each record's bounds grown by 2 px and merged with neighbours
// within 8 px.
std::vector<PixelBounds> present_damage_rects(std::span<const Instance> records, uint32_t width,
                                              uint32_t height);

// `changed` is sorted ascending. A run is drawn inside a rectangle when it
// touches the rectangle grown by 1 px or holds a changed record; ranges
// less than 17 records apart are bridged.
PartialRedraw plan_partial_redraw(std::span<const Instance> instances,
                                  std::span<const DrawRun> runs,
                                  std::span<const PixelBounds> damage,
                                  std::span<const uint32_t> changed);

}  // namespace tarn
