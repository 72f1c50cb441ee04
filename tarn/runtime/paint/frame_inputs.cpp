#include "tarn/runtime/paint/frame_inputs.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "tarn-text/context.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/content/selection.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/paint_state.h"
#include "tarn/runtime/timers/timer_state.h"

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

void frame_text_upkeep(const PaintCx& px) {
  std::uint32_t pages = 0;
  for (const TextFlight& flight : px.paint.text_flights)
    pages |= flight_page_mask(flight.source_instances);
  const std::optional<std::chrono::nanoseconds> delay = px.text->frame_upkeep(pages);
  if (!delay) return;
  insert_wake_deadline(px.timers.deadlines,
                       px.motion.clock + std::chrono::duration<double>(*delay).count());
}

PaintFrameInputs read_frame_inputs(const PaintCx& px) {
  PaintFrameInputs in;
  in.selection_ranges = selection_node_ranges(px);
  in.physical_width = px.metrics.logical_width * px.metrics.scale_factor;
  in.physical_height = px.metrics.logical_height * px.metrics.scale_factor;
  return in;
}

}  // namespace tarn
