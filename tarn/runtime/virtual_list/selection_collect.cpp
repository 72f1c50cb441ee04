/*
 * Clears the selection, or replaces it with a byte range or with everything inside a named
 * element. The first live element the target names is tried first; if none will do, rows outside
 * the lists' built windows are built off screen, one at a time, until one accepts the request.
 * Each route ends in at most one command to the selection store, and none is sent when nothing
 * matches. Offsets count bytes of UTF-8 text.
 */
#include "tarn/runtime/virtual_list/selection_collect.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/selection/selection_command.h"
#include "tarn/runtime/selection/selection_copy.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/virtual_list/row_selection.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn {
namespace {

namespace request = selection_request;

std::optional<std::string_view> key_of(const std::optional<std::string>& key) {
  if (!key) return std::nullopt;
  return std::string_view(*key);
}

bool names(std::string_view target, std::string_view path, const std::optional<std::string>& key) {
  return path == target || key_path_matches(target, path, key_of(key));
}

// The first live element the target names.
std::optional<std::uint32_t> first_named(const SelectableView& view, std::string_view target) {
  for (std::uint32_t i = 0; i < view.nodes.size(); ++i)
    if (node_live(view, i) && names(target, view.nodes[i].path, view.nodes[i].key)) return i;
  return std::nullopt;
}

bool live_text(const SelectableView& view, std::uint32_t i) {
  return node_live(view, i) && is_text_selectable(view.nodes, i);
}

bool in_subtree(const SelectableView& view, std::uint32_t node, std::uint32_t root) {
  for (std::optional<std::uint32_t> at = node; at; at = view.nodes[*at].parent)
    if (*at == root) return true;
  return false;
}

// One past the last node of `root`'s subtree.
std::uint32_t subtree_end(const SelectableView& view, std::uint32_t root) {
  // Nodes lie in tree order, so a subtree is one unbroken run and the first node outside it ends
  // the scan.
  auto end = static_cast<std::uint32_t>(root + 1);
  while (end < view.nodes.size() && in_subtree(view, end, root))
    ++end;
  return end;
}

// An offset moved into the text and back onto a character's start.
std::uint64_t onto_boundary(std::string_view text, std::uint64_t at) {
  // The clamp comes first, so the walk back starts inside the text. In "aé", three bytes long,
  // offset 9 becomes 3, while 2 falls within the é and steps back to 1.
  at = std::min<std::uint64_t>(at, text.size());
  while (at > 0 && !base::is_utf8_boundary(text, at))
    --at;
  return at;
}

// Bytes `start` to `end` of the anchor's text: past the text is its end, an
// end before the start is the start.
void replace_with_range(const SelectableView& view, SelectionStore& store,
                        SelectionTracking& tracking, SelectionEndpoint anchor, std::uint64_t start,
                        std::uint64_t end) {
  SelectionRange range;
  // With start 5 and end 2 both offsets become 5, an empty range. The focus endpoint stays unset,
  // which places the focus in the anchor's element.
  range.anchor_offset = range.unit_start = onto_boundary(anchor.text, start);
  range.focus_offset = range.unit_end = onto_boundary(anchor.text, std::max(end, start));
  // A row reference carries its own copy of the offset, which has to agree with the range. This
  // must happen before the anchor is moved away.
  if (anchor.row) anchor.row->offset = range.anchor_offset;
  range.anchor = std::move(anchor);
  selection_command(view, store, tracking, selection_command_kind::Replace{std::move(range)});
}

bool holds_list(const SelectableView& view, const VirtualListTable& lists, std::uint32_t root) {
  const std::uint32_t end = subtree_end(view, root);
  for (std::uint32_t i = root; i < end; ++i) {
    const auto found = lists.entries().find(view.nodes[i].path);
    if (found != lists.entries().end() && found->second.list.row_count() > 0) return true;
  }
  return false;
}

// Everything inside `root`: a scope's own selectables, else from the first
// selectable to the last of its scope inside `root`; a list inside takes
// its rows that are not built too.
void select_all_inside(const SelectableView& view, VirtualListTable& lists, SelectionStore& store,
                       SelectionTracking& tracking, std::uint32_t root) {
  const std::uint32_t end = subtree_end(view, root);
  std::optional<std::uint32_t> first;
  std::uint32_t last = 0;
  // A scope first looks for selectables of its own; if it has none, `first` stays unset and the
  // search below takes over.
  if (view.nodes[root].selection_root != 0) {
    for (auto j = static_cast<std::uint32_t>(root + 1); j < end; ++j) {
      if (!selectable_in_scope(view, j, root)) continue;
      if (!first) first = j;
      last = j;
    }
  }
  if (!first) {
    for (std::uint32_t j = root; j < end && !first; ++j)
      if (live_text(view, j)) first = j;
    if (!first) return;
    last = *first;
    // The range has to stay within one scope, so selectables under another scope are passed over.
    // If no scope lies above the first selectable, it is taken alone.
    if (const std::optional<std::uint32_t> scope = nearest_scope(view.nodes, *first))
      for (std::uint32_t j = *first + 1; j < end; ++j)
        if (live_text(view, j) && nearest_scope(view.nodes, j) == scope) last = j;
  }
  SelectionRange range = range_between(view, *first, last);
  // Only a list inside the root may stretch the range. A root within a row also has its ends in a
  // list, and would otherwise grow to rows outside itself.
  if (holds_list(view, lists, root)) reach_list_ends(view, lists, range);
  selection_command(view, store, tracking, selection_command_kind::Replace{std::move(range)});
}

bool row_built(const VirtualList& list, std::uint64_t row) {
  return row >= list.window_start && row < list.window_end;
}

// The rows not built that may hold the target: those whose key it names,
// else the first ones up to the budget.
std::vector<std::uint64_t> candidate_rows(const VirtualList& list, std::string_view target) {
  std::vector<std::uint64_t> named;
  std::vector<std::uint64_t> first;
  for (std::uint64_t row = 0; row < list.row_count(); ++row) {
    if (row_built(list, row)) continue;
    if (row_key_matches(target, list.row_keys[row])) named.push_back(row);
    // The budget limits only this fallback; rows whose key is named are all kept.
    if (first.size() < kRequestRowBudget) first.push_back(row);
  }
  return named.empty() ? first : named;
}

bool text_named(std::string_view target, std::string_view list, std::string_view row_key,
                const RowText& text) {
  return names(target, row_text_path(list, row_key, text.part), text.key);
}

// A range or "all" request carried out in a row that is not built; false
// when the row holds nothing the request names.
bool apply_in_row(const SelectableView& view, SelectionStore& store, SelectionTracking& tracking,
                  std::string_view list, std::uint64_t row, const OffScreenRow& built,
                  const SelectionRequest& asked) {
  const std::string_view key = *built.element.key_text;
  if (const auto* range = std::get_if<request::Range>(&asked)) {
    const auto found = std::ranges::find_if(
        built.texts, [&](const RowText& t) { return text_named(range->target, list, key, t); });
    if (found == built.texts.end()) return false;
    replace_with_range(view, store, tracking, row_text_endpoint(list, key, row, *found, 0),
                       range->start, range->end);
    return true;
  }
  const std::string& target = std::get<request::All>(asked).target;
  // An empty part stands for the row element, so a target naming the row takes all its texts, and
  // any other target just the texts it names.
  const bool whole_row = names(target, row_text_path(list, key, {}), std::string(key));
  std::vector<const RowText*> taken;
  for (const RowText& t : built.texts)
    if (whole_row || text_named(target, list, key, t)) taken.push_back(&t);
  if (taken.empty()) return false;
  const RowText& first = *taken.front();
  const RowText& last = *taken.back();
  SelectionRange all;
  all.anchor = row_text_endpoint(list, key, row, first, 0);
  all.focus_offset = last.spec->text.size();
  // A single text needs no separate focus, only its length as the end. With several, the range
  // runs from the start of the first to the end of the last.
  if (&first == &last) {
    all.unit_end = all.focus_offset;
  } else {
    all.focus = row_text_endpoint(list, key, row, last, all.focus_offset);
  }
  selection_command(view, store, tracking, selection_command_kind::Replace{std::move(all)});
  return true;
}

// A request whose target is not built: the first row of a live list that
// holds what it names takes it.
void find_in_virtual_lists(const SelectableView& view, VirtualListTable& lists,
                           SelectionStore& store, SelectionTracking& tracking,
                           const SelectionRequest& asked, std::string_view target) {
  for (const auto& [path, entry] : lists.entries()) {
    // Lists that do not resolve in the current tree are skipped. A row that builds but holds
    // nothing named does not end the search.
    if (!selectable_by_key(view, path)) continue;
    OffScreenRow built;
    for (const std::uint64_t row : candidate_rows(entry.list, target))
      if (build_row_off_screen(entry, row, built) &&
          apply_in_row(view, store, tracking, path, row, built, asked))
        return;
  }
}

}  // namespace

