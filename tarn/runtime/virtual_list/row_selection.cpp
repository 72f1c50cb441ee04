/*
 * Lets a text selection reach across virtual list rows of which only some are in the tree.
 * Selection ends carry a row reference (list, row key, part inside the row) beside their path, and
 * this code derives it again from the tree when it can. Rows not in the tree are built off screen
 * and their texts collected, either to resolve an end or to fill a snapshot. Refreshing updates
 * the references first, then collects and pins the end rows from them. The collected texts point
 * into the built element, so they are valid only as long as that element is kept.
 */
#include "tarn/runtime/virtual_list/row_selection.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "tarn/el/el.h"
#include "tarn/el/semantics.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/selection/selection_command.h"
#include "tarn/runtime/selection/selection_copy.h"
#include "tarn/runtime/selection/selection_pieces.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn {
namespace {

// One end of the selection in row order: its row, its selectable's path
// inside the row and its offset.
struct RowEnd {
  std::uint64_t row = 0;
  // A view into the row reference the end was made from, which has to outlive it.
  std::string_view part;
  std::uint64_t offset = 0;
};

std::uint64_t current_row(const VirtualList& list, const SelectionRowRef& ref) {
  // The key wins, so an end follows its row: one recorded at index 5 whose key now stands at 8
  // gives 8. The recorded index serves only when the key is no longer in the list.
  return list.index_of_key(ref.row).value_or(ref.row_index);
}

bool text_takes_selection(const TextSpec* spec, bool field) {
  return spec != nullptr && spec->selectable != 0 && spec->no_selection == 0 && spec->secure == 0 &&
         !field;
}

// Walks the element depth first and names each text by its part, the path below the row. The row
// element itself has the empty part, a child keyed title has title, and the first unkeyed child
// under that has title/#0.
void collect_el_texts(const El& e, const std::string& part, const std::optional<std::string>& scope,
                      std::vector<RowText>& out) {
  const bool field = e.semantics && (*e.semantics)->edit_field;
  // The element's own text takes the scope around it. A scope the element roots applies to its
  // children only.
  if (e.text && text_takes_selection(&**e.text, field))
    out.push_back({part, e.key_text, &**e.text, scope});
  const std::optional<std::string> inner =
      (e.flags & El::kSelectionScope) != 0 ? std::optional<std::string>(part) : scope;
  for (std::size_t i = 0; i < e.children_list.size(); ++i) {
    const El& c = e.children_list[i];
    std::string child = part;
    // No separator after the empty part, so parts never start with a slash.
    if (!child.empty()) child += '/';
    if (c.key_text) {
      append_escaped_key(child, *c.key_text);
    } else {
      child += "#" + std::to_string(i);
    }
    collect_el_texts(c, child, inner, out);
  }
}

std::string part_under(std::string_view path, std::string_view row_path) {
  // A path no longer than the row's is the row itself and has the empty part. Otherwise the slash
  // is skipped too: list/r7/title under list/r7 gives title. Callers make sure the path lies under
  // the row.
  if (path.size() <= row_path.size()) return {};
  return std::string(path.substr(row_path.size() + 1));
}

// The texts of a built row element, in tree order.
std::vector<RowText> built_row_texts(const SelectableView& view, std::uint32_t row) {
  std::vector<RowText> out;
  const std::string_view row_path = view.nodes[row].path;
  for (std::uint32_t i = row; i < view.nodes.size(); ++i) {
    const RetainedNode& node = view.nodes[i];
    const std::string_view path = node.path;
    // A row's descendants follow it directly, so the first path outside the row ends the scan.
    // Testing for the slash keeps list/r10 from passing as part of list/r1.
    if (i != row && !(path.size() > row_path.size() && path.starts_with(row_path) &&
                      path[row_path.size()] == '/'))
      break;
    // Skips just this node; texts further down the row are still taken.
    if (!node_live(view, i) || !is_text_selectable(view.nodes, i)) continue;
    out.push_back({part_under(path, row_path), node.key, &**node.text, std::nullopt});
  }
  return out;
}

// The list's built rows by row index, in row order: the rows a snapshot
// reads from the tree instead of building them off screen.
struct BuiltRow {
  std::uint64_t row = 0;
  std::uint32_t node = 0;
};

std::vector<BuiltRow> built_rows(const SelectableView& view, const VirtualList& rows,
                                 std::string_view list) {
  std::vector<BuiltRow> built;
  const std::optional<std::uint32_t> at = selectable_by_key(view, list);
  if (!at) return built;
  for (std::uint32_t i = *at + 1; i < view.nodes.size(); ++i) {
    const RetainedNode& node = view.nodes[i];
    // Only live direct children whose key the list still knows count as built rows, so a child
    // whose key has left the list is passed over.
    if (node.parent == at && node.key && node_live(view, i))
      if (const std::optional<std::size_t> row = rows.index_of_key(*node.key))
        built.push_back({*row, i});
    // A plain prefix test that merely ends the scan. A later sibling whose path happens to begin
    // the same way keeps it going, but the parent test above keeps such nodes out.
    if (!node.path.view().starts_with(list)) break;
  }
  // Sorted by row because the snapshot searches this list by row and then walks it in step with
  // the row index.
  std::ranges::sort(built, {}, &BuiltRow::row);
  return built;
}

// The snapshot as it is collected, row after row.
struct RowCollector {
  // Held by reference, so the string must outlive the collector.
  const std::string& list_path;
  RowEnd start;
  RowEnd end;
  CopyJoin join;
  std::vector<SnapshotPiece> items;
  bool full = false;

