/*
 * Lays out a box's children from top to bottom and works out the box's own size, margins and
 * baseline. run() keeps a fixed order (own sizes, width, children, height, alignment shift) since
 * later steps read what earlier ones stored in members. A cursor marks the bottom of the last
 * child, and a pending margin waits for the next one to collapse with. Child layouts and
 * absolutely positioned children are held back until the shift is known.
 */
#include <algorithm>
#include <vector>

#include "platform/flexgrid/alignment.h"
#include "platform/flexgrid/box.h"
#include "platform/flexgrid/in_flow.h"

// Block layout of block-level children (CSS 2 §9.4.1, §10.3.3, §10.6.3)
// with vertical margin collapsing (§8.3.1).
namespace flexgrid {
namespace {

using box::OptSize;

class BlockFormattingContext {
 public:
  BlockFormattingContext(LayoutTree& tree, NodeId node, const LayoutRequest& request)
      : tree_(tree), node_(node), request_(request), style_(tree.style(node)) {}

  LayoutOutput run() {
    resolve_container();
    // Both sizes are fixed, so the children need no visit. resolve_own_box leaves a height taken
    // from the ratio out of known, so such a box still measures its content.
    if (request_.mode == RunMode::SizeOnly && own_.known.width && own_.known.height) {
      return LayoutOutput::of_size({*own_.known.width, *own_.known.height});
    }
    determine_width();
    LayoutOutput out;
    lay_out_children(out);
    determine_height(out);
    align_content(out);
    return out;
  }

 private:
  void resolve_container() {
    own_ = box::resolve_own_box(style_, request_);
    Size<float> margins = box::margin_sum(style_, request_.parent.width);
    available_ = box::inner_available(request_, own_.known, own_.pb, margins);
    // A scroll container or a box aligning its content starts its own
    // formatting context (CSS Box Alignment §5.1).
    bool independent =
        box::is_scroll_container(style_) || style_.align_content.keyword != ContentAlign::Normal;
    Rect<float> pb = own_.insets.padding_border();
    // Padding or border at an edge keeps the children's margins inside the box there; the bottom
    // edge also needs a height that is not known in advance.
    collapse_top_ = request_.collapse_margins.start && pb.top == 0 && !independent;
    collapse_bottom_ =
        request_.collapse_margins.end && pb.bottom == 0 && !independent && !own_.known.height;
  }

  // CSS 2.1 errata to §8.3.1: a minimum height keeps the last child's
  // margin inside only where it makes the box taller than its content.
  [[nodiscard]] bool min_height_holds_margin(float content_end) const {
    float height = content_end + own_.insets.padding_border().bottom;
    return own_.sizes.min.height.value_or(0.0f) > height;
  }

  // §10.3.3: an auto width fills the containing block; under an intrinsic
  // constraint it is the widest child's contribution.
  void determine_width() {
    if (own_.known.width) {
      width_ = *own_.known.width;
    } else if (request_.available.width.is_definite()) {
      float margins = box::margin_sum(style_, request_.parent.width).width;
      width_ = box::clamp(request_.available.width.value - margins, own_.sizes.min.width,
                          own_.sizes.max.width);
    } else {
      width_ =
          box::clamp(intrinsic_width() + own_.pb.width, own_.sizes.min.width, own_.sizes.max.width);
    }
    inner_width_ = std::max(width_ - own_.pb.width, 0.0f);
  }

  float intrinsic_width() {
    float widest = 0.0f;
    for (std::size_t i = 0, n = tree_.child_count(node_); i < n; ++i) {
      NodeId child = tree_.child_at(node_, i);
      const BoxStyle& s = tree_.style(child);
      if (s.display == Display::None || s.position == Position::Absolute) continue;
      LayoutRequest r;
      r.parent = {std::nullopt, inner_height()};
      r.available = {available_.width, available_.height};
      r.axis = RequestedAxis::Horizontal;
      r.mode = RunMode::SizeOnly;
      float w = tree_.layout_child(child, r).size.width;
      widest = std::max(widest, w + box::margin_sum(s, std::nullopt).width);
    }
    return widest;
  }

  [[nodiscard]] std::optional<float> inner_height() const {
    // Empty also for a height that the request gives but marks indefinite, as place_absolute does
    // for heights measured from content; percentage heights of the children then have no basis.
    return box::definite_inner(request_, own_.percent_basis(), own_.pb).height;
  }

