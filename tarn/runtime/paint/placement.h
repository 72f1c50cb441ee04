#pragma once

#include <cstdint>
#include <optional>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/paint_record.h"

namespace tarn {

struct PaintCx;
struct FrameRecord;
struct GrowthPaint;

// Where and how strongly one node draws, from its scene frame and the
// record its parent handed down.
struct NodePlacement {
  Vec4 edges;                 // x0, y0, x1, y1 in device pixels
  float inherited = 1.0f;     // the parent's opacity factor
  float node_opacity = 1.0f;  // the node's own
  float composed = 1.0f;      // both, within 0..1
  float loop = 1.0f;          // the sample of a loop that fades the node
  float own_scale = 1.0f;
  float margin = 0.0f;  // what the node's blur paints beyond its edges
  bool snapped = false;
  // An anchored node whose anchor was never found: it and its subtree are
  // not drawn.
  bool suppressed = false;
  // How far a sticky node is displaced to stay in its container's band.
  std::optional<float> stuck;
};

// Places the node and refines `record` (a copy of its parent's) into the
// node's own: offsets, opacity, scale, blur, hover, and the snap its
// children may align to. `clip` is the current clip, for the snap test;
// `growth` moves and sizes the rows of growing lists.
[[nodiscard]] NodePlacement place_node(const PaintCx& px, std::uint32_t index,
                                       const FrameRecord& frame, const Vec4& clip,
                                       const GrowthPaint& growth, PaintRecord& record);

// Whether the node draws a box of its own: a visible background or border.
[[nodiscard]] bool draws_own_box(const PaintCx& px, std::uint32_t index);

}  // namespace tarn
