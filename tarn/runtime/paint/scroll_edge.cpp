#include "tarn/runtime/paint/scroll_edge.h"

#include <algorithm>
#include <cmath>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/paint/clip.h"
#include "tarn/runtime/paint/pixel_snap.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/paint_record.h"
#include "tarn/runtime/paint/records/pass_state.h"
#include "tarn/runtime/paint/scroll_reads.h"
#include "tarn/runtime/scroll/bottom_follow.h"
#include "tarn/runtime/scroll/row_growth.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

constexpr float kHoldSlack = 1.0f / 64.0f;
constexpr double kBottomSlack = 0.5;
constexpr float kUnitScaleSlack = 1e-5f;

std::int8_t direction_of(float delta) {
  if (std::isnan(delta)) return 0;
  return delta < 0.0f ? -1 : 1;
}

bool holds(const ScrollState& entry) {
  const PaintSnap& snap = entry.paint_snap;
  return entry.follow_mode == FollowMode::FollowsEnd &&
         (snap.tag == PaintSnap::Tag::Holding ||
          (snap.tag == PaintSnap::Tag::Normal && snap.follow));
}

Vec4 as_vec(const std::array<float, 4>& a) {
  return {a[0], a[1], a[2], a[3]};
}

// Content dissolves at the container's edges where it can scroll on.
void merge_edge_fades(const ScrollPaintCx& cx, const RetainedNode& n, float scale,
                      PaintRecord& record, SoftClip& visible) {
  SoftClip& current = record.clip.current;
  const Vec4& c = current.clip;
  const EdgeFadesResult f = scroll_edge_fades(cx.scroll.states, n, {}, {c.x, c.y, c.z, c.w},
                                              cx.scale_factor * scale, false, 0.0);
  const Vec4 starts = as_vec(f.clip);
  const Vec4 widths = as_vec(f.fades);
  merge_clip_fades(current.fade_widths, current.fade_starts, starts, widths);
  merge_clip_fades(visible.fade_widths, visible.fade_starts, starts, widths);
}

// A growing row's content ends at its animated bottom edge, where it fades
// out, and while it runs ahead of the row, at its top edge too. A NaN clip
// edge takes the row's.
void cut_at_row(const Vec4& rect, float width, bool overhangs, SoftClip& clip) {
  clip.clip.w = std::fmin(clip.clip.w, rect.w);
  if (overhangs) clip.clip.y = std::fmax(clip.clip.y, rect.y);
  merge_clip_fades(clip.fade_widths, clip.fade_starts, rect, {0.0f, 0.0f, 0.0f, width});
}

void apply_row_fade(const ScrollPaintCx& cx, const ScrollContainerNode& node, PaintRecord& record,
                    SoftClip& visible) {
  const GrowthPaint& growth = cx.pass.growth;
  const float fade = growth.row_fade[node.index];
  if (!(fade >= 0.0f)) return;
  const float width = growth_band(growth, node.index, cx.scale_factor);
  const bool overhangs = std::ranges::any_of(
      growth.row_overhangs, [&](const RowOverhang& o) { return o.row == node.index; });
  cut_at_row(node.rect, width, overhangs, record.clip.current);
  cut_at_row(node.rect, width, overhangs, visible);
}

// The children's origin moves by the container's offsets, snapped to the
// fine grid; the entry learns what was painted.
// A pinned container that follows its end is drawn where its bottom
// child's motion has got to.
void shift_content(const ScrollPaintCx& cx, std::uint32_t index, PaintRecord& record) {
  const RetainedNode& n = cx.tree.nodes[index];
  ScrollState* entry = cx.scroll.states.find(n.node_id);
  if (entry == nullptr) return;
  const float s = cx.scale_factor;
  const EndShift shift =
      pinned_end_shift(FollowCx{cx.tree, cx.motion}, *entry, index, n.laid_rect[3]);
  const float y = paint_vertical_offset(*entry, shift.shifts ? shift.offset : entry->y,
                                        scroll_bottom_position(cx.scroll.states, n.node_id), s);
  const double x = entry->x_reversed ? -entry->x : entry->x;
  entry->painted_x = snap_to_fine_grid(static_cast<float>(x), s);
  record.origin_y -= y;
  record.offset_y -= y;
  record.origin_x -= entry->painted_x;
  record.offset_x -= entry->painted_x;
}

// The inset of a first child that sticks to its container's top with a
// line under it; none for any other child.
std::optional<float> sticky_line_inset(const ScrollPaintCx& cx, const RetainedNode& child) {
  const std::optional<StickySpec> spec = sticky_spec_of(cx.scroll.sticky, child);
  if (!spec || spec->edge != StickyEdge::Top || (spec->mode & StickySpec::kNoLine) != 0) {
    return std::nullopt;
  }
  return spec->inset;
}

// The line drawn without sub-pixel drift: the header's bottom edge, snapped
// as the header's own box is.
float snapped_line(float line, float height, float origin) {
  const PixelSnap snap =
      pixel_snap_rect({0.0f, line - height, 0.0f, line}, {0, 0}, {0, 0}, {0.0f, origin}, nullptr);
  return snap.rect[3];
}

struct StickyLinePlace {
  float line = 0.0f;  // device pixels
  EdgeFadeWidth fade;
};

