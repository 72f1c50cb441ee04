#include "tarn/runtime/paint/walk/walk.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <variant>

#include "base/float_math.h"
#include "tarn-motion/looping.h"
#include "tarn-motion/scene/scene.h"
#include "tarn-motion/value.h"
#include "tarn/el/extras.h"
#include "tarn/el/semantics.h"
#include "tarn/runtime/field/field_caret.h"
#include "tarn/runtime/field/field_scroll.h"
#include "tarn/runtime/focus/focus_queries.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/build/layers.h"
#include "tarn/runtime/paint/build/primitives/decorations.h"
#include "tarn/runtime/paint/build/primitives/focus_ring.h"
#include "tarn/runtime/paint/build/primitives/slots.h"
#include "tarn/runtime/paint/clip.h"
#include "tarn/runtime/paint/content/content.h"
#include "tarn/runtime/paint/content/field_paint.h"
#include "tarn/runtime/paint/content/overflow_box.h"
#include "tarn/runtime/paint/display_list.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/hit.h"
#include "tarn/runtime/paint/keep/decision.h"
#include "tarn/runtime/paint/keep/in_place.h"
#include "tarn/runtime/paint/keep/keep.h"
#include "tarn/runtime/paint/node_decoration.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/placement.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/row_copy.h"
#include "tarn/runtime/paint/scroll_edge.h"
#include "tarn/runtime/paint/scroll_reads.h"
#include "tarn/runtime/paint/slide.h"
#include "tarn/runtime/paint/turn.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/plain_records.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

namespace {

constexpr float kFaintest = 0.001f;
constexpr std::uint32_t kMostBackdropBlurs = 4;

bool is_child_of(const PaintCx& px, std::uint32_t child, std::uint32_t parent) {
  return child < px.tree.nodes.size() && px.tree.nodes[child].parent == parent;
}

Vec4 as_rect(const Vec4& edges) {
  return {edges.x, edges.y, edges.z - edges.x, edges.w - edges.y};
}

// A node's painted bounds, in points, from the edges it is drawn within.
Vec4 painted_rect(const Vec4& edges, float device_scale) {
  const float ds = device_scale;
  return {edges.x / ds, edges.y / ds, (edges.z - edges.x) / ds, (edges.w - edges.y) / ds};
}

bool rotates(float angle) {
  return std::isfinite(angle) && std::fabs(angle) > 1e-6f;
}

const ElVisual* visual_of(const RetainedNode& node) {
  return node.visual ? &**node.visual : nullptr;
}

bool clips_content(const ElVisual* v) {
  return v != nullptr && (v->clip_content != 0 || v->clip_radii);
}

bool narrows(const SoftEdgeClip& c) {
  const auto nonzero = [](float v) { return v != 0.0f; };
  return std::ranges::any_of(c.insets, nonzero) || std::ranges::any_of(c.fades, nonzero);
}

// The corner radii a node clips its content with, in points: explicit
// ones, else its own corners, else the visual's one radius on every corner
// when its corners are all square.
std::array<float, 4> content_clip_radii(const ElVisual& v, const std::array<float, 4>& own) {
  if (v.clip_radii) return *v.clip_radii;
  if (std::ranges::all_of(own, [](float r) { return r == 0.0f; })) {
    return {v.clip_radius, v.clip_radius, v.clip_radius, v.clip_radius};
  }
  return own;
}

// The pending opacity a parent leaves for its first child alone.
void take_first_child_opacity(PaintRecord& record, std::optional<std::uint32_t> parent,
                              std::uint32_t index) {
  if (record.first_child_opacity < 1.0f && parent && *parent + 1 == index) {
    record.opacity[0] *= record.first_child_opacity;
    record.opacity[1] *= record.first_child_opacity;
  }
  record.first_child_opacity = 1.0f;
}

// The node the cycles and slides note records for, from its first one on.
void note_cycle_node(const PaintCx& px, std::uint32_t index) {
  PaintCycleState& cycles = px.paint.cycle;
  cycles.node = index;
  cycles.node_first_instance = px.paint.display_list.instances.size();
  close_slide_before(px, index);
}

// Whether a node drawn at `edges`, its turned corners within `bounds`, is
// in view of the window through the clips of `record`.
bool node_in_view(const DisplayList& list, const PaintRecord& record, const Vec4& edges,
                  const Vec4& bounds, const PaintFrameInputs& inputs, float margin) {
  const WalkClip& clip = record.clip;
  const ViewLimits window{inputs.physical_width, inputs.physical_height, margin};
  if (record.rotation != 0) {
    const Vec4 unturned = cut_clip(clip.current.clip, clip.visible.clip);
    const ViewLimits unlimited{1e9f, 1e9f, margin};
    const Turn& turn = list.turns[record.rotation - 1];
    return !clip_empty(unturned) && in_view(edges, unturned, unlimited) &&
           in_view(bounds, turn.clip, window);
  }
  const Vec4 region = record.in_cache_layer != 0 ? cut_clip(clip.current.clip, clip.visible.clip)
                                                 : clip.current.clip;
  return in_view(bounds, region, window);
}

// The clip a node hands its children before a content clip of its own:
// its current clip within the absolute one, with the soft edges of both.
SoftClip handed_clip(const WalkClip& clip) {
  SoftClip children = clip.visible;
  children.clip = cut_clip(clip.current.clip, clip.visible.clip);
  merge_clip_fades(children.fade_widths, children.fade_starts, clip.current.fade_starts,
                   clip.current.fade_widths);
  return children;
}

// Whether the nodes below a record may be passed over when far out of
// view: it is drawn, unturned, in no cache layer, and clips by no rounded
// corners.
bool hands_far_nodes(const PaintRecord& record) {
  return record.skip == 0 && record.rotation == 0 && !record.clip.rounded &&
         record.in_cache_layer == 0;
}

bool opacity_group_at(const PaintFrameInputs& inputs, std::uint32_t index) {
  const std::vector<std::uint8_t>& groups = inputs.opacity_group;
  return index < groups.size() && groups[index] != 0;
}

// What decides whether a node paints into a group layer, but for the
// count of what it draws.
GroupInputs group_inputs(const NodePlacement& place, float blur, bool next_is_child,
                         bool opacity_group) {
  GroupInputs in;
  in.composed = place.composed;
  in.effective = place.node_opacity;
  in.blur = blur;
  in.next_is_child = next_is_child;
  in.opacity_group = opacity_group;
  return in;
}

// Where content paint places a node placed at `place`: its box, scale,
// clip and band, all that the test of whether its content draws anything
// reads.
ContentPaintCx content_place_of(const PaintRecord& record, const NodePlacement& place,
                                float window_height) {
  const Vec4& e = place.edges;
  ContentPaintCx cx;
  cx.box_min = {e.x, e.y};
  cx.box_max = {e.z, e.w};
  cx.scale = record.scale;
  cx.opacity = record.opacity[0];
  cx.clip = record.clip.current.clip;
  if (record.rotation == 0 && record.in_cache_layer == 0) {
    // Text outside the window (and its blur margin) is never drawn.
    const float m = place.margin;
    cx.clip.y = std::max(cx.clip.y, -m);
    cx.clip.w = std::min(cx.clip.w, window_height + m);
  }
  cx.band_top = cx.clip.y;
  cx.band_bottom = cx.clip.w;
  cx.moving = !place.snapped;
  cx.raster_mode = static_cast<RasterMode>(record.raster_mode);
  return cx;
}

// What content paint draws a node placed at `place` with: its boxes, clip,
// scale and band, without an edit field's caret or a loop's spin.
ContentPaintCx content_cx_of(const PaintCx& px, const RetainedNode& node, const PaintRecord& record,
                             const NodePlacement& place, const FrameRecord& frame,
                             float window_height) {
  const float s = record.scale * px.metrics.scale_factor;
  const Vec4& e = place.edges;
  ContentPaintCx cx = content_place_of(record, place, window_height);
  cx.content_min = {e.x + node.insets[0] * s, e.y + node.insets[1] * s};
  cx.content_max = {e.z - node.insets[2] * s, e.w - node.insets[3] * s};
  cx.radii = clip_radii(frame.radii, s, e, false);
  cx.clip_fade = clip_fade_of(record.clip.current);
  // The icon fills the laid-out content box; its size, not the drawn
  // one, sets the raster while a scale changes.
  cx.icon_size = {node.size.x - node.insets[0] - node.insets[2],
                  node.size.y - node.insets[1] - node.insets[3]};
  return cx;
}

// Nodes that lie so far out of view that their visits would draw nothing,
// take no input and open no scope, and would write nothing beyond their
// own rows, each under a parent whose record is final: the descendants of
// a node drawn out of view, or the siblings after such a node with their
// subtrees. Their rows are worked out first, and written only for whole
// subtrees, with the keep steps their visits take. The next pass may copy
// the subtree of each such sibling as its visit would have let it; it
// visits the nodes below instead of copying them as subtrees of their own.
// The rows are worked out in their places in the list, which no one reads
// before the walk writes them, unless the list holds last pass's rows in
// place: those are read as each node's rows are written, and the nodes'
// are worked out beside the list.
class FarNodes {
 public:
  // The nodes from `first` on, below `root`.
  FarNodes(const PaintCx& px, PaintPass& pass, std::uint32_t root, std::uint32_t first)
      : px_(px),
        pass_(pass),
        list_(px.paint.display_list),
        root_(root),
        first_(first),
        end_(first) {}