  void add(std::uint64_t row, std::string_view row_key, const std::vector<RowText>& texts) {
    for (const RowText& t : texts) {
      if (full) return;
      const std::uint64_t n = t.spec->text.size();
      // Cuts the text at the selection's ends and takes it whole between them. In rows of one
      // 10-unit text each, a selection from row 3 offset 4 to row 5 offset 2 gives 4 to 10, 0 to
      // 10 and 0 to 2. Offsets are capped at the text's present length.
      const std::uint64_t lo =
          row == start.row && t.part == start.part ? std::min(start.offset, n) : 0;
      const std::uint64_t hi = row == end.row && t.part == end.part ? std::min(end.offset, n) : n;
      // An empty range makes no piece, so an end at the very edge of a text leaves that text out.
      if (lo >= hi) continue;
      SnapshotPiece piece;
      piece.path = row_text_path(list_path, row_key, t.part);
      piece.start = lo;
      piece.end = hi;
      piece.text_len = n;
      const std::string_view text = t.spec->text;
      // A range that would cut through a UTF-8 character leaves the piece's text empty; its
      // offsets are recorded all the same.
      if (base::is_utf8_boundary(text, lo) && base::is_utf8_boundary(text, hi))
        piece.text = text.substr(lo, hi - lo);
      piece.copy_text = text_copy_range(*t.spec, lo, hi).value_or(std::string());
      piece.whole = lo == 0 && hi == n;
      // The piece that fills the snapshot is still added below; the next text is where collecting
      // stops.
      full = selection_text_join(join, *t.spec, lo, hi, piece.copy_text, false, kSnapshotTextLimit);
      items.push_back(std::move(piece));
    }
  }
};

// The path of the scope the list's rows lie in: the list element itself
// when it roots one, else its nearest scope; none outside scopes.
std::optional<std::string> list_scope_path(const SelectableView& view, std::string_view list) {
  const std::optional<std::uint32_t> at = selectable_by_key(view, list);
  if (!at) return std::nullopt;
  if (view.nodes[*at].selection_root != 0) return std::string(list);
  const std::optional<std::uint32_t> scope = nearest_scope(view.nodes, *at);
  if (!scope) return std::nullopt;
  return std::string(view.nodes[*scope].path.view());
}

}  // namespace

