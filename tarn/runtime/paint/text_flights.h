#pragma once

// Text flights: a keyed text that moved to another place of the tree is
// drawn for a short while as its old Instances flying, scaling and fading
// out while the new text fades in at the same moving rectangle.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-motion/segment.h"
#include "tarn/runtime/paint/records/text_flight.h"

namespace tarn {

class Runtime;
struct MotionState;
struct RetainedTree;

// Progress in [0, 1] at `time`; with `linear` the short cross-fade of
// reduced motion, else the progress track.
[[nodiscard]] float text_flight_progress(const TextFlight& flight, double time, bool linear);

// Where an Instance lies: the placement's origin and width in points.
struct FlightPlacement {
  float x = 0.0f, y = 0.0f, width = 0.0f;
};

// An Instance drawn at `from` redrawn at `to`: moved and scaled by the
// width ratio, faded by `opacity` and clipped to `clip` (points) with the
// soft edges `fade_widths` (points, left, top, right, bottom).
[[nodiscard]] Instance remap_instance(const Instance& r, FlightPlacement from, FlightPlacement to,
                                      float device_scale, float opacity, const Vec4& clip,
                                      const std::array<float, 4>& fade_widths);

// After a commit: keeps a flight while some node of the tree that is not
// leaving is its destination; a flight whose destination never came would
// keep the frame loop running.
void retain_live_flights(std::vector<TextFlight>& flights, const RetainedTree& tree,
                         const MotionState& motion);

// The atlas pages the flights' old glyphs still sample, ascending: the
// text upkeep must not recycle them.
[[nodiscard]] std::vector<std::uint32_t> text_flight_pages(const std::vector<TextFlight>& flights);

}  // namespace tarn