  // Works out the rows of every descendant of the root; false when one of
  // them must be visited.
  [[nodiscard]] bool settle_subtree() {
    const std::uint32_t end = pass_.keep.subtree_end[root_];
    if (end <= first_ || !ends_subtree(root_, end) || holds_node_to_visit(first_, end))
      return false;
    start();
    if (!in_list_) pass_.far.rows.reserve(end - first_);
    pass_.far.declared.reserve(end - first_);
    for (std::uint32_t d = first_; d < end; ++d) {
      if (settle_node(d, root_)) continue;
      pass_.far.opacity.resize(opacity_at_);
      return false;
    }
    end_ = end;
    return true;
  }

  // Works out the rows of the root's children from `first` on, with their
  // subtrees, up to the first one that must be visited or holds a node that
  // must; false when that is the first one.
  [[nodiscard]] bool settle_siblings() {
    const std::span<const RetainedNode> nodes = px_.tree.nodes;
    const auto n = static_cast<std::uint32_t>(nodes.size());
    // Asked before anything is worked out: the first sibling is most often
    // one its visit copies.
    if (first_ >= n || nodes[first_].parent != root_ || keep_may_copy(px_, pass_.keep, first_))
      return false;
    start();
    siblings_ = true;
    for (std::uint32_t s = first_; s < n && nodes[s].parent == root_ && settle_sibling(s);)
      s = end_;
    // The visit of the sibling that stopped the run writes its rows again
    // in the list, and its entry; its rows beside the list and its
    // declared bits are dropped.
    if (!in_list_) pass_.far.rows.resize(end_ - first_);
    pass_.far.declared.resize(end_ - first_);
    pass_.far.opacity.resize(opacity_at_ + (end_ - first_));
    return end_ > first_;
  }

  // Writes the rows worked out, node by node as the visits would; gives
  // the first node after them. The first sibling's visit would have closed
  // what the nodes before it left open, a descendant's nothing; no slide
  // is open, the visits would have closed nothing after, and would leave
  // the cycles noting the last node.
  std::uint32_t write() {
    if (siblings_) {
      keep_close_subtrees(px_, pass_.keep, pass_.layers, root_, pass_.draw_items, &pass_.cache);
      close_scopes_outside(list_, pass_.layers, px_.tree.nodes, first_, &pass_.cache);
    }
    note_drawn_run();
    if (in_list_) {
      draw_out_of_view();
    } else {
      write_rows_in_place();
    }
    if (pass_.copies_unvisited) std::fill_n(pass_.record_as_last.get() + first_, end_ - first_, 0);
    // Noted once for the run: a pass over its records here would find them
    // long out of the cache.
    if (quantized_) note_content_raster(px_, RasterMode::Quantized);
    if (px_.paint.pass.owner_tags) {
      for (std::uint32_t d = first_; d < end_; ++d)
        list_.spring_ids.resize(list_.instances.size(), list_.records[d].owner);
    }
    keep_record_far_entries(px_, pass_.keep, {first_, end_}, pass_.far.declared, tops_,
                            pass_.draw_items, pass_.inputs.selection_ranges);
    note_cycle_node(px_, end_ - 1);
    px_.paint.pass.far_nodes += end_ - first_;
    return end_;
  }

 private:
  // Whether `end` is where the subtree of `top` ends: past it, and not
  // below it.
  [[nodiscard]] bool ends_subtree(std::uint32_t top, std::uint32_t end) const {
    const std::span<const RetainedNode> nodes = px_.tree.nodes;
    if (end <= top || end > nodes.size()) return false;
    return end == nodes.size() || !nodes[end].parent || *nodes[end].parent < top;
  }

  // The nodes, whose rows are in the list, drawn in index order out of
  // view.
  void draw_out_of_view() {
    std::fill(list_.in_view.begin() + first_, list_.in_view.begin() + end_, 0);
    std::vector<std::uint32_t>& drawn = list_.drawn;
    const std::size_t at = drawn.size();
    drawn.resize(at + (end_ - first_));
    std::iota(drawn.begin() + static_cast<std::ptrdiff_t>(at), drawn.end(), first_);
  }

  // The run is drawn next in the drawn list, with the opacities its nodes
  // noted as they settled.
  void note_drawn_run() {
    const auto at = static_cast<std::uint32_t>(list_.drawn.size());
    pass_.far.drawn.push_back({at, at + (end_ - first_)});
  }

  // Only rows kept in place hold last pass's rows: the rows worked out
  // beside the list take their place.
  void write_rows_in_place() {
    const float ds = px_.metrics.scale_factor;
    keep_note_far_rows(pass_.keep, {first_, end_}, static_cast<std::uint32_t>(list_.drawn.size()));
    for (std::uint32_t d = first_; d < end_; ++d) {
      const FarNodeRows& row = pass_.far.rows[d - first_];
      copy_row(list_.records[d], row.record);
      list_.painted_bounds[d] = painted_rect(row.edges, ds);
      list_.paint_scales[d] = row.record.scale;
      list_.in_view[d] = 0;
      list_.drawn.push_back(d);
    }
  }

  void start() {
    in_list_ = !pass_.keep.rows_in_place;
    ask_ = far_pass_ask(px_);
    root_handed_ = handed_clip(list_.records[root_].clip);
    root_grouped_ = opacity_group_at(pass_.inputs, root_);
    pass_.far.declared.clear();
    // Room for every node: the runs draw each at most once, and a table
    // that grows would copy what it holds again and again.
    pass_.far.opacity.reserve(px_.tree.nodes.size());
    opacity_at_ = pass_.far.opacity.size();
    if (!in_list_) pass_.far.rows.clear();
  }

  // A child of the root with its subtree, which its visit would not copy
  // from last pass's lists.
  [[nodiscard]] bool settle_sibling(std::uint32_t s) {
    const std::uint32_t end = pass_.keep.subtree_end[s];
    if (!ends_subtree(s, end) || keep_may_copy(px_, pass_.keep, s) || holds_node_to_visit(s, end))
      return false;
    make_room(end - s);
    const std::size_t tops = tops_.size();
    const bool quantized = quantized_;
    for (std::uint32_t d = s; d < end; ++d) {
      if (!settle_node(d, d == s ? root_ : s)) {
        tops_.resize(tops);
        quantized_ = quantized;
        return false;
      }
    }
    end_ = end;
    return true;
  }

