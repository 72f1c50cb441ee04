#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/flexgrid/geometry.h"
#include "platform/flexgrid/style.h"

namespace flexgrid {

using NodeId = std::uint32_t;

// The space a box is laid out into along one axis (CSS Sizing 3 §2.1).
struct AvailableSpace {
  enum Kind : std::uint8_t { Definite, MinContent, MaxContent };
  Kind kind = MaxContent;
  float value = 0.0f;

  static AvailableSpace definite(float v) { return {Definite, v}; }
  static AvailableSpace min_content() { return {MinContent, 0.0f}; }
  static AvailableSpace max_content() { return {MaxContent, 0.0f}; }
  [[nodiscard]] bool is_definite() const { return kind == Definite; }
  [[nodiscard]] std::optional<float> definite_value() const {
    return kind == Definite ? std::optional<float>(value) : std::nullopt;
  }
  bool operator==(const AvailableSpace&) const = default;
};

enum class RunMode : std::uint8_t { Full = 0, SizeOnly = 1, Hidden = 2 };
enum class RequestedAxis : std::uint8_t { Horizontal = 0, Vertical = 1, Both = 2 };
// Content sizing ignores the node's own size properties: the content size
// suggestion of a flex item's automatic minimum size (CSS Flexbox §4.5).
enum class SizingMode : std::uint8_t { Inherent = 0, Content = 1 };

struct LayoutRequest {
  Size<std::optional<float>> known;   // border-box sizes the caller fixed
  Size<std::optional<float>> parent;  // containing block, for percentages
  Size<AvailableSpace> available;     // for the margin box
  // A known size that is not definite (CSS Flexbox §9.8): the node's
  // children resolve no percentages against it.
  Size<bool> indefinite;
  RequestedAxis axis = RequestedAxis::Both;
  RunMode mode = RunMode::Full;
  SizingMode sizing = SizingMode::Inherent;
  // A block box inside its parent's block formatting context: its
  // children's margins may collapse through its top and bottom edges
  // (CSS 2 §8.3.1).
  Line<bool> collapse_margins;
};

// A set of adjoining margins: the largest positive and the most negative.
struct CollapsibleMargin {
  float positive = 0.0f;
  float negative = 0.0f;

  static CollapsibleMargin of(float m) {
    return m >= 0 ? CollapsibleMargin{m, 0} : CollapsibleMargin{0, m};
  }
  [[nodiscard]] CollapsibleMargin collapse(CollapsibleMargin o) const {
    return {positive > o.positive ? positive : o.positive,
            negative < o.negative ? negative : o.negative};
  }
  [[nodiscard]] float resolve() const { return positive + negative; }
  [[nodiscard]] bool is_zero() const { return positive == 0.0f && negative == 0.0f; }
  bool operator==(const CollapsibleMargin&) const = default;
};

// An absolutely positioned descendant whose containing block is further up.
struct PendingAbsolute {
  NodeId node = 0;
  // The descendant's parent border box, relative to the box that carries
  // this record.
  Point<float> parent_offset;
  // The static-position rectangle (CSS Position 3 §3.4.1), relative to the
  // parent's border box, and where the margin box aligns in it per axis:
  // 0 at its start, 1 at its end, 0.5 centred.
  Point<float> static_position;
  Size<float> static_area;
  Point<float> static_align;
  // Where the margin box aligns instead when it overflows the rectangle:
  // at the start, under the box's own `safe` self-alignment (CSS Box
  // Alignment §4.4).
  Point<std::optional<float>> safe_align{};
  bool operator==(const PendingAbsolute&) const = default;
};

struct LayoutOutput {
  Size<float> size;          // border box
  Size<float> content_size;  // scrollable overflow, from the border-box origin
  Point<std::optional<float>> first_baselines;
  // Margins of the first and last child that escape through this box's top
  // and bottom edges (block layout only).
  CollapsibleMargin top_margin;
  CollapsibleMargin bottom_margin;
  bool margins_collapse_through = false;
  std::vector<PendingAbsolute> pending;

  static LayoutOutput of_size(Size<float> s) {
    LayoutOutput o;
    o.size = s;
    return o;
  }
};

// Where the tracks of a laid-out grid container lie along one axis: each
// track's start from the container's border-box origin and its size (0 for
// a collapsed track), in track order.
struct GridTrackGeometry {
  float start = 0.0f;
  float size = 0.0f;
  friend bool operator==(const GridTrackGeometry&, const GridTrackGeometry&) = default;
};
struct GridDetail {
  std::vector<GridTrackGeometry> columns;
  std::vector<GridTrackGeometry> rows;
  friend bool operator==(const GridDetail&, const GridDetail&) = default;
};

// The result the engine writes for each laid-out node.
struct Layout {
  Point<float> location;  // border box, relative to the parent's border box
  Size<float> size;
  Rect<float> padding;
  Rect<float> border;
  Size<float> content_size;
};

// The content measurement of a leaf: its content-box size for the given
// known content-box sizes and available space. Each known size comes back
// as it is; with both known the engine does not ask.
class Measure {
 public:
  virtual Size<float> measure(Size<std::optional<float>> known, Size<AvailableSpace> available) = 0;

