/*
 * Walks the retained nodes in index order and turns each into drawing records. A visit starts from
 * a copy of its parent's paint record, works placement, clip and opacity into it, draws
 * decorations and then content, and stores the result for its children to start from. Parents must
 * therefore come before their children in the node list. A subtree copied from the last frame
 * moves the walk's resume index past its nodes.
 */
#include "tarn/runtime/paint/walk.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tarn-motion/scene/scene.h"
#include "tarn/runtime/names.h"
#include "tarn/runtime/paint/build/primitives/decorations.h"
#include "tarn/runtime/paint/clip.h"
#include "tarn/runtime/paint/content/content.h"
#include "tarn/runtime/paint/content/overflow_box.h"
#include "tarn/runtime/paint/display_list.h"
#include "tarn/runtime/paint/placement.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

namespace {

constexpr PropId kBorderColorChannel = 65;

float clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

bool is_child_of(const Runtime& rt, std::uint32_t child, std::uint32_t parent) {
  // The last node has no successor, hence the bounds test; a root's empty parent compares unequal
  // to any index.
  return child < rt.nodes.size() && rt.nodes[child].parent == parent;
}

Vec4 as_rect(const Vec4& edges) {
  return {edges.x, edges.y, edges.z - edges.x, edges.w - edges.y};
}

// One node's visit, from the record its parent handed down to the record
// it hands its children.
class NodeVisit {
 public:
  NodeVisit(Runtime& rt, PaintPass& pass, std::uint32_t index)
      : rt_(rt), pass_(pass), list_(rt.display_list), index_(index), node_(rt.nodes[index]) {}

  void run() {
    // The closing steps come before every early return, so a hidden node, or one without a frame
    // record, still ends what earlier nodes left open.
    keep_close_subtrees(rt_, pass_.keep, pass_.layers, node_.parent, pass_.draw_items);
    close_scopes_outside(list_, pass_.layers, rt_.nodes, index_);
    note_cycle_node();
    keep_record_entry(rt_, pass_.keep, index_, pass_.draw_items);
    const std::optional<FrameRecord> frame = rt_.scene.frame_record(node_.node_id);
    if (!frame) return;
    frame_ = *frame;
    if (!inherit_record()) return;
    take_first_child_opacity();
    // Placement follows the first child's opacity because it is handed the record, and the copy
    // test below is given the record as placement leaves it.
    place_ = place_node(rt_, index_, frame_, record_.clip.current.clip, record_);
    if (copy_kept_subtree()) return;
    list_.drawn.push_back(index_);
    settle_clip();
    open_group_scope();
    if (!skipped()) {
      paint_node_decorations();
      paint_node_content();
    }
    store();
  }

 private:
  void note_cycle_node() {
    PaintCycleState& cycles = rt_.paint_pass.cycles;
    cycles.node = index_;
    // Taken before the node appends anything, so it is the index its first instance would get.
    cycles.node_first_instance = list_.instances.size();
  }

  // A subtree nothing of which changed since the last frame is copied
  // from its lists, and the walk passes over it.
  bool copy_kept_subtree() {
    const std::uint32_t copied =
        keep_copy_subtree(rt_, pass_.keep, index_, record_, pass_.draw_items);
    if (copied == 0) return false;
    // The count includes the node itself: a copy of 4 nodes at index 10 sets 14, and the walk
    // resumes there.
    pass_.skip_until = index_ + copied;
    return true;
  }

  // A hidden subtree draws nothing; its nodes keep the parent's record.
  bool inherit_record() {
    record_ = node_.parent ? list_.records[*node_.parent] : root_paint_record(0.0f);
    if (record_.hidden == 0) return true;
    // Storing the hidden record is what hides the deeper levels, since each child reads its
    // parent's row.
    list_.records[index_] = record_;
    return false;
  }

  // The pending opacity a parent leaves for its first child alone.
  void take_first_child_opacity() {
    // The first child directly follows its parent in node order, so under parent 7 only node 8
    // takes the factor. A pending 0.5 turns an opacity of 0.8 into 0.4.
    if (record_.first_child_opacity < 1.0f && node_.parent && *node_.parent + 1 == index_) {
      record_.opacity[0] *= record_.first_child_opacity;
      record_.opacity[1] *= record_.first_child_opacity;
    }
    // Cleared for later siblings as well, or the factor would pass on to their own first children.
    record_.first_child_opacity = 1.0f;
  }