  // Whether the nodes from `first` to `end` hold one that must be visited
  // for what it is. Asked before any is worked out: a card with a
  // decorated node deep inside would be worked out up to it, and again
  // from each of its ancestors in turn as the walk visits them.
  [[nodiscard]] bool holds_node_to_visit(std::uint32_t first, std::uint32_t end) {
    const std::optional<std::uint32_t>& v = pass_.far_visited;
    if (v && first <= *v && *v < end) return true;
    const std::span<const RetainedNode> nodes = px_.tree.nodes;
    // Asked once for the nodes: whether the summary lists one of them, and
    // whether any row grows.
    const bool unlisted =
        px_.paint.pass.growth.at_defaults && summary_lists_none_within(px_.tree, first, end);
    for (std::uint32_t d = first; d < end; ++d) {
      if (unlisted ? plain_unlisted(nodes[d], d) : plain(nodes[d], d)) continue;
      pass_.far_visited = d;
      return true;
    }
    return false;
  }

  [[nodiscard]] const PaintRecord& record_of(std::uint32_t index) const {
    return index == root_ || in_list_ ? list_.records[index]
                                      : pass_.far.rows[index - first_].record;
  }

  // The node's row, starting as its parent's record.
  PaintRecord& start_row(std::uint32_t index, const PaintRecord& parent) {
    if (in_list_) {
      copy_row(list_.records[index], parent);
      return list_.records[index];
    }
    return pass_.far.rows.emplace_back(parent, Vec4{}).record;
  }

  // Beside the list, room for `count` more rows, grown as an append grows
  // it: no row moves while a sibling's rows start from their parents'.
  void make_room(std::size_t count) {
    std::vector<FarNodeRows>& rows = pass_.far.rows;
    if (in_list_ || rows.capacity() - rows.size() >= count) return;
    rows.reserve(std::max(2 * rows.capacity(), rows.size() + count));
  }

  void bound_row(std::uint32_t index, const Vec4& edges, float scale) {
    if (!in_list_) {
      pass_.far.rows.back().edges = edges;
      return;
    }
    list_.painted_bounds[index] = painted_rect(edges, px_.metrics.scale_factor);
    list_.paint_scales[index] = scale;
  }

  // A node whose visit draws nothing out of view: records that write
  // nothing beyond its placement, no text typed into it and no container
  // clip to hand on.
  [[nodiscard]] bool plain(const RetainedNode& node, std::uint32_t index) const {
    if (node.far_plain == 0 || node_holds_edit_field(px_.tree, index)) return false;
    if (opacity_group_at(pass_.inputs, index)) return false;
    return !narrows_as_container(px_.tree, px_.paint.pass.growth, index);
  }

  // `plain` for a node the tree's summary lists neither as scrolling nor
  // as holding an edit field, in a pass where no row grows.
  [[nodiscard]] bool plain_unlisted(const RetainedNode& node, std::uint32_t index) const {
    return node.far_plain != 0 && !opacity_group_at(pass_.inputs, index);
  }

  // Appends the node's rows as its visit writes them, after its parent's,
  // which is `lowest` or below it; false for a node that must be visited.
  // The run found every node it asks of plain before it asked.
  [[nodiscard]] bool settle_node(std::uint32_t index, std::uint32_t lowest) {
    const RetainedNode& node = px_.tree.nodes[index];
    if (!node.parent || *node.parent < lowest) return false;
    pass_.far.declared.push_back(keep_note_far_node(px_, pass_.keep, index));
    const FrameRecord* frame = px_.motion.scene.frame_record(node.node_id);
    if (frame == nullptr || frame->rotation != 0.0f || frame->blur != 0.0f) {
      pass_.far_visited = index;
      return false;
    }
    // What the row takes of its parent is asked of the parent's: a read of
    // the row would wait on the copy's stores.
    const PaintRecord& parent = record_of(*node.parent);
    if (parent.hidden != 0 || parent.clip.rounded) return false;
    // Beside the list, room is made for the whole subtree first: the
    // parent's row stays in place.
    PaintRecord& record = start_row(index, parent);
    take_first_child_opacity(record, node.parent, index);
    // A node placed out of the snap's reach is out of view too.
    NodePlacement place;
    if (!place_far_node(px_, ask_, index, *frame, record.clip.current.clip, px_.paint.pass.growth,
                        record, place)) {
      return false;
    }
    bound_row(index, place.edges, record.scale);
    if (siblings_ && *node.parent == root_) answer_as_top(index, node, *frame, record);
    const bool next_is_child = is_child_of(px_, index + 1, index);
    // A parent settled before is in no opacity group: `plain` asked it.
    const bool parent_grouped = *node.parent == root_ && root_grouped_;
    if (group_needed(group_inputs(place, frame->blur, next_is_child, parent_grouped))) return false;
    record.opacity = {place.composed, place.composed};
    if (node_has_content(node) &&
        !content_draws_nothing(px_, index,
                               content_place_of(record, place, pass_.inputs.physical_height))) {
      return false;
    }
    // The node narrows no clip: it hands on what its parent's record hands.
    // Below another node of the subtree, that is the clip it was handed,
    // cut by the current clip both keep; the root's visit may have faded
    // its clip since it handed it on, as a scroll container fades its edges.
    if (*node.parent == root_) record.clip.visible = root_handed_;
    quantized_ =
        quantized_ || record.raster_mode == static_cast<std::uint8_t>(RasterMode::Quantized);
    pass_.far.opacity.push_back(record.opacity[0]);
    return true;
  }

  // What the visit of a sibling would answer in its entry once placed,
  // before its record takes its own opacity: the record it tests for a
  // copy, and how it placed the node.
  void answer_as_top(std::uint32_t index, const RetainedNode& node, const FrameRecord& frame,
                     const PaintRecord& record) {
    if (!px_.paint.pass.keep.recording) return;
    tops_.push_back({.index = index,
                     .paint_hash = paint_record_hash(record),
                     .placed_by_edges = placed_by_edges(node, frame, record)});
  }

  const PaintCx& px_;
  PaintPass& pass_;
  DisplayList& list_;
  std::uint32_t root_;
  std::uint32_t first_;
  std::uint32_t end_;
  bool in_list_ = false;
  // Where the run's opacities start among the pass's.
  std::size_t opacity_at_ = 0;
  // Set while the root's children are siblings of a node passed over.
  bool siblings_ = false;
  // What the siblings settled answer in their entries, in index order.
  std::vector<FarRunTop> tops_;
  // Whether a node worked out is drawn at a quantised raster scale, which
  // its visit would note.
  bool quantized_ = false;
  // What the run's placements ask of the pass.
  FarPassAsk ask_;
  // What the root's record hands its children, as they hand it on.
  SoftClip root_handed_;
  // Whether the root paints its children into an opacity group.
  bool root_grouped_ = false;
};

// One node's visit, from the record its parent handed down to the record
// it hands its children.
class NodeVisit {
 public:
  NodeVisit(const PaintCx& px, PaintPass& pass, std::uint32_t index)
      : px_(px),
        pass_(pass),
        list_(px.paint.display_list),
        index_(index),
        node_(px.tree.nodes[index]),
        visual_(visual_of(node_)),
        record_(list_.records[index]) {}

