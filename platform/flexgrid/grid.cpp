#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/flexgrid/alignment.h"
#include "platform/flexgrid/box.h"
#include "platform/flexgrid/grid_placement.h"
#include "platform/flexgrid/grid_tracks.h"
#include "platform/flexgrid/in_flow.h"
#include "platform/flexgrid/out_of_flow.h"

// CSS Grid Layout Level 1: the grid formatting context around placement
// (grid_placement.cpp) and the track sizing algorithm (grid_tracks.cpp):
// the grid container's size, alignment (§10) and absolutely positioned
// children (§9).
namespace flexgrid {
namespace {

using box::OptSize;
using grid::GridTrack;

enum class Axis : std::uint8_t { Column, Row };

// Auto repetitions stop there, as placement's lines do.
constexpr int kMaxRepetitions = 1000;

struct GridItem {
  NodeId node = 0;
  BoxStyle style;
  Rect<bool> margin_auto;
  // Track indices in the final grid, end exclusive.
  Line<int> row;
  Line<int> column;
  // Baseline self-alignment in the row axis (§10.6): the space above the
  // margin box that lines its baseline up with the others of its row.
  bool baseline_aligned = false;
  float baseline_shim = 0.0f;
};

template <class T>
T& along(Size<T>& s, Axis a) {
  return a == Axis::Column ? s.width : s.height;
}
template <class T>
const T& along(const Size<T>& s, Axis a) {
  return a == Axis::Column ? s.width : s.height;
}

class GridFormattingContext {
 public:
  GridFormattingContext(LayoutTree& tree, NodeId node, const LayoutRequest& request)
      : tree_(tree),
        node_(node),
        request_(request),
        style_(tree.style(node)),
        full_(tree.grid_style(node)) {}

  LayoutOutput run() {
    resolve_container();
    if (request_.mode == RunMode::SizeOnly && own_.known.width && own_.known.height) {
      return LayoutOutput::of_size({*own_.known.width, *own_.known.height});
    }
    repeat_auto_tracks();
    collect_grid_items();
    place_grid_items();
    size_grid_axis(Axis::Column);
    shim_baseline_aligned_items();
    size_grid_axis(Axis::Row);
    resize_columns_from_rows();
    align_tracks(Axis::Column);
    align_tracks(Axis::Row);
    LayoutOutput out = LayoutOutput::of_size(size_);
    if (request_.mode == RunMode::SizeOnly) return out;
    lay_out_grid_items(out);
    lay_out_other_children(out);
    tree_.set_grid_detail(node_, grid_detail());
    return out;
  }

 private:
  void resolve_container() {
    own_ = box::resolve_own_box(style_, request_);
    inner_known_ = own_.inner_known();
    available_ = box::inner_available(request_, own_.known, own_.pb,
                                      box::margin_sum(style_, request_.parent.width));
  }

  void collect_grid_items() {
    for (std::size_t i = 0, n = tree_.child_count(node_); i < n; ++i) {
      NodeId child = tree_.child_at(node_, i);
      const BoxStyle& s = tree_.style(child);
      if (out_of_flow_.take(child, s)) continue;
      GridItem item;
      item.node = child;
      item.margin_auto = box::auto_sides(s.margin);
      item.style = s;
      items_.push_back(std::move(item));
    }
  }

  void place_grid_items() {
    std::vector<grid::ItemLines> lines;
    lines.reserve(items_.size());
    for (const GridItem& item : items_)
      lines.push_back({tree_.grid_row(item.node), tree_.grid_column(item.node)});
    placed_ = grid::place_grid_items(*template_, lines);
    for (std::size_t i = 0; i < items_.size(); ++i) {
      items_[i].row = placed_.areas[i].row;
      items_[i].column = placed_.areas[i].column;
    }
  }

