#pragma once

#include <cstdint>
#include <optional>

namespace tarn {

struct PaintCx;
class Scene;
struct ContentPaintCx;
struct RetainedNode;

// The motion channel of a shape's trim window: the fractions of its
// length it is drawn between.
inline constexpr std::uint16_t kShapeTrimChannel = 95;

// The part of a shape drawn, as fractions of its stroked length: the trim
// window of a live trim track, drawn on as far as `reveal` says; none for
// the whole shape.
struct ShapeTrim {
  float start = 0.0f;
  float end = 1.0f;

  friend bool operator==(const ShapeTrim&, const ShapeTrim&) = default;
};
[[nodiscard]] std::optional<ShapeTrim> shape_trim(const Scene& scene, std::uint64_t node_id,
                                                  float reveal);

// The vector shape of a node's visual record: centred on the content box
// at the node's scale, or stretched over the box from its own size.
void paint_vector_shape(const PaintCx& px, const RetainedNode& node, const ContentPaintCx& cx);

}  // namespace tarn
