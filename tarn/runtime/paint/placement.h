#pragma once

#include <cstdint>
#include <optional>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/records/paint_record.h"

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

// What the placement of a node far out of view asks of the pass rather
// than of the node: asked once for a run of such nodes, whose placements
// write none of what it reads.
struct FarPassAsk {
  // A scale settles in the pass: its table would take the nodes' scales.
  bool scale_settles = false;
  // No node is pressed to a scale.
  bool press_unscaled = false;
  // No stick is set by a path and no loop runs: a node whose records ask
  // its placement for nothing is placed by its frame alone.
  bool records_alone = false;
  // Every node is present: none enters or leaves.
  bool all_present = false;
};

[[nodiscard]] FarPassAsk far_pass_ask(const PaintCx& px);

// `place_node` for a node the walk may pass over: one placed far enough
// out of view that no pixel snap reaches it, and with no anchor or scale
// of its own, whose placement writes nothing beyond `record`, into `place`
// (a fresh placement). False, with nothing written beyond `record` and
// `place`, for any other node. The snap reaches further than the view's
// margin (`in_view`): a node placed is out of view of the window through
// `clip`. `pass` is what the pass answers as the node is placed.
[[nodiscard]] bool place_far_node(const PaintCx& px, const FarPassAsk& pass, std::uint32_t index,
                                  const FrameRecord& frame, const Vec4& clip,
                                  const GrowthPaint& growth, PaintRecord& record,
                                  NodePlacement& place);

struct RetainedNode;

// A running pulse, keyframe cycle or sequence multiplies the node's
// opacity by its current sample, at the node's owner-clock time; 1 for
// any other node.
[[nodiscard]] float loop_opacity(const PaintCx& px, const RetainedNode& node);

// The hover factor the node hands its children: its own hover presence
// when it draws a background or lights up with a hover group, else its
// parent's.
[[nodiscard]] float handed_hover(const PaintCx& px, const RetainedNode& node, float parent_hover);

// The node's state opacity: its rest value (or the group-rest motion
// channel's), moving to its active value as far as `parent_hover` goes,
// and whole while focus is on or inside the node; 1 without an opacity
// pair.
[[nodiscard]] float state_opacity_term(const PaintCx& px, const RetainedNode& node,
                                       float parent_hover);

// Whether the node draws a box of its own: a visible background or border.
[[nodiscard]] bool draws_own_box(const PaintCx& px, std::uint32_t index);

}  // namespace tarn