  // §7.1: explicit tracks from the templates, implicit ones from the auto
  // track lists, repeated, before and after the explicit grid; their
  // percentages resolved against `basis`.
  void build_tracks(Axis a, std::optional<float> basis) {
    bool rows = a == Axis::Row;
    const std::vector<TrackSize>& templ =
        rows ? template_->grid_template_rows : template_->grid_template_columns;
    const std::vector<TrackSize>& autos = rows ? full_.grid_auto_rows : full_.grid_auto_columns;
    int shift = rows ? placed_.row_shift : placed_.column_shift;
    int count = rows ? placed_.row_count : placed_.column_count;
    Line<int> fit = rows ? fit_rows_ : fit_columns_;
    std::vector<bool> occupied =
        fit.end > fit.start ? occupied_tracks(a, count) : std::vector<bool>{};
    std::vector<GridTrack>& out = tracks(a);
    out.assign(static_cast<std::size_t>(count), GridTrack{});
    for (int i = 0; i < count; ++i) {
      int explicit_index = i - shift;
      TrackSize t;
      if (explicit_index >= 0 && explicit_index < static_cast<int>(templ.size())) {
        t = templ[static_cast<std::size_t>(explicit_index)];
      } else if (!autos.empty()) {
        int n = static_cast<int>(autos.size());
        int k = explicit_index >= 0 ? (explicit_index - static_cast<int>(templ.size())) % n
                                    : ((explicit_index % n) + n) % n;
        t = autos[static_cast<std::size_t>(k)];
      }
      GridTrack& track = out[static_cast<std::size_t>(i)];
      track.collapsed = explicit_index >= fit.start && explicit_index < fit.end &&
                        !occupied[static_cast<std::size_t>(i)];
      track.sizing = track.collapsed ? TrackSize::fixed(Length::points(0))
                                     : grid::resolve_track_size(t, basis);
    }
    along(gap_, a) = box::resolve_or_zero(rows ? style_.gap.height : style_.gap.width, basis);
  }

  [[nodiscard]] std::vector<bool> occupied_tracks(Axis a, int count) const {
    std::vector<bool> out(static_cast<std::size_t>(count), false);
    for (const GridItem& item : items_) {
      Line<int> s = span(item, a);
      for (int i = s.start; i < s.end; ++i)
        out[static_cast<std::size_t>(i)] = true;
    }
    return out;
  }

  // §7.2.3.2: the explicit track lists with their auto repetitions.
  void repeat_auto_tracks() {
    if (!full_.grid_template_rows_repeat && !full_.grid_template_columns_repeat) return;
    repeated_ = full_;
    fit_columns_ = repeat_axis(Axis::Column, *repeated_);
    fit_rows_ = repeat_axis(Axis::Row, *repeated_);
    template_ = &*repeated_;
  }

  // Inserts the repetitions of one axis; returns those auto-fit may
  // collapse.
  Line<int> repeat_axis(Axis a, FullStyle& out) {
    bool rows = a == Axis::Row;
    const std::optional<AutoRepeat>& r =
        rows ? full_.grid_template_rows_repeat : full_.grid_template_columns_repeat;
    if (!r || r->tracks.empty()) return {};
    std::vector<TrackSize>& list = rows ? out.grid_template_rows : out.grid_template_columns;
    std::size_t at = std::min<std::size_t>(r->at, list.size());
    int n = repetitions(a, *r, list);
    std::vector<TrackSize> inserted;
    for (int i = 0; i < n; ++i)
      inserted.insert(inserted.end(), r->tracks.begin(), r->tracks.end());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    // The lines after the repetitions keep their names.
    std::vector<std::vector<std::string>>& names =
        rows ? out.grid_row_line_names : out.grid_column_line_names;
    if (names.size() > at + 1) {
      names.insert(names.begin() + static_cast<std::ptrdiff_t>(at + 1), inserted.size(),
                   std::vector<std::string>{});
    }
    if (r->kind != AutoRepeatKind::Fit) return {};
    return {static_cast<int>(at), static_cast<int>(at + inserted.size())};
  }

