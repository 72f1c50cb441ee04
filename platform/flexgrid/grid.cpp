#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/flexgrid/alignment.h"
#include "platform/flexgrid/box.h"
#include "platform/flexgrid/out_of_flow.h"

// CSS Grid Layout Level 1: placement (§8.5), the track sizing algorithm
// (§11.3 to §11.8) and alignment (§10).
namespace flexgrid {
namespace {

using box::OptSize;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Line numbers and spans are clamped so that no style asks for an
// unbounded grid.
constexpr int kMaxLine = 1000;

enum class Axis : std::uint8_t { Column, Row };

struct GridItem {
  NodeId node = 0;
  BoxStyle style;
  box::Insets insets;
  box::Sizes sizes;
  Rect<float> margin;
  Rect<bool> margin_auto;
  Line<GridPlacement> row_placement;
  Line<GridPlacement> column_placement;
  // Track indices in the final grid, end exclusive.
  Line<int> row;
  Line<int> column;
  float min_content_width = 0.0f;
  float max_content_width = 0.0f;
  Size<float> final_size;
  Point<float> location;
};

struct GridTrack {
  TrackSize sizing;
  float base_size = 0.0f;
  float growth_limit = 0.0f;
  float offset = 0.0f;
  [[nodiscard]] bool is_flexible() const { return sizing.max.kind() == Length::Fr; }
  [[nodiscard]] bool has_intrinsic_min() const {
    return !sizing.min.has_value() || sizing.min.kind() == Length::Fr;
  }
  [[nodiscard]] bool has_intrinsic_max() const {
    return sizing.max.kind() == Length::Auto || sizing.max.kind() == Length::MinContent ||
           sizing.max.kind() == Length::MaxContent ||
           sizing.max.kind() == Length::FitContentPoints ||
           sizing.max.kind() == Length::FitContentPercent;
  }
};

// A span in placement coordinates: explicit line 1 is 0.
struct Span {
  int start = 0;
  int end = 0;
};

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
    collect_grid_items();
    place_grid_items();
    build_tracks();
    size_tracks(Axis::Column);
    size_tracks(Axis::Row);
    determine_container_size();
    align_tracks(Axis::Column);
    align_tracks(Axis::Row);
    LayoutOutput out = LayoutOutput::of_size(size_);
    if (request_.mode == RunMode::SizeOnly) return out;
    lay_out_grid_items(out);
    lay_out_other_children(out);
    return out;
  }

 private:
  void resolve_container() {
    own_ = box::resolve_own_box(style_, request_);
    inner_known_ = own_.inner_known();
    available_ = box::inner_available(request_, own_.known, own_.pb,
                                      box::margin_sum(style_, request_.parent.width));
    column_gap_ = box::resolve_or_zero(style_.gap.width, inner_known_.width);
    row_gap_ = box::resolve_or_zero(style_.gap.height, inner_known_.height);
  }

  void collect_grid_items() {
    for (std::size_t i = 0, n = tree_.child_count(node_); i < n; ++i) {
      NodeId child = tree_.child_at(node_, i);
      BoxStyle s = tree_.style(child);
      if (out_of_flow_.take(child, s)) continue;
      GridItem item;
      item.node = child;
      item.style = std::move(s);
      item.row_placement = tree_.grid_row(child);
      item.column_placement = tree_.grid_column(child);
      items_.push_back(std::move(item));
    }
  }

  // The named lines of one axis: explicit line names and the implicit
  // "<area>-start" and "<area>-end" lines of the template areas (§7.3.2).
  struct AxisNames {
    const std::vector<std::vector<std::string>>& lines;
    const std::vector<GridArea>& areas;
    bool rows;

