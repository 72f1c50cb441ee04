#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/flexgrid/alignment.h"
#include "platform/flexgrid/box.h"
#include "platform/flexgrid/in_flow.h"
#include "platform/flexgrid/out_of_flow.h"

// CSS Flexible Box Layout Level 1 §9: every step one method, in order.
namespace flexgrid {
namespace {

using box::OptSize;

// What the steps after an item's set-up read of its style, so that the
// item list stays small.
struct FlexItemStyle {
  Size<bool> size_auto{true, true};
  bool min_main_auto = true;
  bool scroll_container = false;
  bool relative = false;
  BoxSizing box_sizing = BoxSizing::BorderBox;
  Length flex_basis = Length::auto_();
  std::optional<float> aspect_ratio;
  float flex_grow = 0.0f;
  float flex_shrink = 1.0f;
  Rect<Length> inset;
};

struct FlexItem {
  NodeId node = 0;
  FlexItemStyle style;
  box::Insets insets;
  box::Sizes sizes;
  // The limits of a stretched cross size: the item's own, since the
  // ratio's transferred ones bound only sizes that come through it.
  std::optional<float> stretch_min;
  std::optional<float> stretch_max;
  ItemAlign align_self = ItemAlign::Stretch;
  OverflowPosition align_overflow = OverflowPosition::None;

  // Flex-relative: start is main-start or cross-start.
  Line<float> main_margin;
  Line<float> cross_margin;
  Line<bool> main_margin_auto;
  Line<bool> cross_margin_auto;

  std::optional<float> definite_cross_size;
  float min_main_size = 0.0f;
  std::optional<float> max_main_size;
  float flex_base_size = 0.0f;
  // A flex basis that is a length, or a main size that is one under
  // flex-basis: auto.
  bool definite_basis = false;
  // The main size the item's inherent layout gave in the content space,
  // when its flex base size came from one.
  std::optional<float> content_basis;
  float hypothetical_main_size = 0.0f;
  float target_main_size = 0.0f;
  bool frozen = false;
  float violation = 0.0f;

  float hypothetical_cross_size = 0.0f;
  float target_cross_size = 0.0f;
  float baseline = 0.0f;      // from the margin box's cross-start edge
  float main_offset = 0.0f;   // border box, from the content box's main-start
  float cross_offset = 0.0f;  // border box, from the content box's cross-start

  [[nodiscard]] float outer_main(float size) const {
    return size + main_margin.start + main_margin.end;
  }
  [[nodiscard]] float outer_cross(float size) const {
    return size + cross_margin.start + cross_margin.end;
  }
};

struct FlexLine {
  std::size_t begin = 0;
  std::size_t end = 0;
  float cross_size = 0.0f;
  float cross_offset = 0.0f;
};

// What an item resolves of its style against its container's content
// box: the same for any item with that style in a box of those sizes.
// Its item holds that much, every other field unset, so that a container
// starts each of its items as a copy of it; the automatic main minimum is
// left to the container, which alone knows the main axis.
struct ItemBox {
  const BoxStyle* style = nullptr;
  OptSize parent;
  FlexItem item;
  Rect<float> margin;
  Rect<bool> margin_auto;
};

[[nodiscard]] bool same_bits(std::optional<float> a, std::optional<float> b) {
  return a.has_value() == b.has_value() &&
         (!a || std::bit_cast<std::uint32_t>(*a) == std::bit_cast<std::uint32_t>(*b));
}

// The boxes the latest items at one nesting depth resolved. The items of
// sibling containers come back with the same styles in boxes of the same
// sizes (every row of a list, each row's cells), and a style stays as it
// is, where it is, for the whole of a layout: a box found by its style's
// address and the sizes is the one the item would resolve. They are
// dropped when the outermost flex layout ends.
class ItemBoxes {
 public:
  [[nodiscard]] const ItemBox* find(const BoxStyle& style, const OptSize& parent) const {
    for (const ItemBox& b : boxes_) {
      if (b.style == &style && same_bits(b.parent.width, parent.width) &&
          same_bits(b.parent.height, parent.height))
        return &b;
    }
    return nullptr;
  }
  // The oldest box gives way.
  ItemBox& add() {
    ItemBox& b = boxes_[next_];
    next_ = (next_ + 1) % boxes_.size();
    return b;
  }
  void clear() {
    for (ItemBox& b : boxes_)
      b.style = nullptr;
    next_ = 0;
  }

 private:
  std::array<ItemBox, 8> boxes_{};
  std::size_t next_ = 0;
};

// The lists one container's layout fills, and the item boxes kept at its
// depth.
struct FlexScratch {
  std::vector<FlexItem> items;
  std::vector<FlexLine> lines;
  OutOfFlowChildren out_of_flow;
  ItemBoxes item_boxes;
};

// The lists of the containers being laid out on this thread, one set per
// nesting depth. They are kept from one layout to the next, so a container
// reuses what the last container at its depth grew and a layout allocates
// only where a container has more children than any before it at its
// depth.
class ScratchLease {
 public:
  ScratchLease() {
    if (depth_ == pool_.size()) grow();
    scratch_ = pool_[depth_++].get();
    scratch_->items.clear();
    scratch_->lines.clear();
    scratch_->out_of_flow.hidden.clear();
    scratch_->out_of_flow.absolute.clear();
  }
  ScratchLease(const ScratchLease&) = delete;
  ScratchLease& operator=(const ScratchLease&) = delete;
  ~ScratchLease() {
    if (--depth_ == 0) end_layout();
  }