  void run() {
    if (copy_unvisited()) return;
    // Until the visit stores its record, its children find no record of
    // last pass's.
    if (pass_.copies_unvisited) pass_.record_as_last[index_] = 0;
    keep_save_rows(px_, pass_.keep, index_);
    clear_node_rows(list_, index_);
    flying_ = std::ranges::binary_search(pass_.flying, node_.node_id);
    raised_ = !flying_ && is_raised();
    // Raised and flying nodes draw over everything: no scope of the nodes
    // drawn before them applies.
    if (flying_ || raised_) close_all_scopes(list_, pass_.layers, &pass_.cache);
    keep_close_subtrees(px_, pass_.keep, pass_.layers, node_.parent, pass_.draw_items,
                        &pass_.cache);
    close_scopes_outside(list_, pass_.layers, px_.tree.nodes, index_, &pass_.cache);
    note_cycle_node();
    keep_record_entry(px_, pass_.keep, index_, pass_.draw_items, pass_.inputs.selection_ranges);
    frame_ = px_.motion.scene.frame_record(node_.node_id);
    if (frame_ == nullptr) {
      record_ = root_paint_record(0.0f);
      return;
    }
    if (!inherit_record()) return;
    take_first_child_opacity();
    restore_sticky_clip();
    if (flying_) leave_ancestors();
    place_ =
        place_node(px_, index_, *frame_, record_.clip.current.clip, px_.paint.pass.growth, record_);
    if (place_.suppressed) {
      hide_subtree();
      return;
    }
    if (place_.stuck) px_.scroll.sticky.stuck_offsets[index_] = *place_.stuck;
    if (copy_kept_subtree()) return;
    list_.drawn.push_back(index_);
    if (raised_) reopen_ancestor_scopes();
    turn_and_bound();
    settle_clip();
    push_node_backdrop();
    open_clip_scopes();
    open_group_scope();
    const std::size_t own_first = list_.instances.size();
    if (edit_field_of(node_) != nullptr) settle_field();
    mark_text_input_area();
    if (!skipped()) {
      const std::optional<PushedEffectSlot> effect = paint_node_decorations();
      paint_node_content(own_first);
      if (effect) unfade_effect_slot(*effect);
    }
    record_regions();
    narrow_as_container();
    store();
    if (!skipped() && slides_possible(px_)) record_slide(px_, slide_candidate());
    pass_over_far_subtree();
  }

 private:
  [[nodiscard]] bool is_raised() const {
    if ((node_.el_flags & El::kOnTop) != 0) return true;
    return pass_.follow_order && std::ranges::binary_search(px_.tree.attached_nodes, index_);
  }

  void note_cycle_node() { tarn::note_cycle_node(px_, index_); }

  // A node drawn out of view may have a subtree drawn far out of view
  // under it, which the walk then passes over.
  void pass_over_far_subtree() {
    if (!pass_.far_passable || in_view_ || flying_ || raised_ || grouped_) return;
    if (!hands_far_nodes(record_)) return;
    FarNodes far(px_, pass_, index_, index_ + 1);
    if (!far.settle_subtree()) return;
    pass_.skip_until = far.write();
    pass_over_far_siblings();
  }

  // The siblings after a subtree passed over, as a list's rows below the
  // window are, may lie as far out of view: the walk passes over those
  // that do, up to the first one it must visit.
  void pass_over_far_siblings() {
    if (!node_.parent || !hands_far_nodes(list_.records[*node_.parent])) return;
    FarNodes far(px_, pass_, *node_.parent, pass_.skip_until);
    if (far.settle_siblings()) pass_.skip_until = far.write();
  }

  // A kept node under a parent that stored last pass's record, whose
  // scene entry did not change, is placed as last pass placed it: nothing
  // else its placement reads is in use, and it is neither scaled, in a
  // snap blend, entering or leaving, nor drawn over the others, so the
  // pixel snapper reads no state for it and no settling scale enters the
  // table. Its subtree is copied without the visit, which would find the
  // same paint record and copy it, and so are the subtrees of the siblings
  // after it that are copied so too, with it in one append where their
  // parts of last pass's lists join.
  bool copy_unvisited() {
    if (!pass_.copies_unvisited || !node_.parent || pass_.record_as_last[*node_.parent] == 0)
      return false;
    if (!keep_unvisited_copyable(px_, pass_.keep, index_, pass_.flying)) return false;
    keep_close_subtrees(px_, pass_.keep, pass_.layers, node_.parent, pass_.draw_items,
                        &pass_.cache);
    close_scopes_outside(list_, pass_.layers, px_.tree.nodes, index_, &pass_.cache);
    note_cycle_node();
    const std::uint32_t last = keep_unvisited_run_last(px_, pass_.keep, index_, pass_.flying);
    const std::uint32_t last_instances = list_.keep[last].instances.size();
    pass_.skip_until =
        pass_.position + keep_copy_unvisited(px_, pass_.keep, index_, last, pass_.draw_items);
    // The siblings after the first would each have been noted before
    // their copy: the walk goes on from the last one's note. Nothing they
    // copy opens a scope, a subtree or a slide the first one's note and
    // closes would not have found.
    if (last != index_) {
      px_.paint.cycle.node = last;
      px_.paint.cycle.node_first_instance = list_.instances.size() - last_instances;
    }
    return true;
  }

  // A subtree nothing of which changed since the last frame is copied
  // from its lists, and the walk passes over it.
  bool copy_kept_subtree() {
    if (skipped()) return false;
    const std::uint32_t copied =
        keep_copy_subtree(px_, pass_.keep, index_, record_, pass_.draw_items);
    if (copied == 0) return false;
    pass_.skip_until = pass_.position + copied;
    return true;
  }

  // A hidden subtree draws nothing; its nodes keep the parent's record.
  bool inherit_record() {
    if (node_.parent) {
      copy_row(record_, list_.records[*node_.parent]);
    } else {
      record_ = root_paint_record(0.0f);
    }
    if (record_.hidden == 0) return true;
    hide_subtree();
    return false;
  }

  // A node paint must not draw: its children find the hidden record.
  void hide_subtree() {
    if (px_.paint.pass.keep.recording) list_.keep[index_].fit = 0;
  }

  void take_first_child_opacity() { tarn::take_first_child_opacity(record_, node_.parent, index_); }

  // A sticky node is drawn whole: the line its container draws under it
  // cuts only the container's other children.
  void restore_sticky_clip() {
    if (!px_.scroll.sticky.on || !node_.parent || px_.paint.pass.sticky_lines.empty()) return;
    const std::optional<StickySpec> spec = sticky_spec_of(px_.scroll.sticky, node_);
    if (!spec || spec->edge == StickyEdge::None) return;
    restore_sticky_top(px_.paint.pass, *node_.parent, record_.clip.current);
  }

  // A flying node is drawn in window space by its flight: none of its
  // ancestors' clips, scales, rotations and layers apply to it.
  void leave_ancestors() {
    WalkClip& clip = record_.clip;
    clip.current = clip.visible;
    clip.rounded.reset();
    record_.snap_hint.reset();
    record_.snap_blend = 0;
    record_.opacity = {1.0f, 1.0f};
    record_.scale = record_.flight_scale;
    record_.scale_shift_x = 0.0f;
    record_.scale_shift_y = 0.0f;
    record_.blur = 0.0f;
    record_.offset_x -= record_.flight_undo_x;
    record_.offset_y -= record_.flight_undo_y;
    record_.flight_undo_x = 0.0f;
    record_.flight_undo_y = 0.0f;
    record_.layer_opacity = 1.0f;
    record_.rotation = 0;
    record_.in_cache_layer = 0;
    record_.skip = 0;
    record_.raster_mode = 0;
  }

  // A raised node draws as if in place: the turned layers and content
  // clips of its ancestors open again around it, outermost first.
  void reopen_ancestor_scopes() {
    std::vector<std::uint32_t> chain;
    for (std::optional<std::uint32_t> a = node_.parent; a; a = px_.tree.nodes[*a].parent)
      chain.push_back(*a);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      reopen_scopes_of(*it);
  }

  void reopen_scopes_of(std::uint32_t a) {
    const RetainedNode& node = px_.tree.nodes[a];
    const PaintRecord& rec = list_.records[a];
    const std::uint32_t parent_turn = node.parent ? list_.records[*node.parent].rotation : 0;
    const Turn* turn = rec.rotation != 0 ? &list_.turns[rec.rotation - 1] : nullptr;
    if (turn != nullptr && rec.rotation != parent_turn) {
      SoftClip at;
      at.clip = turn->clip;
      LayerLook look;
      look.turn = {turn->angle, turn->pivot};
      open_layer_scope(list_, pass_.layers, a, as_rect(turn->rect), look, at);
    }
    const ElVisual* v = visual_of(node);
    if (!clips_content(v)) return;
    const float ds = px_.metrics.scale_factor;
    const Vec4& b = list_.painted_bounds[a];
    const Vec4 bounds =
        turn != nullptr ? turn->rect : Vec4{b.x * ds, b.y * ds, (b.x + b.z) * ds, (b.y + b.w) * ds};
    std::array<float, 4> own{node.radius, node.radius, node.radius, node.radius};
    if (const FrameRecord* f = px_.motion.scene.frame_record(node.node_id)) own = f->radii;
    LayerLook look;
    look.radii = clip_radii(content_clip_radii(*v, own), rec.scale * ds, bounds, false);
    SoftClip at;
    at.clip = bounds;
    open_layer_scope(list_, pass_.layers, a, as_rect(bounds), look, at);
  }