  // As many repetitions as fit the definite or maximum size, each track
  // counting as its fixed maximum, else its fixed minimum; as few as reach
  // a minimum size; one otherwise.
  [[nodiscard]] int repetitions(Axis a, const AutoRepeat& r, const std::vector<TrackSize>& rest) {
    float pb = along(own_.pb, a);
    std::optional<float> size = along(inner_known_, a);
    if (!size) size = box::minus(along(own_.sizes.max, a), pb);
    std::optional<float> min = box::minus(along(own_.sizes.min, a), pb);
    if (!size && (!min || *min <= 0)) return 1;
    float basis = size ? *size : *min;
    auto length = [&](const TrackSize& t) {
      TrackSize resolved = grid::resolve_track_size(t, basis);
      if (resolved.max.kind() == Length::Points) return resolved.max.value();
      if (resolved.min.kind() == Length::Points) return resolved.min.value();
      return 0.0f;
    };
    float gap = box::resolve_or_zero(a == Axis::Row ? style_.gap.height : style_.gap.width, basis);
    float fixed = 0.0f;
    for (const TrackSize& t : rest)
      fixed += length(t) + gap;
    float each = 0.0f;
    for (const TrackSize& t : r.tracks)
      each += length(t) + gap;
    if (each <= 0) return 1;
    // n repetitions take fixed + n * each - gap.
    float count = (basis - fixed + gap) / each;
    float n = size ? std::floor(count) : std::ceil(count);
    return static_cast<int>(std::clamp(n, 1.0f, static_cast<float>(kMaxRepetitions)));
  }

  [[nodiscard]] bool has_percentages(Axis a) const {
    bool rows = a == Axis::Row;
    auto percent = [](Length l) {
      return l.kind() == Length::Percent || l.kind() == Length::FitContentPercent;
    };
    for (const std::vector<TrackSize>* list :
         {rows ? &template_->grid_template_rows : &template_->grid_template_columns,
          rows ? &full_.grid_auto_rows : &full_.grid_auto_columns}) {
      for (const TrackSize& t : *list) {
        if (percent(t.min) || percent(t.max)) return true;
      }
    }
    return percent(rows ? style_.gap.height : style_.gap.width);
  }

  [[nodiscard]] std::vector<GridTrack>& tracks(Axis a) {
    return a == Axis::Column ? columns_ : rows_;
  }
  [[nodiscard]] static Line<int> span(const GridItem& item, Axis a) {
    return a == Axis::Column ? item.column : item.row;
  }

  [[nodiscard]] float area_size(const GridItem& item, Axis a) {
    std::vector<GridTrack>& t = tracks(a);
    Line<int> s = span(item, a);
    float size = along(gap_, a) * static_cast<float>(s.end - s.start - 1);
    for (int i = s.start; i < s.end; ++i)
      size += t[static_cast<std::size_t>(i)].base_size;
    return size;
  }

  // The containing block an item resolves percentages against while the
  // tracks of `a` are sized: its grid area's width once the columns are
  // known (§9.1), nothing before.
  [[nodiscard]] OptSize sizing_basis(const GridItem& item, Axis a) {
    if (a == Axis::Column) {
      if (!rows_known_) return {};
      return {std::nullopt, area_size(item, Axis::Row)};
    }
    return {area_size(item, Axis::Column), std::nullopt};
  }

  // §11.1 step 3: an item whose width follows from its grid area's height,
  // through a ratio over a percentage height, sizes the columns again once
  // the rows are known; the rows follow the new columns.
  void resize_columns_from_rows() {
    auto depends_on_rows = [](const GridItem& item) {
      const BoxStyle& s = item.style;
      return s.aspect_ratio && (s.size.height.kind() == Length::Percent ||
                                s.min_size.height.kind() == Length::Percent ||
                                s.max_size.height.kind() == Length::Percent);
    };
    if (std::none_of(items_.begin(), items_.end(), depends_on_rows)) return;
    rows_known_ = true;
    size_grid_axis(Axis::Column);
    shim_baseline_aligned_items();
    size_grid_axis(Axis::Row);
  }