std::string row_text_path(std::string_view list, std::string_view row_key, std::string_view part) {
  std::string path;
  path.reserve(list.size() + 1 + row_key.size() + (part.empty() ? 0 : 1 + part.size()));
  path.append(list).append(1, '/').append(row_key);
  // The empty part adds no trailing slash: list feed and row key r7 give feed/r7, and part title
  // gives feed/r7/title.
  if (!part.empty()) path.append(1, '/').append(part);
  return path;
}

SelectionEndpoint row_text_endpoint(std::string_view list, std::string_view row_key,
                                    std::uint64_t row, const RowText& text, std::uint64_t offset) {
  return SelectionEndpoint{
      row_text_path(list, row_key, text.part), text.spec->text,
      SelectionRowRef{std::string(list), std::string(row_key), text.part, row, offset}};
}

bool build_row_off_screen(const ListEntry& entry, std::uint64_t row, OffScreenRow& built) {
  // Fails before touching `built`, which then still holds whatever it held before.
  if (!entry.row_builder || row >= entry.list.row_count()) return false;
  // The old texts point into the element replaced on the next line, so they are dropped first.
  // Clearing keeps the vector's storage for the next row.
  built.texts.clear();
  built.element = entry.row_builder->build(row);
  // The list's key replaces any key the builder set, so the row element is named as the list knows
  // it. It has to be in place before the texts are collected, since they carry it.
  built.element.key_text = entry.list.row_keys[row];
  collect_el_texts(built.element, {}, std::nullopt, built.texts);
  return true;
}

// Climbs from the node to the nearest ancestor that is a list and describes the node by its row
// there. In nested lists the inner one is therefore used. Gives none when no ancestor is a list,
// or when the row has no key or one the list does not know.
std::optional<SelectionRowRef> row_ref_of(std::span<const RetainedNode> nodes,
                                          const VirtualListTable& lists, std::uint32_t node,
                                          std::uint64_t offset) {
  // Trails one step behind the climb, so once a list is reached it is that list's direct child,
  // the row.
  std::uint32_t row = node;
  for (std::optional<std::uint32_t> at = nodes[node].parent; at; at = nodes[*at].parent) {
    const auto found = lists.entries().find(nodes[*at].path);
    if (found == lists.entries().end()) {
      row = *at;
      continue;
    }
    const RetainedNode& r = nodes[row];
    if (!r.key) return std::nullopt;
    const std::optional<std::size_t> index = found->second.list.index_of_key(*r.key);
    if (!index) return std::nullopt;
    std::string part;
    // When the node is the row element itself the part stays empty.
    if (row != node) {
      const std::string_view path = nodes[node].path;
      if (!(path.size() > r.path.size() && path.starts_with(r.path) && path[r.path.size()] == '/'))
        return std::nullopt;
      part = std::string(path.substr(r.path.size() + 1));
    }
    return SelectionRowRef{std::string(nodes[*at].path), *r.key, std::move(part), *index, offset};
  }
  return std::nullopt;
}

std::optional<SelectionRowRef> current_row_ref(const SelectableView& view,
                                               const VirtualListTable& lists,
                                               const SelectionEndpoint& end, std::uint64_t offset) {
  const SelectableRef ref = endpoint_resolve(view, end.path, end.row);
  // The stored reference is kept when the end does not resolve to an element or the text there no
  // longer matches the one recorded. Otherwise the reference is derived afresh, and is none for
  // text outside every list.
  if (ref.kind != SelectableRef::Kind::Element ||
      !snapshot_check(end.text, node_text(view.nodes[ref.index]), offset))
    return end.row;
  return row_ref_of(view.nodes, lists, static_cast<std::uint32_t>(ref.index), offset);
}

