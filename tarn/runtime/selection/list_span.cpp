#include "tarn/runtime/selection/list_span.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "tarn/el/virtual_list.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

constexpr std::uint64_t kFingerprintSeed = 0xcbf29ce484222325ull;

// FNV-1a, 64 bits, over the bytes and then an end mark, so that two texts
// fed one after the other never read as one.
void mix(std::uint64_t& h, std::string_view bytes) {
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ull;
  }
  h ^= 0xff;
  h *= 0x100000001b3ull;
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
                            std::map<std::string, std::uint64_t>& out) {
  const SelectionList* registered = list_of(view, list);
  if (registered == nullptr || !registered->node) return;
  const std::uint32_t at = *registered->node;
  for (std::uint32_t i = at + 1; i < view.nodes.size() && under(view.nodes, i, at); ++i) {
    const RetainedNode& node = view.nodes[i];
    if (node.parent != at || !node.key) continue;
    const std::optional<std::size_t> row = registered->list->index_of_key(*node.key);
    if (row && *row >= first && *row < end)
      out.emplace(*node.key, row_subtree_fingerprint(view, i, scope));
  }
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
