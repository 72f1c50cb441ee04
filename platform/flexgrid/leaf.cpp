#include <algorithm>

#include "platform/flexgrid/box.h"

namespace flexgrid {

using box::OptSize;

// A box without children: its size comes from its style, else from its
// measured content plus padding and border (CSS Sizing 3 §5). A measure
// gives known sizes back as they are, so a leaf whose sizes are both known
// is not measured.
LayoutOutput layout_leaf(const BoxStyle& style, const LayoutRequest& request, Measure* measure) {
  if (request.mode == RunMode::Hidden) return {};
  const box::OwnBox own = box::resolve_own_box(style, request);
  const auto& [insets, pb, sizes, known, ratio_height] = own;
  if (request.mode == RunMode::SizeOnly && known.width && known.height) {
    return LayoutOutput::of_size({*known.width, *known.height});
  }

  Size<float> content{0.0f, 0.0f};
  // Only a measure reads the space: a leaf without one takes its size from
  // its style and the known sizes alone.
  Size<AvailableSpace> available;
  const OptSize inner_known = own.inner_known();
  if (measure != nullptr) {
    available =
        box::inner_available(request, known, pb, box::margin_sum(style, request.parent.width));
    content = inner_known.width && inner_known.height
                  ? Size<float>{*inner_known.width, *inner_known.height}
                  : measure->measure(inner_known, available);
  }
  Size<float> size{known.width.value_or(content.width + pb.width),
                   known.height.value_or(content.height + pb.height)};
  if (!known.width) {
    float clamped = box::clamp(size.width, sizes.min.width, sizes.max.width);
    // Content clamped to another width is laid out again at that width.
    if (clamped != size.width && measure != nullptr) {
      content =
          measure->measure({std::max(clamped - pb.width, 0.0f), inner_known.height}, available);
      if (!known.height) size.height = content.height + pb.height;
    }
    size.width = clamped;
  }
  if (style.aspect_ratio && *style.aspect_ratio > 0 && !known.width && !known.height &&
      measure == nullptr) {
    size.height = size.width / *style.aspect_ratio;
  }
  if (!known.height) size.height = box::clamp(size.height, sizes.min.height, sizes.max.height);

  LayoutOutput out = LayoutOutput::of_size(size);
  // CSS 2 §8.3.1: an empty block in flow lets its margins collapse through,
  // unless it is a scroll container, which starts its own formatting
  // context. A measured leaf stands for a text's line boxes, which are
  // in-flow content even when they have no height (§9.4.2).
  out.margins_collapse_through = style.display == Display::Block && measure == nullptr &&
                                 !box::is_scroll_container(style) &&
                                 request.collapse_margins.start && request.collapse_margins.end &&
                                 size.height == 0 && pb.height == 0;
  out.content_size = {std::max(size.width, content.width + pb.width),
                      std::max(size.height, content.height + pb.height)};
  return out;
}

}  // namespace flexgrid