void collect_row_selectables(const SelectableView& view, VirtualListTable& lists,
                             std::string_view list, std::uint64_t row) {
  ListEntry* entry = lists.find_entry(list);
  // Rows inside the window are left to the tree; only rows outside it are collected here.
  if (entry == nullptr || row >= entry->list.row_count() ||
      (row >= entry->list.window_start && row < entry->list.window_end))
    return;
  const std::string& key = entry->list.row_keys[row];
  std::vector<RowSelectable>& kept = entry->row_selectables;
  // One collection per row key, however often the row is asked for.
  if (std::ranges::any_of(kept, [&](const RowSelectable& r) { return r.row == key; })) return;
  OffScreenRow built;
  if (!build_row_off_screen(*entry, row, built)) return;
  const std::optional<std::string> outer = list_scope_path(view, list);
  for (std::uint64_t i = 0; i < built.texts.size(); ++i) {
    const RowText& t = built.texts[i];
    std::optional<std::string> scope = outer;
    // A scope part that is present but empty means the row element itself roots the scope, which
    // gives the row's own path. Without a scope part the list's surrounding scope applies.
    if (t.scope_part) scope = row_text_path(list, key, *t.scope_part);
    kept.push_back({t.spec->text, std::string(list), key, t.part, row_text_path(list, key, t.part),
                    std::move(scope), row, i});
  }
}

namespace {

// An end whose row is not in the tree resolves through its row's
// selectables, collected once.
void collect_unbuilt_end_rows(const SelectableView& view, VirtualListTable& lists,
                              const SelectionRange& range) {
  const auto collect = [&](const SelectionEndpoint& end) {
    // An end outside lists has no row to collect, and one found in the tree needs none.
    if (!end.row || selectable_by_key(view, end.path)) return;
    const ListEntry* entry = lists.find_entry(end.row->list);
    if (entry == nullptr) return;
    collect_row_selectables(view, lists, end.row->list,
                            entry->list.index_of_key(end.row->row).value_or(end.row->row_index));
  };
  collect(range.anchor);
  if (range.focus) collect(*range.focus);
}

}  // namespace

void refresh_row_refs(const SelectableView& view, VirtualListTable& lists, SelectionStore& store) {
  // The references are renewed before collecting because collecting reads the list and row from
  // them.
  if (SelectionRange* range = selection_range(store)) {
    range->anchor.row = current_row_ref(view, lists, range->anchor, range->anchor_offset);
    if (range->focus)
      range->focus->row = current_row_ref(view, lists, *range->focus, range->focus_offset);
    collect_unbuilt_end_rows(view, lists, *range);
  }
  // Runs without a selection too, which is how the pins and kept selectables of a former selection
  // are released.
  pin_selection_rows(lists, store);
}

void pin_selection_rows(VirtualListTable& lists, const SelectionStore& store) {
  const SelectionRange* range = selection_range(store);
  // Gives a pointer to the row key held in the store, or null when the end lies in another list or
  // in none.
  const auto row_in = [](const std::optional<SelectionRowRef>& row, std::string_view list) {
    return row && row->list == list ? &row->row : nullptr;
  };
  for (auto& [path, entry] : lists.entries()) {
    KeySet& pinned = entry.list.pinned;
    const std::string* anchor = range ? row_in(range->anchor.row, path) : nullptr;
    const std::string* focus = range && range->focus ? row_in(range->focus->row, path) : nullptr;
    // The number of distinct keys to pin: 2 for ends in different rows, 1 when both are in the
    // same row or only one is in this list, 0 when neither is.
    const std::size_t kept = (anchor ? 1u : 0u) + (focus && (!anchor || *focus != *anchor));
    // Equal size plus both keys present means the set is already right, and it is left untouched.
    if (pinned.size() == kept && (!anchor || pinned.contains(*anchor)) &&
        (!focus || pinned.contains(*focus)))
      continue;
    pinned.clear();
    if (anchor) pinned.insert(*anchor);
    if (focus) pinned.insert(*focus);
  }
  // Kept selectables serve the ends of a selection, so they go once there is none.
  if (range == nullptr)
    for (auto& [path, entry] : lists.entries())
      entry.row_selectables.clear();
}