  FlexScratch& operator*() const { return *scratch_; }

 private:
  // Apart, so that the lease every container takes stays small enough to
  // be laid into the layout itself.
  [[gnu::noinline]] static void grow() { pool_.push_back(std::make_unique<FlexScratch>()); }
  // Outside any flex layout the tree may change: no item box holds.
  static void end_layout() {
    for (const std::unique_ptr<FlexScratch>& s : pool_)
      s->item_boxes.clear();
  }

  static thread_local std::vector<std::unique_ptr<FlexScratch>> pool_;
  static thread_local std::size_t depth_;
  FlexScratch* scratch_ = nullptr;
};

thread_local std::vector<std::unique_ptr<FlexScratch>> ScratchLease::pool_;
thread_local std::size_t ScratchLease::depth_ = 0;

class FlexFormattingContext {
 public:
  FlexFormattingContext(LayoutTree& tree, NodeId node, const LayoutRequest& request)
      : tree_(tree),
        node_(node),
        request_(request),
        style_(tree.style(node)),
        items_((*scratch_).items),
        lines_((*scratch_).lines),
        out_of_flow_((*scratch_).out_of_flow) {}

  LayoutOutput run() {
    resolve_container();
    if (request_.mode == RunMode::SizeOnly && own_.known.width && own_.known.height) {
      return LayoutOutput::of_size({*own_.known.width, *own_.known.height});
    }
    generate_flex_items();
    determine_flex_base_size_and_hypothetical_main_size();
    determine_main_size();
    collect_flex_items_into_flex_lines();
    for (FlexLine& line : lines_)
      resolve_flexible_lengths(line);
    determine_hypothetical_cross_size();
    calculate_cross_size_of_each_flex_line();
    stretch_flex_lines();
    determine_used_cross_size();
    distribute_remaining_free_space();
    resolve_cross_axis_auto_margins_and_align_self();
    determine_container_cross_size();
    align_all_flex_lines();
    LayoutOutput out = LayoutOutput::of_size(size_);
    if (request_.mode == RunMode::SizeOnly) return out;
    lay_out_flex_items(out);
    out_of_flow_.lay_out_hidden(tree_);
    collect_absolute_children(out);
    return out;
  }

 private:
  // Axis helpers.
  template <class T>
  T& main(Size<T>& s) const {
    return row_ ? s.width : s.height;
  }
  template <class T>
  T& cross(Size<T>& s) const {
    return row_ ? s.height : s.width;
  }
  template <class T>
  const T& main(const Size<T>& s) const {
    return row_ ? s.width : s.height;
  }
  template <class T>
  const T& cross(const Size<T>& s) const {
    return row_ ? s.height : s.width;
  }
  [[nodiscard]] Size<std::optional<float>> axes(std::optional<float> m,
                                                std::optional<float> c) const {
    return row_ ? Size<std::optional<float>>{m, c} : Size<std::optional<float>>{c, m};
  }
  [[nodiscard]] Size<AvailableSpace> axes(AvailableSpace m, AvailableSpace c) const {
    return row_ ? Size<AvailableSpace>{m, c} : Size<AvailableSpace>{c, m};
  }
  [[nodiscard]] RequestedAxis main_axis() const {
    return row_ ? RequestedAxis::Horizontal : RequestedAxis::Vertical;
  }
  [[nodiscard]] RequestedAxis cross_axis() const {
    return row_ ? RequestedAxis::Vertical : RequestedAxis::Horizontal;
  }
  // Flex-relative start and end of a physical side pair along an axis.
  template <class T>
  [[nodiscard]] Line<T> main_sides(const Rect<T>& r) const {
    Line<T> l = row_ ? Line<T>{r.left, r.right} : Line<T>{r.top, r.bottom};
    return main_reversed_ ? Line<T>{l.end, l.start} : l;
  }
  template <class T>
  [[nodiscard]] Line<T> cross_sides(const Rect<T>& r) const {
    Line<T> l = row_ ? Line<T>{r.top, r.bottom} : Line<T>{r.left, r.right};
    return cross_reversed_ ? Line<T>{l.end, l.start} : l;
  }

  void resolve_container() {
    FlexDirection d = style_.flex_direction;
    row_ = d == FlexDirection::Row || d == FlexDirection::RowReverse;
    bool reverse = d == FlexDirection::RowReverse || d == FlexDirection::ColumnReverse;
    bool rtl = style_.direction == Direction::Rtl;
    main_reversed_ = row_ ? (rtl != reverse) : reverse;
    wrap_reverse_ = style_.flex_wrap == FlexWrap::WrapReverse;
    cross_reversed_ = wrap_reverse_ != (!row_ && rtl);
    single_line_ = style_.flex_wrap == FlexWrap::NoWrap;

    own_ = box::resolve_own_box(style_, request_);
    inner_known_ = own_.inner_known();
    inner_definite_ = box::definite_inner(request_, own_.percent_basis(), own_.pb);
    available_ = box::inner_available(request_, own_.known, own_.pb,
                                      box::margin_sum(style_, request_.parent.width));
    Size<float> gaps{box::resolve_or_zero(style_.gap.width, inner_definite_.width),
                     box::resolve_or_zero(style_.gap.height, inner_definite_.height)};
    main_gap_ = row_ ? gaps.width : gaps.height;
    cross_gap_ = row_ ? gaps.height : gaps.width;
  }