  // An item's outer size along an axis under an intrinsic constraint.
  float contribution(const GridItem& item, Axis a, AvailableSpace::Kind kind) {
    OptSize basis = sizing_basis(item, a);
    Rect<float> margin = box::resolve_sides(item.style.margin, basis.width);
    AvailableSpace space = kind == AvailableSpace::MinContent ? AvailableSpace::min_content()
                                                              : AvailableSpace::max_content();
    LayoutRequest r;
    r.parent = basis;
    r.mode = RunMode::SizeOnly;
    if (a == Axis::Column) {
      r.axis = RequestedAxis::Horizontal;
      r.available = {space, AvailableSpace::max_content()};
      return tree_.layout_child(item.node, r).size.width + margin.left + margin.right;
    }
    float width = *basis.width;
    r.axis = RequestedAxis::Vertical;
    r.available = {AvailableSpace::definite(width), space};
    if (stretches(item, Axis::Column))
      r.known.width = std::max(width - margin.left - margin.right, 0.0f);
    return tree_.layout_child(item.node, r).size.height + margin.top + margin.bottom;
  }

  // The item's sizes for the track sizing algorithm (§6.6, §11.5).
  grid::TrackItem track_item(const GridItem& item, Axis a) {
    OptSize basis = sizing_basis(item, a);
    box::Insets insets = box::resolve_insets(item.style, basis.width);
    Size<float> pb = insets.sizing_padding_border();
    box::Sizes sizes = box::resolve_sizes(item.style, basis, insets);
    Size<float> margins = box::margin_sum(item.style, basis.width);
    float m = along(margins, a);
    grid::TrackItem t;
    t.span = span(item, a);
    t.min_content = contribution(item, a, AvailableSpace::MinContent);
    t.max_content = contribution(item, a, AvailableSpace::MaxContent);
    if (!along(item.style.min_size, a).is_auto())
      t.specified_minimum = along(sizes.min, a).value_or(along(pb, a)) + m;
    float content = along(sizes.size, a).value_or(t.min_content - m);
    if (std::optional<float> max = along(sizes.max, a)) content = std::min(content, *max);
    t.zero_minimum = along(pb, a) + m;
    t.content_minimum = std::max(content + m, t.zero_minimum);
    t.scroll_container = box::is_scroll_container(item.style);
    t.fixed_preferred_size = along(item.style.size, a).kind() == Length::Points;
    if (a == Axis::Row && item.baseline_shim > 0) {
      for (float* v : {&t.min_content, &t.max_content, &t.content_minimum, &t.zero_minimum})
        *v += item.baseline_shim;
      if (t.specified_minimum) *t.specified_minimum += item.baseline_shim;
    }
    return t;
  }

  // §11.5 step 1: the items of a row that align by their baselines share
  // the lowest one; each contributes its shim above its margin box.
  void shim_baseline_aligned_items() {
    std::vector<float> shared(static_cast<std::size_t>(placed_.row_count), 0.0f);
    std::vector<float> baselines(items_.size(), 0.0f);
    for (std::size_t i = 0; i < items_.size(); ++i) {
      GridItem& item = items_[i];
      item.baseline_aligned =
          self_alignment(item.style, Axis::Row).keyword == ItemAlign::Baseline &&
          !item.margin_auto.top && !item.margin_auto.bottom;
      if (!item.baseline_aligned) continue;
      float width = area_size(item, Axis::Column);
      Rect<float> margin = box::resolve_sides(item.style.margin, width);
      LayoutRequest r;
      r.parent = {width, std::nullopt};
      r.available = {AvailableSpace::definite(width), AvailableSpace::max_content()};
      if (stretches(item, Axis::Column))
        r.known.width = std::max(width - margin.left - margin.right, 0.0f);
      LayoutOutput out = tree_.layout_child(item.node, r);
      baselines[i] = margin.top + first_baseline_of(out, box::is_scroll_container(item.style));
      float& row = shared[static_cast<std::size_t>(item.row.start)];
      row = std::max(row, baselines[i]);
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
      GridItem& item = items_[i];
      if (item.baseline_aligned)
        item.baseline_shim = shared[static_cast<std::size_t>(item.row.start)] - baselines[i];
    }
  }