  // The scene's pivot of the node, a point of its frame, where the node is
  // drawn.
  [[nodiscard]] Point device_pivot() const {
    const float s = record_.scale * px_.metrics.scale_factor;
    const Vec4& e = place_.edges;
    return {e.x + (frame_->pivot.x - frame_->x) * s, e.y + (frame_->pivot.y - frame_->y) * s};
  }

  // A turned node gets its rotation record and the layer that turns its
  // subtree; its bounds are its corners mapped through every rotation
  // above it.
  void turn_and_bound() {
    const Vec4& e = place_.edges;
    WalkClip& clip = record_.clip;
    if (!flying_ && rotates(frame_->rotation)) {
      const Point pivot = device_pivot();
      const EffectiveTurn t = push_turn(list_.turns, record_.rotation, frame_->rotation, e, pivot,
                                        cut_clip(clip.current.clip, clip.visible.clip));
      record_.rotation = t.index;
      if (skipped()) {
        clip.current = SoftClip{};
      } else {
        open_turned_layer(t.turn);
      }
    }
    bounds_ = record_.rotation != 0 ? rotated_rect_bounds(list_.turns[record_.rotation - 1], e) : e;
    list_.painted_bounds[index_] = painted_rect(bounds_, px_.metrics.scale_factor);
    list_.paint_scales[index_] = record_.scale;
  }

  void open_turned_layer(const Turn& turn) {
    WalkClip& clip = record_.clip;
    LayerLook look;
    if (clip.rounded) {
      if (!clip_contains(clip.current.clip, clip.rounded->rect)) open_plain_scope();
      look.radii = clip.rounded->radii;
      clip.rounded.reset();
    }
    look.turn = {turn.angle, turn.pivot};
    open_layer_scope(list_, pass_.layers, index_, as_rect(place_.edges), look, clip.current);
  }

  // A scope that only applies the current clip to what it holds.
  void open_plain_scope() {
    open_layer_scope(list_, pass_.layers, index_, as_rect(place_.edges), LayerLook{},
                     record_.clip.current);
  }

  // The node's own soft clip, whether it is in view, whether a rounded
  // clip can still touch it, and the clip it hands its children.
  void settle_clip() {
    const float ds = px_.metrics.scale_factor;
    const float s = record_.scale * ds;
    WalkClip& clip = record_.clip;
    inherited_clip_ = clip.current;
    content_edges_ = content_clip_edges();
    const Vec4& e = content_edges_;
    if (visual_ != nullptr && visual_->soft_clip && narrows(*visual_->soft_clip)) {
      apply_soft_clip(clip.current, e, visual_->soft_clip->insets, visual_->soft_clip->fades, s);
    }
    settle_in_view();
    note_loop();
    if (clip.rounded) {
      const Vec4 inner = cut_clip(clip.current.clip, clip.rounded->rect);
      if (clear_of_corners(inner, *clip.rounded)) {
        clip.rounded.reset();
        clip.current.clip = inner;
      }
    }
    SoftClip children = handed_clip(clip);
    test_cache_candidate();
    if (clips_content(visual_)) {
      children.clip = cut_clip(children.clip, e);
      start_content_clip(s);
    }
    children_visible_ = children;
  }

  [[nodiscard]] Vec4 own_rect_in_points() const {
    const float ds = px_.metrics.scale_factor;
    const Vec4& e = place_.edges;
    return {e.x / ds, e.y / ds, e.z / ds, e.w / ds};
  }

  // A slide cuts its content by its moving window rather than by its
  // rectangle, so that the frames after this pass can move that window.
  [[nodiscard]] Vec4 content_clip_edges() {
    const Vec4& e = place_.edges;
    if (!clips_content(visual_)) return e;
    return slide_clip_at_paint(px_, index_,
                               {.clip = e,
                                .own_rect = own_rect_in_points(),
                                .walk_left = e.x,
                                .walk_right = e.z,
                                .offset_scale = record_.scale});
  }

  [[nodiscard]] SlideCandidate slide_candidate() const {
    return {.node = index_,
            .parent = node_.parent ? &list_.records[*node_.parent] : nullptr,
            .clip = inherited_clip_,
            .own_rect = own_rect_in_points(),
            .bounds = bounds_,
            .offset_scale = record_.scale};
  }

  [[nodiscard]] CacheNode cache_node() const {
    CacheNode c;
    c.index = index_;
    c.id = node_.node_id;
    c.edges = place_.edges;
    c.scale = record_.scale;
    c.opacity = place_.composed;
    c.rotated = rotates(frame_->rotation);
    if (record_.rotation != 0) c.turn = &list_.turns[record_.rotation - 1];
    c.clip = record_.clip.current.clip;
    c.margin = place_.margin;
    return c;
  }

  // Whether the node's subtree is drawn into a layer the renderer keeps;
  // one wholly out of view draws nothing this frame.
  void test_cache_candidate() {
    if (visual_ == nullptr || visual_->cache_layer == 0 || !pass_.cache_analysis.any) return;
    if (pass_.cache.open() || skipped()) return;
    const CacheCandidate c =
        pass_.cache.candidate(pass_.cache_analysis, cache_node(), pass_.inputs.physical_width,
                              pass_.inputs.physical_height);
    if (c.out_of_view) record_.skip = 1;
    cache_candidate_ = c.cached;
  }

  // A drawn loop asks for the frames it needs, or a wake.
  void note_loop() {
    if (skipped() || !in_view_) return;
    note_loop_liveness(px_, {node_.node_id, place_.composed, in_view_}, pass_.stepped);
  }

  // A spinning loop turns the node's icon; with reduced motion it stands.
  void spin(ContentPaintCx& cx) const {
    const LoopState* loop = px_.paint.loops.find(node_.node_id);
    if (loop == nullptr || !std::holds_alternative<Spin>(loop->shape)) return;
    const double t = px_.motion.scene.store().owner_time(node_.node_id);
    cx.spin_on = true;
    cx.spin_angle = loop->value(t, t, px_.motion.reduced_motion != 0);
  }

  void settle_in_view() {
    in_view_ = node_in_view(list_, record_, place_.edges, bounds_, pass_.inputs, place_.margin);
    list_.in_view[index_] = in_view_ ? 1 : 0;
  }

  // A content clip with corners that can touch what the node draws starts
  // a rounded clip; otherwise the clip is a plain rectangle.
  void start_content_clip(float s) {
    const Vec4& e = content_edges_;
    WalkClip& clip = record_.clip;
    const RoundedClip own{e, clip_radii(content_clip_radii(*visual_, frame_->radii), s, e, false)};
    const Vec4 inner = cut_clip(clip.current.clip, e);
    if (!cache_candidate_ && clear_of_corners(inner, own)) {
      clip.current.clip = inner;
      return;
    }
    starts_rounded_ = own;
  }

  [[nodiscard]] bool skipped() const { return record_.skip != 0; }

  // A blur of what is drawn behind the node's box, before any scope of
  // its own opens; a frame has at most four.
  void push_node_backdrop() {
    if (visual_ == nullptr || !(visual_->backdrop_blur > 0) || skipped() || !in_view_) return;
    if (pass_.backdrop_blurs >= kMostBackdropBlurs) return;
    const float strength = place_.inherited * place_.node_opacity;
    if (!(place_.composed > kFaintest) || !(strength > kFaintest)) return;
    const std::array<float, 4> r = device_radii();
    const BackdropBox box{.rect = as_rect(place_.edges),
                          .radii = {std::abs(r[0]), std::abs(r[1]), std::abs(r[2]), std::abs(r[3])},
                          .continuous = std::ranges::any_of(r, [](float v) { return v < 0; })};
    const SoftClip& clip = record_.clip.current;
    backdrop_radius_ = push_backdrop_blur(
        list_, visual_->backdrop_blur, box, clip.clip, clip_fade_of(clip), record_.clip.rounded,
        px_.metrics.scale_factor * record_.scale, base::clamp01(strength));
    ++pass_.backdrop_blurs;
  }