  // §9.1: in-flow children become flex items; absolutely positioned and
  // display-none children do not.
  void generate_flex_items() {
    std::size_t n = tree_.child_count(node_);
    items_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      NodeId child = tree_.child_at(node_, i);
      const BoxStyle& s = tree_.style(child);
      if (out_of_flow_.take(child, s)) continue;
      const ItemBox& b = item_box(s);
      FlexItem& item = items_.emplace_back(b.item);
      item.node = child;
      init_item(item, s, b);
    }
  }

  const ItemBox& item_box(const BoxStyle& s) {
    ItemBoxes& kept = (*scratch_).item_boxes;
    if (const ItemBox* hit = kept.find(s, inner_definite_)) return *hit;
    ItemBox& b = kept.add();
    b.style = &s;
    b.parent = inner_definite_;
    b.item = FlexItem{};
    b.item.style = {{s.size.width.is_auto(), s.size.height.is_auto()},
                    true,
                    box::is_scroll_container(s),
                    s.position == Position::Relative,
                    s.box_sizing,
                    s.flex_basis,
                    s.aspect_ratio,
                    valid_factor(s.flex_grow),
                    valid_factor(s.flex_shrink),
                    s.inset};
    b.item.insets = box::resolve_insets(s, inner_definite_.width);
    b.item.sizes = box::resolve_sizes(s, inner_definite_, b.item.insets);
    const box::Sizes own = box::resolve_own_sizes(s, inner_definite_, b.item.insets);
    b.item.stretch_min = cross(own.min);
    b.item.stretch_max = cross(own.max);
    b.margin = box::resolve_sides(s.margin, inner_definite_.width);
    b.margin_auto = box::auto_sides(s.margin);
    return b;
  }

  // A flex factor that is negative, NaN or infinite is invalid (CSS
  // Flexbox §7.2) and counts as 0.
  [[nodiscard]] static float valid_factor(float f) { return std::isfinite(f) && f > 0 ? f : 0.0f; }

  void init_item(FlexItem& item, const BoxStyle& s, const ItemBox& b) {
    item.style.min_main_auto = main(s.min_size).is_auto();
    item.main_margin = main_sides(b.margin);
    item.cross_margin = cross_sides(b.margin);
    item.main_margin_auto = main_sides(b.margin_auto);
    item.cross_margin_auto = cross_sides(b.margin_auto);

    ItemAlignment align = s.align_self.value_or(style_.align_items);
    item.align_self = align.keyword == ItemAlign::Normal ? ItemAlign::Stretch : align.keyword;
    item.align_overflow = align.overflow;
    if (item.align_self == ItemAlign::Baseline && !row_) item.align_self = ItemAlign::FlexStart;

    std::optional<float> style_cross = cross(item.sizes.size);
    if (style_cross) {
      item.definite_cross_size =
          box::clamp(*style_cross, cross(item.sizes.min), cross(item.sizes.max));
    } else if (single_line_ && cross(inner_known_) && is_stretched(item)) {
      // §9.8.1: stretched items of a single-line container with a definite
      // cross size have a definite cross size.
      item.definite_cross_size =
          box::clamp(*cross(inner_known_) - item.cross_margin.start - item.cross_margin.end,
                     item.stretch_min, item.stretch_max);
    }
  }

  // §9.8: a post-flexing main size is definite in a container of definite
  // main size, and for an item whose flex basis is definite; a known cross
  // size is the item's own or a stretched one.
  [[nodiscard]] Size<bool> main_indefinite(const FlexItem& item) const {
    Size<bool> s{false, false};
    main(s) = !main(inner_definite_).has_value() && !item.definite_basis;
    return s;
  }

  [[nodiscard]] bool is_stretched(const FlexItem& item) const {
    return item.align_self == ItemAlign::Stretch && cross(item.style.size_auto) &&
           !item.cross_margin_auto.start && !item.cross_margin_auto.end;
  }

  [[nodiscard]] LayoutRequest item_request(const FlexItem& item, RunMode mode, RequestedAxis axis,
                                           std::optional<float> main_size,
                                           AvailableSpace main_available) const {
    LayoutRequest r;
    r.known = axes(main_size, item.definite_cross_size);
    r.indefinite = main_indefinite(item);
    r.parent = inner_definite_;
    r.available = axes(main_available, cross(available_));
    r.axis = axis;
    r.mode = mode;
    return r;
  }

  [[nodiscard]] float measure_main(const FlexItem& item, AvailableSpace space, SizingMode sizing) {
    LayoutRequest r = item_request(item, RunMode::SizeOnly, main_axis(), std::nullopt, space);
    r.sizing = sizing;
    return main(tree_.layout_child(item.node, r).size);
  }