// Builds the snapshot for a selection that lies in rows of one list, reading rows from the tree
// where they are built and off screen elsewhere. Gives none when there is no selection, when an
// end is outside a list, when the ends are in different lists or when no text comes out.
std::optional<SelectionSnapshot> selection_snapshot_with_rows(const SelectableView& view,
                                                              VirtualListTable& lists,
                                                              const SelectionStore& store) {
  const SelectionRange* range = selection_range(store);
  if (range == nullptr) return std::nullopt;
  // The ends as the tree places them now: an end moved since the last
  // refresh, in a row still built, has not learnt its row yet.
  const SelectionEndpoint& focus_end = range->focus ? *range->focus : range->anchor;
  const std::optional<SelectionRowRef> anchor_row =
      current_row_ref(view, lists, range->anchor, range->anchor_offset);
  const std::optional<SelectionRowRef> focus_row =
      current_row_ref(view, lists, focus_end, range->focus_offset);
  if (!anchor_row || !focus_row) return std::nullopt;
  const SelectionRowRef& a = *anchor_row;
  const SelectionRowRef& f = *focus_row;
  if (a.list != f.list) return std::nullopt;
  ListEntry* entry = lists.find_entry(a.list);
  if (entry == nullptr || entry->list.row_count() == 0) return std::nullopt;
  const std::vector<BuiltRow> built = built_rows(view, entry->list, a.list);
  // Within one built row the selection's pieces are the tree's; one row
  // that is not built is read off screen like the rows between.
  if (a.row == f.row &&
      std::ranges::any_of(built, [&](const BuiltRow& b) { return view.nodes[b.node].key == a.row; }))
    return std::nullopt;
  // The rows come from the references as the list orders them now, while the offsets come from the
  // range.
  const RowEnd anchor{current_row(entry->list, a), a.part, range->anchor_offset};
  const RowEnd focus{current_row(entry->list, f), f.part, range->focus_offset};
  const bool backward =
      focus.row < anchor.row ||
      (focus.row == anchor.row && focus.part == anchor.part && focus.offset < anchor.offset);
  // The ends are swapped for a backward selection so that collecting runs down the list: anchor in
  // row 9 and focus in row 4 collects rows 4 to 9.
  RowCollector collect{a.list, backward ? focus : anchor, backward ? anchor : focus, {}, {}, false};
  // The end row may be a recorded index past a list that has shrunk, so it is capped. The list was
  // found not empty above, so the subtraction cannot wrap.
  const std::uint64_t last = std::min<std::uint64_t>(collect.end.row, entry->list.row_count() - 1);
  std::uint64_t built_off_screen = 0;
  // One row built at a time, its texts' storage kept from row to row.
  OffScreenRow off;
  // A piece a row, mostly: the pieces are not moved again as they come.
  if (collect.start.row <= last)
    collect.items.reserve(
        std::min(last + 1 - collect.start.row, kSnapshotRowBudget + built.size()));
  // The first built row at or after the start; from here the iterator moves on each time its row
  // is reached.
  auto in_tree = std::ranges::lower_bound(built, collect.start.row, {}, &BuiltRow::row);
  for (std::uint64_t row = collect.start.row; row <= last && !collect.full; ++row) {
    const std::string& key = entry->list.row_keys[row];
    if (in_tree != built.end() && in_tree->row == row) {
      collect.add(row, key, built_row_texts(view, in_tree->node));
      ++in_tree;
      continue;
    }
    // Only rows built off screen use up the budget. Collecting stops at the first row it cannot
    // build within it and does not skip ahead, so the snapshot has no hole for such a row.
    if (!entry->row_builder || built_off_screen == kSnapshotRowBudget) break;
    ++built_off_screen;
    // The texts point into `off`, so they are used up here before the next row replaces its
    // element.
    if (build_row_off_screen(*entry, row, off)) collect.add(row, key, off.texts);
  }
  if (collect.join.text.empty()) return std::nullopt;
  return SelectionSnapshot{std::move(collect.items), std::move(collect.join.text), backward};
}