  void settle_clip() {
    const float ds = rt_.scale_factor;
    const Vec4& e = place_.edges;
    // Kept as origin and size in points: at a scale factor of 2, edges 20, 10, 120, 60 become 10,
    // 5, 50, 25. The per-node lists are written by index, so they need a slot for every node
    // before the walk starts.
    list_.painted_bounds[index_] = {e.x / ds, e.y / ds, (e.z - e.x) / ds, (e.w - e.y) / ds};
    list_.paint_scales[index_] = record_.scale;
    WalkClip& clip = record_.clip;
    const Vec4 region = record_.in_cache_layer != 0 ? cut_clip(clip.current.clip, clip.visible.clip)
                                                    : clip.current.clip;
    in_view_ = in_view(e, region,
                       {pass_.inputs.physical_width, pass_.inputs.physical_height, place_.margin});
    list_.in_view[index_] = in_view_ ? 1 : 0;
    if (clip.rounded) {
      // If what remains inside the rounded rectangle stays clear of its corners, a plain clip does
      // the same work. It must take the rectangle's edges too, or dropping the rounded clip would
      // lose its straight sides.
      const Vec4 inner = cut_clip(clip.current.clip, clip.rounded->rect);
      if (clear_of_corners(inner, *clip.rounded)) {
        clip.rounded.reset();
        clip.current.clip = inner;
      }
    }
  }

  [[nodiscard]] bool skipped() const { return record_.skip != 0; }

  [[nodiscard]] bool next_is_child() const { return is_child_of(rt_, index_ + 1, index_); }

  // Counts the kinds of paint the node itself lays down, one input to the test for a group layer.
  // A node with a visible border, a background and text gives 3.
  [[nodiscard]] std::uint32_t contributions() const {
    std::uint32_t n = 0;
    if (node_.decor) {
      const Decor& d = **node_.decor;
      if (d.border_width > 0.0f && d.border_color.a > 0.0f) ++n;
    }
    if (background().a > 0.0f) ++n;
    if (node_.visual && (*node_.visual)->gradient) ++n;
    if (node_.visual && (*node_.visual)->shape) ++n;
    if (node_.text || node_.shaped_text) ++n;
    return n;
  }

  // A node whose opacity cannot be folded into each of its records paints
  // into a layer composited once at that opacity.
  void open_group_scope() {
    GroupInputs in;
    in.composed = place_.composed;
    in.effective = place_.node_opacity;
    in.blur = frame_.blur;
    in.next_is_child = next_is_child();
    in.contributions = contributions();
    const float factor = clamp01(place_.inherited * place_.node_opacity);
    if (skipped() || !group_needed(in)) {
      record_.opacity = {factor, factor};
      return;
    }
    // The layer applies the factor when it is composited, so the contents are recorded at full
    // opacity. Keeping 0.5 here as well would show them at 0.25.
    record_.opacity = {1.0f, 1.0f};
    WalkClip& clip = record_.clip;
    LayerLook look;
    look.opacity = factor;
    // The blur is scaled to device pixels and capped: 20 at scale factor 2 and paint scale 2 would
    // be 80 and becomes 64.
    look.blur = std::clamp(frame_.blur * rt_.scale_factor * record_.scale, 0.0f, 64.0f);
    if (clip.rounded) look.radii = clip.rounded->radii;
    open_layer_scope(list_, pass_.layers, index_, as_rect(place_.edges), look, clip.current);
    // The layer has taken over the corner radii, so the node's content and children no longer
    // carry them.
    clip.rounded.reset();
    clip.at_layer = clip.current;
  }

  [[nodiscard]] Color background() const {
    // A live colour from the scene wins over the declared one. Without either the result is
    // transparent, which adds nothing to the contribution count.
    if (auto live = rt_.scene.color(node_.node_id, kFillColorChannel)) return *live;
    return node_.decor ? (*node_.decor)->fill_color : Color{0, 0, 0, 0};
  }

  [[nodiscard]] std::array<float, 4> device_radii() const {
    const float s = record_.scale * rt_.scale_factor;
    return clip_radii(frame_.radii, s, place_.edges, false);
  }

  [[nodiscard]] bool encode_srgb() const { return rt_.srgb_colors == SrgbColors::On; }

  void paint_node_decorations() {
    const float opacity = record_.opacity[0];
    // Only decorations are dropped for a node out of view; content paint is still called for it.
    if (!in_view_ || opacity <= 0.001f) return;
    const SoftClip& clip = record_.clip.current;
    const std::array<float, 4> radii = device_radii();
    NodeDecoration d;
    d.box.rect = as_rect(place_.edges);
    d.box.radii = {radii[0], radii[1], radii[2], radii[3]};
    d.box.clip = clip.clip;
    d.fade = clip_fade_of(clip);
    d.box.fade = pack_clip_fade(d.fade, clip.clip);
    d.device_scale = rt_.scale_factor;
    d.paint_scale = record_.scale;
    d.colors = {.opacity = opacity, .srgb_encode = encode_srgb()};
    d.background = background();
    if (node_.visual) d.vertical_gradient = (*node_.visual)->gradient;
    if (node_.decor) {
      const Decor& decor = **node_.decor;
      d.border.width = decor.border_width;
      d.border.color =
          rt_.scene.color(node_.node_id, kBorderColorChannel).value_or(decor.border_color);
    }
    paint_decorations(list_, rt_.paint_pass.cycles, d);
  }