  // The clip, rounded-clip and cut-out scopes the node opens.
  void open_clip_scopes() {
    WalkClip& clip = record_.clip;
    const bool draws = !skipped();
    if (draws && (clip.rounded || starts_rounded_)) {
      const Vec4& rounded = clip.rounded ? clip.rounded->rect : starts_rounded_->rect;
      if (!clip_contains(clip.current.clip, rounded)) open_plain_scope();
    }
    if (starts_rounded_) {
      const bool same = clip.rounded && clip.rounded->rect == starts_rounded_->rect &&
                        clip.rounded->radii == starts_rounded_->radii;
      if (draws && clip.rounded && !same) {
        LayerLook look;
        look.radii = clip.rounded->radii;
        clip.rounded.reset();
        open_layer_scope(list_, pass_.layers, index_, as_rect(place_.edges), look, clip.current);
      }
      clip.rounded = starts_rounded_;
    }
    if (clip.rounded) clip.current.clip = cut_clip(clip.current.clip, clip.rounded->rect);
    if (draws && visual_ != nullptr && visual_->cutout) open_cutout_scope(*visual_->cutout);
  }

  // The node's layer is clear within the hole's first radius and whole
  // from its second.
  void open_cutout_scope(const CutoutCircle& hole) {
    const float s = record_.scale * px_.metrics.scale_factor;
    const Vec4& e = place_.edges;
    WalkClip& clip = record_.clip;
    LayerLook look;
    look.hole = {e.x + hole.x * s, e.y + hole.y * s, hole.clear * s, hole.whole * s};
    if (clip.rounded) {
      look.radii = clip.rounded->radii;
      clip.rounded.reset();
    }
    open_layer_scope(list_, pass_.layers, index_, as_rect(e), look, clip.current);
  }

  [[nodiscard]] bool next_is_child() const {
    const std::uint32_t next = pass_.position + 1;
    if (pass_.follow_order) {
      return next < px_.tree.paint_order.size() &&
             is_child_of(px_, px_.tree.paint_order[next], index_);
    }
    return is_child_of(px_, next, index_);
  }

  [[nodiscard]] std::uint32_t contributions() const {
    std::uint32_t n = 0;
    if (node_.decor) {
      const Decor& d = **node_.decor;
      if (d.border_width > 0.0f && d.border_color.a > 0.0f) ++n;
    }
    if (background().a > 0.0f) ++n;
    if (visual_ != nullptr && visual_->gradient) ++n;
    if (visual_ != nullptr && visual_->shape) ++n;
    if (visual_ != nullptr && !visual_->shadows.empty()) ++n;
    if (node_.text) ++n;
    return n;
  }

  // A node whose opacity cannot be folded into each of its records paints
  // into a layer composited once at that opacity.
  void open_group_scope() {
    GroupInputs in =
        group_inputs(place_, frame_->blur, next_is_child(),
                     own_opacity_group() || (node_.parent && opacity_group_of(*node_.parent)));
    // The count decides only under a visual opacity factor below 1, which
    // no visual record sets yet; it costs a look into the motion scene.
    if (in.visual_factor < 1.0f) in.contributions = contributions();
    if (skipped() || !(cache_candidate_ || group_needed(in))) {
      record_.opacity = {place_.composed, place_.composed};
      return;
    }
    record_.opacity = {1.0f, 1.0f};
    grouped_ = true;
    WalkClip& clip = record_.clip;
    LayerLook look;
    look.opacity = place_.composed;
    // Children drawn partly transparent in a group add up, so two that
    // cross-fade cover the group whole.
    look.additive = own_opacity_group();
    look.blur = std::clamp(frame_->blur * px_.metrics.scale_factor * record_.scale, 0.0f, 64.0f);
    if (clip.rounded) look.radii = clip.rounded->radii;
    open_layer_scope(list_, pass_.layers, index_, as_rect(place_.edges), look, clip.current);
    clip.rounded.reset();
    if (cache_candidate_) begin_cache_layer();
  }

  [[nodiscard]] bool opacity_group_of(std::uint32_t index) const {
    return opacity_group_at(pass_.inputs, index);
  }
  [[nodiscard]] bool own_opacity_group() const { return opacity_group_of(index_); }

  // A layer kept unchanged stands in for the node and its subtree, which
  // draw nothing of their own; else the subtree is recorded into it.
  void begin_cache_layer() {
    const float parent_hover = node_.parent ? list_.records[*node_.parent].hover : 0.0f;
    const bool reuse =
        pass_.cache.begin(pass_.cache_analysis, cache_node(), parent_hover, pass_.layers.back());
    record_.in_cache_layer = 1;
    if (reuse) record_.skip = 1;
  }

  // An edit field's caret and sideways shift; any other node has neither.
  void settle_field() {
    const std::optional<LaidCaret> caret =
        px_.paint.content.field_scroll.caret(node_, px_.metrics.scale_factor);
    field_shift_ = settle_field_shift(node_, caret ? &*caret : nullptr, place_.edges, record_.scale,
                                      px_.metrics.scale_factor, px_.paint.content.field_scroll);
    mark_field_caret(caret);
  }

  // The caret of the field being edited: content paint draws it, and the
  // input method is placed at it, over a target marked earlier in the
  // pass; a password field's caret is drawn but places nothing. While a
  // text flight still shows the field's old text there is no caret.
  void mark_field_caret(const std::optional<LaidCaret>& laid) {
    const EditField* field = edit_field_of(node_);
    if (field == nullptr || !field->display_buffer.focused) return;
    if (!is_focusable(px_.tree.nodes, index_) || flight_hides_field(px_, node_)) return;
    const std::optional<FieldCaretRect> caret =
        field_caret_rect(node_, laid, place_.edges, record_.scale, px_.metrics.scale_factor,
                         record_.unsnapped == 0, field_shift_);
    if (!caret) return;
    caret_ = caret->draw;
    if (field->display_buffer.secure) return;
    TextInputArea& area = px_.paint.pass.text_input;
    area.set = true;
    area.area = caret->input_area;
    area.kind = 0;  // a kind belongs to a target's area
  }

  // The first target of text input in paint order tells the window host
  // where text is typed, unless it lies outside the open modal or leaves.
  void mark_text_input_area() {
    TextInputArea& area = px_.paint.pass.text_input;
    if (area.set || !node_.extras || (*node_.extras)->text_input_target == 0) return;
    if (px_.modal.mask && (index_ >= px_.modal.mask->size() || (*px_.modal.mask)[index_] == 0)) {
      return;
    }
    if (node_in_exit(px_.tree, px_.motion, px_.paint, index_)) return;
    const float ds = px_.metrics.scale_factor;
    const Vec4& e = place_.edges;
    area.set = true;
    area.area = {e.x / ds, e.y / ds, (e.z - e.x) / ds, (e.w - e.y) / ds};
    area.kind = (*node_.extras)->text_input_kind;
  }

  // A scroll container or a growing row narrows what its children inherit.
  void narrow_as_container() {
    if (!narrows_as_container(px_.tree, px_.paint.pass.growth, index_)) return;
    const ScrollPaintCx cx{px_.tree,
                           px_.scroll,
                           px_.motion.scene,
                           px_.motion,
                           px_.paint.pass,
                           px_.paint.display_list,
                           px_.metrics.scale_factor};
    paint_scroll_container(cx, {.index = index_, .rect = place_.edges}, record_, children_visible_);
  }

