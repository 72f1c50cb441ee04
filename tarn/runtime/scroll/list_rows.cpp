/*
 * Finds rows of virtual lists by name, from the list's own heights, so a row needs no node in the
 * tree. find_list_row tries the tree's nodes in order and reveal_list_row answers for one list
 * path, with row_named splitting the name into a list part and a row key. take_pending_row_reveals
 * goes the other way: it joins a list's named segments and a row key into a name that row_named
 * can split again.
 */
#include "tarn/runtime/scroll/list_rows.h"

#include <algorithm>
#include <vector>

#include "tarn/runtime/scroll/scroll_cx.h"
#include "tarn/runtime/tree/named_spans.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/table.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

namespace {

// The segments of a path that name elements, dropping positional ones.
std::vector<std::string_view> keyed_segments(std::string_view path) {
  std::vector<std::string_view> out;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view segment = path.substr(0, slash);
    // Positional segments start with '#': "app/#0/list" gives "app" and "list".
    if (!segment.starts_with('#')) out.push_back(segment);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return out;
}

// Whether `prefix`'s segments end the list path's named segments.
bool ends_path(std::string_view list_path, std::string_view prefix) {
  const std::vector<std::string_view> path = keyed_segments(list_path);
  std::vector<std::string_view> tail;
  for (std::string_view rest = prefix; !rest.empty();) {
    const std::size_t slash = rest.find('/');
    tail.push_back(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  }
  // An empty prefix matches no list, and the size test keeps the backward comparison inside the
  // path.
  if (tail.empty() || tail.size() > path.size()) return false;
  return std::equal(tail.rbegin(), tail.rend(), path.rbegin());
}

std::optional<std::size_t> row_named(const VirtualList& list, std::string_view name,
                                     std::string_view list_path) {
  if (const std::optional<std::size_t> whole = list.index_of_key(name)) return whole;
  // Splits go from the last slash to the first, so the shortest row key is tried first. For the
  // list "app/#0/side/list", the name "side/list/row7" splits into "side/list", which ends the
  // path, and the key "row7". The slash > 0 test keeps slash - 1 from wrapping round.
  for (std::size_t slash = name.rfind('/'); slash != std::string_view::npos && slash > 0;
       slash = name.rfind('/', slash - 1)) {
    if (ends_path(list_path, name.substr(0, slash)))
      if (const auto r = list.index_of_key(name.substr(slash + 1))) return r;
  }
  // Here the name runs on past the row: "row7/title" finds the key "row7". The shortest leading
  // part wins.
  for (std::size_t slash = name.find('/'); slash != std::string_view::npos;
       slash = name.find('/', slash + 1)) {
    if (const auto r = list.index_of_key(name.substr(0, slash))) return r;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ListRowPlace> reveal_list_row(const VirtualListTable& lists, std::string_view name,
                                            std::string_view list_path) {
  const auto entry = lists.entries().find(list_path);
  if (entry == lists.entries().end()) return std::nullopt;
  const VirtualList& list = entry->second.list;
  const std::optional<std::size_t> row = row_named(list, name, list_path);
  if (!row || *row >= list.row_count() || *row >= list.heights.size()) return std::nullopt;
  const double start = static_cast<double>(list.list_offset) + list.padding_top;
  // A measured height wins over the one in heights; measurements may be shorter than the list,
  // hence the bounds test.
  const double height = *row < list.measurements.size()
                            ? list.measurements[*row].value_or(list.heights[*row])
                            : list.heights[*row];
  return ListRowPlace{list.viewport_path,
                      start + list.edge(*row),
                      height,
                      list.viewport,
                      start + list.edge(list.row_count()) + list.trailing_space,
                      std::string(list_path),
                      list.row_keys[*row]};
}

std::optional<ListRowPlace> find_list_row(const ScrollCx& cx, const VirtualListTable& lists,
                                          std::string_view name,
                                          const std::optional<std::string>& scope) {
  if (lists.empty()) return std::nullopt;
  for (const RetainedNode& node : cx.tree.nodes) {
    if (scope && !has_segment(node.path, *scope)) continue;
    // A node that is no list, or a list without the row, gives nothing and the search goes on.
    if (std::optional<ListRowPlace> place = reveal_list_row(lists, name, node.path)) return place;
  }
  return std::nullopt;
}

void take_pending_row_reveals(VirtualListTable& lists, std::vector<RevealRequest>& out) {
  for (auto& [path, entry] : lists.entries()) {
    if (!entry.pending_reveal) continue;
    std::string name;
    for (const std::string_view segment : keyed_segments(path)) {
      name += segment;
      name += '/';
    }
    name += *entry.pending_reveal;
    // Clearing the request here makes it run once; a second call finds nothing until another is
    // set.
    entry.pending_reveal.reset();
    out.push_back(RevealRequest{std::move(name), std::nullopt, false, false});
  }
}

}  // namespace tarn