  // §9.2.3
  void determine_flex_base_size_and_hypothetical_main_size() {
    AvailableSpace content_space = main(available_).kind == AvailableSpace::MinContent
                                       ? AvailableSpace::min_content()
                                       : AvailableSpace::max_content();
    bool snap = tree_.snap();
    for (FlexItem& item : items_) {
      const FlexItemStyle& s = item.style;
      float pb_main = main(item.insets.sizing_padding_border());
      // A: a definite flex basis.
      std::optional<float> basis = box::resolve(s.flex_basis, main(inner_definite_));
      if (basis) {
        if (snap && s.flex_basis.kind() == Length::Points) *basis = std::floor(*basis + 0.5f);
        if (s.box_sizing == BoxSizing::ContentBox) *basis += pb_main;
        item.definite_basis = true;
      } else if (s.flex_basis.is_auto()) {
        // flex-basis: auto takes the main size property.
        basis = main(item.sizes.size);
        item.definite_basis = basis.has_value() && !main(s.size_auto);
        // B: a preferred aspect ratio and a definite cross size.
        if (!basis && s.aspect_ratio && *s.aspect_ratio > 0 && item.definite_cross_size) {
          basis = row_ ? *item.definite_cross_size * *s.aspect_ratio
                       : *item.definite_cross_size / *s.aspect_ratio;
        }
      }
      // E: size the item in the available space as max-content; a
      // percentage of an indefinite container means content, which sets
      // the item's own sizes aside.
      if (!basis) {
        // The item's own min and max main sizes do not clamp its flex base
        // size either.
        bool clamped =
            main(item.sizes.max).has_value() ||
            main(item.sizes.min).value_or(0.0f) > main(item.insets.sizing_padding_border());
        SizingMode sizing =
            s.flex_basis.is_auto() && !clamped ? SizingMode::Inherent : SizingMode::Content;
        basis = measure_main(item, content_space, sizing);
        if (sizing == SizingMode::Inherent) item.content_basis = basis;
      }
      item.flex_base_size = std::max(*basis, pb_main);

      item.max_main_size = main(item.sizes.max);
      bool automatic_min = s.min_main_auto && !s.scroll_container;
      item.min_main_size =
          automatic_min ? automatic_minimum_size(item) : main(item.sizes.min).value_or(0.0f);
      item.hypothetical_main_size =
          box::clamp(item.flex_base_size, item.min_main_size, item.max_main_size);
    }
  }

  // §4.5: the content-based minimum size of a flex item.
  float automatic_minimum_size(const FlexItem& item) {
    if (const std::optional<float> least = minimum_of_rigid_item(item)) return *least;
    // Without a main size property, content sizing and the (cached)
    // inherent sizing agree in the main axis.
    bool plain = main(item.style.size_auto) && !item.style.aspect_ratio;
    float content = min_content_main_size(item, plain ? SizingMode::Inherent : SizingMode::Content);
    if (item.max_main_size) content = std::min(content, *item.max_main_size);
    // A size transferred through a ratio suggests nothing for a box that
    // is not replaced: its content decides.
    if (!main(item.style.size_auto)) {
      if (std::optional<float> specified = main(item.sizes.size))
        content = std::min(content, *specified);
    }
    return std::max(content, main(item.sizes.min).value_or(0.0f));
  }

  // An item that neither grows nor shrinks keeps its hypothetical main
  // size, which is also its min-content contribution; when its flex base
  // size is its own definite main size S, the minimum bounds that size
  // from below only, and the content suggestion, never above min(S, max),
  // cannot raise it: any minimum up to there lays the item out alike.
  // Taking that one spares the item's layout in min-content space, which
  // content sizing never caches: a list of such rows under a column of
  // unknown width had every row laid out again in each of the column's
  // passes.
  [[nodiscard]] std::optional<float> minimum_of_rigid_item(const FlexItem& item) const {
    const FlexItemStyle& s = item.style;
    const std::optional<float> specified = main(item.sizes.size);
    if (s.flex_grow != 0.0f || s.flex_shrink != 0.0f || !s.flex_basis.is_auto() ||
        main(s.size_auto) || !specified || !std::isfinite(*specified))
      return std::nullopt;
    const float suggestion =
        item.max_main_size ? std::min(*specified, *item.max_main_size) : *specified;
    return std::max(suggestion, main(item.sizes.min).value_or(0.0f));
  }

  // The main size the item's layout in min-content space gives. A box
  // with nothing to size by content takes its padding and border, which
  // the item resolved against the containing block its layout would,
  // clamped as that layout clamps them, unless its ratio turns an unknown
  // width into its main size.
  float min_content_main_size(const FlexItem& item, SizingMode sizing) {
    const bool ratio_main = !row_ && item.style.aspect_ratio && !item.definite_cross_size;
    if (ratio_main || tree_.has_content(item.node)) {
      // The ask would differ from the flex basis's only in a space the
      // item does not read.
      if (sizing == SizingMode::Inherent && item.content_basis &&
          !tree_.reads_available(item.node, row_))
        return *item.content_basis;
      return measure_main(item, AvailableSpace::min_content(), sizing);
    }
    const float pb = main(box::sum(item.insets.padding_border()));
    // Content sizing sets the box's own limits aside, all but the floor of
    // its padding and border.
    if (sizing == SizingMode::Content)
      return box::clamp(pb, main(item.insets.sizing_padding_border()), std::nullopt);
    return box::clamp(pb, main(item.sizes.min), main(item.sizes.max));
  }

  [[nodiscard]] float gaps(std::size_t count, float gap) const {
    return count > 1 ? gap * static_cast<float>(count - 1) : 0.0f;
  }

