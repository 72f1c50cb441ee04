#pragma once

// Drawing the text flights after the paint pass: the old text moving and
// fading out, the new text fading in at the same moving rectangle.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn-text/measure.h"
#include "tarn/runtime/paint/records/text_flight.h"

namespace tarn {

struct PaintCx;
struct RetainedNode;

// Where a node's text sits inside the node, in points: its box, from the
// ink's left edge over the ink's width and one line high, and the origin
// its layout is drawn from.
struct FlightTextBox {
  FlightRect box;
  float origin_x = 0.0f, origin_y = 0.0f;
};

// The first node, in list order, that the key path names.
[[nodiscard]] std::optional<std::uint32_t> first_key_path_node(std::span<const RetainedNode> nodes,
                                                               std::string_view key_path);

// `bounds` is the node's painted rectangle, points.
[[nodiscard]] FlightTextBox flight_text_box(const RetainedNode& node, const MeasuredText& text,
                                            const FlightRect& bounds, float device_scale);

// The glyph records of node `index`'s laid-out text drawn from (x, y)
// (points) in its own colour at full strength, appended to `out`.
void text_glyph_instances(const PaintCx& px, std::uint32_t index, float x, float y,
                          std::vector<Instance>& out);

// After the paint pass: draws every flight whose destination is laid out,
// on top of everything else, and ends the flights that arrived or whose
// destination is no single-layout text any more. True while flights
// remain.
bool paint_text_flights(const PaintCx& px);

}  // namespace tarn
