#pragma once

// Slides: a clipped node whose offset loops sideways while its one child
// loops back by as much, so that the content stays where it is and only
// the clip sweeps across it (shimmer bars, marquee reveals). The pass
// records every slide it can describe that way; between passes the frame
// loop moves each slide's clip and fade in the recorded records instead of
// painting again.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/records/paint_record.h"
#include "tarn/runtime/paint/records/slide_state.h"

namespace tarn {

struct PaintCx;

// Whether the node may be a slide: it has children, clips them, and its
// offset loop runs.
[[nodiscard]] bool slide_shape(const PaintCx& px, std::uint32_t node);

// Whether frames drawn without a paint pass move the node: a slide, whose
// window they sweep, or the content it slides over (its first child,
// looping its offset back). Paint leaves both at their exact places, so
// that its frames and those agree.
[[nodiscard]] bool moved_by_slide(const PaintCx& px, std::uint32_t node);

// What the walk knows of a node when it clips the node's content.
struct SlideClipInputs {
  Vec4 clip;      // the rectangle the node would clip with, device pixels
  Vec4 own_rect;  // the node's rectangle, edges in points
  float walk_left = 0.0f;
  float walk_right = 0.0f;
  float offset_scale = 1.0f;  // the node's accumulated scale
};

// The clip a slide's content is cut by while it is painted: the window
// moved from the anchor the last pass left, so that a slide whose width
// barely differs from its snapped width keeps exactly that width and its
// edges do not shimmer. Anything but a slide keeps `in.clip`.
[[nodiscard]] Vec4 slide_clip_at_paint(const PaintCx& px, std::uint32_t node,
                                       const SlideClipInputs& in);

// A node whose own drawing is done, before its first child is visited.
struct SlideCandidate {
  std::uint32_t node = 0;
  const PaintRecord* parent = nullptr;  // none for a root
  SoftClip clip;                        // the clip the node inherits
  Vec4 own_rect;                        // edges in points, as the paint-time clip took it
  Vec4 bounds;                          // edges in device pixels
  float offset_scale = 1.0f;
};

// Whether the pass may record any slide: motion is not reduced and a loop
// runs. Without one no node is a candidate, so the walk asks nothing more.
[[nodiscard]] bool slides_possible(const PaintCx& px);

// Records the candidate as a slide, or writes why it cannot be one as the
// pass's refusal text; passes silently over nodes that are no candidates.
void record_slide(const PaintCx& px, const SlideCandidate& c);

// Closes the open slide when `node` lies outside its subtree.
void close_slide_before(const PaintCx& px, std::uint32_t node);
// Closes the open slide at the current display-list length.
void close_slide(const PaintCx& px);

// Where text paint appends the boxes of its draw items while a slide is
// open; none otherwise.
[[nodiscard]] std::vector<SlideBox>* open_slide_text_boxes(SlideState& state);

// One slide's clip and packed fade for the next frame.
struct SlideWindow {
  Vec4 clip;
  UVec4 fade;

  friend bool operator==(const SlideWindow&, const SlideWindow&) = default;
};

// The window of every recorded slide at `frame_time` (motion time), in
// slide order, or why a paint pass is needed.
using SlideUpdate = std::variant<std::vector<SlideWindow>, std::string_view>;
[[nodiscard]] SlideUpdate slide_update(const PaintCx& px, double frame_time);

// Writes the windows into the slides' records, appending every record
// index written; gives the number of slides written.
std::size_t slide_apply(std::span<const SlideRecord> slides, std::span<const SlideWindow> windows,
                        std::vector<Instance>& instances, std::vector<std::uint32_t>& touched);

}  // namespace tarn