  void run_track_sizing(Axis a, grid::TrackSpace space, std::optional<float> basis) {
    build_tracks(a, basis);
    std::vector<grid::TrackItem> sized;
    for (const GridItem& item : items_) {
      if (grid::needs_contributions(tracks(a), span(item, a))) sized.push_back(track_item(item, a));
    }
    ContentAlignment distribution =
        a == Axis::Column ? style_.justify_content : style_.align_content;
    grid::size_tracks(tracks(a), sized, {space, along(gap_, a), distribution.keyword});
  }

  [[nodiscard]] float sized_tracks(Axis a) { return grid::tracks_size(tracks(a), along(gap_, a)); }

  // §11.1: the tracks of a definite size fill it; otherwise the grid is
  // sized by its content (fit-content in a definite available width), and
  // its percentages, which acted as auto, resolve against that size.
  void size_grid_axis(Axis a) {
    if (std::optional<float> known = along(inner_known_, a)) {
      run_track_sizing(a, {grid::TrackSpace::Definite, *known, {}, {}}, known);
      along(inner_, a) = *known;
      along(size_, a) = *along(own_.known, a);
      return;
    }
    float pb = along(own_.pb, a);
    std::optional<float> min = box::minus(along(own_.sizes.min, a), pb);
    std::optional<float> max = box::minus(along(own_.sizes.max, a), pb);
    AvailableSpace available = along(available_, a);
    auto content = [&](grid::TrackSpace::Kind kind) {
      run_track_sizing(a, {kind, 0.0f, min, max}, std::nullopt);
      return sized_tracks(a);
    };
    float inner = 0.0f;
    if (available.kind == AvailableSpace::MinContent) {
      inner = content(grid::TrackSpace::MinContent);
    } else if (a == Axis::Row) {
      inner = content(grid::TrackSpace::Indefinite);
    } else if (available.kind == AvailableSpace::MaxContent) {
      inner = content(grid::TrackSpace::MaxContent);
    } else {
      inner = content(grid::TrackSpace::MaxContent);
      if (inner > available.value)
        inner = std::max(content(grid::TrackSpace::MinContent), available.value);
    }
    float sized = sized_tracks(a);
    // A scroll container's gutter never widens it past its maximum.
    float size = box::clamp(inner + pb, along(own_.sizes.min, a), along(own_.sizes.max, a));
    inner = std::max(size - pb, 0.0f);
    if (inner != sized || has_percentages(a))
      run_track_sizing(a, {grid::TrackSpace::Definite, inner, {}, {}}, inner);
    along(inner_, a) = inner;
    along(size_, a) = size;
  }

  // §10.5: justify-content and align-content over the tracks.
  void align_tracks(Axis a) {
    std::vector<GridTrack>& t = tracks(a);
    float free = along(inner_, a) - sized_tracks(a);
    ContentAlignment align = a == Axis::Column ? style_.justify_content : style_.align_content;
    auto open = static_cast<std::size_t>(
        std::count_if(t.begin(), t.end(), [](const GridTrack& g) { return !g.collapsed; }));
    Distribution d = open == 0 ? Distribution{} : distribute_content(align, free, open, false);
    // The browsers share the free space out in whole layout units.
    d = {box::snap_to_layout_unit(d.start), box::snap_to_layout_unit(d.between)};
    float cursor = d.start;
    for (GridTrack& track : t) {
      track.offset = cursor;
      // A collapsed track takes its gutters with it.
      if (!track.collapsed) cursor += track.base_size + along(gap_, a) + d.between;
    }
  }

