#include "tarn-layout/view.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/flexgrid/style.h"
#include "tarn-layout/held_caches.h"
#include "tarn-layout/stack_guard.h"

namespace tarn {

using flexgrid::AvailableSpace;
using flexgrid::LayoutOutput;
using flexgrid::LayoutRequest;
using flexgrid::NodeId;
using flexgrid::Size;

namespace {

// Display codes of the packed style, byte 59 bits 0-2.
enum DisplayCode : std::uint8_t { kFlex = 0, kBlockJoined = 1, kGrid = 2, kBlockOwn = 3 };
constexpr std::uint8_t kDisplayNoneBit = 4;
// How far below a row `reads_definite_height` follows nested rows.
constexpr int kHeightSearchDepth = 64;

std::uint8_t display_code(const PackedStyle& s) {
  return s.display_bits & 7u;
}

const flexgrid::FullStyle& default_full_style() {
  static const flexgrid::FullStyle style;
  return style;
}

class MeasureOwner final : public flexgrid::Measure {
 public:
  MeasureOwner(LeafMeasure& measure, std::uint32_t owner) : measure_(measure), owner_(owner) {}
  Size<float> measure(Size<std::optional<float>> known, Size<AvailableSpace> available) override {
    return measure_.measure_leaf(owner_, known, available);
  }