 protected:
  ~Measure() = default;
};

// The tree the engine walks. `layout_child` is where a tree chooses the
// algorithm for a node (and caches its results).
class LayoutTree {
 public:
  [[nodiscard]] virtual std::size_t child_count(NodeId node) const = 0;
  [[nodiscard]] virtual NodeId child_at(NodeId node, std::size_t index) const = 0;
  // A style stays as it is, where it is, until the outermost layout call
  // returns: the engine holds styles while it lays out further nodes, and
  // takes boxes with the same style object in a container of the same
  // size to resolve alike.
  [[nodiscard]] virtual const BoxStyle& style(NodeId node) const = 0;
  // The grid lists of a grid container; a default record when it has none.
  [[nodiscard]] virtual const FullStyle& grid_style(NodeId node) const = 0;
  [[nodiscard]] virtual Line<GridPlacement> grid_row(NodeId node) const = 0;
  [[nodiscard]] virtual Line<GridPlacement> grid_column(NodeId node) const = 0;
  // Whether the flex container being laid out rounds its items' point bases
  // to whole points.
  [[nodiscard]] virtual bool snap() const = 0;
  virtual std::optional<LayoutOutput> cache_get(NodeId node, const LayoutRequest& request) = 0;
  virtual void cache_store(NodeId node, const LayoutRequest& request,
                           const LayoutOutput& output) = 0;
  virtual void set_layout(NodeId node, const Layout& layout) = 0;
  // The track geometry of a grid container the engine has just laid out in
  // full, for those who draw the grid.
  virtual void set_grid_detail(NodeId node, GridDetail detail) = 0;
  virtual LayoutOutput layout_child(NodeId node, const LayoutRequest& request) = 0;
  // Whether the node has content to size: children, or a measure. A box
  // without either asks nothing of its content, so the engine need not
  // lay it out to learn the size its content suggests. A tree that cannot
  // tell answers yes.
  [[nodiscard]] virtual bool has_content(NodeId) const { return true; }
  // Whether the node's layout reads the space it is laid out into along
  // one axis (horizontal or vertical). One that does not comes out the
  // same for any space there, so the engine need not ask again for its
  // min-content size where it has just asked in another space. A tree
  // that cannot tell answers yes.
  [[nodiscard]] virtual bool reads_available(NodeId, bool /*horizontal*/) const { return true; }

 protected:
  ~LayoutTree() = default;
};

// The algorithms, each over one node whose children the tree lays out.
LayoutOutput layout_flex(LayoutTree& tree, NodeId node, const LayoutRequest& request);
LayoutOutput layout_block(LayoutTree& tree, NodeId node, const LayoutRequest& request);
LayoutOutput layout_grid(LayoutTree& tree, NodeId node, const LayoutRequest& request);
LayoutOutput layout_leaf(const BoxStyle& style, const LayoutRequest& request, Measure* measure);

// Absolute placement (CSS 2 §10.3.7, §10.6.4) of pending descendants inside
// a container.
struct ContainingBlock {
  Point<float> origin;  // padding box, relative to the container's border box
  Size<float> size;
  Direction direction = Direction::Ltr;
  bool is_containing_block = false;  // position relative or absolute
  Overflow overflow_x = Overflow::Visible;
  Overflow overflow_y = Overflow::Visible;
};
struct Bounds {
  float min_x = 0.0f;
  float max_x = 0.0f;
  float min_y = 0.0f;
  float max_y = 0.0f;
};
struct Placement {
  std::optional<Bounds> bounds;  // none when nothing was placed
  std::vector<PendingAbsolute> remaining;
};
Placement place_absolute(LayoutTree& tree, std::vector<PendingAbsolute> pending,
                         const ContainingBlock& block);

// The containing block a container offers its pending descendants.
ContainingBlock containing_block_of(const BoxStyle& style, const LayoutOutput& output,
                                    std::optional<float> parent_width);
// Places what the container can place and widens its content size.
void finish_container(LayoutTree& tree, const BoxStyle& style, LayoutOutput& output,
                      std::optional<float> parent_width);

// Lays out a root into the available space; the root is the containing
// block of whatever its descendants left pending.
LayoutOutput layout_root(LayoutTree& tree, NodeId root, Size<AvailableSpace> available);

// The tree's cache around an algorithm: content sizing is never cached.
template <class Compute>
LayoutOutput cached_layout(LayoutTree& tree, NodeId node, const LayoutRequest& request,
                           Compute compute) {
  bool cacheable = request.sizing == SizingMode::Inherent;
  if (cacheable) {
    if (std::optional<LayoutOutput> hit = tree.cache_get(node, request)) return std::move(*hit);
  }
  LayoutOutput out = compute();
  if (cacheable) tree.cache_store(node, request, out);
  return out;
}

}  // namespace flexgrid