  // §9.2.4
  void determine_main_size() {
    if (main(inner_known_)) {
      main(size_) = *main(own_.known);
      inner_main_ = *main(inner_known_);
      return;
    }
    float max_content = gaps(items_.size(), main_gap_);
    float min_content = single_line_ ? max_content : 0.0f;
    for (const FlexItem& item : items_) {
      max_content +=
          item.outer_main(row_ ? max_content_contribution(item) : item.hypothetical_main_size);
      bool rigid = item.style.flex_shrink == 0 || main(item.sizes.size).has_value();
      float contribution =
          item.outer_main(rigid ? item.hypothetical_main_size : item.min_main_size);
      min_content = single_line_ ? min_content + contribution : std::max(min_content, contribution);
    }
    float inner = max_content;
    AvailableSpace space = main(available_);
    if (row_ && space.is_definite()) {
      inner = std::min(max_content, std::max(space.value, min_content));
    } else if (space.kind == AvailableSpace::MinContent) {
      inner = min_content;
    }
    main(size_) = box::clamp(inner + main(own_.pb), main(own_.sizes.min), main(own_.sizes.max));
    inner_main_ = std::max(main(size_) - main(own_.pb), 0.0f);
  }

  // §9.9.1 as browsers run it: what an item asks of a row's max-content
  // width is its own max-content contribution, unless it may not flex from
  // its flex base size toward it: an item without grow that would have to
  // grow, or one without shrink that would have to shrink, asks its
  // hypothetical main size.
  [[nodiscard]] float max_content_contribution(const FlexItem& item) {
    float size = box::clamp(measure_main(item, AvailableSpace::max_content(), SizingMode::Inherent),
                            item.min_main_size, item.max_main_size);
    const float base = item.hypothetical_main_size;
    const bool rigid = size > base ? item.style.flex_grow == 0 : item.style.flex_shrink == 0;
    return rigid ? base : size;
  }

  // §9.3.5
  void collect_flex_items_into_flex_lines() {
    if (single_line_ || items_.empty()) {
      lines_.push_back({0, items_.size()});
      return;
    }
    FlexLine line{0, 0};
    float used = 0.0f;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      float outer = items_[i].outer_main(items_[i].hypothetical_main_size);
      bool first = i == line.begin;
      if (!first && used + main_gap_ + outer > inner_main_) {
        line.end = i;
        lines_.push_back(line);
        line = FlexLine{i, i};
        used = 0.0f;
        first = true;
      }
      used += (first ? 0.0f : main_gap_) + outer;
    }
    line.end = items_.size();
    lines_.push_back(line);
  }

  // §9.7
  void resolve_flexible_lengths(const FlexLine& line) {
    auto begin = items_.begin() + static_cast<std::ptrdiff_t>(line.begin);
    auto end = items_.begin() + static_cast<std::ptrdiff_t>(line.end);
    float gap = gaps(line.end - line.begin, main_gap_);
    // 1. The used flex factor.
    float hypothetical = gap;
    for (auto it = begin; it != end; ++it)
      hypothetical += it->outer_main(it->hypothetical_main_size);
    bool grow = hypothetical < inner_main_;
    // 2. Size inflexible items.
    for (auto it = begin; it != end; ++it) {
      FlexItem& item = *it;
      item.target_main_size = item.hypothetical_main_size;
      float factor = grow ? item.style.flex_grow : item.style.flex_shrink;
      item.frozen = factor == 0 || (grow && item.flex_base_size > item.hypothetical_main_size) ||
                    (!grow && item.flex_base_size < item.hypothetical_main_size);
    }
    // 3. Initial free space.
    auto free_space = [&] {
      float used = gap;
      for (auto it = begin; it != end; ++it) {
        used += it->outer_main(it->frozen ? it->target_main_size : it->flex_base_size);
      }
      return inner_main_ - used;
    };
    float initial_free_space = free_space();
    // 4. Loop. Each round freezes an item; a NaN factor or size freezes
    // nothing, so the rounds are also counted.
    for (std::size_t round = 0; round <= line.end - line.begin; ++round) {
      bool all_frozen = std::all_of(begin, end, [](const FlexItem& i) { return i.frozen; });
      if (all_frozen) break;
      float remaining = free_space();
      float factors = 0.0f;
      for (auto it = begin; it != end; ++it) {
        if (!it->frozen) factors += grow ? it->style.flex_grow : it->style.flex_shrink;
      }
      if (factors < 1.0f && std::abs(initial_free_space * factors) < std::abs(remaining)) {
        remaining = initial_free_space * factors;
      }
      // With nothing left to share every unfrozen item goes back to its
      // base size; the clamping below still freezes and resolves it.
      if (remaining == 0.0f) {
        for (auto it = begin; it != end; ++it) {
          if (!it->frozen) it->target_main_size = it->flex_base_size;
        }
      } else {
        distribute(begin, end, grow, remaining, factors);
      }
      // Fix min/max violations.
      float total_violation = 0.0f;
      for (auto it = begin; it != end; ++it) {
        if (it->frozen) continue;
        float clamped = box::clamp(it->target_main_size, it->min_main_size, it->max_main_size);
        it->violation = clamped - it->target_main_size;
        it->target_main_size = clamped;
        total_violation += it->violation;
      }
      for (auto it = begin; it != end; ++it) {
        if (it->frozen) continue;
        if (total_violation == 0.0f || (total_violation > 0.0f && it->violation > 0.0f) ||
            (total_violation < 0.0f && it->violation < 0.0f)) {
          it->frozen = true;
        }
      }
    }
  }