  [[nodiscard]] ContentPaintCx content_cx() const {
    const float s = record_.scale * rt_.scale_factor;
    const Vec4& e = place_.edges;
    const SoftClip& clip = record_.clip.current;
    ContentPaintCx cx;
    cx.box_min = {e.x, e.y};
    cx.box_max = {e.z, e.w};
    // The insets run left, top, right, bottom in points; an inset of 8 at scale factor 2 and paint
    // scale 1 moves the edge by 16 pixels.
    cx.content_min = {e.x + node_.insets[0] * s, e.y + node_.insets[1] * s};
    cx.content_max = {e.z - node_.insets[2] * s, e.w - node_.insets[3] * s};
    cx.radii = device_radii();
    cx.scale = record_.scale;
    cx.opacity = record_.opacity[0];
    cx.clip = clip.clip;
    // Left out under a rotation or in a cache layer, where the node's coordinates need not line up
    // with the window's rows.
    if (record_.rotation == 0 && record_.in_cache_layer == 0) {
      // Text outside the window (and its blur margin) is never drawn.
      const float m = place_.margin;
      cx.clip.y = std::max(cx.clip.y, -m);
      cx.clip.w = std::min(cx.clip.w, pass_.inputs.physical_height + m);
    }
    cx.clip_fade = clip_fade_of(clip);
    // Read after the cut above, so the band is limited to the window too. With no margin and a
    // height of 800, a clip from -300 to 2000 gives a band from 0 to 800.
    cx.band_top = cx.clip.y;
    cx.band_bottom = cx.clip.w;
    cx.moving = !place_.snapped;
    cx.raster_mode = static_cast<RasterMode>(record_.raster_mode);
    return cx;
  }

  void paint_node_content() {
    // Instances from this index on belong to the content; the fitting steps use it to leave the
    // decorations and earlier nodes alone.
    const std::size_t first = list_.instances.size();
    const ContentPaintCx cx = content_cx();
    paint_content(rt_, index_, cx, pass_.inputs.selection_ranges, {}, pass_.draw_items);
    fit_content_records(first, cx);
    tag_owners();
  }

  // The content's records take the node's clip and soft edges; glyphs are
  // clipped to the text's box.
  void fit_content_records(std::size_t first, const ContentPaintCx& cx) {
    const UVec4 fade = pack_clip_fade(cx.clip_fade, cx.clip);
    for (std::size_t r = first; r < list_.instances.size(); ++r)
      list_.instances[r].fade = fade;
    // The order matters: the glyph step replaces both clip and fade, and the corner radii go into
    // the fade's last component afterwards, packed against each record's final clip. Rounding any
    // earlier would be overwritten.
    fit_glyphs_to_text_box(first, cx);
    if (const auto& rounded = record_.clip.rounded) {
      for (std::size_t r = first; r < list_.instances.size(); ++r) {
        Instance& rec = list_.instances[r];
        rec.fade.w = pack_clip_radii(rec.clip, rounded->radii);
      }
    }
  }

  void fit_glyphs_to_text_box(std::size_t first, const ContentPaintCx& cx) {
    if (!node_.text) return;
    const Vec4& e = place_.edges;
    const OverflowBox box = text_overflow_box(rt_, index_,
                                              {.rect = e,
                                               .span_start = e.x,
                                               .span_end = e.z,
                                               .content_scale = record_.scale,
                                               .clip = cx.clip});
    if (box.state == TextOverflow::NotText) return;
    const UVec4 packed = pack_clip_fade(cx.clip_fade, box.clipped);
    for (std::size_t r = first; r < list_.instances.size(); ++r) {
      Instance& rec = list_.instances[r];
      // Other records of the content keep the clip and fade they already have.
      if (rec.params.y != static_cast<float>(InstanceKind::Glyph)) continue;
      rec.clip = box.clipped;
      rec.fade = packed;
    }
  }

  void tag_owners() {
    if (!rt_.paint_pass.owner_tags) return;
    // Growing the list fills only the new slots. With 12 tags and 15 instances, the last 3 take
    // this node's owner, its decorations and opened layers among them, while earlier tags stay.
    list_.spring_ids.resize(list_.instances.size(), record_.owner);
  }

  // Runs last, so children inherit the settled clip and opacity rather than the parent's
  // handed-down values.
  void store() { list_.records[index_] = record_; }

  Runtime& rt_;
  PaintPass& pass_;
  DisplayList& list_;
  std::uint32_t index_;
  // A reference into the runtime's node list, which must not be resized while the visit runs.
  const RetainedNode& node_;
  FrameRecord frame_;
  PaintRecord record_;
  NodePlacement place_;
  bool in_view_ = false;
};

}  // namespace

void paint_walk(Runtime& rt, PaintPass& pass) {
  const auto n = static_cast<std::uint32_t>(rt.nodes.size());
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i < pass.skip_until) continue;
    NodeVisit(rt, pass, i).run();
  }
}

}  // namespace tarn