bool row_key_matches(std::string_view target, std::string_view key) {
  // An empty key would otherwise equal the empty segment in a target such as "a//b".
  if (key.empty()) return false;
  if (target == key) return true;
  // This serves keys that contain slashes: "a/b" matches "a/b/c", though no single segment equals
  // it. The slash test keeps key "a" from matching "ab/c".
  if (target.size() > key.size() && target.starts_with(key) && target[key.size()] == '/')
    return true;
  std::size_t at = 0;
  while (at <= target.size()) {
    const std::size_t slash = std::min(target.find('/', at), target.size());
    if (target.substr(at, slash - at) == key) return true;
    at = slash + 1;
  }
  return false;
}

void apply_selection_request(const SelectableView& view, VirtualListTable& lists,
                             SelectionStore& store, SelectionTracking& tracking,
                             const SelectionRequest& asked) {
  if (std::holds_alternative<request::Clear>(asked)) {
    selection_command(view, store, tracking, selection_command_kind::Clear{});
    return;
  }
  if (const auto* range = std::get_if<request::Range>(&asked)) {
    const std::optional<std::uint32_t> found = first_named(view, range->target);
    // A range needs a text to count bytes in, so a named element that is not a selectable text
    // sends the request on to the lists.
    if (found && is_text_selectable(view.nodes, *found)) {
      const RetainedNode& node = view.nodes[*found];
      replace_with_range(
          view, store, tracking,
          SelectionEndpoint{std::string(node.path), std::string(node_text(node)), std::nullopt},
          range->start, range->end);
      return;
    }
    find_in_virtual_lists(view, lists, store, tracking, asked, range->target);
    return;
  }
  const std::string& target = std::get<request::All>(asked).target;
  // A live match settles the request even if nothing inside it can be selected; the lists are then
  // not searched.
  if (const std::optional<std::uint32_t> found = first_named(view, target)) {
    select_all_inside(view, lists, store, tracking, *found);
    return;
  }
  find_in_virtual_lists(view, lists, store, tracking, asked, target);
}

}  // namespace tarn