    [[nodiscard]] bool line_has(int line, const std::string& name) const {
      auto at = static_cast<std::size_t>(line);
      if (at < lines.size() &&
          std::find(lines[at].begin(), lines[at].end(), name) != lines[at].end()) {
        return true;
      }
      for (const GridArea& a : areas) {
        int start = (rows ? a.row_start : a.column_start) - 1;
        int end = (rows ? a.row_end : a.column_end) - 1;
        if ((line == start && name == a.name + "-start") ||
            (line == end && name == a.name + "-end"))
          return true;
      }
      return false;
    }
    [[nodiscard]] int line_count() const {
      int count = static_cast<int>(lines.size());
      for (const GridArea& a : areas)
        count = std::max<int>(count, rows ? a.row_end : a.column_end);
      return count;
    }
    // §8.3.1: the nth line of that name (from the end when n < 0); a bare
    // area name stands for its start or end line.
    [[nodiscard]] std::optional<int> find(const GridPlacement& g, bool is_start) const {
      int n = g.number == 0 ? 1 : std::clamp<int>(g.number, -kMaxLine, kMaxLine);
      for (const std::string& name : {g.name, g.name + (is_start ? "-start" : "-end")}) {
        int seen = 0;
        int count = line_count();
        for (int i = 0; i < count; ++i) {
          int line = n > 0 ? i : count - 1 - i;
          if (line_has(line, name) && ++seen == std::abs(n)) return line;
        }
      }
      return std::nullopt;
    }
  };

  // §8.3: a line placement to a span of explicit-grid coordinates; none
  // when the item is auto-placed on this axis. Named spans count as one
  // track and unknown names as auto.
  static std::optional<Span> resolve_span(const Line<GridPlacement>& p, int explicit_tracks,
                                          const AxisNames& names) {
    auto line = [&](const GridPlacement& g, bool is_start) -> std::optional<int> {
      if (g.kind == GridPlacement::NamedLine) return names.find(g, is_start);
      if (g.kind != GridPlacement::Line || g.number == 0) return std::nullopt;
      int n = std::clamp<int>(g.number, -kMaxLine, kMaxLine);
      return n > 0 ? n - 1 : explicit_tracks + 1 + n;
    };
    auto span_of = [](const GridPlacement& g) {
      return g.kind == GridPlacement::Span ? std::clamp<int>(g.number, 1, kMaxLine) : 1;
    };
    std::optional<int> start = line(p.start, true);
    std::optional<int> end = line(p.end, false);
    if (start && end) {
      if (*end == *start) end = *start + 1;
      if (*end < *start) std::swap(*start, *end);
      return Span{*start, *end};
    }
    if (start) return Span{*start, *start + span_of(p.end)};
    if (end) return Span{*end - span_of(p.start), *end};
    return std::nullopt;
  }

  static int span_count(const Line<GridPlacement>& p) {
    if (p.start.kind == GridPlacement::Span) return std::clamp<int>(p.start.number, 1, kMaxLine);
    if (p.end.kind == GridPlacement::Span) return std::clamp<int>(p.end.number, 1, kMaxLine);
    return 1;
  }

