#include "platform/flexgrid/grid_placement.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace flexgrid::grid {
namespace {

// Line numbers and spans are clamped so that no style asks for an
// unbounded grid.
constexpr int kMaxLine = 1000;

// A span in placement coordinates: explicit line 1 is 0.
struct Span {
  int start = 0;
  int end = 0;
};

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
      if ((line == start && name == a.name + "-start") || (line == end && name == a.name + "-end"))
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

// §8.3: a line or named-line placement to an explicit-grid line.
std::optional<int> resolve_line(const GridPlacement& g, bool is_start, int explicit_tracks,
                                const AxisNames& names) {
  if (g.kind == GridPlacement::NamedLine) return names.find(g, is_start);
  if (g.kind != GridPlacement::Line || g.number == 0) return std::nullopt;
  int n = std::clamp<int>(g.number, -kMaxLine, kMaxLine);
  return n > 0 ? n - 1 : explicit_tracks + 1 + n;
}

// §7.1: the explicit grid takes the larger of the track list and the
// template areas.
int explicit_count(const FullStyle& grid, bool rows) {
  int count =
      static_cast<int>((rows ? grid.grid_template_rows : grid.grid_template_columns).size());
  for (const GridArea& a : grid.grid_template_areas)
    count = std::max(count, (rows ? a.row_end : a.column_end) - 1);
  return count;
}

// §8.3: a line placement to a span of explicit-grid coordinates; none
// when the item is auto-placed on this axis. Named spans count as one
// track and unknown names as auto.
std::optional<Span> resolve_span(const Line<GridPlacement>& p, int explicit_tracks,
                                 const AxisNames& names) {
  auto span_of = [](const GridPlacement& g) {
    return g.kind == GridPlacement::Span ? std::clamp<int>(g.number, 1, kMaxLine) : 1;
  };
  std::optional<int> start = resolve_line(p.start, true, explicit_tracks, names);
  std::optional<int> end = resolve_line(p.end, false, explicit_tracks, names);
  if (start && end) {
    if (*end == *start) end = *start + 1;
    if (*end < *start) std::swap(*start, *end);
    return Span{*start, *end};
  }
  if (start) return Span{*start, *start + span_of(p.end)};
  if (end) return Span{*end - span_of(p.start), *end};
  return std::nullopt;
}

int span_count(const Line<GridPlacement>& p) {
  if (p.start.kind == GridPlacement::Span) return std::clamp<int>(p.start.number, 1, kMaxLine);
  if (p.end.kind == GridPlacement::Span) return std::clamp<int>(p.end.number, 1, kMaxLine);
  return 1;
}

// The cells items take. Whether a large area is free is answered from a
// table of taken-cell counts summed from the origin, rebuilt once an item
// was marked, so that items spanning many tracks place in time linear in
// the candidate positions; small areas are looked at cell by cell.
struct Occupancy {
  explicit Occupancy(int minor) : minor_count(minor) {}
  [[nodiscard]] bool fits(int major, int major_span, int minor, int minor_span) {
    if (minor + minor_span > minor_count) return false;
    if (major_span * minor_span <= kSmallArea) {
      for (int a = major; a < major + major_span; ++a) {
        for (int b = minor; b < minor + minor_span; ++b) {
          if (taken(a, b)) return false;
        }
      }
      return true;
    }
    if (stale) sum_cells();
    int end = std::min(major + major_span, rows);
    if (major >= end) return true;
    return summed(end, minor + minor_span) - summed(major, minor + minor_span) -
               summed(end, minor) + summed(major, minor) ==
           0;
  }
  void mark(Span major, Span minor) {
    auto needed = static_cast<std::size_t>(major.end * minor_count);
    if (cells.size() < needed) cells.resize(needed, false);
    for (int a = major.start; a < major.end; ++a) {
      for (int b = minor.start; b < minor.end; ++b)
        cells[static_cast<std::size_t>(a * minor_count + b)] = true;
    }
    rows = std::max(rows, major.end);
    stale = true;
  }
  [[nodiscard]] int major_count() const { return rows; }

  int minor_count;
  int rows = 0;
  std::vector<bool> cells;

 private:
  static constexpr int kSmallArea = 16;