// Where the line under the container's stuck first child lies while the
// child is pushed from its place, when the container fades content under
// it.
std::optional<StickyLinePlace> sticky_line_place(const ScrollPaintCx& cx,
                                                 const ScrollContainerNode& node,
                                                 const PaintRecord& record) {
  const std::uint32_t child = node.index + 1;
  if (!cx.scroll.sticky.on || child >= cx.tree.nodes.size() ||
      cx.tree.nodes[child].parent != node.index) {
    return std::nullopt;
  }
  const RetainedNode& c = cx.tree.nodes[child];
  const std::optional<float> inset = sticky_line_inset(cx, c);
  if (!inset) return std::nullopt;
  const std::optional<ScrollContainerView> view =
      scroll_container_view(cx.tree, cx.display_list, child, false);
  const FrameRecord* frame = cx.scene.frame_record(c.node_id);
  if (!view || view->container != node.index || !view->edge_fades || !frame) return std::nullopt;
  const EdgeFades& fades = (*cx.tree.nodes[node.index].semantics)->edge_fades;
  if (!fades.fade_under_sticky) return std::nullopt;

  // Where the child sits unstuck, without its own offset motion.
  const auto motion = cx.scene.value(c.node_id, prop::kOffset);
  float h = frame->y - (motion ? (*motion)[1] : 0.0f) + record.offset_y;
  float e = frame->height;
  const GrowthPaint& growth = cx.pass.growth;
  h += growth.row_shift[child];
  if (growth.row_extent[child] >= 0.0f) e = growth.row_extent[child];
  const float top = view->start + *inset;
  const float push = std::max(0.0f, std::min(top - h, view->end - (h + e)));
  if (!(push > 0.0f) || e > view->end + cx.tree.nodes[node.index].insets[3] - top)
    return std::nullopt;

  const float s = cx.scale_factor;
  StickyLinePlace place;
  place.fade = sticky_edge_fade(fades, fades.length * record.scale * s, push, record.scale * s);
  if (place.fade.width == 0.0f) return std::nullopt;
  place.line = (record.scale * (h + push + e) + record.scale_shift_y) * s;
  const bool on_grid = record.unsnapped == 0 && record.rotation == 0 &&
                       std::fabs(record.scale - 1.0f) <= kUnitScaleSlack &&
                       (frame->flags & (frame_flag::kChanged | frame_flag::kParentChanged)) == 0;
  if (on_grid) place.line = snapped_line(place.line, e * s, record.origin_y * s);
  return place;
}

// Content scrolled up under the stuck child is cut at the child's lower
// line, with a soft top edge; the child itself takes back the edge it cut.
void cut_under_sticky(const ScrollPaintCx& cx, const ScrollContainerNode& node,
                      PaintRecord& record) {
  const std::optional<StickyLinePlace> place = sticky_line_place(cx, node, record);
  if (!place) return;
  SoftClip& clip = record.clip.current;
  cx.pass.sticky_lines.push_back({node.index, clip.clip.y});
  const float line = place->line;
  const float w = place->fade.width;
  clip.clip.y = std::isnan(clip.clip.y) ? line : std::max(clip.clip.y, line);
  clip.fade_widths.y = w;
  clip.fade_starts.y = line - place->fade.start_opacity * fade_magnitude(w);
}

}  // namespace

float snap_to_fine_grid(float v, float device_scale) {
  const float g = 64.0f * device_scale;
  return std::round(v * g) / g;
}

float paint_vertical_offset(ScrollState& entry, double y, std::optional<double> bottom,
                            float device_scale) {
  entry.at_bottom = bottom && std::abs(y - *bottom) < kBottomSlack ? 1 : 0;
  PaintSnap& snap = entry.paint_snap;
  const float v = static_cast<float>(y) + entry.y_displacement;
  const float p = snap_to_fine_grid(v, device_scale);
  const bool fresh = snap.tag == PaintSnap::Tag::None;
  const float last = fresh ? 0.0f : snap.last;
  const std::int8_t d = fresh ? direction_of(p) : direction_of(p - last);
  if (!fresh && holds(entry) && p != snap_to_fine_grid(static_cast<float>(entry.y), device_scale) &&
      d == -snap.direction && std::abs(v - last) * device_scale < kHoldSlack) {
    snap.tag = PaintSnap::Tag::Holding;
    entry.painted_y = last;
    return last;
  }
  if (p == last) {
    snap.follow = !fresh && (snap.follow || snap.tag == PaintSnap::Tag::Holding);
  } else {
    snap.direction = d;
    snap.follow = entry.follow_mode == FollowMode::FollowsEnd;
  }
  snap.tag = PaintSnap::Tag::Normal;
  snap.last = p;
  entry.painted_y = p;
  return p;
}

// While no row grows, the fades hold their defaults, and the tree's
// summary answers whether the node scrolls: a far run asks this of every
// node, and reads neither the fade nor the node's semantics record.
bool narrows_as_container(const RetainedTree& tree, const GrowthPaint& growth,
                          std::uint32_t index) {
  return node_scrolls(tree, index) || (!growth.at_defaults && growth.row_fade[index] >= 0.0f);
}

void paint_scroll_container(const ScrollPaintCx& cx, const ScrollContainerNode& node,
                            PaintRecord& record, SoftClip& visible) {
  const RetainedNode& n = cx.tree.nodes[node.index];
  const bool container = scrolls(n);
  if (container) merge_edge_fades(cx, n, record.scale, record, visible);
  apply_row_fade(cx, node, record, visible);
  if (!container) return;
  shift_content(cx, node.index, record);
  cut_under_sticky(cx, node, record);
}

void restore_sticky_top(const PaintPassState& pass, std::uint32_t parent, SoftClip& clip) {
  for (const StickyLine& line : pass.sticky_lines) {
    if (line.container != parent) continue;
    clip.clip.y = line.top;
    return;
  }
}

}  // namespace tarn
