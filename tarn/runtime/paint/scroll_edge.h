#pragma once

// A scroll container in the paint walk: the soft edges its children
// inherit, the offset its content is drawn at, snapped to a sixty-fourth of
// a device pixel without flicker while a scroll reverses, and the soft line
// under a stuck first child where scrolled content fades out.

#include <cstdint>
#include <optional>

#include "tarn-core/instance.h"
#include "tarn/runtime/scroll/edge_fades.h"

namespace tarn {

class Scene;
struct DisplayList;
struct GrowthPaint;
struct MotionState;
struct PaintPassState;
struct PaintRecord;
struct RetainedNode;
struct RetainedTree;
struct ScrollServices;
struct ScrollState;
struct SoftClip;

// `v` on the fine grid of 64 steps per device pixel.
[[nodiscard]] float snap_to_fine_grid(float v, float device_scale);

// The vertical offset the content is drawn at for a scroll offset `y`,
// with the entry's paint snap state moved on; `at_bottom` when the content
// rests within half a point of `bottom`.
float paint_vertical_offset(ScrollState& entry, double y, std::optional<double> bottom,
                            float device_scale);

// What a scroll container's paint reads and writes: the retained tree, the
// scroll services, the motion scene, this pass's state and display list,
// and the window's scale.
struct ScrollPaintCx {
  const RetainedTree& tree;
  ScrollServices& scroll;
  const Scene& scene;
  const MotionState& motion;
  PaintPassState& pass;
  const DisplayList& display_list;
  float scale_factor = 1.0f;
};

// A node at the end of its own step, before its children are visited.
struct ScrollContainerNode {
  std::uint32_t index = 0;
  Vec4 rect;  // drawn edges, device pixels
};

// Narrows what the node's children inherit: `record`, the paint record they
// copy, and `visible`, the absolute clip they are culled against. A scroll
// container gives them its edge fades, moves their origin by its snapped
// offsets, writes what it painted into its scroll state entry and draws
// the line under its stuck first child; a growing row of this pass cuts
// them at its edges and fades them out at its moving bottom edge.
void paint_scroll_container(const ScrollPaintCx& cx, const ScrollContainerNode& node,
                            PaintRecord& record, SoftClip& visible);

// Whether `paint_scroll_container` changes anything for the node at
// `index`: it scrolls, or it is a growing row of this pass. Most nodes are
// neither, and the walk passes them over without the container step.
[[nodiscard]] bool narrows_as_container(const RetainedTree& tree, const GrowthPaint& growth,
                                        std::uint32_t index);

// A sticky node inherits the top edge its container's clip had before the
// line under it: `clip` is the clip it copied from `parent`.
void restore_sticky_top(const PaintPassState& pass, std::uint32_t parent, SoftClip& clip);

}  // namespace tarn