  template <class It>
  void distribute(It begin, It end, bool grow, float remaining, float factors) {
    if (grow) {
      for (auto it = begin; it != end; ++it) {
        if (it->frozen) continue;
        it->target_main_size = it->flex_base_size + remaining * (it->style.flex_grow / factors);
      }
      return;
    }
    float scaled_sum = 0.0f;
    for (auto it = begin; it != end; ++it) {
      if (!it->frozen) scaled_sum += it->style.flex_shrink * inner_base_size(*it);
    }
    for (auto it = begin; it != end; ++it) {
      if (it->frozen) continue;
      float scaled = it->style.flex_shrink * inner_base_size(*it);
      it->target_main_size = scaled_sum > 0
                                 ? it->flex_base_size - std::abs(remaining) * (scaled / scaled_sum)
                                 : it->flex_base_size;
    }
  }

  // Less padding and border; a scrollbar gutter is neither.
  [[nodiscard]] float inner_base_size(const FlexItem& item) const {
    return item.flex_base_size - main(item.insets.sizing_padding_border());
  }

  // §9.4.7
  void determine_hypothetical_cross_size() {
    for (FlexItem& item : items_) {
      float size = 0.0f;
      if (item.definite_cross_size) {
        size = *item.definite_cross_size;
      } else {
        LayoutRequest r = item_request(item, RunMode::SizeOnly, cross_axis(), item.target_main_size,
                                       AvailableSpace::definite(item.target_main_size));
        size = cross(tree_.layout_child(item.node, r).size);
      }
      item.hypothetical_cross_size = box::clamp(size, cross(item.sizes.min), cross(item.sizes.max));
      if (participates_in_baseline(item)) {
        item.baseline = item.cross_margin.start + item_baseline(item, item.hypothetical_cross_size);
      }
    }
  }

  float item_baseline(const FlexItem& item, float cross_size) {
    LayoutRequest r = item_request(item, RunMode::Full, RequestedAxis::Both, item.target_main_size,
                                   AvailableSpace::definite(item.target_main_size));
    r.known = axes(item.target_main_size, cross_size);
    cross(r.indefinite) = !is_stretched(item) && !cross(item.sizes.size);
    LayoutOutput out = tree_.layout_child(item.node, r);
    float baseline = first_baseline_of(out, item.style.scroll_container);
    // Under wrap-reverse the cross-start edge is the far one (§8.3).
    return wrap_reverse_ ? cross_size - baseline : baseline;
  }

  [[nodiscard]] bool participates_in_baseline(const FlexItem& item) const {
    return item.align_self == ItemAlign::Baseline && !item.cross_margin_auto.start &&
           !item.cross_margin_auto.end;
  }