  // §8.5: the grid item placement algorithm, in flow-relative terms: the
  // minor axis is the one auto placement walks along (columns for row
  // flow), the major axis grows.
  void place_grid_items() {
    bool column_flow = full_.grid_auto_flow == GridAutoFlow::Column ||
                       full_.grid_auto_flow == GridAutoFlow::ColumnDense;
    bool dense = full_.grid_auto_flow == GridAutoFlow::RowDense ||
                 full_.grid_auto_flow == GridAutoFlow::ColumnDense;
    // §7.1: the explicit grid takes the larger of the track lists and the
    // template areas.
    int explicit_rows = static_cast<int>(full_.grid_template_rows.size());
    int explicit_columns = static_cast<int>(full_.grid_template_columns.size());
    for (const GridArea& a : full_.grid_template_areas) {
      explicit_rows = std::max(explicit_rows, a.row_end - 1);
      explicit_columns = std::max(explicit_columns, a.column_end - 1);
    }
    AxisNames row_names{full_.grid_row_line_names, full_.grid_template_areas, true};
    AxisNames column_names{full_.grid_column_line_names, full_.grid_template_areas, false};
    int minor_explicit = column_flow ? explicit_rows : explicit_columns;
    int major_explicit = column_flow ? explicit_columns : explicit_rows;

    struct Placed {
      std::optional<Span> major;
      std::optional<Span> minor;
      int major_span = 1;
      int minor_span = 1;
    };
    std::vector<Placed> placed(items_.size());
    int min_minor = 0;
    int max_minor = std::max(minor_explicit, 1);
    int min_major = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      GridItem& item = items_[i];
      const Line<GridPlacement>& major_p = column_flow ? item.column_placement : item.row_placement;
      const Line<GridPlacement>& minor_p = column_flow ? item.row_placement : item.column_placement;
      Placed& p = placed[i];
      p.major = resolve_span(major_p, major_explicit, column_flow ? column_names : row_names);
      p.minor = resolve_span(minor_p, minor_explicit, column_flow ? row_names : column_names);
      p.major_span = p.major ? p.major->end - p.major->start : span_count(major_p);
      p.minor_span = p.minor ? p.minor->end - p.minor->start : span_count(minor_p);
      if (p.minor) {
        min_minor = std::min(min_minor, p.minor->start);
        max_minor = std::max(max_minor, p.minor->end);
      } else {
        max_minor = std::max(max_minor, p.minor_span);
      }
      if (p.major) min_major = std::min(min_major, p.major->start);
    }
    // Work in coordinates that start at 0 on both axes.
    minor_shift_ = -min_minor;
    major_shift_ = -min_major;
    int minor_count = max_minor + minor_shift_;
    Occupancy grid(minor_count);