  void lay_out_children(LayoutOutput& out) {
    Rect<float> pb = own_.insets.padding_border();
    // Distances run from the top of the border box. A child ending at 50 with a bottom margin of
    // 20, followed by a top margin of 30, puts the next child at 80: the margins join in pending
    // and are not summed.
    float cursor = pb.top;
    CollapsibleMargin pending;
    bool touched_top = false;
    out.content_size = {0.0f, 0.0f};
    for (std::size_t i = 0, n = tree_.child_count(node_); i < n; ++i) {
      NodeId child = tree_.child_at(node_, i);
      const BoxStyle& s = tree_.style(child);
      if (s.display == Display::None) {
        if (request_.mode == RunMode::Full) lay_out_hidden(child);
        continue;
      }
      if (s.position == Position::Absolute) {
        if (request_.mode == RunMode::Full) {
          float rtl = style_.direction == Direction::Rtl ? 1.0f : 0.0f;
          // The static position is where the box would have gone in the flow, below the pending
          // margin. Right to left, the alignment of 1 puts it against the right edge. Neither
          // cursor nor pending moves, so siblings are laid out as if it were absent.
          own_absolute_.push_back({child,
                                   {},
                                   {pb.left, cursor + pending.resolve()},
                                   {inner_width_, 0.0f},
                                   {rtl, 0.0f},
                                   {}});
        }
        continue;
      }
      Rect<float> margin = box::resolve_sides(s.margin, inner_width_);
      box::Insets insets = box::resolve_insets(s, inner_width_);
      LayoutRequest r = child_request(s, insets, margin);
      LayoutOutput child_out = tree_.layout_child(child, r);

      CollapsibleMargin top = CollapsibleMargin::of(margin.top).collapse(child_out.top_margin);
      CollapsibleMargin bottom =
          CollapsibleMargin::of(margin.bottom).collapse(child_out.bottom_margin);
      float y = 0.0f;
      if (child_out.margins_collapse_through) {
        // Its border edge sits where a bottom border would put it, or at
        // the parent's top when the margins join the parent's.
        CollapsibleMargin above = pending.collapse(top);
        // The cursor stays put and the margins travel on: with 10 pending, a top of 20 and a
        // bottom of 30, the child sits 20 below the cursor and 30 stays pending.
        pending = above.collapse(bottom);
        y = !touched_top && collapse_top_ ? cursor : cursor + above.resolve();
      } else {
        CollapsibleMargin joined = pending.collapse(top);
        if (!touched_top && collapse_top_) {
          // The margin is handed to the parent to apply outside this box, so the child starts
          // flush with the top; adding it to y too would count it twice.
          out.top_margin = joined;
          y = cursor;
        } else {
          y = cursor + joined.resolve();
        }
        touched_top = true;
        cursor = y + child_out.size.height;
        pending = bottom;
      }
      if (child_out.first_baselines.y && !out.first_baselines.y) {
        out.first_baselines.y = y + first_baseline_of(child_out, box::is_scroll_container(s));
      }
      if (request_.mode == RunMode::Full) {
        place_child(child, s, insets, margin, y, child_out, out);
      }
    }
    bool held = min_height_holds_margin(touched_top ? cursor : pb.top);
    if (!touched_top && collapse_top_) {
      // Margins that collapse through every child reach the top edge;
      // they pass the bottom edge too unless the box keeps them.
      out.margins_collapse_through = collapse_bottom_ && !held;
      out.top_margin = pending;
      content_end_ = pb.top;
    } else if (collapse_bottom_ && !held) {
      // The parent applies this margin, so the height leaves it out. The branch below keeps it
      // inside instead: a cursor of 100 with 20 pending ends the content at 120.
      out.bottom_margin = pending;
      content_end_ = cursor;
    } else {
      content_end_ = cursor + pending.resolve();
    }
  }

  // A block-level child with an auto width fills the line (§10.3.3); one
  // with a width resolves auto margins instead.
  [[nodiscard]] LayoutRequest child_request(const BoxStyle& s, const box::Insets& insets,
                                            const Rect<float>& margin) const {
    LayoutRequest r;
    r.parent = {inner_width_, inner_height()};
    r.available = {AvailableSpace::definite(inner_width_), available_.height};
    r.axis = RequestedAxis::Both;
    r.mode = request_.mode;
    r.collapse_margins = {true, true};
    // A ratio sizes the width from a given height (CSS Box Sizing 4 §5.1);
    // otherwise an auto width fills.
    if (s.size.width.is_auto() && (!s.aspect_ratio || s.size.height.is_auto())) {
      // Limits apply to the filled width: 300 inside with margins of 20 each gives 260, and a
      // maximum of 200 cuts it to 200, leaving 60 for place_child to deal with.
      box::Sizes sizes = box::resolve_sizes(s, r.parent, insets);
      r.known.width =
          box::clamp(inner_width_ - margin.left - margin.right, sizes.min.width, sizes.max.width);
    }
    return r;
  }

