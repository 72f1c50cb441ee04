#include "tarn/runtime/commit/remount.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/fatal.h"
#include "tarn-layout/cache.h"
#include "tarn-layout/store.h"
#include "tarn-text/context.h"
#include "tarn/el/el.h"
#include "tarn/memo/key_hash.h"
#include "tarn/runtime/commit/commit_output.h"
#include "tarn/runtime/commit/flatten.h"
#include "tarn/runtime/commit/list_measure.h"
#include "tarn/runtime/commit/placeholder.h"
#include "tarn/runtime/commit/relayout_root.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn::commit {
namespace {

constexpr std::uint32_t kNoIndex = 0xFFFFFFFF;
// The row flag of a run that is no list row.
constexpr std::uint8_t kNotARow = 2;
// The packed style byte of a column that neither wraps nor clips, as
// flattening hands it to children.
constexpr std::uint8_t kPlainColumn = 1;

// Where a list sits in the previous node list.
struct ListSite {
  std::string_view path;
  ListEntry* entry = nullptr;
  std::size_t node = 0;
  std::size_t subtree_end = 0;
  std::size_t scroller = 0;
};

using KeptRows = std::unordered_map<std::string, std::pair<std::size_t, std::size_t>, KeyPathHash,
                                    std::equal_to<>>;

// One list's share of the remount.
struct RemountPlan {
  std::string_view list_path;
  VirtualList* list = nullptr;
  const RowBuilder* row_builder = nullptr;
  std::size_t node = 0;
  std::size_t subtree_end = 0;
  // The keyed rows of the previous window, with their subtrees' ranges.
  KeptRows kept_rows;
  RowRange window;
  float padding_top = 0.0f;
  float padding_bottom = 0.0f;
  // Per window position: the row's measured height is not current.
  std::vector<std::uint8_t> stale_flags;
  // The rows entering the window, by window position, in order.
  std::vector<std::pair<std::size_t, El>> built_rows;
};

// Just after the subtree at `i`.
std::size_t subtree_after(std::span<const RetainedNode> nodes, std::size_t i) {
  return std::size_t{subtree_end(nodes, static_cast<std::uint32_t>(i))} + 1;
}

float height_of(const RetainedNode& n) {
  return n.laid_rect[3] - n.laid_rect[1];
}

// The previous frame's node at `path`: through its stable id when the index
// agrees, else by a scan.
std::optional<std::size_t> old_node_at(const CommitCx& cx, const OldIdIndex& by_id,
                                       std::string_view path) {
  if (const std::optional<std::uint64_t> id = cx.state.ids.id_by_path.find(path)) {
    const std::optional<std::size_t> at = by_id.find(*id);
    if (at && *at < cx.old_nodes.size() && cx.old_nodes[*at].node_id == *id &&
        cx.old_nodes[*at].path == path)
      return at;
  }
  for (std::size_t i = 0; i < cx.old_nodes.size(); ++i)
    if (cx.old_nodes[i].path == path) return i;
  return std::nullopt;
}

// Every list must be built from an index, sit in the previous tree with its
// viewport, and hold no other list; otherwise the remount cannot serve the
// frame. The sites come in node order.
std::optional<std::vector<ListSite>> find_list_sites(CommitCx& cx, const OldIdIndex& by_id) {
  std::vector<ListSite> sites;
  for (auto& [path, entry] : cx.virtual_lists->entries()) {
    // A builder whose count no longer matches the rows laid out belongs to
    // data the view has not shown yet.
    if (!entry.row_builder || entry.row_builder->count != entry.list.row_count() ||
        entry.list.nested || entry.list.viewport_path.empty())
      return std::nullopt;
    const std::optional<std::size_t> node = old_node_at(cx, by_id, path);
    const std::optional<std::size_t> scroller = old_node_at(cx, by_id, entry.list.viewport_path);
    if (!node || !scroller) return std::nullopt;
    sites.push_back({path, &entry, *node, subtree_after(cx.old_nodes, *node), *scroller});
  }
  std::stable_sort(sites.begin(), sites.end(),
                   [](const ListSite& a, const ListSite& b) { return a.node < b.node; });
  for (std::size_t k = 1; k < sites.size(); ++k)
    if (sites[k].node < sites[k - 1].subtree_end) return std::nullopt;
  return sites;
}

KeptRows kept_rows_of(std::span<const RetainedNode> old, const ListSite& site) {
  KeptRows kept;
  for (std::size_t c = site.node + 1; c < site.subtree_end;) {
    const std::size_t end = subtree_after(old, c);
    if (old[c].key) kept.try_emplace(*old[c].key, c, end);
    c = end;
  }
  return kept;
}

// The list's new window from its viewport's offset, as the measure walk
// would choose it; the rows that leave the window are noted in `pass_keys`.
RemountPlan plan_list(CommitCx& cx, const ListSite& site, std::vector<std::string>& pass_keys) {
  VirtualList& list = site.entry->list;
  RemountPlan plan;
  plan.list_path = site.path;
  plan.list = &list;
  plan.row_builder = &*site.entry->row_builder;
  plan.node = site.node;
  plan.subtree_end = site.subtree_end;
  plan.kept_rows = kept_rows_of(cx.old_nodes, site);

  const RetainedNode& scroller = cx.old_nodes[site.scroller];
  ScrollState* state = cx.scroll_states ? cx.scroll_states->find(scroller.node_id) : nullptr;
  const bool pinned = state && state->follow_mode == FollowMode::FollowsEnd;
  list.viewport = height_of(scroller);
  list.set_estimate(row_estimate(list));
  const auto [target, follows] =
      list.scroll_target(state ? static_cast<float>(state->y) : 0.0f, pinned);
  list.anchor = follows || list.at_end ? std::nullopt : list.anchor_at(target);
  const float shift = list.anchor_offset();
  if (state && !pinned && shift != 0.0f) state->y = std::max(0.0, state->y + shift);
  list.update_window(std::max(target + shift, 0.0f), follows, nullptr);
  plan.window = {list.window_start, list.window_end};
  record_focused_row(*site.entry, site.path, plan.window, cx.focus_path, cx.warnings,
                     cx.field_states);

  for (const auto& [key, range] : plan.kept_rows)
    if (!list.has_built_row(key)) pass_keys.emplace_back(cx.old_nodes[range.first].path);
  plan.padding_top = list.padding_top + list.space_before;
  plan.padding_bottom = list.padding_bottom + list.space_after;
  return plan;
}

// Builds the rows entering the window; false when a row needs the full
// walk, which the remount does not run.
bool build_rows(CommitCx& cx, RemountPlan& plan) {
  VirtualList& list = *plan.list;
  for (std::size_t i = plan.window.first; i < plan.window.end; ++i) {
    if (plan.kept_rows.contains(list.row_keys[i])) continue;
    El row = build_row({list.row_keys, plan.list_path, *plan.row_builder, cx.warnings}, i);
    if ((row.flags & El::kSubtreeMark) != 0) return false;
    plan.built_rows.emplace_back(i - plan.window.first, std::move(row));
  }
  return true;
}

void mark_stale_rows(const CommitCx& cx, RemountPlan& plan) {
  for (std::size_t i = plan.window.first; i < plan.window.end; ++i)
    plan.stale_flags.push_back(plan.list->row_needs_measure(i, cx.generation) ? 1 : 0);
  for (auto& [position, row] : plan.built_rows)
    if (plan.stale_flags[position] != 0) row.flags |= El::kStaleRow;
}

// The moved node's layout boxes are written again by this commit's layout
// and its shaped text is made again for paint.
void reset_moved(RetainedNode& n) {
  n.laid_rect = {};
  n.local_pos = {};
  n.size = {};
  n.insets = {};
}

std::optional<std::uint32_t> mapped_parent(std::optional<std::uint32_t> parent,
                                           std::span<const std::uint32_t> old_to_new) {
  if (!parent) return std::nullopt;
  if (*parent >= old_to_new.size() || old_to_new[*parent] == kNoIndex)
    base::fatal("remount: a node moved before its parent");
  return old_to_new[*parent];
}

// Builds the new node list: the lists' content nodes with their windows,
// their ancestors one by one, every other subtree as one run.
class Remounter {
 public:
  Remounter(CommitCx& cx, std::vector<RemountPlan>& plans, LayoutStore& store,
            std::vector<RetainedNode>& nodes)
      : cx_(cx),
        plans_(plans),
        store_(store),
        nodes_(nodes),
        rows_cx_(cx.state, cx.old_nodes),
        old_to_new_(cx.old_nodes.size(), kNoIndex) {
    // Rows entering a window have no node of the previous frame to take
    // over: the kept rows are the list's only old children.
    rows_cx_.reuse_enabled = false;
  }