namespace {

// The first or last selectable of row `row`, collected off screen.
std::optional<SelectionEndpoint> row_end_endpoint(const SelectableView& view,
                                                  VirtualListTable& lists, std::string_view list,
                                                  std::uint64_t row, bool last) {
  // Collects nothing for a row inside the window; such a row gives an endpoint only if its
  // selectables were kept earlier.
  collect_row_selectables(view, lists, list, row);
  const ListEntry* entry = lists.find_entry(list);
  if (entry == nullptr || row >= entry->list.row_count()) return std::nullopt;
  const std::string& key = entry->list.row_keys[row];
  const RowSelectable* found = nullptr;
  // A row's selectables were added in tree order, so the first match is its first text, and the
  // scan runs to the end when the last one is wanted.
  for (const RowSelectable& r : entry->row_selectables) {
    if (r.row != key) continue;
    found = &r;
    if (!last) break;
  }
  if (found == nullptr) return std::nullopt;
  // The last endpoint sits behind the final character and the first one before the opening
  // character.
  const std::uint64_t offset = last ? found->text.size() : 0;
  return SelectionEndpoint{found->path, found->text,
                           SelectionRowRef{found->list, found->row, found->part, row, offset}};
}

}  // namespace

// Moves the anchor to the first row of its list and the focus to the last row of its own, so it
// expects a range that runs forward. An end that does not resolve to an element leaves the whole
// range as it was.
void reach_list_ends(const SelectableView& view, VirtualListTable& lists, SelectionRange& range) {
  // The ends resolve as they would once stored.
  const SelectionStore probe = selection_store::Settled{range};
  const SelectableRef anchor = selection_anchor_ref(view, probe);
  if (anchor.kind != SelectableRef::Kind::Element) return;
  const SelectableRef focus = selection_focus_ref(view, probe, anchor);
  if (focus.kind != SelectableRef::Kind::Element) return;
  const auto moved = [&](SelectableRef ref, bool last) -> std::optional<SelectionEndpoint> {
    const std::optional<SelectionRowRef> at =
        row_ref_of(view.nodes, lists, static_cast<std::uint32_t>(ref.index), 0);
    if (!at) return std::nullopt;
    const ListEntry* entry = lists.find_entry(at->list);
    if (entry == nullptr) return std::nullopt;
    const std::size_t count = entry->list.row_count();
    // An end already in its list's edge row stays where it is. Adding 1 to the index avoids
    // subtracting from a count that could be 0.
    if (last ? at->row_index + 1 >= count : at->row_index == 0) return std::nullopt;
    return row_end_endpoint(view, lists, at->list, last ? count - 1 : 0, last);
  };
  // Both new ends are worked out before the range is changed.
  std::optional<SelectionEndpoint> first = moved(anchor, false);
  std::optional<SelectionEndpoint> end = moved(focus, true);
  if (first) {
    range.anchor = std::move(*first);
    range.anchor_offset = range.unit_start = range.unit_end = 0;
  }
  if (end) {
    // The offset is read before `end` is moved from on the next line.
    range.focus_offset = end->row->offset;
    range.focus = std::move(*end);
  } else if (first && !range.focus) {
    // A range without a focus has it at the anchor. Since the anchor has just moved to the first
    // row, the focus is written out at its old place; otherwise it would move along and the
    // selection would collapse.
    range.focus = SelectionEndpoint{
        std::string(view.nodes[focus.index].path), std::string(node_text(view.nodes[focus.index])),
        row_ref_of(view.nodes, lists, static_cast<std::uint32_t>(focus.index),
                   range.focus_offset)};
  }
}

bool select_all_with_rows(const SelectableView& view, VirtualListTable& lists,
                          SelectionStore& store, SelectionTracking& tracking) {
  // A separate range that is widened first; it reaches the store through the Replace command
  // below.
  std::optional<SelectionRange> range = select_all_range(view, store, tracking);
  if (!range) return false;
  reach_list_ends(view, lists, *range);
  selection_command(view, store, tracking, selection_command_kind::Replace{std::move(*range)});
  return true;
}

}  // namespace tarn