  // Where the node takes input, for routing until the next pass; a node
  // out of view takes none.
  void record_regions() {
    if (skipped() || !in_view_) return;
    const float ds = px_.metrics.scale_factor;
    const Vec4& e = place_.edges;
    RegionNode r;
    r.index = index_;
    r.drawn = {e.x / ds, e.y / ds, e.z / ds, e.w / ds};
    r.scale = place_.own_scale;
    const Point pivot = device_pivot();
    r.origin_x = pivot.x / ds;
    r.origin_y = pivot.y / ds;
    r.clip = record_.clip.visible.clip;  // inherited: the node's own is set in `store`
    r.opacity = record_.opacity[0];
    r.in_view = in_view_;
    record_input_regions(px_, r);
  }

  [[nodiscard]] Color background() const {
    if (auto live = px_.motion.scene.color(node_.node_id, prop_of(MotionChannel::FillColor)))
      return *live;
    return node_.decor ? (*node_.decor)->fill_color : Color{0, 0, 0, 0};
  }

  [[nodiscard]] std::array<float, 4> device_radii() const {
    const float s = record_.scale * px_.metrics.scale_factor;
    return clip_radii(frame_->radii, s, place_.edges, false);
  }

  [[nodiscard]] bool encode_srgb() const { return px_.paint.srgb_colors == SrgbColors::On; }

  std::optional<PushedEffectSlot> paint_node_decorations() {
    const float opacity = record_.opacity[0];
    if (!in_view_ || opacity <= kFaintest) return std::nullopt;
    const SoftClip& clip = record_.clip.current;
    const std::array<float, 4> radii = device_radii();
    NodeDecoration d;
    d.box.rect = as_rect(place_.edges);
    d.box.radii = {radii[0], radii[1], radii[2], radii[3]};
    d.box.clip = clip.clip;
    d.fade = clip_fade_of(clip);
    d.box.fade = pack_clip_fade(d.fade, clip.clip);
    d.device_scale = px_.metrics.scale_factor;
    d.paint_scale = record_.scale;
    d.colors = {.opacity = opacity, .srgb_encode = encode_srgb()};
    d.background = background();
    d.state_layers = node_state_layers(px_.motion.scene, px_.focus, node_, state_layers_);
    if (node_.decor) {
      const Decor& decor = **node_.decor;
      d.border.width = decor.border_width;
      d.border.color = px_.motion.scene.color(node_.node_id, prop_of(MotionChannel::BorderColor))
                           .value_or(decor.border_color);
    }
    if (visual_ != nullptr) {
      d.vertical_gradient = visual_->gradient;
      if (visual_->stop_gradient) d.stop_gradient = &**visual_->stop_gradient;
      d.border.dashes = visual_->dashes;
      d.effect = node_effect();
      if (visual_->edge_widths.flag != 0) {
        const std::array<float, 4>& w = visual_->edge_widths.values;  // left, right, top, bottom
        d.border.side_widths = Vec4{w[2], w[1], w[3], w[0]};
      }
      live_shadows(px_.motion.scene, node_.node_id, visual_->shadows, pass_.shadows);
      d.shadows = pass_.shadows;
      if (visual_->video && visual_->video->surface) {
        const ElVideo& video = *visual_->video;
        d.video = VideoEntry{d.box.rect, d.box.radii, video.layout, video.mode, video.surface};
        if (pass_.steps_players)
          step_video(pass_.video, px_.paint.cycle, *video.surface, px_.motion);
      }
    }
    d.shadow_hole = backdrop_radius_;
    d.ring = node_ring(px_, index_, pass_.default_ring);
    if (d.state_layers.empty()) d.cycle = cycle_candidate();
    return paint_decorations(list_, px_.paint.cycle, d);
  }

  // What the renderer draws in an effect slot is not faded with the
  // node's content: the slot, and the layer that carries a translucent
  // one, keep no soft edges and no rounded clip.
  void unfade_effect_slot(const PushedEffectSlot& slot) {
    list_.instances[slot.index].fade = UVec4{};
    if (slot.layer) list_.instances[slot.index - 1].fade = UVec4{};
  }

  // A keyframe cycle that frames without a paint pass may advance by
  // recolouring the node's box: the node is a plain, visible box of its
  // own that nothing else reads or moves. What the box itself must be the
  // decorations judge.
  [[nodiscard]] std::optional<CycleCandidate> cycle_candidate() const {
    const LoopState* loop = px_.paint.loops.find(node_.node_id);
    const auto* keys = loop != nullptr ? std::get_if<Keyframes>(&loop->shape) : nullptr;
    if (keys == nullptr || !cycle_node_is_plain()) return std::nullopt;
    const float handed = node_.parent ? list_.records[*node_.parent].opacity[1] : 1.0f;
    if (!in_view_ || record_.in_cache_layer != 0 || grouped_ || own_opacity_group() ||
        next_is_child())
      return std::nullopt;
    if (!(place_.composed > 0.0f) || !(place_.loop > 0.0f) || !(handed > 0.0f)) return std::nullopt;
    std::vector<CycleKeyframe> keyframes;
    for (const EasePoint& k : keys->points)
      keyframes.push_back({k.x, k.y});
    return CycleCandidate{.keyframes = std::move(keyframes),
                          .period = keys->period,
                          .phase = keys->offset,
                          .node = index_,
                          .sample = place_.loop};
  }

  [[nodiscard]] bool cycle_node_is_plain() const {
    if (flying_ || record_.rotation != 0 || frame_->rotation != 0.0f || node_.opacity != 1.0f)
      return false;
    if (node_.text || node_.handlers) return false;
    if (node_.extras && (*node_.extras)->tooltip) return false;
    if (node_.semantics) {
      const Semantics& s = **node_.semantics;
      if (s.label || s.a11y_value || s.behaviour || s.edit_field) return false;
    }
    if (visual_ == nullptr) return true;
    return !visual_->shape && !visual_->image && visual_->shadows.empty();
  }

  // An effect without an id of its own takes the node's.
  [[nodiscard]] std::optional<Effect> node_effect() const {
    if (!visual_->effect) return std::nullopt;
    Effect e = *visual_->effect;
    if (e.id == 0) e.id = static_cast<std::uint32_t>(node_.node_id);
    return e;
  }

  [[nodiscard]] ContentPaintCx content_cx() const {
    ContentPaintCx cx =
        content_cx_of(px_, node_, record_, place_, *frame_, pass_.inputs.physical_height);
    cx.caret_on = caret_.has_value();
    if (caret_) cx.caret_rect = *caret_;
    cx.field_shift = field_shift_;
    spin(cx);
    return cx;
  }

  // A node without content draws none: it needs no content context, and
  // has no records of its own to fit to it.
  void paint_node_content(std::size_t own_first) {
    if (node_has_content(node_)) {
      const std::size_t first = list_.instances.size();
      const ContentPaintCx cx = content_cx();
      paint_content(px_, index_, cx, pass_.inputs.selection_ranges, {}, pass_.draw_items);
      account_text_pages(first);
      fit_content_records(first, cx);
    } else {
      note_content_raster(px_, static_cast<RasterMode>(record_.raster_mode));
    }
    round_own_records(own_first);
    tag_owners();
  }

  // The atlas pages the node's glyphs sit on, with the area they cover: a
  // copy of the node's records by keep marks them used again, so no page
  // under a kept glyph is recycled.
  void account_text_pages(std::size_t first) {
    std::vector<GlyphPageUse>& pages = list_.glyph_pages;
    const std::size_t own = pages.size();
    for (std::size_t r = first; r < list_.instances.size(); ++r) {
      const Instance& rec = list_.instances[r];
      if (kind_of(rec) != InstanceKind::Glyph) continue;
      const auto page = static_cast<std::uint16_t>(std::max(rec.params.z, 0.0f));
      const auto area = static_cast<std::uint32_t>(std::max(rec.rect.z * rec.rect.w, 0.0f));
      const auto use = std::find_if(pages.begin() + static_cast<std::ptrdiff_t>(own), pages.end(),
                                    [page](const GlyphPageUse& u) { return u.page == page; });
      if (use == pages.end()) {
        pages.push_back({page, area});
      } else {
        use->area += area;
      }
    }
  }