  void place_child(NodeId child, const BoxStyle& s, const box::Insets& insets, Rect<float> margin,
                   float y, const LayoutOutput& child_out, LayoutOutput& out) {
    float free = inner_width_ - child_out.size.width - margin.left - margin.right;
    bool left_auto = s.margin.left.is_auto();
    bool right_auto = s.margin.right.is_auto();
    // §10.3.3: an over-constrained box takes its auto margins as zero.
    if (free < 0) left_auto = right_auto = false;
    // In 300 with a width of 200, two auto margins put the child at 50 and a lone left one at 100.
    // Right to left, a fixed right margin is kept and the left one gives way.
    float x = margin.left;
    if (left_auto && right_auto) {
      x = free / 2;
    } else if (left_auto) {
      x = free;
    } else if (!right_auto && style_.direction == Direction::Rtl) {
      x = margin.left + free;
    }
    Point<float> at{own_.insets.padding_border().left + x, y};
    if (s.position == Position::Relative) {
      if (auto l = box::resolve(s.inset.left, inner_width_)) {
        at.x += *l;
      } else if (auto r = box::resolve(s.inset.right, inner_width_)) {
        at.x -= *r;
      }
      if (auto t = box::resolve(s.inset.top, inner_height())) {
        at.y += *t;
      } else if (auto b = box::resolve(s.inset.bottom, inner_height())) {
        at.y -= *b;
      }
    }
    placed_.push_back(
        {child, {at, child_out.size, insets.padding, insets.border, child_out.content_size}});
    // Overflow inside a scroll container stays there, so it counts with its own size and not its
    // content's.
    bool clips = box::is_scroll_container(s);
    Size<float> extent = clips ? child_out.size : child_out.content_size;
    out.content_size.width = std::max(out.content_size.width, at.x + extent.width);
    out.content_size.height = std::max(out.content_size.height, at.y + extent.height);
    // Each container on the way up adds where it put the child, so parent_offset becomes the
    // distance from the containing block to the box's parent. The static position stays relative
    // to that parent.
    for (PendingAbsolute p : child_out.pending) {
      p.parent_offset = {p.parent_offset.x + at.x, p.parent_offset.y + at.y};
      out.pending.push_back(p);
    }
  }

  void lay_out_hidden(NodeId child) {
    LayoutRequest r;
    r.mode = RunMode::Hidden;
    tree_.layout_child(child, r);
  }

  // §10.6.3: an auto height reaches the bottom of the last in-flow child.
  void determine_height(LayoutOutput& out) {
    Rect<float> pb = own_.insets.padding_border();
    float height = own_.known.height.value_or(
        box::clamp(content_end_ + pb.bottom, own_.sizes.min.height, own_.sizes.max.height));
    out.size = {width_, height};
    // Content size covers at least the box itself: children reaching 90 with 10 of bottom padding
    // give 100 in a box 80 high.
    out.content_size = {std::max(out.content_size.width + pb.right, width_),
                        std::max(out.content_size.height + pb.bottom, height)};
  }

  // CSS Box Alignment §5.1: align-content moves the content as a whole
  // in the content box; the children are set down once it is known.
  void align_content(LayoutOutput& out) {
    Rect<float> pb = own_.insets.padding_border();
    // Negative when the content overflows a known height. A height of 200 with 10 of bottom
    // padding and content ending at 110 leaves 80, which centring turns into an offset of 40.
    float free = out.size.height - pb.bottom - content_end_;
    float offset = distribute_content(style_.align_content, free, 1, false).start;
    // Runs for a zero offset too, as this is where the children's layouts reach the tree; in a
    // size-only run placed_ is empty.
    for (auto& [child, layout] : placed_) {
      layout.location.y += offset;
      tree_.set_layout(child, layout);
    }
    if (offset == 0) {
      out.pending.insert(out.pending.end(), own_absolute_.begin(), own_absolute_.end());
      return;
    }
    // For boxes from deeper down the parent has moved, so its offset changes; for this box's own
    // children the parent stands still and the static position moves.
    for (PendingAbsolute& p : out.pending)
      p.parent_offset.y += offset;
    for (PendingAbsolute p : own_absolute_) {
      p.static_position.y += offset;
      out.pending.push_back(p);
    }
    if (out.first_baselines.y) *out.first_baselines.y += offset;
    out.content_size.height = std::max(out.content_size.height + offset, out.size.height);
  }

  LayoutTree& tree_;
  NodeId node_;
  const LayoutRequest& request_;
  const BoxStyle& style_;

  box::OwnBox own_;
  Size<AvailableSpace> available_;
  bool collapse_top_ = false;
  bool collapse_bottom_ = false;
  float width_ = 0.0f;
  float inner_width_ = 0.0f;
  // Where the content ends, from the top of the border box and without the bottom padding.
  float content_end_ = 0.0f;
  std::vector<std::pair<NodeId, Layout>> placed_;
  std::vector<PendingAbsolute> own_absolute_;
};

}  // namespace

LayoutOutput layout_block(LayoutTree& tree, NodeId node, const LayoutRequest& request) {
  return BlockFormattingContext(tree, node, request).run();
}

}  // namespace flexgrid