  [[nodiscard]] bool taken(int major, int minor) const {
    auto at = static_cast<std::size_t>(major * minor_count + minor);
    return at < cells.size() && cells[at];
  }
  // Taken cells in majors [0, a) and minors [0, b).
  [[nodiscard]] int summed(int a, int b) const {
    return sums[static_cast<std::size_t>(a * (minor_count + 1) + b)];
  }
  void sum_cells() {
    auto width = static_cast<std::size_t>(minor_count + 1);
    sums.assign(static_cast<std::size_t>(rows + 1) * width, 0);
    for (int a = 0; a < rows; ++a) {
      for (int b = 0; b < minor_count; ++b) {
        int cell = cells[static_cast<std::size_t>(a * minor_count + b)] ? 1 : 0;
        sums[static_cast<std::size_t>(a + 1) * width + static_cast<std::size_t>(b + 1)] =
            cell + summed(a, b + 1) + summed(a + 1, b) - summed(a, b);
      }
    }
    stale = false;
  }

  std::vector<int> sums;
  bool stale = false;
};
AxisNames names_of(const FullStyle& grid, bool rows) {
  return {rows ? grid.grid_row_line_names : grid.grid_column_line_names, grid.grid_template_areas,
          rows};
}

// §8.5: the grid item placement algorithm, in flow-relative terms: the
// minor axis is the one auto placement walks along (columns for row
// flow), the major axis grows.
PlacedGrid place(const FullStyle& style, const std::vector<ItemLines>& items) {
  bool column_flow = style.grid_auto_flow == GridAutoFlow::Column ||
                     style.grid_auto_flow == GridAutoFlow::ColumnDense;
  bool dense = style.grid_auto_flow == GridAutoFlow::RowDense ||
               style.grid_auto_flow == GridAutoFlow::ColumnDense;
  int explicit_rows = explicit_count(style, true);
  int explicit_columns = explicit_count(style, false);
  AxisNames row_names = names_of(style, true);
  AxisNames column_names = names_of(style, false);
  int minor_explicit = column_flow ? explicit_rows : explicit_columns;
  int major_explicit = column_flow ? explicit_columns : explicit_rows;

  struct Placed {
    std::optional<Span> major;
    std::optional<Span> minor;
    int major_span = 1;
    int minor_span = 1;
  };
  std::vector<Placed> placed(items.size());
  int min_minor = 0;
  int max_minor = std::max(minor_explicit, 1);
  int min_major = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ItemLines& item = items[i];
    const Line<GridPlacement>& major_p = column_flow ? item.column : item.row;
    const Line<GridPlacement>& minor_p = column_flow ? item.row : item.column;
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
  int minor_shift = -min_minor;
  int major_shift = -min_major;
  int minor_count = max_minor + minor_shift;
  Occupancy grid(minor_count);

  auto commit = [&](std::size_t i, int major_start, int minor_start) {
    Placed& p = placed[i];
    p.major = Span{major_start, major_start + p.major_span};
    p.minor = Span{minor_start, minor_start + p.minor_span};
    grid.mark(*p.major, *p.minor);
  };
  // 1. Items with definite positions on both axes.
  for (std::size_t i = 0; i < items.size(); ++i) {
    Placed& p = placed[i];
    if (p.major && p.minor) commit(i, p.major->start + major_shift, p.minor->start + minor_shift);
  }
  // 2. Items locked to a major track.
  std::vector<int> row_cursor;
  for (std::size_t i = 0; i < items.size(); ++i) {
    Placed& p = placed[i];
    if (!p.major || p.minor) continue;
    int major = p.major->start + major_shift;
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
  for (std::size_t i = 0; i < items.size(); ++i) {
    Placed& p = placed[i];
    if (p.major) continue;
    if (dense) {
      cursor_major = 0;
      cursor_minor = 0;
    }
    if (p.minor) {
      int minor = p.minor->start + minor_shift;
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
  int major_count = std::max(grid.major_count(), major_explicit + major_shift);
  PlacedGrid out;
  out.row_count = column_flow ? minor_count : major_count;
  out.column_count = column_flow ? major_count : minor_count;
  out.row_shift = column_flow ? minor_shift : major_shift;
  out.column_shift = column_flow ? major_shift : minor_shift;
  for (const Placed& p : placed) {
    Line<int> major{p.major->start, p.major->end};
    Line<int> minor{p.minor->start, p.minor->end};
    out.areas.push_back({column_flow ? minor : major, column_flow ? major : minor});
  }
  return out;
}

}  // namespace

PlacedGrid place_grid_items(const FullStyle& grid, const std::vector<ItemLines>& items) {
  return place(grid, items);
}

std::optional<int> explicit_line(const FullStyle& grid, const GridPlacement& g, bool is_start,
                                 bool rows) {
  int explicit_tracks = explicit_count(grid, rows);
  return resolve_line(g, is_start, explicit_tracks, names_of(grid, rows));
}

}  // namespace flexgrid::grid