  std::vector<ReuseRecord> run() {
    const std::vector<std::uint8_t> marks = mark_list_ancestors();
    std::span<RetainedNode> old = cx_.old_nodes;
    std::size_t next = 0;
    for (std::size_t i = 0; i < old.size();) {
      if (next < plans_.size() && plans_[next].node == i) {
        remount_list(plans_[next]);
        i = plans_[next++].subtree_end;
        continue;
      }
      const std::size_t end = marks[i] != 0 ? i + 1 : subtree_after(old, i);
      remount_node(old, i, end, nodes_, old_to_new_, store_, runs_, kNotARow);
      i = end;
    }
    if (store_.seen != store_.expected) store_.sweep_unclaimed();
    return std::move(runs_);
  }

 private:
  std::vector<std::uint8_t> mark_list_ancestors() const {
    std::vector<std::uint8_t> marks(cx_.old_nodes.size(), 0);
    for (const RemountPlan& plan : plans_) {
      std::optional<std::uint32_t> at = static_cast<std::uint32_t>(plan.node);
      while (at && marks[*at] == 0) {
        marks[*at] = 1;
        at = cx_.old_nodes[*at].parent;
      }
    }
    return marks;
  }

  std::uint32_t move_list_node(std::size_t i) {
    const auto at = static_cast<std::uint32_t>(nodes_.size());
    old_to_new_[i] = at;
    RetainedNode& node = move_leaving_placeholder(cx_.old_nodes[i], nodes_);
    reset_moved(node);
    node.flag_4 = 0;
    node.parent = mapped_parent(node.parent, old_to_new_);
    runs_.push_back({at, i, 1, 1, RunCarry::Moved});
    return at;
  }