 private:
  LeafMeasure& measure_;
  std::uint32_t owner_;
};

// A leaf that nothing measures takes its size from its style, the known
// sizes and its containing block alone: the space it is laid out into,
// the axis asked for and whether a known size is definite (which only its
// children would read) change nothing. Its requests drop them, so that
// the passes of a container that differ only there share one cache entry.
LayoutRequest plain_leaf_request(const LayoutRequest& request) {
  LayoutRequest plain = request;
  plain.available = {AvailableSpace::max_content(), AvailableSpace::max_content()};
  plain.axis = flexgrid::RequestedAxis::Both;
  plain.indefinite = {false, false};
  return plain;
}

// A measured leaf reads the space it is laid out into only through its
// measure, which reads no available height, and no available width once
// the caller knows the width; neither the axis asked for nor whether a
// known size is definite changes its layout. Its requests drop what
// changes nothing, so that a container's passes that differ only there
// (a flex item's automatic minimum asked in min-content space, a stretched
// item asked under a container of unknown and then known height) share
// one measure and one cache entry.
LayoutRequest measured_leaf_request(const LayoutRequest& request) {
  LayoutRequest measured = request;
  measured.available.height = AvailableSpace::max_content();
  if (request.known.width) measured.available.width = AvailableSpace::max_content();
  measured.axis = flexgrid::RequestedAxis::Both;
  measured.indefinite = {false, false};
  return measured;
}

// A flex column reads the height it is laid out into only to tell
// min-content space from any other: its main size comes from its items or
// its own known height, and its items are offered its width across and a
// space of the flex algorithm's own along its height. A definite available
// height is asked as max-content, so that passes that differ only there
// (a row asked for its height, then laid out at that height) share one
// cache entry and one layout of the column.
bool is_flex_column(const flexgrid::BoxStyle& style) {
  return style.flex_direction == flexgrid::FlexDirection::Column ||
         style.flex_direction == flexgrid::FlexDirection::ColumnReverse;
}

LayoutRequest max_content_height_request(const LayoutRequest& request) {
  LayoutRequest asked = request;
  asked.available.height = AvailableSpace::max_content();
  return asked;
}

// A flex row reads the height it is laid out into only to offer it to its
// items, less its own insets, when they are measured (its own height comes
// from its lines or its own known height, and its final layout offers its
// items the height of their line). When no item reads a definite height as
// anything but max-content, neither does the row: its definite available
// height is asked as max-content too (see `reads_definite_height`), so that
// the passes of an ancestor that differ only in the height they offer (a
// card's rows measured for their width under the card, under its banner,
// in min-content and max-content space) share one cache entry and one
// layout of the row, where each nested row had multiplied its ancestors'
// layouts of it.

// A box as the layout node keeps it.
struct LaidBox {
  float inset[4];
  float location[2];
  float size[2];
};

// Bit for bit, so that a NaN size written again is no change.
bool same_bits(const LaidBox& box, const LayoutNode& n) {
  return std::memcmp(box.inset, n.inset, sizeof n.inset) == 0 &&
         std::memcmp(box.location, n.location, sizeof n.location) == 0 &&
         std::memcmp(box.size, n.size, sizeof n.size) == 0;
}

}  // namespace

std::size_t LayoutTreeView::child_count(NodeId node) const {
  return store_.node(node).child_count();
}

NodeId LayoutTreeView::child_at(NodeId node, std::size_t index) const {
  return store_.child(store_.node(node), index);
}

LayoutTreeView::LayoutTreeView(LayoutStore& store, LeafMeasure* measure,
                               std::vector<std::uint32_t>* written)
    : store_(store), measure_(measure), written_(written), unpacked_(store.unpacked_styles) {
  unpacked_.begin_layout(store.nodes.size());
}

const flexgrid::BoxStyle& LayoutTreeView::style(NodeId node) const {
  if (const flexgrid::BoxStyle* known = unpacked_.known(node)) return *known;
  return unpacked_.fill(node, store_.node(node).style);
}

const flexgrid::FullStyle& LayoutTreeView::grid_style(NodeId node) const {
  const PackedStyle& s = store_.node(node).style;
  return s.is_boxed() ? *s.boxed : default_full_style();
}

flexgrid::Line<flexgrid::GridPlacement> LayoutTreeView::grid_row(NodeId node) const {
  return grid_style(node).grid_row;
}

flexgrid::Line<flexgrid::GridPlacement> LayoutTreeView::grid_column(NodeId node) const {
  return grid_style(node).grid_column;
}

std::optional<LayoutOutput> LayoutTreeView::cache_get(NodeId node, const LayoutRequest& request) {
  return tarn::cache_get(store_.node(node), request);
}

void LayoutTreeView::cache_store(NodeId node, const LayoutRequest& request,
                                 const LayoutOutput& output) {
  tarn::cache_store(store_.node(node), request, output);
}

void LayoutTreeView::set_layout(NodeId node, const flexgrid::Layout& layout) {
  LayoutNode& n = store_.node(node);
  const flexgrid::Rect<float>& p = layout.padding;
  const flexgrid::Rect<float>& b = layout.border;
  const LaidBox box{{p.left + b.left, p.top + b.top, p.right + b.right, p.bottom + b.bottom},
                    {layout.location.x, layout.location.y},
                    {layout.size.width, layout.size.height}};
  // A box this frame already wrote, as every node's of a tree flattened
  // afresh, is written again with no comparison; most boxes a container
  // places again come out where they were.
  const bool written = store_.box_written(node);
  if (!written && same_bits(box, n)) return;
  std::ranges::copy(box.inset, n.inset);
  std::ranges::copy(box.location, n.location);
  std::ranges::copy(box.size, n.size);
  if (!written) note_written(node);
}

// Out of line: a layout sets every box it places, and most come out where
// they were, so the common road stays free of the list's growth.
void LayoutTreeView::note_written(NodeId node) {
  store_.note_box_written(node);
  if (written_ != nullptr) written_->push_back(node);
}

void LayoutTreeView::set_grid_detail(NodeId node, flexgrid::GridDetail detail) {
  std::unique_ptr<flexgrid::GridDetail>& kept = store_.node(node).grid_detail;
  if (kept) {
    *kept = std::move(detail);
  } else {
    kept = std::make_unique<flexgrid::GridDetail>(std::move(detail));
  }
}

LayoutOutput LayoutTreeView::layout_root(std::uint32_t root, Size<AvailableSpace> available) {
  // A view may lay out again after styles or nodes changed: from its
  // second layout on, each layout starts with nothing unpacked.
  if (std::exchange(laid_out_, true)) unpacked_.begin_layout(store_.nodes.size());
  store_.height_reads.begin_layout(store_.nodes.size());
  settle_held_caches(store_, *this);
  return flexgrid::layout_root(*this, root, available);
}

bool LayoutTreeView::has_content(NodeId node) const {
  const LayoutNode& n = store_.node(node);
  return n.child_count() != 0 || (n.measured() && measure_ != nullptr);
}

// A leaf reads the space it is laid out into only through its measure,
// and a measure reads no available height.
bool LayoutTreeView::reads_available(NodeId node, bool horizontal) const {
  const LayoutNode& n = store_.node(node);
  if (n.child_count() != 0) return true;
  return horizontal && n.measured() && measure_ != nullptr;
}

LayoutOutput LayoutTreeView::layout_child(NodeId node, const LayoutRequest& request) {
  const LayoutNode& n = store_.node(node);
  if ((display_code(n.style) & kDisplayNoneBit) != 0 || request.mode == flexgrid::RunMode::Hidden) {
    hidden_layout(node);
    return {};
  }
  if (n.child_count() == 0) {
    const bool measured = n.measured() && measure_ != nullptr;
    // Content sizing is never cached, and the layout of a leaf that
    // nothing measures is then a few sums of its style: it is laid out at
    // once.
    if (!measured && request.sizing == flexgrid::SizingMode::Content)
      return flexgrid::layout_leaf(style(node), request, nullptr);
    const LayoutRequest leaf =
        measured ? measured_leaf_request(request) : plain_leaf_request(request);
    return flexgrid::cached_layout(*this, node, leaf, [&] { return dispatch(node, leaf); });
  }
  if (display_code(n.style) == kFlex && request.available.height.is_definite() &&
      !reads_definite_height(node)) {
    const LayoutRequest asked = max_content_height_request(request);
    return flexgrid::cached_layout(*this, node, asked, [&] { return dispatch(node, asked); });
  }
  return flexgrid::cached_layout(*this, node, request, [&] { return dispatch(node, request); });
}

// Leaves read no available height (their requests drop it), a node laid
// out hidden reads nothing, a flex column tells a definite height from
// max-content space nowhere, and a flex row only where an item does; a
// block or grid box is taken to read it. A row's answer is found once a
// layout, as the layouts of its ancestors ask it again and again. Rows
// nested deeper than the search goes below a row are taken to read it, so
// that the search takes a bounded stack where the layout itself moves to
// new stack segments.
bool LayoutTreeView::reads_definite_height(NodeId node, int depth) {
  const LayoutNode& n = store_.node(node);
  const std::uint8_t code = display_code(n.style);
  if (n.child_count() == 0 || (code & kDisplayNoneBit) != 0) return false;
  if (code != kFlex) return true;
  if (is_flex_column(style(node))) return false;
  if (depth == kHeightSearchDepth) return true;
  if (const std::optional<bool> known = store_.height_reads.known(node)) return *known;
  bool reads = false;
  for (std::size_t i = 0; i < n.child_count() && !reads; ++i)
    reads = reads_definite_height(child_at(node, i), depth + 1);
  store_.height_reads.set(node, reads);
  return reads;
}

LayoutOutput LayoutTreeView::dispatch(NodeId node, const LayoutRequest& request) {
  const LayoutNode& n = store_.node(node);
  if (n.child_count() == 0) {
    const flexgrid::BoxStyle& leaf_style = style(node);
    if (n.measured() && measure_ != nullptr) {
      MeasureOwner m(*measure_, store_.claims().owner(node));
      return flexgrid::layout_leaf(leaf_style, request, &m);
    }
    return flexgrid::layout_leaf(leaf_style, request, nullptr);
  }
  std::uint8_t code = display_code(n.style);
  bool snap = code == kFlex && n.style.snap_basis() && (n.style.flex_bits & 0x0Fu) == 1;
  LayoutOutput out;
  bool outer_snap = std::exchange(snap_, snap);
  auto run = [&] {
    switch (code) {
      case kFlex:
        out = flexgrid::layout_flex(*this, node, request);
        break;
      case kBlockJoined:
        out = flexgrid::layout_block(*this, node, request);
        break;
      case kGrid:
        out = flexgrid::layout_grid(*this, node, request);
        break;
      default: {
        LayoutRequest own = request;
        own.collapse_margins = {false, false};
        out = flexgrid::layout_block(*this, node, own);
        break;
      }
    }
  };
  with_stack_guard(run);
  snap_ = outer_snap;
  if (request.mode == flexgrid::RunMode::Full) {
    flexgrid::finish_container(*this, style(node), out, request.parent.width);
  }
  return out;
}

void LayoutTreeView::hidden_layout(NodeId node) {
  LayoutNode& n = store_.node(node);
  clear_node_cache(n);
  set_layout(node, {});
  bool outer_snap = std::exchange(snap_, false);
  for (std::size_t i = 0, count = n.child_count(); i < count; ++i)
    hidden_layout(child_at(node, i));
  snap_ = outer_snap;
}

}  // namespace tarn
