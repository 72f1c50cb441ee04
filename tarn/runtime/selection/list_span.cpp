#include "tarn/runtime/selection/list_span.h"

#include <algorithm>
#include <bit>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/key_hasher.h"
#include "tarn/el/virtual_list.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

constexpr std::uint64_t kFingerprintSeed = 0xcbf29ce484222325ull;

// Each text folded in as its length and a digest of its bytes, read a word
// at a time: a fingerprint reads the path and text of every built row.
void mix(std::uint64_t& h, std::string_view bytes) {
  const std::uint64_t digest = base::bytes_digest(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  h = std::rotl((h ^ digest) * 0x9e3779b97f4a7c15ull, 29) ^ bytes.size();
}

void mix_number(std::uint64_t& h, std::uint64_t n) {
  const std::string digits = std::to_string(n);
  mix(h, digits);
}

const SelectionList* list_of(const SelectableView& view, std::string_view path) {
  for (const SelectionList& list : view.lists)
    if (list.path == path) return &list;
  return nullptr;
}

bool under(std::span<const RetainedNode> nodes, std::uint64_t node, std::uint32_t ancestor) {
  for (std::optional<std::uint32_t> at = nodes[node].parent; at; at = nodes[*at].parent)
    if (*at == ancestor) return true;
  return false;
}

bool selectable_of_scope(const SelectableView& view, std::uint64_t i, std::string_view scope) {
  const auto at = static_cast<std::uint32_t>(i);
  if (!node_live(view, i) || !is_text_selectable(view.nodes, at)) return false;
  const std::optional<std::uint32_t> s = nearest_scope(view.nodes, i);
  return s && view.nodes[*s].path.view() == scope;
}

// The row's selectables of the scope fed in tree order; `row` is its node.
std::uint64_t row_subtree_fingerprint(const SelectableView& view, std::uint32_t row,
                                      std::string_view scope) {
  std::uint64_t h = kFingerprintSeed;
  for (std::uint64_t i = row; i < view.nodes.size() && (i == row || under(view.nodes, i, row));
       ++i) {
    if (!selectable_of_scope(view, i, scope)) continue;
    mix(h, view.nodes[i].path);
    mix(h, node_text(view.nodes[i]));
  }
  return h;
}

// The map takes the rows' fingerprints. A selection moved within the same
// built rows, as a drag moves it frame after frame, keeps the map's entries
// and only writes their values.
void replace_fingerprints(std::unordered_map<std::string, std::uint64_t>& out,
                          std::span<const std::pair<const std::string*, std::uint64_t>> found) {
  const bool same_rows = out.size() == found.size() && std::ranges::all_of(found, [&](const auto& f) {
                           return out.contains(*f.first);
                         });
  if (!same_rows) {
    out.clear();
    for (const auto& [key, h] : found)
      out.emplace(*key, h);
    return;
  }
  for (const auto& [key, h] : found)
    out.find(*key)->second = h;
}

// Between two ends of one scope outside any list span: what the element
// walk or the row's collected selectables hold strictly between them.
std::uint64_t fingerprint_without_span(const SelectableView& view, SelectableRef first,
                                       SelectableRef last, std::string_view scope) {
  std::uint64_t h = kFingerprintSeed;
  if (first.kind == SelectableRef::Kind::Row && last.kind == SelectableRef::Kind::Row &&
      first.index == last.index) {
    const RowSelectable& a = row_selectable_at(view, first);
    const RowSelectable& b = row_selectable_at(view, last);
    for (const RowSelectable& r : *view.lists[first.index].rows) {
      if (r.row != a.row || r.order <= a.order || r.order >= b.order || r.scope != scope) continue;
      mix(h, r.path);
      mix(h, r.text);
    }
    return h;
  }
  if (first.kind != SelectableRef::Kind::Element || last.kind != SelectableRef::Kind::Element)
    return 0;
  const std::optional<std::uint32_t> own = nearest_scope(view.nodes, first.index);
  // Each node's nearest scope from its parent's, parents coming first in
  // tree order: one step a node however deep the rows lie.
  std::vector<std::optional<std::uint32_t>> scope_of(last.index - first.index);
  for (std::uint64_t i = first.index + 1; i < last.index; ++i) {
    const std::optional<std::uint32_t> parent = view.nodes[i].parent;
    std::optional<std::uint32_t>& mine = scope_of[i - first.index];
    if (parent && view.nodes[*parent].selection_root != 0) {
      mine = parent;
    } else if (parent && *parent > first.index) {
      mine = scope_of[*parent - first.index];
    } else {
      mine = nearest_scope(view.nodes, i);
    }
    const auto at = static_cast<std::uint32_t>(i);
    if (mine != own || !node_live(view, i) || !is_text_selectable(view.nodes, at)) continue;
    mix(h, view.nodes[i].path);
    mix(h, node_text(view.nodes[i]));
  }
  return h;
}

// Across a list span: the scope's selectables outside the list between the
// ends, then the number of rows spanned and their keys.
std::uint64_t fingerprint_with_span(const SelectableView& view, SelectableRef first,
                                    SelectableRef last, std::string_view scope,
                                    const ListSpan& span) {
  const std::optional<std::uint32_t> s = selectable_by_key(view, scope);
  const SelectionList* list = list_of(view, span.list);
  if (!s || list == nullptr || !list->node) return 0;
  std::uint64_t h = kFingerprintSeed;
  const SelectableOrderKey lo = selectable_order_key(view, first);
  const SelectableOrderKey hi = selectable_order_key(view, last);
  for (std::uint64_t i = *s + 1; i < view.nodes.size() && under(view.nodes, i, *s); ++i) {
    if (i == *list->node || under(view.nodes, i, *list->node)) continue;
    if (!selectable_of_scope(view, i, scope)) continue;
    const SelectableOrderKey at =
        selectable_order_key(view, SelectableRef{SelectableRef::Kind::Element, i, 0});
    if (!(lo < at && at < hi)) continue;
    mix(h, view.nodes[i].path);
    mix(h, node_text(view.nodes[i]));
  }
  const VirtualList& rows = *list->list;
  if (span.last < rows.row_count()) {
    mix_number(h, span.last - span.first + 1);
    // The list keeps its keys' hash by ranges: a span may run through every
    // row of a long list, whose keys one by one cost a hundred row builds.
    h ^= rows.keys_hash(span.first, span.last + 1);
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace

std::optional<ListRow> selectable_list_row(const SelectableView& view, SelectableRef ref) {
  if (ref.kind == SelectableRef::Kind::Row) {
    const SelectionList& list = view.lists[ref.index];
    const RowSelectable& item = row_selectable_at(view, ref);
    return ListRow{&list, list.list->index_of_key(item.row).value_or(item.row_index), item.row};
  }
  if (ref.kind != SelectableRef::Kind::Element || view.lists.empty()) return std::nullopt;
  std::uint64_t row = ref.index;
  for (std::optional<std::uint32_t> at = view.nodes[ref.index].parent; at;
       row = *at, at = view.nodes[*at].parent) {
    const SelectionList* list = list_of(view, view.nodes[*at].path.view());
    if (list == nullptr) continue;
    const std::optional<std::string>& key = view.nodes[row].key;
    if (!key) return std::nullopt;
    const std::optional<std::size_t> index = list->list->index_of_key(*key);
    if (!index) return std::nullopt;
    return ListRow{list, *index, *key};
  }
  return std::nullopt;
}

std::optional<ListSpan> selection_list_span(const SelectableView& view, SelectableRef a,
                                            SelectableRef b) {
  SelectableRef first = a;
  SelectableRef last = b;
  if (selectable_order_key(view, b) < selectable_order_key(view, a)) std::swap(first, last);
  const std::optional<ListRow> from = selectable_list_row(view, first);
  const std::optional<ListRow> to = selectable_list_row(view, last);
  if (from && to) {
    if (from->list != to->list || from->index == to->index) return std::nullopt;
    return ListSpan{from->list->path, std::min(from->index, to->index),
                    std::max(from->index, to->index)};
  }
  if (from) {
    const std::size_t count = from->list->list->row_count();
    if (count == 0) return std::nullopt;
    return ListSpan{from->list->path, from->index, count - 1};
  }
  if (to) return ListSpan{to->list->path, 0, to->index};
  const SelectableOrderKey lo = selectable_order_key(view, first);
  const SelectableOrderKey hi = selectable_order_key(view, last);
  for (const SelectionList& list : view.lists) {
    if (list.list->row_count() == 0 || !list.node) continue;
    const std::uint64_t l = *list.node;
    const bool after_first = 2 * l >= lo[0];
    const bool before_last =
        2 * l + 1 < hi[0] || (2 * l + 1 == hi[0] && (hi[1] != 0 || hi[2] != 0));
    if (after_first && before_last) return ListSpan{list.path, 0, list.list->row_count() - 1};
  }
  return std::nullopt;
}

std::optional<std::uint64_t> row_fingerprint(const SelectableView& view, std::string_view list,
                                             std::string_view row_key, std::string_view scope) {
  const SelectionList* registered = list_of(view, list);
  const std::optional<std::uint32_t> at =
      registered != nullptr ? registered->node : selectable_by_key(view, list);
  if (!at) return std::nullopt;
  std::string row_path = std::string(list) + "/" + std::string(row_key);
  for (std::uint32_t i = *at + 1; i < view.nodes.size() && under(view.nodes, i, *at); ++i)
    if (view.nodes[i].parent == at && view.nodes[i].path.view() == row_path)
      return row_subtree_fingerprint(view, i, scope);
  return std::nullopt;
}

void built_row_fingerprints(const SelectableView& view, std::string_view list, std::uint64_t first,
                            std::uint64_t end, std::string_view scope,
                            std::unordered_map<std::string, std::uint64_t>& out) {
  const SelectionList* registered = list_of(view, list);
  if (registered == nullptr || !registered->node || first >= end) {
    out.clear();
    return;
  }
  const std::uint32_t at = *registered->node;
  const VirtualList& rows = *registered->list;
  std::vector<std::pair<const std::string*, std::uint64_t>> found;
  // One walk over the list's subtree. Per node: whether it lies in the
  // subtree and whether what it holds has `scope` as its nearest scope,
  // each from its parent's, parents coming first in tree order.
  const auto in_scope_below = [&](std::uint32_t n, bool parent_in_scope) {
    return view.nodes[n].selection_root != 0 ? view.nodes[n].path.view() == scope
                                             : parent_in_scope;
  };
  const std::optional<std::uint32_t> outer = nearest_scope(view.nodes, at);
  std::vector<char> holds_scope{
      in_scope_below(at, outer && view.nodes[*outer].path.view() == scope)};
  // Built rows come in row order, so the next row's key is tried before
  // the key index.
  std::uint64_t next_row = rows.window_start;
  const std::string* row_key = nullptr;
  std::uint64_t h = 0;
  const auto finish_row = [&] {
    if (row_key != nullptr) found.emplace_back(row_key, h);
    row_key = nullptr;
  };
  for (std::uint32_t i = at + 1; i < view.nodes.size(); ++i) {
    const RetainedNode& node = view.nodes[i];
    if (!node.parent || *node.parent < at) break;
    const std::uint32_t parent = *node.parent;
    if (parent == at) {
      finish_row();
      std::optional<std::size_t> index;
      if (node.key && next_row < rows.row_count() && rows.row_keys[next_row] == *node.key)
        index = next_row;
      else if (node.key)
        index = rows.index_of_key(*node.key);
      if (index) next_row = *index + 1;
      if (index && *index >= first && *index < end) {
        row_key = &*node.key;
        h = kFingerprintSeed;
      }
    }
    const bool parent_in_scope = holds_scope[parent - at] != 0;
    holds_scope.push_back(in_scope_below(i, parent_in_scope));
    if (row_key == nullptr || !parent_in_scope || !node_live(view, i) ||
        !is_text_selectable(view.nodes, i))
      continue;
    mix(h, node.path);
    mix(h, node_text(node));
  }
  finish_row();
  replace_fingerprints(out, found);
}

std::uint64_t selection_fingerprint(const SelectableView& view, SelectableRef anchor,
                                    SelectableRef focus) {
  if (anchor == focus) return 0;
  const std::optional<std::string_view> scope = selectable_scope_key(view, anchor);
  if (!scope) return 0;
  SelectableRef first = anchor;
  SelectableRef last = focus;
  if (selectable_order_key(view, focus) < selectable_order_key(view, anchor))
    std::swap(first, last);
  if (const std::optional<ListSpan> span = selection_list_span(view, first, last))
    return fingerprint_with_span(view, first, last, *scope, *span);
  return fingerprint_without_span(view, first, last, *scope);
}

}  // namespace tarn