  // The content's records take the node's clip and soft edges; glyphs are
  // clipped to the text's box. Most nodes draw no content: they pack no
  // soft edges for none.
  void fit_content_records(std::size_t first, const ContentPaintCx& cx) {
    if (first < list_.instances.size()) {
      const UVec4 fade = pack_clip_fade(cx.clip_fade, cx.clip);
      for (std::size_t r = first; r < list_.instances.size(); ++r)
        list_.instances[r].fade = fade;
    }
    fit_glyphs_to_text_box(first, cx);
  }

  // Every record the node drew inside its scopes, decorations included,
  // carries the rounded clip's corners.
  void round_own_records(std::size_t first) {
    const std::optional<RoundedClip>& rounded = record_.clip.rounded;
    if (!rounded) return;
    for (std::size_t r = first; r < list_.instances.size(); ++r) {
      Instance& rec = list_.instances[r];
      rec.fade.w = pack_clip_radii(rec.clip, rounded->radii);
    }
  }

  // A text out of view drew no glyphs: it has none to fit.
  void fit_glyphs_to_text_box(std::size_t first, const ContentPaintCx& cx) {
    if (!node_.text || first == list_.instances.size()) return;
    const Vec4& e = place_.edges;
    const OverflowBox box = text_overflow_box(px_, index_,
                                              {.rect = e,
                                               .span_start = e.x,
                                               .span_end = e.z,
                                               .content_scale = record_.scale,
                                               .clip = cx.clip});
    if (box.state == TextOverflow::NotText) return;
    const UVec4 packed = pack_clip_fade(with_cut_fade(cx.clip_fade, box), box.clipped);
    for (std::size_t r = first; r < list_.instances.size(); ++r) {
      Instance& rec = list_.instances[r];
      if (kind_of(rec) != InstanceKind::Glyph) continue;
      rec.clip = box.clipped;
      rec.fade = packed;
    }
  }

  // A line that fades where it is cut fades over its trailing edge, at
  // most one line's height.
  [[nodiscard]] ClipFade with_cut_fade(const ClipFade& fade, const OverflowBox& box) const {
    if (box.state != TextOverflow::Overflows || (*node_.text)->truncate_fade == 0) return fade;
    const TextSpec& spec = **node_.text;
    const float line =
        px_.metrics.scale_factor * spec.style.size * spec.line_height * record_.scale;
    const float w = std::clamp(std::min(box.overrun, line), 0.0f, 65504.0f);
    Vec4 widths{fade.widths[0], fade.widths[1], fade.widths[2], fade.widths[3]};
    Vec4 starts{fade.starts[0], fade.starts[1], fade.starts[2], fade.starts[3]};
    merge_clip_fades(widths, starts, box.clipped,
                     Vec4{box.rtl ? w : 0.0f, 0.0f, box.rtl ? 0.0f : w, 0.0f});
    return ClipFade{{widths.x, widths.y, widths.z, widths.w},
                    {starts.x, starts.y, starts.z, starts.w}};
  }

  void tag_owners() {
    if (!px_.paint.pass.owner_tags) return;
    list_.spring_ids.resize(list_.instances.size(), record_.owner);
  }

  // The children start from the clip the node hands down. Keep copies no
  // subtree under a rotation, whose records are the pass's own, nor one in
  // a cache layer, whose content the renderer's kept targets decide, nor a
  // sticky node, whose stuck offset and clip this pass works out.
  void store() {
    record_.clip.visible = children_visible_;
    if (pass_.copies_unvisited)
      pass_.record_as_last[index_] = paint_records_equal(record_, pass_.keep.visited.record);
    keep_note_placement(px_, index_, *frame_, record_);
    const CacheAnalysis& cache = pass_.cache_analysis;
    const bool cached = cache.any && cache.scope[index_] != 0;
    if ((record_.rotation != 0 || cached || place_.stuck) && px_.paint.pass.keep.recording) {
      list_.keep[index_].fit = 0;
    }
  }

  const PaintCx& px_;
  PaintPass& pass_;
  DisplayList& list_;
  std::uint32_t index_;
  const RetainedNode& node_;
  const ElVisual* visual_;
  // The scene's own record, read in place: nothing changes the scene
  // while paint walks the tree.
  const FrameRecord* frame_ = nullptr;
  std::array<StateLayer, 3> state_layers_{};
  // The node's own row of the list, which the visit writes in place from
  // its parent's record on: no one reads the row while the visit runs, and
  // a visit that copies its subtree instead leaves the copied row there.
  PaintRecord& record_;
  NodePlacement place_;
  Vec4 bounds_;
  SoftClip children_visible_;
  // The clip the node inherits, before its own soft and content clips.
  SoftClip inherited_clip_;
  Vec4 content_edges_;
  std::optional<RoundedClip> starts_rounded_;
  // The corner radius of the backdrop blur the node pushed, if it did.
  std::optional<float> backdrop_radius_;
  bool in_view_ = false;
  bool cache_candidate_ = false;
  bool flying_ = false;
  bool raised_ = false;
  bool grouped_ = false;       // the node's opacity applies to a group scope
  std::optional<Vec4> caret_;  // the field's caret, device pixels
  float field_shift_ = 0.0f;   // a single-line field's shift, device pixels
};

// Whether a subtree drawn far out of view may be passed over this pass:
// nothing of it draws a node away from where its ancestors place it, cuts
// or fades it by a moving window, or keeps per-node state that the visit
// of a node out of view would move, and the decision found where each
// subtree ends.
bool far_subtrees_passable(const PaintCx& px, const PaintPass& pass) {
  const FarAsk ask{
      .far_pass_on = px.paint.far_pass_on,
      .ends_found = pass.keep.subtree_end.size() == px.tree.nodes.size(),
      .follows_order = pass.follow_order,
      .flights = !px.motion.flights.entries.empty(),
      .cache_layers = pass.cache_analysis.any,
      .sticky = px.scroll.sticky.on,
      .loops = !px.paint.loops.loops.empty() || !px.paint.loops.reveals.empty(),
      .scales_settle = !px.paint.scale_settle.empty(),
      .rows_grow = !px.paint.pass.growth.at_defaults,
      .slides = slides_possible(px),
      .selection = !pass.inputs.selection_ranges.empty(),
  };
  return decide_far(ask) == KeepDecision::PassOver;
}

std::vector<std::uint64_t> flying_ids(const PaintCx& px) {
  std::vector<std::uint64_t> ids;
  for (const FlightRegistryEntry& entry : px.motion.flights.entries) {
    if (const auto* flight = std::get_if<Flight>(&entry)) ids.push_back(flight->owner);
  }
  std::ranges::sort(ids);
  return ids;
}

}  // namespace

PaintPass::PaintPass(const PaintCx& px) : keep(px.paint.pass.keep_frame), cache(px, draw_items) {}

void paint_walk(const PaintCx& px, PaintPass& pass) {
  const auto n = static_cast<std::uint32_t>(px.tree.nodes.size());
  pass.follow_order = follows_paint_order(px);
  pass.flying = flying_ids(px);
  pass.default_ring = default_ring_node(px.tree.nodes, px.focus, false);
  pass.copies_unvisited =
      keep_copies_unvisited(px, pass.keep, pass.inputs.selection_ranges, pass.cache_analysis.any);
  pass.far_passable = far_subtrees_passable(px, pass);
  px.paint.pass.far_nodes = 0;
  // Left unfilled: a node the walk reaches has a visited parent, whose
  // visit wrote its answer before any child reads it.
  if (pass.copies_unvisited)
    pass.record_as_last = std::make_unique_for_overwrite<std::uint8_t[]>(n);
  // A copied subtree's positions are passed over at once.
  for (std::uint32_t k = 0; k < n; k = std::max(k + 1, pass.skip_until)) {
    pass.position = k;
    NodeVisit(px, pass, pass.follow_order ? px.tree.paint_order[k] : k).run();
  }
  // Before the scopes still open close, so that their ends stay outside
  // the slide's records.
  close_slide(px);
  store_periodic_tick(px, pass.stepped);
}

}  // namespace tarn