  void remount_list(RemountPlan& plan) {
    const std::uint32_t at = move_list_node(plan.node);
    PackedStyle style = store_.node(nodes_[at].layout_index).style;
    style.set_padding_top(plan.padding_top);
    style.set_padding_bottom(plan.padding_bottom);
    rows_cx_.path = nodes_[at].path;
    const Inherited below{nodes_[at].spring_duration, nodes_[at].spring_bounce, nodes_[at].mode,
                          style.flex_bits != kPlainColumn};

    std::vector<std::uint32_t> slots;
    bool changed = false;
    auto built = plan.built_rows.begin();
    for (std::size_t p = 0; p < plan.window.end - plan.window.first; ++p) {
      if (built != plan.built_rows.end() && built->first == p) {
        const FlattenResult r = flatten_into(std::move(built->second), at, p, below, store_, nodes_,
                                             cx_.build.scale, rows_cx_);
        slots.push_back(r.slot);
        changed = changed || r.changed;
        ++built;
        continue;
      }
      const auto kept = plan.kept_rows.find(plan.list->row_keys[plan.window.first + p]);
      if (kept == plan.kept_rows.end()) base::fatal("no entry found for key");
      const std::size_t row_at = nodes_.size();
      remount_node(cx_.old_nodes, kept->second.first, kept->second.second, nodes_, old_to_new_,
                   store_, runs_, plan.stale_flags[p]);
      slots.push_back(nodes_[row_at].layout_index);
    }

    const std::size_t mark = store_.child_stack.size();
    for (std::uint32_t slot : slots)
      store_.push_child(slot);
    const LayoutStore::Update update = store_.update_node(nodes_[at].node_id, at, std::move(style),
                                                          false, 0, false, mark, changed);
    nodes_[at].layout_index = update.index;
    if (update.changed) clear_caches_up(at);
  }

  // The list node's cache, then its ancestors' up to the first one that
  // holds nothing.
  void clear_caches_up(std::uint32_t at) {
    clear_node_cache(store_.node(nodes_[at].layout_index));
    for (std::optional<std::uint32_t> up = nodes_[at].parent; up; up = nodes_[*up].parent) {
      LayoutNode& n = store_.node(nodes_[*up].layout_index);
      if (node_cache_empty(n)) break;
      clear_node_cache(n);
    }
  }

  CommitCx& cx_;
  std::vector<RemountPlan>& plans_;
  LayoutStore& store_;
  std::vector<RetainedNode>& nodes_;
  FlattenCx rows_cx_;
  std::vector<std::uint32_t> old_to_new_;
  std::vector<ReuseRecord> runs_;
};

// Puts every moved node back in its old place, with its old parent, so
// that the previous node list is whole again.
void give_back_runs(std::span<RetainedNode> old, std::vector<RetainedNode>& nodes,
                    std::span<const ReuseRecord> runs) {
  std::vector<std::uint32_t> new_to_old(nodes.size(), kNoIndex);
  for (const ReuseRecord& r : runs)
    for (std::uint64_t k = 0; k < r.count; ++k)
      new_to_old[r.new_start + k] = static_cast<std::uint32_t>(r.old_start + k);
  for (const ReuseRecord& r : runs) {
    for (std::uint64_t k = 0; k < r.count; ++k) {
      RetainedNode& n = nodes[r.new_start + k];
      if (n.parent) n.parent = new_to_old[*n.parent];
      old[r.old_start + k] = std::move(n);
    }
  }
  nodes.clear();
}

std::vector<ExpandedList> expanded_of(std::span<const RemountPlan> plans) {
  std::vector<ExpandedList> expanded;
  for (const RemountPlan& plan : plans)
    expanded.push_back({std::string(plan.list_path), plan.list->viewport_path});
  return expanded;
}

}  // namespace

