#include "tarn/runtime/paint/frame_inputs.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "tarn-text/context.h"
#include "tarn/runtime/paint/content/selection.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

std::uint32_t flight_page_mask(std::span<const Instance> captured) {
  std::uint32_t mask = 0;
  for (const Instance& r : captured) {
    if (r.params.y != static_cast<float>(InstanceKind::Glyph)) continue;
    const float z = r.params.z;
    // Negative and NaN pages read as 0; anything past 31 as 31.
    const std::uint32_t page = z > 31.0f ? 31u : (z >= 0.0f ? static_cast<std::uint32_t>(z) : 0u);
    mask |= 1u << page;
  }
  return mask;
}

void insert_wake_deadline(std::vector<double>& deadlines, double at) {
  const auto place =
      std::lower_bound(deadlines.begin(), deadlines.end(), at,
                       [](double a, double b) { return std::strong_order(a, b) < 0; });
  if (place != deadlines.end() && *place == at) return;
  deadlines.insert(place, at);
}

void run_text_upkeep(Runtime& rt, std::uint32_t pages) {
  const std::optional<std::chrono::nanoseconds> delay = rt.texts.text->frame_upkeep(pages);
  if (!delay) return;
  insert_wake_deadline(rt.timers.deadlines,
                       rt.motion.clock + std::chrono::duration<double>(*delay).count());
}

PaintFrameInputs read_frame_inputs(const Runtime& rt) {
  PaintFrameInputs in;
  in.selection_ranges = selection_node_ranges(rt);
  in.physical_width = rt.metrics.logical_width * rt.metrics.scale_factor;
  in.physical_height = rt.metrics.logical_height * rt.metrics.scale_factor;
  return in;
}

}  // namespace tarn