  // The tracks from the border box's origin; right-to-left columns run
  // from the right padding edge, as their items do.
  [[nodiscard]] GridDetail grid_detail() {
    const Rect<float> pb = own_.insets.padding_border();
    GridDetail detail;
    for (const Axis a : {Axis::Column, Axis::Row}) {
      const bool rows = a == Axis::Row;
      const float origin = rows ? pb.top : pb.left;
      std::vector<GridTrackGeometry>& out = rows ? detail.rows : detail.columns;
      for (const GridTrack& t : tracks(a)) {
        const float size = t.collapsed ? 0.0f : t.base_size;
        out.push_back({origin + t.offset, size});
      }
    }
    if (style_.direction == Direction::Rtl) {
      const float mirror = pb.left + pb.left + inner_.width;
      for (GridTrackGeometry& c : detail.columns)
        c.start = mirror - (c.start + c.size);
    }
    return detail;
  }

  [[nodiscard]] ItemAlignment self_alignment(const BoxStyle& s, Axis a) const {
    return a == Axis::Column ? s.justify_self.value_or(style_.justify_items)
                             : s.align_self.value_or(style_.align_items);
  }

  // §10.3, §10.4: normal stretches a box without a preferred size; one
  // with an aspect ratio is sized as a block (§6.2): without a height it
  // fills the area's width and takes its height from the ratio.
  [[nodiscard]] bool stretches(const GridItem& item, Axis a) const {
    ItemAlign k = self_alignment(item.style, a).keyword;
    bool auto_size = along(item.style.size, a).is_auto();
    bool auto_margin = a == Axis::Column ? (item.margin_auto.left || item.margin_auto.right)
                                         : (item.margin_auto.top || item.margin_auto.bottom);
    bool ratio_sized =
        item.style.aspect_ratio && (a == Axis::Row || !item.style.size.height.is_auto());
    bool normal_stretch = k == ItemAlign::Normal && !ratio_sized;
    return auto_size && !auto_margin && (k == ItemAlign::Stretch || normal_stretch);
  }

  [[nodiscard]] float align_in_area(const GridItem& item, Axis a, float free) const {
    bool start_auto = a == Axis::Column ? item.margin_auto.left : item.margin_auto.top;
    bool end_auto = a == Axis::Column ? item.margin_auto.right : item.margin_auto.bottom;
    if (start_auto || end_auto) {
      if (free <= 0) return 0.0f;
      if (start_auto && end_auto) return free / 2;
      return start_auto ? free : 0.0f;
    }
    return free * alignment_factor(self_alignment(item.style, a), free);
  }

  // Where a box goes in its alignment container: 0 at the start, 1 at the
  // end; `safe` keeps an overflowing box at the start.
  [[nodiscard]] static float alignment_factor(ItemAlignment align, float free) {
    if (free < 0 && align.overflow == OverflowPosition::Safe) return 0.0f;
    switch (align.keyword) {
      case ItemAlign::End:
      case ItemAlign::FlexEnd:
        return 1.0f;
      case ItemAlign::Center:
        return 0.5f;
      default:
        return 0.0f;
    }
  }