    auto commit = [&](std::size_t i, int major_start, int minor_start) {
      Placed& p = placed[i];
      p.major = Span{major_start, major_start + p.major_span};
      p.minor = Span{minor_start, minor_start + p.minor_span};
      grid.mark(*p.major, *p.minor);
    };
    // 1. Items with definite positions on both axes.
    for (std::size_t i = 0; i < items_.size(); ++i) {
      Placed& p = placed[i];
      if (p.major && p.minor)
        commit(i, p.major->start + major_shift_, p.minor->start + minor_shift_);
    }
    // 2. Items locked to a major track.
    std::vector<int> row_cursor;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      Placed& p = placed[i];
      if (!p.major || p.minor) continue;
      int major = p.major->start + major_shift_;
      auto at = static_cast<std::size_t>(major);
      if (row_cursor.size() <= at) row_cursor.resize(at + 1, 0);
      // A full track keeps the item at its end, overlapping, rather than
      // widening the grid.
      int minor = dense ? 0 : row_cursor[at];
      while (minor + p.minor_span < minor_count &&
             !grid.fits(major, p.major_span, minor, p.minor_span)) {
        ++minor;
      }
      minor = std::max(std::min(minor, minor_count - p.minor_span), 0);
      commit(i, major, minor);
      row_cursor[at] = minor + p.minor_span;
    }
    // 3. The rest, with the auto-placement cursor.
    int cursor_major = 0;
    int cursor_minor = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      Placed& p = placed[i];
      if (p.major) continue;
      if (dense) {
        cursor_major = 0;
        cursor_minor = 0;
      }
      if (p.minor) {
        int minor = p.minor->start + minor_shift_;
        if (minor < cursor_minor && !dense) ++cursor_major;
        cursor_minor = minor;
        while (!grid.fits(cursor_major, p.major_span, minor, p.minor_span))
          ++cursor_major;
        commit(i, cursor_major, minor);
        continue;
      }
      for (;;) {
        if (cursor_minor + p.minor_span > minor_count) {
          ++cursor_major;
          cursor_minor = 0;
          continue;
        }
        if (grid.fits(cursor_major, p.major_span, cursor_minor, p.minor_span)) break;
        ++cursor_minor;
      }
      commit(i, cursor_major, cursor_minor);
      cursor_minor += p.minor_span;
    }
    major_count_ = std::max(grid.major_count(), major_explicit + major_shift_);
    minor_count_ = minor_count;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      GridItem& item = items_[i];
      Line<int> major{placed[i].major->start, placed[i].major->end};
      Line<int> minor{placed[i].minor->start, placed[i].minor->end};
      item.row = column_flow ? minor : major;
      item.column = column_flow ? major : minor;
    }
    column_flow_ = column_flow;
  }

  struct Occupancy {
    explicit Occupancy(int minor) : minor_count(minor) {}
    [[nodiscard]] bool fits(int major, int major_span, int minor, int minor_span) const {
      if (minor + minor_span > minor_count) return false;
      for (int a = major; a < major + major_span; ++a) {
        for (int b = minor; b < minor + minor_span; ++b) {
          if (taken(a, b)) return false;
        }
      }
      return true;
    }
    [[nodiscard]] bool taken(int major, int minor) const {
      auto at = static_cast<std::size_t>(major * minor_count + minor);
      return at < cells.size() && cells[at];
    }
    void mark(Span major, Span minor) {
      auto needed = static_cast<std::size_t>(major.end * minor_count);
      if (cells.size() < needed) cells.resize(needed, false);
      for (int a = major.start; a < major.end; ++a) {
        for (int b = minor.start; b < minor.end; ++b)
          cells[static_cast<std::size_t>(a * minor_count + b)] = true;
      }
      rows = std::max(rows, major.end);
    }
    [[nodiscard]] int major_count() const { return rows; }
    int minor_count;
    int rows = 0;
    std::vector<bool> cells;
  };

  // §7.1: explicit tracks from the templates, implicit ones from the auto
  // track lists, repeated, before and after the explicit grid.
  void build_tracks() {
    auto make = [](const std::vector<TrackSize>& templ, const std::vector<TrackSize>& autos,
                   int shift, int count) {
      std::vector<GridTrack> out(static_cast<std::size_t>(count));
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
        out[static_cast<std::size_t>(i)].sizing = t;
      }
      return out;
    };
    int column_shift = column_flow_ ? major_shift_ : minor_shift_;
    int row_shift = column_flow_ ? minor_shift_ : major_shift_;
    int column_count = column_flow_ ? major_count_ : minor_count_;
    int row_count = column_flow_ ? minor_count_ : major_count_;
    columns_ =
        make(full_.grid_template_columns, full_.grid_auto_columns, column_shift, column_count);
    rows_ = make(full_.grid_template_rows, full_.grid_auto_rows, row_shift, row_count);
    for (GridItem& item : items_) {
      item.insets = box::resolve_insets(item.style, inner_known_.width);
      item.margin = box::resolve_sides(item.style.margin, inner_known_.width);
      item.margin_auto = box::auto_sides(item.style.margin);
      item.sizes =
          box::resolve_sizes(item.style, inner_known_, box::sum(item.insets.padding_border()));
    }
  }

  [[nodiscard]] std::vector<GridTrack>& tracks(Axis a) {
    return a == Axis::Column ? columns_ : rows_;
  }
  [[nodiscard]] float gap(Axis a) const { return a == Axis::Column ? column_gap_ : row_gap_; }
  [[nodiscard]] static Line<int> span(const GridItem& item, Axis a) {
    return a == Axis::Column ? item.column : item.row;
  }

  [[nodiscard]] float area_size(const GridItem& item, Axis a) {
    std::vector<GridTrack>& t = tracks(a);
    Line<int> s = span(item, a);
    float size = gap(a) * static_cast<float>(s.end - s.start - 1);
    for (int i = s.start; i < s.end; ++i)
      size += t[static_cast<std::size_t>(i)].base_size;
    return size;
  }

  // An item's outer size along an axis under an intrinsic constraint.
  float contribution(GridItem& item, Axis a, AvailableSpace::Kind kind) {
    LayoutRequest r;
    r.parent = inner_known_;
    r.mode = RunMode::SizeOnly;
    if (a == Axis::Column) {
      r.axis = RequestedAxis::Horizontal;
      r.available = {kind == AvailableSpace::MinContent ? AvailableSpace::min_content()
                                                        : AvailableSpace::max_content(),
                     AvailableSpace::max_content()};
      return tree_.layout_child(item.node, r).size.width + item.margin.left + item.margin.right;
    }
    float width = area_size(item, Axis::Column);
    r.axis = RequestedAxis::Vertical;
    r.available = {AvailableSpace::definite(width), kind == AvailableSpace::MinContent
                                                        ? AvailableSpace::min_content()
                                                        : AvailableSpace::max_content()};
    if (stretches(item, Axis::Column))
      r.known.width = std::max(width - item.margin.left - item.margin.right, 0.0f);
    return tree_.layout_child(item.node, r).size.height + item.margin.top + item.margin.bottom;
  }

  [[nodiscard]] std::optional<float> inner_size(Axis a) const {
    return a == Axis::Column ? inner_known_.width : inner_known_.height;
  }

  // §11.3: the track sizing algorithm along one axis.
  void size_tracks(Axis a) {
    initialize_track_sizes(a);
    resolve_intrinsic_track_sizes(a);
    maximize_tracks(a);
    expand_flexible_tracks(a);
    stretch_auto_tracks(a);
  }

  // §11.4
  void initialize_track_sizes(Axis a) {
    std::optional<float> basis = inner_size(a);
    for (GridTrack& t : tracks(a)) {
      std::optional<float> min =
          t.sizing.min.kind() == Length::Fr ? std::nullopt : box::resolve(t.sizing.min, basis);
      std::optional<float> max = box::resolve(t.sizing.max, basis);
      t.base_size = min.value_or(0.0f);
      t.growth_limit = t.is_flexible() ? t.base_size : max.value_or(kInfinity);
      if (t.growth_limit < t.base_size) t.growth_limit = t.base_size;
    }
  }

  // §11.5, with items spanning several tracks spreading their extra space
  // evenly over the intrinsic tracks they cross.
  void resolve_intrinsic_track_sizes(Axis a) {
    std::vector<GridTrack>& t = tracks(a);
    std::optional<float> basis = inner_size(a);
    // Items spanning one track first, then by increasing span.
    std::vector<GridItem*> order;
    for (GridItem& item : items_)
      order.push_back(&item);
    std::stable_sort(order.begin(), order.end(), [&](const GridItem* x, const GridItem* y) {
      Line<int> sx = span(*x, a);
      Line<int> sy = span(*y, a);
      return sx.end - sx.start < sy.end - sy.start;
    });
    for (GridItem* entry : order) {
      GridItem& item = *entry;
      Line<int> s = span(item, a);
      bool crosses_flexible = false;
      for (int i = s.start; i < s.end; ++i)
        crosses_flexible |= t[static_cast<std::size_t>(i)].is_flexible();
      if (crosses_flexible && s.end - s.start > 1) continue;
      float min_c = contribution(item, a, AvailableSpace::MinContent);
      float max_c = contribution(item, a, AvailableSpace::MaxContent);
      float gaps = gap(a) * static_cast<float>(s.end - s.start - 1);
      grow_spanned(t, s, min_c - gaps, /*bases=*/true, basis);
      grow_spanned(t, s, max_c - gaps, /*bases=*/false, basis);
    }
    for (GridTrack& track : t) {
      if (std::isinf(track.growth_limit)) track.growth_limit = track.base_size;
      if (track.growth_limit < track.base_size) track.growth_limit = track.base_size;
    }
  }

  static void grow_spanned(std::vector<GridTrack>& t, Line<int> s, float needed, bool bases,
                           std::optional<float> basis) {
    float current = 0.0f;
    int intrinsic = 0;
    for (int i = s.start; i < s.end; ++i) {
      const GridTrack& track = t[static_cast<std::size_t>(i)];
      float v = bases ? track.base_size
                      : (std::isinf(track.growth_limit) ? track.base_size : track.growth_limit);
      current += v;
      if (bases ? track.has_intrinsic_min() : track.has_intrinsic_max()) ++intrinsic;
    }
    if (intrinsic == 0 || needed <= current) return;
    float extra = (needed - current) / static_cast<float>(intrinsic);
    for (int i = s.start; i < s.end; ++i) {
      GridTrack& track = t[static_cast<std::size_t>(i)];
      if (bases && track.has_intrinsic_min()) {
        track.base_size += extra;
      } else if (!bases && track.has_intrinsic_max()) {
        float limit = std::isinf(track.growth_limit) ? track.base_size : track.growth_limit;
        float grown = limit + extra;
        Length max = track.sizing.max;
        if (max.kind() == Length::FitContentPoints || max.kind() == Length::FitContentPercent) {
          std::optional<float> cap =
              box::resolve(max.kind() == Length::FitContentPoints ? Length::points(max.value())
                                                                  : Length::percent(max.value()),
                           basis);
          if (cap) grown = std::min(grown, std::max(*cap, track.base_size));
        }
        track.growth_limit = grown;
      }
    }
  }

  [[nodiscard]] float free_space(Axis a) {
    std::optional<float> inner = inner_size(a);
    std::vector<GridTrack>& t = tracks(a);
    float used = t.empty() ? 0.0f : gap(a) * static_cast<float>(t.size() - 1);
    for (const GridTrack& track : t)
      used += track.base_size;
    return inner ? *inner - used : 0.0f;
  }

  // §11.6
  void maximize_tracks(Axis a) {
    float free = free_space(a);
    if (!inner_size(a) || free <= 0) return;
    std::vector<GridTrack>& t = tracks(a);
    for (int round = 0; round < 8 && free > 0; ++round) {
      int growable = 0;
      for (const GridTrack& track : t)
        growable += track.base_size < track.growth_limit ? 1 : 0;
      if (growable == 0) break;
      float each = free / static_cast<float>(growable);
      for (GridTrack& track : t) {
        if (track.base_size >= track.growth_limit) continue;
        float add = std::min(each, track.growth_limit - track.base_size);
        track.base_size += add;
        free -= add;
      }
    }
  }

  // §11.7: the fr size, found against the definite free space or, when
  // the grid is sized by its content, against the items' max-content.
  void expand_flexible_tracks(Axis a) {
    std::vector<GridTrack>& t = tracks(a);
    bool any = std::any_of(t.begin(), t.end(), [](const GridTrack& g) { return g.is_flexible(); });
    if (!any) return;
    float fr = 0.0f;
    if (std::optional<float> inner = inner_size(a)) {
      fr = find_fr_size(t, *inner - (t.empty() ? 0.0f : gap(a) * static_cast<float>(t.size() - 1)));
    } else {
      for (const GridTrack& track : t) {
        if (track.is_flexible())
          fr = std::max(fr, track.base_size / std::max(track.sizing.max.value(), 1.0f));
      }
      for (GridItem& item : items_) {
        Line<int> s = span(item, a);
        float flex = 0.0f;
        float fixed = gap(a) * static_cast<float>(s.end - s.start - 1);
        for (int i = s.start; i < s.end; ++i) {
          const GridTrack& track = t[static_cast<std::size_t>(i)];
          if (track.is_flexible()) {
            flex += track.sizing.max.value();
          } else {
            fixed += track.base_size;
          }
        }
        if (flex > 0) {
          float max_c = contribution(item, a, AvailableSpace::MaxContent);
          fr = std::max(fr, (max_c - fixed) / std::max(flex, 1.0f));
        }
      }
    }
    for (GridTrack& track : t) {
      if (track.is_flexible())
        track.base_size = std::max(track.base_size, fr * track.sizing.max.value());
    }
  }

  // §11.7.1: leftover space over the flex factors, setting aside tracks
  // whose base size already exceeds their share.
  static float find_fr_size(const std::vector<GridTrack>& t, float space) {
    std::vector<bool> inflexible(t.size(), false);
    for (;;) {
      float leftover = space;
      float flex = 0.0f;
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].is_flexible() && !inflexible[i]) {
          flex += t[i].sizing.max.value();
        } else {
          leftover -= t[i].base_size;
        }
      }
      float fr = leftover / std::max(flex, 1.0f);
      bool changed = false;
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].is_flexible() && !inflexible[i] && fr * t[i].sizing.max.value() < t[i].base_size) {
          inflexible[i] = true;
          changed = true;
        }
      }
      if (!changed) return std::max(fr, 0.0f);
    }
  }

  // §11.8
  void stretch_auto_tracks(Axis a) {
    ContentAlign k = (a == Axis::Column ? style_.justify_content : style_.align_content).keyword;
    if (k != ContentAlign::Normal && k != ContentAlign::Stretch) return;
    float free = free_space(a);
    if (!inner_size(a) || free <= 0) return;
    std::vector<GridTrack>& t = tracks(a);
    int autos = 0;
    for (const GridTrack& track : t)
      autos += track.sizing.max.is_auto() ? 1 : 0;
    if (autos == 0) return;
    for (GridTrack& track : t) {
      if (track.sizing.max.is_auto()) track.base_size += free / static_cast<float>(autos);
    }
  }

  void determine_container_size() {
    auto content = [&](Axis a) {
      std::vector<GridTrack>& t = tracks(a);
      float used = t.empty() ? 0.0f : gap(a) * static_cast<float>(t.size() - 1);
      for (const GridTrack& track : t)
        used += track.base_size;
      return used;
    };
    size_.width = own_.known.width.value_or(box::clamp(content(Axis::Column) + own_.pb.width,
                                                       own_.sizes.min.width, own_.sizes.max.width));
    size_.height = own_.known.height.value_or(box::clamp(
        content(Axis::Row) + own_.pb.height, own_.sizes.min.height, own_.sizes.max.height));
    inner_ = {std::max(size_.width - own_.pb.width, 0.0f),
              std::max(size_.height - own_.pb.height, 0.0f)};
  }

  // §10.5: justify-content and align-content over the tracks.
  void align_tracks(Axis a) {
    std::vector<GridTrack>& t = tracks(a);
    float inner = a == Axis::Column ? inner_.width : inner_.height;
    float used = t.empty() ? 0.0f : gap(a) * static_cast<float>(t.size() - 1);
    for (const GridTrack& track : t)
      used += track.base_size;
    float free = inner - used;
    ContentAlignment align = a == Axis::Column ? style_.justify_content : style_.align_content;
    Distribution d = t.empty() ? Distribution{} : distribute_content(align, free, t.size(), false);
    float cursor = d.start;
    for (GridTrack& track : t) {
      track.offset = cursor;
      cursor += track.base_size + gap(a) + d.between;
    }
  }

  [[nodiscard]] ItemAlign self_alignment(const GridItem& item, Axis a) const {
    ItemAlignment align = a == Axis::Column ? item.style.justify_self.value_or(style_.justify_items)
                                            : item.style.align_self.value_or(style_.align_items);
    return align.keyword;
  }

  // §10.3, §10.4: normal stretches a box without a preferred size or an
  // aspect ratio.
  [[nodiscard]] bool stretches(const GridItem& item, Axis a) const {
    ItemAlign k = self_alignment(item, a);
    bool auto_size =
        a == Axis::Column ? item.style.size.width.is_auto() : item.style.size.height.is_auto();
    bool auto_margin = a == Axis::Column ? (item.margin_auto.left || item.margin_auto.right)
                                         : (item.margin_auto.top || item.margin_auto.bottom);
    bool normal_stretch = k == ItemAlign::Normal && !item.style.aspect_ratio;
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
    ItemAlignment align = a == Axis::Column ? item.style.justify_self.value_or(style_.justify_items)
                                            : item.style.align_self.value_or(style_.align_items);
    if (free < 0 && align.overflow == OverflowPosition::Safe) return 0.0f;
    switch (align.keyword) {
      case ItemAlign::End:
      case ItemAlign::FlexEnd:
        return free;
      case ItemAlign::Center:
        return free / 2;
      default:
        return 0.0f;
    }
  }

  void lay_out_grid_items(LayoutOutput& out) {
    Rect<float> pb = own_.insets.padding_border();
    out.content_size = size_;
    for (GridItem& item : items_) {
      float area_w = area_size(item, Axis::Column);
      float area_h = area_size(item, Axis::Row);
      Line<int> c = item.column;
      Line<int> r = item.row;
      float area_x = columns_[static_cast<std::size_t>(c.start)].offset;
      float area_y = rows_[static_cast<std::size_t>(r.start)].offset;
      LayoutRequest req;
      req.parent = {area_w, area_h};
      req.available = {AvailableSpace::definite(area_w), AvailableSpace::definite(area_h)};
      if (stretches(item, Axis::Column)) {
        req.known.width = box::clamp(area_w - item.margin.left - item.margin.right,
                                     item.sizes.min.width, item.sizes.max.width);
      }
      if (stretches(item, Axis::Row)) {
        req.known.height = box::clamp(area_h - item.margin.top - item.margin.bottom,
                                      item.sizes.min.height, item.sizes.max.height);
      }
      if (!req.known.width || !req.known.height) {
        LayoutRequest m = req;
        m.mode = RunMode::SizeOnly;
        Size<float> s = tree_.layout_child(item.node, m).size;
        req.known = {req.known.width.value_or(s.width), req.known.height.value_or(s.height)};
      }
      LayoutOutput child = tree_.layout_child(item.node, req);
      float free_x = area_w - child.size.width - item.margin.left - item.margin.right;
      float free_y = area_h - child.size.height - item.margin.top - item.margin.bottom;
      float x = area_x + item.margin.left + align_in_area(item, Axis::Column, free_x);
      float y = area_y + item.margin.top + align_in_area(item, Axis::Row, free_y);
      if (style_.direction == Direction::Rtl) x = inner_.width - x - child.size.width;
      Point<float> at{pb.left + x, pb.top + y};
      tree_.set_layout(
          item.node, {at, child.size, item.insets.padding, item.insets.border, child.content_size});
      Size<float> extent = box::is_scroll_container(item.style) ? child.size : child.content_size;
      out.content_size.width = std::max(out.content_size.width, at.x + extent.width + pb.right);
      out.content_size.height = std::max(out.content_size.height, at.y + extent.height + pb.bottom);
      for (PendingAbsolute p : child.pending) {
        p.parent_offset = {p.parent_offset.x + at.x, p.parent_offset.y + at.y};
        out.pending.push_back(p);
      }
    }
  }

  void lay_out_other_children(LayoutOutput& out) {
    out_of_flow_.lay_out_hidden(tree_);
    Rect<float> pb = own_.insets.padding_border();
    float rtl = style_.direction == Direction::Rtl ? 1.0f : 0.0f;
    for (NodeId child : out_of_flow_.absolute) {
      out.pending.push_back({child, {}, {pb.left, pb.top}, inner_, {rtl, 0.0f}});
    }
  }

  LayoutTree& tree_;
  NodeId node_;
  const LayoutRequest& request_;
  BoxStyle style_;
  const FullStyle& full_;

  box::OwnBox own_;
  OptSize inner_known_;
  Size<AvailableSpace> available_;
  float column_gap_ = 0.0f;
  float row_gap_ = 0.0f;
  bool column_flow_ = false;
  int minor_shift_ = 0;
  int major_shift_ = 0;
  int minor_count_ = 0;
  int major_count_ = 0;
  Size<float> size_;
  Size<float> inner_;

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
