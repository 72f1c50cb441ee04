#include "tarn/runtime/commit/relayout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "tarn/runtime/commit/commit_output.h"
#include "tarn/runtime/commit/list_measure.h"
#include "tarn/runtime/relayout_root.h"
#include "tarn/runtime/runtime.h"

namespace tarn::commit {
namespace {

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
void capture_list_anchors(Runtime& rt) {
  for (auto& [path, entry] : rt.lists.entries()) {
    VirtualList& list = entry.list;
    const ScrollState* state = rt.list_scroll_state(list, path);
    const bool follows = state && state->follow_mode == ScrollState::kFollowsEnd;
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
void mark_list_rows(Runtime& rt, std::vector<RetainedNode>& nodes) {
  for (auto& [path, entry] : rt.lists.entries()) {
    const std::optional<std::size_t> at = node_at(nodes, path);
    if (!at) continue;
    for (std::size_t k = *at + 1; k < nodes.size(); ++k) {
      RetainedNode& row = nodes[k];
      if (row.parent != *at) continue;
      const std::optional<std::size_t> index =
          row.key ? entry.list.index_of_key(*row.key) : std::nullopt;
      row.flag_4 = index && entry.list.row_is_stale(*index, rt.commit_generation) ? 1 : 0;
    }
  }
}

void size_root(LayoutStore& store, std::uint32_t slot, const Runtime& rt) {
  LayoutNode& root = store.node(slot);
  root.style.set_width(Dimension::points(rt.logical_width));
  root.style.set_height(rt.follow_size != 0 ? Dimension::automatic()
                                            : Dimension::points(rt.logical_height));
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
bool lists_need_rows(Runtime& rt, const std::vector<RetainedNode>& nodes) {
  std::vector<ExpandedList> expanded;
  for (const auto& [path, entry] : rt.lists.entries())
    if (!entry.list.viewport_path.empty()) expanded.push_back({path, entry.list.viewport_path});
  if (check_windows(&rt.scroll_states, rt.lists, expanded, nodes, rt.commit_generation))
    return true;
  for (const auto& [path, entry] : rt.lists.entries()) {
    const ScrollState* state = rt.list_scroll_state(entry.list, path);
    if (!state) continue;
    const Runtime::ListOffset at = rt.list_scroll_offset(entry.list, path);
    if (entry.list.needs_shift(at.offset, at.pinned)) return true;
    if (!at.pinned && window_overreaches(entry.list, at.offset)) return true;
  }
  return false;
}

}  // namespace

RelayoutAnswer relayout(Runtime& rt, CommitOutput& out) {
  if (rt.nodes.empty()) return RelayoutAnswer::NotApplicable;
  capture_list_anchors(rt);
  LayoutStore store = std::exchange(rt.layout, LayoutStore{});
  std::vector<RetainedNode> nodes = rt.nodes;
  mark_list_rows(rt, nodes);
  const std::uint32_t root = nodes.front().layout_index;
  size_root(store, root, rt);
  invalidate_secure_texts(store, nodes);
  relayout_root({rt.logical_width, rt.logical_height, rt.scale_factor, rt.follow_size != 0},
                *rt.text, store, root, nodes);
  if (lists_need_rows(rt, nodes)) {
    rt.layout = std::move(store);
    return RelayoutAnswer::NotApplicable;
  }
  out.nodes = std::move(nodes);
  out.store = std::move(store);
  out.root_slot = root;
  out.passes = 0;
  return RelayoutAnswer::Relaid;
}

}  // namespace tarn::commit
