#include "tarn/runtime/commit/relayout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "tarn-layout/store.h"
#include "tarn-text/context.h"
#include "tarn/el/text_queries.h"
#include "tarn/runtime/commit/commit_output.h"
#include "tarn/runtime/commit/commit_record.h"
#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/commit/list_measure.h"
#include "tarn/runtime/commit/relayout_root.h"
#include "tarn/runtime/commit/remount.h"
#include "tarn/runtime/commit/text_layout.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/scroll/list_scroll.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn::commit {
namespace {

// A node whose text must be laid out again: a field, a secure text, or one
// kept as paragraphs.
bool lays_out_text_again(const RetainedNode& n) {
  if (n.semantics && (*n.semantics)->edit_field) return true;
  return n.text && ((*n.text)->secure != 0 || wants_paragraphs(**n.text, false));
}

// The retained nodes move into the new list and leave placeholders, but a
// node whose text is laid out again is copied, with its paragraphs and a new
// text generation, and stays.
std::vector<RetainedNode> take_over_nodes(std::vector<RetainedNode>& retained) {
  std::vector<RetainedNode> nodes;
  nodes.reserve(retained.size());
  for (RetainedNode& n : retained) {
    if (!lays_out_text_again(n)) {
      move_leaving_placeholder(n, nodes);
      continue;
    }
    RetainedNode copy = n;
    copy.measured_text.reset();
    if (n.measured_text && std::holds_alternative<SharedParagraphs>(*n.measured_text))
      copy.measured_text = std::exchange(n.measured_text, std::nullopt);
    copy.text_generation = next_text_generation();
    nodes.push_back(std::move(copy));
  }
  return nodes;
}

void queue_dirty(LayoutStore& store, std::uint32_t slot) {
  LayoutNode& n = store.node(slot);
  if (!n.dirty()) {
    n.children_word |= LayoutNode::kDirty;
    store.dirty.push_back(slot);
  }
  clear_node_cache(n);
}

// Each list keeps the row the user is looking at: the first row reaching
// below its scroll target, unless the list follows its end.
void capture_list_anchors(const RelayoutCx& cx) {
  for (auto& [path, entry] : cx.lists.entries()) {
    VirtualList& list = entry.list;
    const ScrollState* state = list_scroll_state(cx.tree, cx.scroll, list, path);
    const bool follows = state && state->follow_mode == FollowMode::FollowsEnd;
    const auto [target, pinned] =
        list.scroll_target(state ? static_cast<float>(state->y) : 0.0f, follows);
    list.anchor = pinned || list.at_end ? std::nullopt : list.anchor_at(target);
  }
}

std::optional<std::size_t> node_at(const std::vector<RetainedNode>& nodes, std::string_view path) {
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].path == path) return i;
  return std::nullopt;
}

// A row whose measured height is not current carries the stale mark, so
// that the layout read-back measures it again.
void mark_list_rows(const RelayoutCx& cx, std::vector<RetainedNode>& nodes) {
  for (auto& [path, entry] : cx.lists.entries()) {
    const std::optional<std::size_t> at = node_at(nodes, path);
    if (!at) continue;
    for (std::size_t k = *at + 1; k < nodes.size(); ++k) {
      RetainedNode& row = nodes[k];
      if (row.parent != *at) continue;
      const std::optional<std::size_t> index =
          row.key ? entry.list.index_of_key(*row.key) : std::nullopt;
      row.flag_4 = index && entry.list.row_is_stale(*index, cx.commit.generation) ? 1 : 0;
    }
  }
}

void size_root(LayoutStore& store, std::uint32_t slot, const RelayoutCx& cx) {
  LayoutNode& root = store.node(slot);
  root.style.set_width(Dimension::points(cx.metrics.logical_width));
  root.style.set_height(cx.metrics.follow_size != 0 ? Dimension::automatic()
                                                    : Dimension::points(cx.metrics.logical_height));
  queue_dirty(store, slot);
}

// A secure text is never cached, so its node and every ancestor with a
// cache lay out again.
void invalidate_secure_texts(LayoutStore& store, const std::vector<RetainedNode>& nodes) {
  for (const RetainedNode& node : nodes) {
    if (!node.text || (*node.text)->secure == 0) continue;
    clear_node_cache(store.node(node.layout_index));
    for (std::optional<std::uint32_t> at = node.parent; at; at = nodes[*at].parent) {
      if (*at >= nodes.size()) base::fatal("relayout: parent out of range");
      LayoutNode& up = store.node(nodes[*at].layout_index);
      if (node_cache_empty(up)) break;
      clear_node_cache(up);
    }
  }
}

// Whether the built rows reach more than a viewport beyond the rows the
// list wants around `offset`.
bool window_overreaches(const VirtualList& list, float offset) {
  const std::size_t n = list.row_count();
  if (n == 0) return false;
  const float extent = list.max_offset();
  const RowRange wanted =
      list.overscan_range(std::isnan(offset) ? extent : std::min(offset, extent));
  const std::size_t bs = list.window_start;
  const std::size_t be = list.window_end;
  RowTopsRead read = list.row_tops();
  std::span<const float> t = read.tops();
  const auto top = [&](std::size_t i) { return i == 0 || i < n ? t[i] : t[i] - list.gap; };
  const auto bottom = [&](std::size_t i) { return i > 0 ? t[i] - list.gap : 0.0f; };
  const float above = top(std::min(be, wanted.first)) - top(std::min(bs, wanted.first));
  const float below = bottom(be) - bottom(std::min(std::max(wanted.end, bs), be));
  const auto counted = [](float v) { return std::isnan(v) ? 0.0f : std::max(v, 0.0f); };
  return counted(above) + counted(below) > list.viewport;
}