  // §9.4.8
  void calculate_cross_size_of_each_flex_line() {
    if (single_line_ && cross(inner_known_)) {
      lines_[0].cross_size = *cross(inner_known_);
      return;
    }
    for (FlexLine& line : lines_) {
      float largest = 0.0f;
      float above = 0.0f;
      float below = 0.0f;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        const FlexItem& item = items_[i];
        float outer = item.outer_cross(item.hypothetical_cross_size);
        if (participates_in_baseline(item)) {
          above = std::max(above, item.baseline);
          below = std::max(below, outer - item.baseline);
        } else {
          largest = std::max(largest, outer);
        }
      }
      line.cross_size = std::max(largest, above + below);
    }
    if (single_line_) {
      float pb = cross(own_.pb);
      lines_[0].cross_size = std::max(
          box::clamp(lines_[0].cross_size + pb, cross(own_.sizes.min), cross(own_.sizes.max)) - pb,
          0.0f);
    }
  }

  // §9.4.9: align-content: stretch (normal behaves as stretch).
  void stretch_flex_lines() {
    ContentAlign a = style_.align_content.keyword;
    if (single_line_ || !cross(inner_known_) ||
        (a != ContentAlign::Normal && a != ContentAlign::Stretch)) {
      return;
    }
    float used = gaps(lines_.size(), cross_gap_);
    for (const FlexLine& line : lines_)
      used += line.cross_size;
    float free = *cross(inner_known_) - used;
    if (free <= 0) return;
    for (FlexLine& line : lines_)
      line.cross_size += free / static_cast<float>(lines_.size());
  }

  // §9.4.11
  void determine_used_cross_size() {
    for (const FlexLine& line : lines_) {
      for (std::size_t i = line.begin; i < line.end; ++i) {
        FlexItem& item = items_[i];
        item.target_cross_size = item.hypothetical_cross_size;
        if (is_stretched(item)) {
          item.target_cross_size =
              box::clamp(line.cross_size - item.cross_margin.start - item.cross_margin.end,
                         item.stretch_min, item.stretch_max);
        }
      }
    }
  }

  // §9.5.12: main-axis auto margins, then justify-content.
  void distribute_remaining_free_space() {
    bool reverse = style_.flex_direction == FlexDirection::RowReverse ||
                   style_.flex_direction == FlexDirection::ColumnReverse;
    for (const FlexLine& line : lines_) {
      float free = inner_main_ - gaps(line.end - line.begin, main_gap_);
      int auto_margins = 0;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        const FlexItem& item = items_[i];
        free -= item.outer_main(item.target_main_size);
        auto_margins += int{item.main_margin_auto.start} + int{item.main_margin_auto.end};
      }
      if (free > 0 && auto_margins > 0) {
        float each = free / static_cast<float>(auto_margins);
        for (std::size_t i = line.begin; i < line.end; ++i) {
          FlexItem& item = items_[i];
          if (item.main_margin_auto.start) item.main_margin.start = each;
          if (item.main_margin_auto.end) item.main_margin.end = each;
        }
        free = 0;
      }
      Distribution d =
          distribute_content(style_.justify_content, free, line.end - line.begin, reverse);
      float cursor = d.start;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        FlexItem& item = items_[i];
        item.main_offset = cursor + item.main_margin.start;
        cursor += item.outer_main(item.target_main_size) + main_gap_ + d.between;
      }
    }
  }

  // §9.6.13 and §9.6.14
  void resolve_cross_axis_auto_margins_and_align_self() {
    for (const FlexLine& line : lines_) {
      float max_baseline = 0.0f;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        if (participates_in_baseline(items_[i]))
          max_baseline = std::max(max_baseline, items_[i].baseline);
      }
      for (std::size_t i = line.begin; i < line.end; ++i) {
        FlexItem& item = items_[i];
        float free = line.cross_size - item.outer_cross(item.target_cross_size);
        float offset = 0.0f;
        bool start_auto = item.cross_margin_auto.start;
        bool end_auto = item.cross_margin_auto.end;
        if (start_auto || end_auto) {
          if (free > 0 && start_auto && end_auto) {
            offset = free / 2;
          } else if (free > 0 && start_auto) {
            offset = free;
          }
        } else if (!(free < 0 && item.align_overflow == OverflowPosition::Safe)) {
          offset = align_self_offset(item, free, max_baseline);
        }
        item.cross_offset = offset + item.cross_margin.start;
      }
    }
  }

  [[nodiscard]] float align_self_offset(const FlexItem& item, float free,
                                        float max_baseline) const {
    switch (item.align_self) {
      case ItemAlign::Start:
        return wrap_reverse_ ? free : 0.0f;
      case ItemAlign::End:
        return wrap_reverse_ ? 0.0f : free;
      case ItemAlign::FlexEnd:
        return free;
      case ItemAlign::Center:
        return free / 2;
      case ItemAlign::Baseline:
        return max_baseline - item.baseline;
      default:
        return 0.0f;
    }
  }

  // §9.4.15
  void determine_container_cross_size() {
    if (cross(inner_known_)) {
      cross(size_) = *cross(own_.known);
      inner_cross_ = *cross(inner_known_);
      return;
    }
    float content = gaps(lines_.size(), cross_gap_);
    for (const FlexLine& line : lines_)
      content += line.cross_size;
    float pb = cross(own_.pb);
    cross(size_) = box::clamp(content + pb, cross(own_.sizes.min), cross(own_.sizes.max));
    inner_cross_ = std::max(cross(size_) - pb, 0.0f);
  }

  // §9.4.16: align-content.
  void align_all_flex_lines() {
    float used = gaps(lines_.size(), cross_gap_);
    for (const FlexLine& line : lines_)
      used += line.cross_size;
    Distribution d;
    if (!single_line_) {
      d = distribute_content(style_.align_content, inner_cross_ - used, lines_.size(),
                             wrap_reverse_);
    }
    float cursor = d.start;
    for (FlexLine& line : lines_) {
      line.cross_offset = cursor;
      for (std::size_t i = line.begin; i < line.end; ++i)
        items_[i].cross_offset += cursor;
      cursor += line.cross_size + cross_gap_ + d.between;
    }
  }

  // The border-box origin of an item, from the flex-relative offsets.
  [[nodiscard]] Point<float> item_location(const FlexItem& item) const {
    float m =
        main_reversed_ ? inner_main_ - item.main_offset - item.target_main_size : item.main_offset;
    float c = cross_reversed_ ? inner_cross_ - item.cross_offset - item.target_cross_size
                              : item.cross_offset;
    Rect<float> pb = own_.insets.padding_border();
    return row_ ? Point<float>{pb.left + m, pb.top + c} : Point<float>{pb.left + c, pb.top + m};
  }

  [[nodiscard]] Point<float> relative_offset(const FlexItemStyle& s) const {
    if (!s.relative) return {};
    Size<float> inner{inner_main_, inner_cross_};
    if (!row_) inner = {inner_cross_, inner_main_};
    Point<float> p;
    if (auto l = box::resolve(s.inset.left, inner.width)) {
      p.x = *l;
    } else if (auto r = box::resolve(s.inset.right, inner.width)) {
      p.x = -*r;
    }
    if (auto t = box::resolve(s.inset.top, inner.height)) {
      p.y = *t;
    } else if (auto b = box::resolve(s.inset.bottom, inner.height)) {
      p.y = -*b;
    }
    return p;
  }

  void lay_out_flex_items(LayoutOutput& out) {
    Size<std::optional<float>> inner = axes(inner_main_, inner_cross_);
    out.content_size = out.size;
    Rect<float> pb = own_.insets.padding_border();
    const FlexItem* baseline_item = first_baseline_item();
    for (const FlexItem& item : items_) {
      LayoutRequest r;
      r.known = axes(item.target_main_size, item.target_cross_size);
      r.indefinite = main_indefinite(item);
      cross(r.indefinite) = !is_stretched(item) && !cross(item.sizes.size);
      r.parent = inner_definite_;
      r.available = {AvailableSpace::definite(*inner.width),
                     AvailableSpace::definite(*inner.height)};
      LayoutOutput child = tree_.layout_child(item.node, r);
      Point<float> at = item_location(item);
      Point<float> shift = relative_offset(item.style);
      finish_in_flow_child(tree_,
                           {item.node,
                            {at.x + shift.x, at.y + shift.y},
                            item.style.scroll_container,
                            item.insets.padding,
                            item.insets.border},
                           child, pb, &item == baseline_item, out);
    }
  }

  // CSS Flexbox §8.5: the first baseline-aligned item of the first line
  // (the last one under wrap-reverse), else that line's first item (its
  // last one in a column-reverse container).
  [[nodiscard]] const FlexItem* first_baseline_item() const {
    if (items_.empty()) return nullptr;
    const FlexLine& line = wrap_reverse_ ? lines_.back() : lines_.front();
    for (std::size_t i = line.begin; i < line.end; ++i) {
      if (participates_in_baseline(items_[i])) return &items_[i];
    }
    return &items_[!row_ && main_reversed_ ? line.end - 1 : line.begin];
  }

  // Absolutely positioned children wait for their containing block; their
  // static position is that of a sole flex item (§4.1): justify-content
  // along the main axis, align-self across it, within the content box.
  void collect_absolute_children(LayoutOutput& out) {
    Rect<float> pb = own_.insets.padding_border();
    Size<float> area;
    main(area) = inner_main_;
    cross(area) = inner_cross_;
    bool reverse = style_.flex_direction == FlexDirection::RowReverse ||
                   style_.flex_direction == FlexDirection::ColumnReverse;
    float main_align = justify_fraction(style_.justify_content.keyword, reverse);
    if (main_reversed_) main_align = 1 - main_align;
    float cross_start = !row_ && style_.direction == Direction::Rtl ? 1.0f : 0.0f;
    for (NodeId child : out_of_flow_.absolute) {
      const BoxStyle& s = tree_.style(child);
      float cross_align = align_fraction(s.align_self.value_or(style_.align_items).keyword);
      if (cross_reversed_) cross_align = 1 - cross_align;
      std::optional<float> cross_safe;
      if (s.align_self && s.align_self->overflow == OverflowPosition::Safe)
        cross_safe = cross_start;
      PendingAbsolute p{child, {}, {pb.left, pb.top}, area, {}, {}};
      p.static_align =
          row_ ? Point<float>{main_align, cross_align} : Point<float>{cross_align, main_align};
      (row_ ? p.safe_align.y : p.safe_align.x) = cross_safe;
      out.pending.push_back(p);
    }
  }

  // Where a sole subject sits in the free space: 0 start, 1 end, in
  // flex-relative terms.
  [[nodiscard]] static float justify_fraction(ContentAlign k, bool reverse) {
    switch (k) {
      case ContentAlign::FlexEnd:
        return 1;
      case ContentAlign::Center:
      case ContentAlign::SpaceAround:
      case ContentAlign::SpaceEvenly:
        return 0.5f;
      case ContentAlign::Start:
        return reverse ? 1 : 0;
      case ContentAlign::End:
        return reverse ? 0 : 1;
      default:
        return 0;
    }
  }
  [[nodiscard]] float align_fraction(ItemAlign k) const {
    switch (k) {
      case ItemAlign::FlexEnd:
        return 1;
      case ItemAlign::Center:
        return 0.5f;
      // The fallback of baseline alignment is start (CSS Box Alignment
      // §9.3).
      case ItemAlign::Start:
      case ItemAlign::Baseline:
        return wrap_reverse_ ? 1 : 0;
      case ItemAlign::End:
        return wrap_reverse_ ? 0 : 1;
      default:
        return 0;
    }
  }

  LayoutTree& tree_;
  NodeId node_;
  const LayoutRequest& request_;
  const BoxStyle& style_;
  ScratchLease scratch_;

  bool row_ = true;
  bool main_reversed_ = false;
  bool cross_reversed_ = false;
  bool wrap_reverse_ = false;
  bool single_line_ = true;
  box::OwnBox own_;
  OptSize inner_known_;
  OptSize inner_definite_;
  Size<AvailableSpace> available_;
  float main_gap_ = 0.0f;
  float cross_gap_ = 0.0f;
  // The border box, which a scroll container's gutter never widens past
  // its own size or its maximum (CSS Overflow 3 §3), and the content box.
  Size<float> size_;
  float inner_main_ = 0.0f;
  float inner_cross_ = 0.0f;

  std::vector<FlexItem>& items_;
  std::vector<FlexLine>& lines_;
  OutOfFlowChildren& out_of_flow_;
};

}  // namespace

LayoutOutput layout_flex(LayoutTree& tree, NodeId node, const LayoutRequest& request) {
  return FlexFormattingContext(tree, node, request).run();
}

}  // namespace flexgrid