RetainedNode& move_leaving_placeholder(RetainedNode& n, std::vector<RetainedNode>& into) {
  const RetainedNode& from = into.emplace_back(std::move(n));
  // Made anew in place rather than assigned: one construction, not a move
  // of every field into a node that is nearly all empty.
  std::destroy_at(&n);
  fill_placeholder(*std::construct_at(&n), from);
  return into.back();
}

void remount_node(std::span<RetainedNode> old_nodes, std::size_t start, std::size_t end,
                  std::vector<RetainedNode>& new_nodes, std::span<std::uint32_t> old_to_new,
                  LayoutStore& store, std::vector<ReuseRecord>& runs, std::uint8_t row_flag) {
  if (start >= end) return;
  if (end > old_nodes.size() || end > old_to_new.size())
    base::fatal("remount: a run beyond the previous nodes");
  const std::size_t first = new_nodes.size();
  for (std::size_t i = start; i < end; ++i) {
    const auto at = static_cast<std::uint32_t>(new_nodes.size());
    old_to_new[i] = at;
    store.keep_node(old_nodes[i].layout_index, at);
    RetainedNode& node = move_leaving_placeholder(old_nodes[i], new_nodes);
    reset_moved(node);
    node.flag_4 = i == start ? row_flag & 1u : 0;
    node.parent = mapped_parent(node.parent, old_to_new);
  }
  runs.push_back({first, start, end - start, 1, RunCarry::Moved});
}

RemountAnswer remount(CommitCx cx, std::unique_ptr<TextContext>& text, MeasuredView& out) {
  const auto give_back = [&](RemountAnswer answer) {
    out.store = std::move(cx.store);
    out.memo = std::move(cx.memo);
    return answer;
  };
  if (!cx.virtual_lists || cx.old_nodes.empty()) return give_back(RemountAnswer::Rebuild);
  OldIdIndex by_id;
  by_id.build(cx.old_nodes);
  const std::optional<std::vector<ListSite>> sites = find_list_sites(cx, by_id);
  if (!sites) return give_back(RemountAnswer::Rebuild);

  std::vector<std::string> pass_keys;
  std::vector<RemountPlan> plans;
  for (const ListSite& site : *sites)
    plans.push_back(plan_list(cx, site, pass_keys));
  for (RemountPlan& plan : plans)
    if (!build_rows(cx, plan)) return give_back(RemountAnswer::Rebuild);
  for (RemountPlan& plan : plans)
    mark_stale_rows(cx, plan);

  LayoutStore store = std::exchange(cx.store, LayoutStore{});
  store.begin_frame();
  std::vector<RetainedNode> nodes = std::exchange(cx.node_buffer, {});
  nodes.clear();
  nodes.reserve(std::max<std::size_t>(cx.old_nodes.size(), 32));
  std::vector<ReuseRecord> runs = Remounter(cx, plans, store, nodes).run();

  const RelayoutMetrics metrics{cx.build.width, cx.build.height, cx.build.scale,
                                cx.build.fit_height, cx.scroll_states};
  const std::uint32_t root_slot = nodes.front().layout_index;
  RelayoutVisits visits = relayout_root(metrics, *text, store, root_slot, nodes);
  const std::vector<ExpandedList> expanded = expanded_of(plans);
  if (check_windows(cx.scroll_states, *cx.virtual_lists, expanded, nodes, cx.generation)) {
    give_back_runs(cx.old_nodes, nodes, runs);
    cx.store = std::move(store);
    return give_back(RemountAnswer::Remeasure);
  }
  out.nodes = std::move(nodes);
  out.store = std::move(store);
  out.root_slot = root_slot;
  out.memo = std::move(cx.memo);
  out.warnings = std::move(cx.warnings);
  out.reuse_records = std::move(runs);
  out.visits = std::move(visits);
  out.pass_keys = std::move(pass_keys);
  out.field_states = std::move(cx.field_states);
  return RemountAnswer::Committed;
}

}  // namespace tarn::commit