// Whether some list must build other rows than it holds: its window falls
// short of its viewport once laid out, it must shift at its offset, or it
// holds far more rows than its offset wants.
bool lists_need_rows(const RelayoutCx& cx, const std::vector<RetainedNode>& nodes) {
  std::vector<ExpandedList> expanded;
  for (const auto& [path, entry] : cx.lists.entries())
    if (!entry.list.viewport_path.empty()) expanded.push_back({path, entry.list.viewport_path});
  if (check_windows(&cx.scroll, cx.lists, expanded, nodes, cx.commit.generation)) return true;
  for (const auto& [path, entry] : cx.lists.entries()) {
    const ScrollState* state = list_scroll_state(cx.tree, cx.scroll, entry.list, path);
    if (!state) continue;
    const ListOffset at = list_scroll_offset(cx.tree, cx.scroll, entry.list, path);
    if (entry.list.needs_shift(at.offset, at.pinned)) return true;
    if (!at.pinned && window_overreaches(entry.list, at.offset)) return true;
  }
  return false;
}

void mark_with_ancestors(std::span<const RetainedNode> nodes, std::size_t i,
                         std::vector<std::uint8_t>& dirty) {
  for (std::optional<std::size_t> at = i; at && *at < dirty.size() && dirty[*at] == 0;) {
    dirty[*at] = 1;
    at = nodes[*at].parent;
  }
}

bool near_the_root(std::span<const RetainedNode> nodes, std::size_t i) {
  const std::optional<std::uint32_t> parent = nodes[i].parent;
  return i == 0 || parent == 0u || (parent && nodes[*parent].parent == 0u);
}

// The nodes the relayout found changed, and the root, lay out again.
void queue_dirty_nodes(LayoutStore& store, const std::vector<RetainedNode>& nodes,
                       const std::vector<std::uint8_t>& dirty) {
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (dirty[i] != 0) queue_dirty(store, nodes[i].layout_index);
}

// The taken-over nodes go back to the retained list, where they stand at
// the same places.
void put_back_taken(std::vector<RetainedNode>& retained, std::vector<RetainedNode>& nodes,
                    std::span<const ReuseRecord> runs) {
  for (const ReuseRecord& r : runs)
    for (std::uint64_t k = 0; k < r.count; ++k)
      retained[r.old_start + k] = std::move(nodes[r.new_start + k]);
  nodes.clear();
}

}  // namespace

void relayout_dirty(std::span<const RetainedNode> old_nodes, std::size_t new_count,
                    const VirtualListTable& lists, const PathIds& ids, const OldIdIndex& index,
                    std::vector<std::uint8_t>& dirty, std::vector<ReuseRecord>& runs) {
  dirty.assign(new_count, 0);
  runs.clear();
  for (const auto& [path, entry] : lists.entries()) {
    const std::optional<std::uint64_t> id = ids.id_by_path.find(path);
    if (!id) continue;
    const std::optional<std::size_t> at = index.find(*id);
    if (at && *at < new_count && *at < old_nodes.size()) mark_with_ancestors(old_nodes, *at, dirty);
  }
  for (std::size_t i = 0; i < old_nodes.size() && i < new_count; ++i) {
    if (old_nodes[i].taken == 0) {
      mark_with_ancestors(old_nodes, i, dirty);
    } else if (i + 1 < old_nodes.size() && old_nodes[i + 1].parent == i &&
               near_the_root(old_nodes, i)) {
      dirty[i] = 1;
    }
  }
  for (std::size_t k = 0; k < old_nodes.size() && k < new_count;) {
    if (old_nodes[k].taken == 0) {
      ++k;
      continue;
    }
    std::size_t end = k + 1;
    if (dirty[k] == 0)
      while (end < old_nodes.size() && old_nodes[end].parent && *old_nodes[end].parent >= k)
        ++end;
    runs.push_back({k, k, end - k, 1, RunCarry::Moved});
    k = end;
  }
}

RelayoutAnswer relayout(const RelayoutCx& cx, CommitOutput& out) {
  if (cx.tree.nodes.empty() || holds_leaving_nodes(cx.tree)) return RelayoutAnswer::NotApplicable;
  capture_list_anchors(cx);
  LayoutStore store = std::exchange(cx.layout, LayoutStore{});
  std::vector<RetainedNode> nodes = take_over_nodes(cx.tree.nodes);
  mark_list_rows(cx, nodes);
  OldIdIndex index;
  index.build(nodes);
  std::vector<std::uint8_t> dirty;
  std::vector<ReuseRecord> runs;
  relayout_dirty(cx.tree.nodes, nodes.size(), cx.lists, cx.commit.state.ids, index, dirty, runs);
  queue_dirty_nodes(store, nodes, dirty);
  const std::uint32_t root = nodes.front().layout_index;
  size_root(store, root, cx);
  invalidate_secure_texts(store, nodes);
  RelayoutVisits visits =
      relayout_root({cx.metrics.logical_width, cx.metrics.logical_height, cx.metrics.scale_factor,
                     cx.metrics.follow_size != 0, &cx.scroll},
                    *cx.text, store, root, nodes);
  if (lists_need_rows(cx, nodes)) {
    put_back_taken(cx.tree.nodes, nodes, runs);
    cx.layout = std::move(store);
    return RelayoutAnswer::NotApplicable;
  }
  out.nodes = std::move(nodes);
  out.store = std::move(store);
  out.root_slot = root;
  out.reuse_records = std::move(runs);
  out.visits = std::move(visits);
  out.passes = 0;
  return RelayoutAnswer::Relaid;
}

}  // namespace tarn::commit
