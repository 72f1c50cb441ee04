#include "tarn/runtime/commit/list_measure.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "base/fatal.h"
#include "platform/flexgrid/style.h"
#include "tarn/el/el.h"
#include "tarn/el/virtual_stack.h"
#include "tarn/runtime/commit/paths.h"
#include "tarn/runtime/runtime.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn::commit {
namespace {

// The height a row is taken to have before it is laid out.
constexpr float kRowEstimate = 20.0f;

bool scrolls_vertically(const El& e) {
  return ((e.style.flex_bits >> 6) & 3u) == static_cast<std::uint8_t>(flexgrid::Overflow::Scroll);
}

std::vector<El> window_rows(El& e, const VirtualStackRows& rows) {
  std::vector<El> built;
  built.reserve(rows.rows.size());
  const ListSpec& spec = **e.list;
  for (const WindowRow& w : rows.rows) {
    if (spec.rows) {
      built.push_back(build_row(*spec.rows, w.index, w.key));
      continue;
    }
    if (w.index >= e.children_list.size()) base::fatal("list window beyond the list's children");
    built.push_back(std::move(e.children_list[w.index]).key(w.key));
  }
  return built;
}

void expand_list(El& e, const std::string& path, const std::string* scroller, ListPassCx& cx) {
  if (!scroller) base::fatal("virtual stack must be inside a scroll viewport");
  VirtualList& list = cx.lists.list_for(path, *scroller);
  // The viewport's laid-out height once a pass has measured it.
  ScrollContext scroll{.viewport_path = *scroller,
                       .extent = list.viewport > 0.0f ? list.viewport : NAN};
  VirtualStackFlags flags;
  flags.generation = cx.generation;
  flags.keep_window = cx.final_pass;
  flags.window_height = cx.window_height;
  VirtualStackRows rows = measure_virtual_stack({e, path, kRowEstimate, &scroll, flags}, list,
                                                cx.lists.pinned_rows_outside());
  for (std::string& line : rows.duplicate_warnings)
    cx.warnings.push_back(std::move(line));
  e.children_list = window_rows(e, rows);
  e.style.set_padding_top(list.padding_top + rows.space_before);
  e.style.set_padding_bottom(list.padding_bottom + rows.space_after);
  cx.expanded.push_back({path, *scroller});
}

void walk(El& e, const std::string& path, const std::string* scroller, ListPassCx& cx) {
  const std::string* inner = scrolls_vertically(e) ? &path : scroller;
  if (e.list && (*e.list)->virtualize) expand_list(e, path, inner, cx);
  for (std::size_t i = 0; i < e.children_list.size(); ++i) {
    El& child = e.children_list[i];
    walk(child, concat_path(path, child.key_text, i), inner, cx);
  }
}

std::optional<std::size_t> node_at(std::span<const RetainedNode> nodes, std::string_view path) {
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].path == path) return i;
  return std::nullopt;
}

float top_of(const RetainedNode& n) {
  return n.laid_rect[1];
}
float height_of(const RetainedNode& n) {
  return n.laid_rect[3] - n.laid_rect[1];
}

void record_row_heights(VirtualList& list, std::span<const RetainedNode> nodes, std::size_t at,
                        std::uint64_t generation) {
  for (std::size_t k = at + 1; k < nodes.size(); ++k) {
    if (nodes[k].parent != at) continue;
    if (!nodes[k].key) base::fatal("a virtual list's row has no key");
    if (std::optional<std::size_t> row = list.index_of_key(*nodes[k].key))
      list.record_height(*row, height_of(nodes[k]), generation);
  }
}

// Whether the window, with the heights just recorded, falls short of the
// viewport at the list's scroll target.
bool window_falls_short(VirtualList& list) {
  auto [target, at_end] = list.scroll_target(0.0f, false);
  const std::size_t n = list.row_count();
  float bottom = 0.0f;
  float window_top = 0.0f;
  {
    RowTopsRead read = list.row_tops();
    std::span<const float> tops = read.tops();
    if (list.window_end > 0) bottom = tops[list.window_end] - list.gap;
    window_top = tops[list.window_start];
  }
  if (at_end) return list.window_start > 0 && list.viewport > std::max(0.0f, bottom - window_top);
  const float t = std::isnan(target) ? list.max_offset() : std::min(list.max_offset(), target);
  return (list.window_start > 0 && t < window_top) ||
         (list.window_end < n && t + list.viewport > bottom);
}

bool check_window(VirtualList& list, const ExpandedList& x, std::span<const RetainedNode> nodes,
                  std::uint64_t generation) {
  std::optional<std::size_t> at = node_at(nodes, x.path);
  if (!at) return false;
  record_row_heights(list, nodes, *at, generation);
  std::optional<std::size_t> scroller = node_at(nodes, x.scroller_path);
  if (!scroller) return false;
  list.viewport = height_of(nodes[*scroller]);
  list.list_offset = std::max(0.0f, top_of(nodes[*at]) - top_of(nodes[*scroller]));
  return window_falls_short(list);
}

}  // namespace

void expand_lists(El& root, const std::string& root_path, ListPassCx& cx) {
  walk(root, root_path, nullptr, cx);
}

El build_row(const RowBuilder& rows, std::uint64_t row, std::string_view key) {
  if (row >= rows.count) base::fatal("row index beyond the list's rows");
  return rows.build(row).key(std::string(key));
}

bool check_windows(VirtualListTable& lists, std::span<const ExpandedList> expanded,
                   std::span<const RetainedNode> nodes, std::uint64_t generation) {
  if (nodes.empty()) return false;
  bool more = false;
  for (const ExpandedList& x : expanded) {
    VirtualList* list = lists.find(x.path);
    if (!list) base::fatal("an expanded list is not registered");
    more = check_window(*list, x, nodes, generation) || more;
  }
  return more;
}

}  // namespace tarn::commit