  void lay_out_grid_items(LayoutOutput& out) {
    Rect<float> pb = own_.insets.padding_border();
    out.content_size = size_;
    const GridItem* baseline_item = first_baseline_item();
    for (GridItem& item : items_) {
      float area_w = area_size(item, Axis::Column);
      float area_h = area_size(item, Axis::Row);
      float area_x = columns_[static_cast<std::size_t>(item.column.start)].offset;
      float area_y = rows_[static_cast<std::size_t>(item.row.start)].offset;
      OptSize area{area_w, area_h};
      Rect<float> margin = box::resolve_sides(item.style.margin, area_w);
      box::Insets insets = box::resolve_insets(item.style, area_w);
      // A stretched size keeps to the item's own limits: those a ratio
      // transfers bound only sizes that come through it.
      box::Sizes sizes = box::resolve_own_sizes(item.style, area, insets);
      LayoutRequest req;
      req.parent = area;
      req.available = {AvailableSpace::definite(area_w), AvailableSpace::definite(area_h)};
      if (stretches(item, Axis::Column)) {
        req.known.width =
            box::clamp(area_w - margin.left - margin.right, sizes.min.width, sizes.max.width);
      }
      if (stretches(item, Axis::Row)) {
        req.known.height =
            box::clamp(area_h - margin.top - margin.bottom, sizes.min.height, sizes.max.height);
      }
      if (!req.known.width || !req.known.height) {
        LayoutRequest m = req;
        m.mode = RunMode::SizeOnly;
        Size<float> s = tree_.layout_child(item.node, m).size;
        req.known = {req.known.width.value_or(s.width), req.known.height.value_or(s.height)};
      }
      LayoutOutput child = tree_.layout_child(item.node, req);
      float free_x = area_w - child.size.width - margin.left - margin.right;
      float free_y = area_h - child.size.height - margin.top - margin.bottom;
      float x = area_x + margin.left + align_in_area(item, Axis::Column, free_x);
      float y =
          area_y + margin.top +
          (item.baseline_aligned ? item.baseline_shim : align_in_area(item, Axis::Row, free_y));
      if (style_.direction == Direction::Rtl) x = inner_.width - x - child.size.width;
      finish_in_flow_child(tree_,
                           {item.node,
                            {pb.left + x, pb.top + y},
                            box::is_scroll_container(item.style),
                            insets.padding,
                            insets.border},
                           child, pb, &item == baseline_item, out);
    }
  }

  // §10.7: the first row's first item that aligns by its baseline, else
  // its first item in grid order.
  [[nodiscard]] const GridItem* first_baseline_item() const {
    const GridItem* first = nullptr;
    for (const GridItem& item : items_) {
      if (first == nullptr || item.row.start < first->row.start) {
        first = &item;
        continue;
      }
      if (item.row.start != first->row.start) continue;
      bool better = item.baseline_aligned != first->baseline_aligned
                        ? item.baseline_aligned
                        : item.column.start < first->column.start;
      if (better) first = &item;
    }
    return first;
  }

  // §9: a grid that is a containing block places its absolutely
  // positioned children in the grid areas they name, whose auto lines are
  // its padding edges; otherwise they wait for their containing block with
  // the content box as their static position. Either way justify-self and
  // align-self align them in that rectangle.
  void lay_out_other_children(LayoutOutput& out) {
    out_of_flow_.lay_out_hidden(tree_);
    Rect<float> pb = own_.insets.padding_border();
    const Rect<float>& border = own_.insets.border;
    bool containing = style_.position != Position::Static;
    std::vector<PendingAbsolute> own;
    for (NodeId child : out_of_flow_.absolute) {
      const BoxStyle& s = tree_.style(child);
      Point<float> align{alignment_factor(self_alignment(s, Axis::Column), 0.0f),
                         alignment_factor(self_alignment(s, Axis::Row), 0.0f)};
      bool rtl = style_.direction == Direction::Rtl;
      if (rtl) align.x = 1 - align.x;
      Point<std::optional<float>> safe;
      if (s.justify_self && s.justify_self->overflow == OverflowPosition::Safe)
        safe.x = rtl ? 1.0f : 0.0f;
      if (s.align_self && s.align_self->overflow == OverflowPosition::Safe) safe.y = 0.0f;
      if (!containing) {
        out.pending.push_back({child, {}, {pb.left, pb.top}, inner_, align, safe});
        continue;
      }
      Line<float> x = absolute_area(tree_.grid_column(child), Axis::Column, border);
      Line<float> y = absolute_area(tree_.grid_row(child), Axis::Row, border);
      ContainingBlock cb;
      cb.origin = {x.start, y.start};
      cb.size = {std::max(x.end - x.start, 0.0f), std::max(y.end - y.start, 0.0f)};
      cb.direction = style_.direction;
      cb.is_containing_block = true;
      Placement placed = place_absolute(tree_, {{child, {}, cb.origin, cb.size, align, safe}}, cb);
      if (placed.bounds) {
        out.content_size.width = std::max(out.content_size.width, placed.bounds->max_x);
        out.content_size.height = std::max(out.content_size.height, placed.bounds->max_y);
      }
    }
  }

