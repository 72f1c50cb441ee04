#pragma once

// What a paint pass records of the slides it drew, so that the frames
// after it can move each slide's window without a pass.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tarn-core/instance.h"
#include "tarn/runtime/paint/records/paint_record.h"

namespace tarn {

// A box drawn inside a slide, in window device pixels, and whether the
// pass drew it.
struct SlideBox {
  Vec4 edges;  // x0, y0, x1, y1
  std::uint8_t painted = 0;

  friend bool operator==(const SlideBox&, const SlideBox&) = default;
};

enum class SlideCheck : std::uint8_t { Invalid = 0, Valid = 1, Untested = 2 };

// One slide the pass drew: a clipped node whose offset loops and whose
// one child loops back by as much, so that only the clip moves on screen.
struct SlideRecord {
  // One per descendant, filled when the slide closes.
  std::vector<SlideBox> visible_nodes;
  // One per glyph draw item of the texts painted while the slide is open.
  std::vector<SlideBox> text_boxes;
  std::uint32_t node = 0;
  std::uint32_t child = 0;
  std::uint32_t subtree_end = 0;  // the first node after the slide's subtree
  std::uint32_t first_instance = 0;
  std::uint32_t end_instance = 0;
  Vec4 base;  // left, top, right, bottom the moving window starts from
  Point reference;
  float extent_top = 0.0f;
  float extent_bottom = 0.0f;
  Point node_offset;
  Point offset_sum;  // the node's and its child's offsets at recording
  Point snapped_size;
  SoftClip inherited;
  std::array<float, 4> own_fades{};  // left, top, right, bottom; device pixels
  Vec4 window;
  float offset_scale = 1.0f;
  float device_scale = 1.0f;
  SlideCheck check = SlideCheck::Untested;
};

// Where a slide's window was based in one pass, so that the next pass
// keeps moving the same window instead of starting a new one.
struct SlideAnchor {
  Vec4 base;  // left, top, right, bottom
  std::uint64_t node_id = 0;
  Point reference;
  Point snapped_size;
  float extent_top = 0.0f;
  float extent_bottom = 0.0f;
  float offset_scale = 1.0f;
  float device_scale = 1.0f;
};

// The slides of one pass and the anchors two passes share.
struct SlideState {
  std::vector<SlideRecord> slides;
  std::optional<std::size_t> open;  // the slide whose subtree the walk is in
  std::vector<SlideAnchor> previous_anchors;
  std::vector<SlideAnchor> anchors;
  // The last anchor written, with its node.
  std::optional<SlideAnchor> candidate;
  std::uint32_t candidate_node = 0;

  // Empties this pass's slides; the anchors written by the last pass are
  // the ones this pass searches.
  void reset();
};

}  // namespace tarn