  // The edges, from the border box's origin, of the area an absolutely
  // positioned child's lines name along one axis (§9.1): a line that is
  // auto or outside the grid is the padding edge.
  [[nodiscard]] Line<float> absolute_area(const Line<GridPlacement>& p, Axis a,
                                          const Rect<float>& border) {
    bool rows = a == Axis::Row;
    const std::vector<GridTrack>& t = tracks(a);
    int shift = rows ? placed_.row_shift : placed_.column_shift;
    float start_edge = rows ? border.top : border.left;
    float pad_start = rows ? own_.insets.padding.top : own_.insets.padding.left;
    // The padding box stops at the scrollbar gutter.
    float pad_end = rows ? own_.insets.padding.bottom - own_.insets.gutter.height
                         : own_.insets.padding.right - own_.insets.gutter.width;
    Line<float> padding_edges{start_edge, start_edge + along(inner_, a) + pad_start + pad_end};
    auto edge = [&](const GridPlacement& g, bool is_start) -> std::optional<float> {
      std::optional<int> line = grid::explicit_line(*template_, g, is_start, rows);
      if (!line) return std::nullopt;
      int k = *line + shift;
      if (k < 0 || k > static_cast<int>(t.size()) || t.empty()) return std::nullopt;
      bool from_next = is_start ? k < static_cast<int>(t.size()) : k == 0;
      const GridTrack& track = t[static_cast<std::size_t>(from_next ? k : k - 1)];
      return start_edge + pad_start + track.offset + (from_next ? 0.0f : track.base_size);
    };
    Line<float> out{edge(p.start, true).value_or(padding_edges.start),
                    edge(p.end, false).value_or(padding_edges.end)};
    if (!rows && style_.direction == Direction::Rtl) {
      out = {padding_edges.start + padding_edges.end - out.end,
             padding_edges.start + padding_edges.end - out.start};
    }
    return out;
  }

  LayoutTree& tree_;
  NodeId node_;
  const LayoutRequest& request_;
  const BoxStyle& style_;
  const FullStyle& full_;
  // The grid lists with their auto repetitions, when they have some.
  std::optional<FullStyle> repeated_;
  const FullStyle* template_ = &full_;
  // The auto-fit repetitions in explicit track indices, end exclusive.
  Line<int> fit_rows_;
  Line<int> fit_columns_;

  box::OwnBox own_;
  OptSize inner_known_;
  Size<AvailableSpace> available_;
  Size<float> gap_;
  grid::PlacedGrid placed_;
  Size<float> size_;
  Size<float> inner_;
  // The columns are sized again against the rows' sizes.
  bool rows_known_ = false;

  std::vector<GridItem> items_;
  std::vector<GridTrack> columns_;
  std::vector<GridTrack> rows_;
  OutOfFlowChildren out_of_flow_;
};

}  // namespace

LayoutOutput layout_grid(LayoutTree& tree, NodeId node, const LayoutRequest& request) {
  return GridFormattingContext(tree, node, request).run();
}

}  // namespace flexgrid
