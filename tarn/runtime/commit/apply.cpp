#include "tarn/runtime/commit/apply.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "base/fx_hash.h"
#include "tarn-layout/store.h"
#include "tarn-motion/scene/scene.h"
#include "tarn-motion/spring.h"
#include "tarn-motion/store/store.h"
#include "tarn-text/context.h"
#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/commit/apply_growth.h"
#include "tarn/runtime/commit/build_scratch.h"
#include "tarn/runtime/commit/commit_output.h"
#include "tarn/runtime/commit/commit_record.h"
#include "tarn/runtime/commit/content_start.h"
#include "tarn/runtime/commit/decoration_tracks.h"
#include "tarn/runtime/commit/flatten.h"
#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/commit/id_tables.h"
#include "tarn/runtime/commit/memo_runs.h"
#include "tarn/runtime/commit/modal_focus.h"
#include "tarn/runtime/commit/settle_runs.h"
#include "tarn/runtime/commit/spare_nodes.h"
#include "tarn/runtime/commit/state_tracks.h"
#include "tarn/runtime/commit/tree_summary.h"
#include "tarn/runtime/commit/unseen_presence.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/interaction/input_record.h"
#include "tarn/runtime/interaction/pointer_input.h"
#include "tarn/runtime/interaction/pointer_state.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/apply_growth_state.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/motion/content_slide.h"
#include "tarn/runtime/motion/flight_start.h"
#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/motion/landing_hold.h"
#include "tarn/runtime/motion/loop_clock.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/motion/text_reveal.h"
#include "tarn/runtime/paint/flight_paint.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/state.h"
#include "tarn/runtime/paint/tracks.h"
#include "tarn/runtime/queries/node_queries.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/tree/scene_frame.h"
#include "tarn/runtime/virtual_list/table.h"
#include "tarn/runtime/window_link/window_state.h"
#include "tarn/states/handler_cx.h"

namespace tarn::commit {
namespace {

constexpr double kReducedLoopPeriod = 0.15;
// A growth shift that changes by less than this leaves a row's frame alone.
constexpr float kGrowthSlack = 1.0f / 1024.0f;
// Content that moved less than this within its parent does not slide.
constexpr float kSlideSlack = 1.0f / 64.0f;

using IdIndex = NodeIdIndex;

// Fills a map the commit builds again from the node list, reusing the
// storage of its last entries (their nodes and key strings) instead of
// freeing and allocating one or two blocks per node every commit. The
// first entry for a key stays, as with emplace.
template <class Map>
class MapRefill {
 public:
  explicit MapRefill(Map& map) : map_(map) {
    spare_.reserve(map_.size());
    while (!map_.empty())
      spare_.push_back(map_.extract(map_.begin()));
  }

  template <class Key>
  void emplace(const Key& key, const typename Map::mapped_type& value) {
    if (spare_.empty()) {
      map_.emplace(key, value);
      return;
    }
    typename Map::node_type& entry = spare_.back();
    entry.key() = key;
    entry.mapped() = value;
    auto placed = map_.insert(std::move(entry));
    if (placed.inserted) {
      spare_.pop_back();
    } else {
      entry = std::move(placed.node);
    }
  }

 private:
  Map& map_;
  std::vector<typename Map::node_type> spare_;
};

// Whether every run the commit moved out of the old list stands at the same
// place in the new one, so that an old placeholder's node is the new node
// at its index.
bool moved_runs_in_place(std::span<const ReuseRecord> runs) {
  return std::ranges::all_of(runs, [](const ReuseRecord& r) {
    return r.carry != RunCarry::Moved || r.new_start == r.old_start;
  });
}

bool same_node_at(const RetainedNode& before, const RetainedNode& now) {
  return before.node_id == now.node_id && before.key == now.key;
}

// Whether the tree's id tables, which index its list, index `nodes` as
// well: the same ids with the same keys in the same order, as after a
// rebuild of an unchanged view. An id names one path for good, so the
// paths are the same too. A table that lost or kept entries the list does
// not have (an exit that ended since the commit leaves the path table as it
// was) differs in size from the list. A placeholder left by a run moved in
// place kept no key, but its node, now at the same index, keeps the one it
// had. `ids_in_place`: the tree's id table puts each new node's id at the
// node's own index, which means the same ids in the same order; as a key
// is spelled in the last segment of its node's path, the same ids then
// have the same keys too, and no node need be read again.
bool indexes_hold_for(const RetainedTree& tree, std::span<const RetainedNode> nodes,
                      std::span<const ReuseRecord> runs, bool ids_in_place) {
  const std::size_t n = tree.nodes.size();
  if (nodes.size() != n || tree.node_ids.size() != n || tree.path_ids.size() != n) return false;
  if (ids_in_place) return true;
  // A rebuild that took no run over meets no placeholder: its pass stays
  // the plain comparison.
  std::size_t i = 0;
  while (i < n && same_node_at(tree.nodes[i], nodes[i]))
    ++i;
  if (i == n) return true;
  if (!moved_runs_in_place(runs)) return false;
  // A run moved in place left, at each of its indexes, a placeholder with
  // its node's id: it is passed whole.
  auto run = runs.begin();
  while (i < n) {
    while (run != runs.end() && run->new_start + run->count <= i)
      ++run;
    if (run != runs.end() && run->carry == RunCarry::Moved && run->new_start <= i) {
      if (run->new_start + run->count > n) return false;
      i = run->new_start + run->count;
      continue;
    }
    const RetainedNode& before = tree.nodes[i];
    if (!same_node_at(before, nodes[i]) &&
        (before.taken == 0 || before.node_id != nodes[i].node_id))
      return false;
    ++i;
  }
  return true;
}

// Whether the commit's path table may hold the paths of a list of `count`
// nodes and no other. Ids are handed out from 1, one to each new path, and
// a path keeps its id for good; a table that handed out as many ids as it
// holds paths holds ids 1..count, each at the path every node with that id
// has. A list of `count` nodes with distinct ids, each below the next one,
// then holds each of them once: its paths are the table's.
bool path_table_may_match(const PathIds& ids, std::size_t count) {
  return ids.id_by_path.size() == count && ids.next_id == count + 1;
}

void refill_path_ids(RetainedTree& tree) {
  tree.path_ids.clear();
  tree.path_ids.reserve(tree.nodes.size());
  for (const RetainedNode& n : tree.nodes)
    tree.path_ids.try_emplace_shared(n.path, n.node_id);
}

// Fills the tree's id, path and key tables from the list that is or
// becomes its own, a node at a time; the first node of a key stays. A
// first commit's path table holds exactly its list's paths, so the tree's
// table is a copy of it rather than every path hashed and placed again.
class IndexFill {
 public:
  // Room for the whole list at once: a first commit would otherwise
  // rehash each table as it grows past every power of two.
  IndexFill(RetainedTree& tree, const PathIds& ids, std::size_t count)
      : tree_(tree),
        ids_(ids),
        may_match_(path_table_may_match(ids, count)),
        matches_(may_match_),
        keys_(tree.key_index) {
    tree.node_ids.clear();
    tree.node_ids.reserve(count, ids.next_id);
    if (!may_match_) {
      tree.path_ids.clear();
      tree.path_ids.reserve(count);
    }
  }

  // Inline: a first commit's walk adds each node it mounts.
  void add(const RetainedNode& n, std::uint32_t i) {
    const bool first = tree_.node_ids.try_set(n.node_id, i);
    if (may_match_) {
      matches_ = matches_ && first && n.node_id != 0 && n.node_id < ids_.next_id;
    } else {
      tree_.path_ids.try_emplace_shared(n.path, n.node_id);
    }
    if (n.key) keys_.emplace(*n.key, n.node_id);
  }

  // Once every node was added and the list is the tree's.
  void finish() {
    if (matches_) {
      tree_.path_ids = ids_.id_by_path;
    } else if (may_match_) {
      refill_path_ids(tree_);
    }
  }

 private:
  RetainedTree& tree_;
  const PathIds& ids_;
  bool may_match_ = false;
  bool matches_ = false;
  MapRefill<std::unordered_map<std::string, std::uint64_t>> keys_;
};

// What a first commit's walk gathers as it passes each node: the tree's
// tables, its summary and what the paint order reads.
struct WalkFills {
  WalkFills(RetainedTree& tree, const PathIds& ids, PaintPassState& pass, std::uint64_t commit,
            std::size_t count)
      : index(tree, ids, count), order(pass, commit, count) {}

  IndexFill index;
  SummaryFill summary;
  paint::OrderFill order;
};

void refill_indexes(RetainedTree& tree, const PathIds& ids) {
  IndexFill fill(tree, ids, tree.nodes.size());
  for (std::uint32_t i = 0; i < tree.nodes.size(); ++i)
    fill.add(tree.nodes[i], i);
  fill.finish();
}

// A property that a state track or a live binding drives is left to it.
// Both live in the semantics record, which most nodes lack: those are
// answered without the call, asked four times a node.
bool driven(const RetainedNode& node, TrackProperty property) {
  if (!node.semantics) return false;
  if (has_state_track(node, property)) return true;
  return std::ranges::any_of((*node.semantics)->live_bindings, [&](const LiveBinding& b) {
    return b.kind == static_cast<std::uint8_t>(property);
  });
}

const LoopSpec* declared_loop(const RetainedNode& node) {
  if (!declares_loop(node)) return nullptr;
  return &*(*node.semantics)->loop;
}

float reveal_fade(const RetainedNode& node) {
  if (!node.text || !(*node.text)->extras) return 0.0f;
  return (*(*node.text)->extras)->reveal_fade;
}

// The first node of each id, whether some id came again, and whether the
// old tree's id table puts each node's id at the node's own index.
struct IdsIndexed {
  IdIndex first;
  bool repeated = false;
  bool at_old_indexes = false;
};

// Whether the old tree's id table puts the id of each of `nodes` at the
// node's own index, told without indexing the list: only where runs moved
// in place hold half the list or more, and the table holds an id for each
// node of an old list as long as `nodes`, so that each id stands once in
// the old list, at its node's index. A run moved in place left, at each of
// its indexes, a placeholder with its node's id, which the table then puts
// at that index: only the nodes outside such runs are read. Elsewhere the
// answer is no and the list's own index tells (`index_by_id`): the ids of
// a list read mostly are looked up there more cheaply than in the table.
bool ids_stand_at_old_indexes(std::span<const RetainedNode> nodes, const RetainedTree& old,
                              std::span<const ReuseRecord> runs) {
  const std::size_t n = nodes.size();
  if (old.nodes.size() != n || old.node_ids.size() != n) return false;
  // A run that begins where the last one ends extends its range, so that
  // the rows of a list come to one.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> in_place;
  std::uint64_t held = 0;
  for (const ReuseRecord& r : runs) {
    if (r.carry != RunCarry::Moved || r.new_start != r.old_start || r.new_start > n ||
        r.count > n - r.new_start)
      continue;
    if (!in_place.empty() && in_place.back().second == r.new_start) {
      in_place.back().second += r.count;
    } else {
      in_place.emplace_back(r.new_start, r.new_start + r.count);
    }
    held += r.count;
  }
  if (2 * held < n) return false;
  // A flatten's runs come in index order but where elements moved.
  if (!std::ranges::is_sorted(in_place)) std::ranges::sort(in_place);
  const auto own_index = [&](std::size_t i) {
    return old.node_ids.find(nodes[i].node_id) == static_cast<std::uint32_t>(i);
  };
  std::size_t i = 0;
  for (const auto& [start, end] : in_place) {
    for (; i < start; ++i)
      if (!own_index(i)) return false;
    i = std::max<std::size_t>(i, end);
  }
  for (; i < n; ++i)
    if (!own_index(i)) return false;
  return true;
}

// The table is sized once, for every id handed out so far (`id_end` is the
// next one), rather than grown and copied again each time the walk meets a
// larger id. The old tree's table, which indexes the old list, answers
// in the same walk whether the old list has the same ids in the same order
// without the old nodes being read; repeated ids may leave that unsaid.
IdsIndexed index_by_id(std::span<const RetainedNode> nodes, std::uint64_t id_end,
                       const RetainedTree* old) {
  IdsIndexed out;
  if (id_end > 1) out.first.set(id_end - 1, kNone);
  bool in_place = old != nullptr && old->nodes.size() == nodes.size();
  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    const std::uint64_t id = nodes[i].node_id;
    if (out.first.find(id) == kNone) {
      out.first.set(id, i);
    } else {
      out.repeated = true;
    }
    in_place = in_place && old->node_ids.find(id) == i;
  }
  out.at_old_indexes = in_place;
  return out;
}

bool same_id_order(std::span<const RetainedNode> a, std::span<const RetainedNode> b) {
  return std::ranges::equal(a, b, {}, &RetainedNode::node_id, &RetainedNode::node_id);
}

Rect laid_rect(const RetainedNode& node) {
  const auto& r = node.laid_rect;
  return Rect{r[0], r[1], r[2] - r[0], r[3] - r[1]};
}

std::array<float, 4> corner_radii(const RetainedNode& node) {
  if (std::isnan(node.radius) && node.decor) return (*node.decor)->corner_radii;
  const float r = std::isnan(node.radius) ? 0.0f : node.radius;
  return {r, r, r, r};
}

std::array<float, 4> lanes(Color c) {
  return {c.r, c.g, c.b, c.a};
}

// The colours a node shows, by channel; absent ones are left alone.
struct NodeColors {
  std::optional<Color> fill;
  std::optional<Color> border;
  std::optional<Color> third;
  std::optional<Color> text;
};

// Fetches the lines `colors_of` reads: the decor and text records lie far
// out of the cache, and a read where the colours are written waits for
// them, while lines asked for as the walk starts on the node before arrive
// as that one is indexed and mounted.
void prefetch_colors(const RetainedNode& node) {
  if (node.decor) {
    __builtin_prefetch(&(*node.decor)->border_color);
    __builtin_prefetch(&(*node.decor)->color_c);
  }
  if (node.text) __builtin_prefetch(&(*node.text)->color);
}

NodeColors colors_of(const RetainedNode& node) {
  NodeColors out;
  if (node.decor) {
    const Decor& d = **node.decor;
    if (d.fill_color.a > 0.0f) out.fill = d.fill_color;
    if (d.border_color.a > 0.0f) out.border = d.border_color;
    if (d.color_c.a > 0.0f) out.third = d.color_c;
  }
  if (node.text) out.text = (*node.text)->color;
  return out;
}

LayoutMotion spring_motion(Spring spring) {
  LayoutMotion m;
  m.horizontal = MotionRequest::spring(spring.duration, spring.bounce);
  m.vertical = m.horizontal;
  return m;
}

// A colour channel of a node, and the node's slot while the store holds
// no track for it (kNone while it may).
struct ColorWrite {
  std::uint64_t id = 0;
  std::uint16_t channel = 0;
  std::uint32_t untracked = kNone;
};

// One apply, as its steps.
class ApplyPass {
 public:
  ApplyPass(const ApplyCx& records, AppView& view, CommitOutput& out, const HandlerCx& cx)
      : records_(records), view_(view), out_(out), cx_(cx) {}

  void run() {
    reset_motion_by_path();
    note_features();
    raise_commit_counter();
    decide_instant();
    follow_content();
    survival_check();
    hold_landings();
    find_unseen_nodes();
    note_growth_shifts(shifts_before_);
    grow_lists();
    note_growth_shifts(shifts_after_);
    clock_new_nodes();
    settle_runs();
    walk_nodes();
    start_flights();
    keep_scroll_states();
    carry_tracks();
    leave_old_nodes();
    clock_leaving_nodes();
    swap_lists();
    refresh_indexes();
    forget_gone_lists();
    paint::sync_state(
        PaintCx{records_.metrics, records_.tree, records_.scroll, records_.motion, records_.paint,
                records_.focus.focus, records_.selection, records_.modal, records_.window,
                CommitMarks{records_.commit.count, records_.commit.generation,
                            records_.commit.frame_flags},
                records_.timers, records_.lists, records_.text},
        carried_runs(), laid_since_apply(), walk_ ? &walk_->order : nullptr);
    end_layout_frame();
    records_.text->trim_caches();
    ++records_.commit.apply_count;
    keep_content_start();
    refresh_tree_summary(SummaryCx{records_.tree, records_.motion, records_.paint, records_.modal,
                                   indexes_current_, carried_summary_runs(),
                                   walk_ ? &walk_->summary : nullptr});
    record_memo();
    refresh_modal_focus(ModalFocusCx{records_.tree, records_.motion, records_.paint, records_.focus,
                                     records_.modal, records_.move_focus},
                        view_);
    sync_loops();
    step_reveals();
    records_.motion.scene.set_skip_unchanged(false);
  }

 private:
  // The elements whose motion was asked to start over lose their scene
  // nodes, and so does everything inside them in the old tree.
  void reset_motion_by_path() {
    if (records_.motion.resets.empty()) return;
    for (const std::string& path : records_.motion.resets) {
      if (const std::optional<std::uint64_t> found = records_.tree.path_ids.find(path))
        drop_motion(*found);
    }
    std::vector<std::uint8_t> marked(records_.tree.nodes.size(), 0);
    for (std::uint32_t i = 0; i < records_.tree.nodes.size(); ++i) {
      const RetainedNode& node = records_.tree.nodes[i];
      if (node.parent && *node.parent >= i) base::fatal("apply: a parent after its child");
      const bool inside = node.parent && marked[*node.parent] != 0;
      if (!inside && !records_.motion.resets.contains(std::string(node.path))) continue;
      marked[i] = 1;
      drop_motion(node.node_id);
    }
  }

  // Where the application's elements begin, for input and queries; the
  // view has no playground.
  void keep_content_start() {
    const std::uint32_t start = find_content_start(records_.tree.nodes, false);
    records_.tree.content_root =
        start < records_.tree.nodes.size() ? std::optional<std::uint32_t>(start) : std::nullopt;
  }

  // The features each list holds, which the passes that look for one skip
  // without: the old list's from its summary, the new list's from the nodes
  // the flatten did not carry over from the old list, and from the carried
  // runs only as far as the old list had them.
  void note_features() {
    old_features_ = tree_features(records_.tree);
    summary_runs_ = summary_runs(records_.tree.summary, out_.nodes.size(), out_.reuse_records);
    new_features_ = list_features(out_.nodes, records_.tree.summary, summary_runs_);
  }

  void drop_motion(std::uint64_t id) {
    records_.motion.scene.remove(id);
    records_.motion.growth_followers.erase(id);
  }

  void raise_commit_counter() { first_ = records_.commit.count++ == 0; }

  void decide_instant() {
    const bool hides_secret = old_features_.has(NodeFeature::RevealedSecret) &&
                              hides_revealed_secret(records_.tree.nodes, out_.nodes);
    hides_secret_ = hides_secret;
    instant_ = commit_is_instant(first_, cx_.urgency) || hides_secret;
    const bool urgent = cx_.urgency >= 1 && cx_.urgency <= 3;
    if (urgent && !first_) records_.commit.frame_flags |= kUrgentCommit;
    // An urgent set that asks for the goal a running track already heads
    // to leaves that track alone.
    if ((cx_.urgency == 1 || cx_.urgency == 2) && !first_ && !hides_secret)
      records_.motion.scene.set_skip_unchanged(true);
  }

  void follow_content() {
    if (records_.metrics.follow_size == 0 || out_.nodes.empty()) return;
    const float height = out_.nodes.front().size.y;
    const std::optional<float> h =
        content_height_request(height, records_.metrics.scale_factor, records_.metrics.size_target,
                               records_.metrics.logical_height);
    if (!h) return;
    records_.metrics.size_target = *h;
    const bool animate = !first_ && cx_.urgency == 0 && records_.motion.reduced_motion == 0;
    records_.window.content_resize =
        ContentResize{records_.metrics.logical_width, *h, animate, 0.3f, 0.0f};
  }

  // A list with the old list's ids in the old order, as a steady rebuild
  // makes it, keeps every old node, and the two lists index alike. An
  // empty old list, as a first commit's, has no node to lose: the new
  // list's index then serves only the state tracks, and is made when they
  // carry.
  void survival_check() {
    if (records_.tree.nodes.empty()) {
      same_ids_ = out_.nodes.empty();
      all_survive_ = true;
      return;
    }
    index_new_list();
    same_ids_ = ids_at_old_indexes_ || same_id_order(records_.tree.nodes, out_.nodes);
    all_survive_ =
        same_ids_ || std::ranges::all_of(records_.tree.nodes, [&](const RetainedNode& n) {
          return new_index_of(n.node_id) != kNone;
        });
  }

  // A list whose ids stand at their old indexes, each once, as after a
  // carry of most of it, is indexed by the old tree's table as it stands:
  // the new list is indexed only when a pass needs the index itself.
  void index_new_list() {
    if (ids_stand_at_old_indexes(out_.nodes, records_.tree, joined_runs())) {
      ids_at_old_indexes_ = true;
      old_ids_ = nullptr;
      return;
    }
    index_new_list_whole();
  }

  void index_new_list_whole() {
    IdsIndexed indexed = index_by_id(out_.nodes, records_.commit.state.ids.next_id, &records_.tree);
    new_index_ = std::move(indexed.first);
    new_list_indexed_ = true;
    new_ids_repeat_ = indexed.repeated;
    ids_at_old_indexes_ = indexed.at_old_indexes;
  }

  // The new list's first node of the id, `kNone` for none. Before the
  // list is indexed, the old tree's table answers where it serves, and an
  // index not yet made holds no id.
  [[nodiscard]] std::uint32_t new_index_of(std::uint64_t id) const {
    if (new_list_indexed_) return new_index_.find(id);
    if (!ids_at_old_indexes_) return kNone;
    return records_.tree.node_ids.find(id).value_or(kNone);
  }

  // The old list's first node of the id, `kNone` for none.
  [[nodiscard]] std::uint32_t old_index_of(std::uint64_t id) const {
    if (old_ids_ != nullptr) [[likely]]
      return old_ids_->find(id);
    return records_.tree.node_ids.find(id).value_or(kNone);
  }

  // Nodes nobody can see enter, and take their places, without motion.
  void find_unseen_nodes() {
    // An unchanged id order indexes both lists alike.
    if (!same_ids_) {
      // An empty index finds no id, as the index of an empty list would.
      if (!records_.tree.nodes.empty())
        old_index_ =
            index_by_id(records_.tree.nodes, records_.commit.state.ids.next_id, nullptr).first;
      old_ids_ = &old_index_;
    }
    unseen_.assign(out_.nodes.size(), 0);
    // An instant commit sets every node at once, seen or not, so what the
    // pass finds would change nothing.
    if (instant_) return;
    // A list that did not grow while no track moves has nothing to find:
    // the pass looks only at new nodes and at nodes that were moving.
    if (out_.nodes.size() <= records_.tree.nodes.size() &&
        records_.motion.scene.store().active_count() == 0)
      return;
    if (same_ids_ && !new_ids_repeat_) {
      find_unseen_in_place();
      return;
    }
    std::vector<std::optional<std::uint32_t>> old_of(out_.nodes.size());
    for (std::uint32_t i = 0; i < out_.nodes.size(); ++i) {
      const std::uint32_t found = old_index_of(out_.nodes[i].node_id);
      if (found != kNone) old_of[i] = found;
    }
    std::vector<std::uint8_t> moving(records_.tree.nodes.size(), 0);
    for (std::uint32_t i = 0; i < records_.tree.nodes.size(); ++i)
      moving[i] =
          records_.motion.scene.store().owner_is_moving(records_.tree.nodes[i].node_id) ? 1 : 0;
    if (!unseen_pass_due(records_.tree.nodes.size(), old_of, moving, joined_runs())) return;
    unseen_ = unseen_presence(unseen_inputs(old_of, moving, false));
  }

  // The old list's ids in the old order, each once: node i's counterpart
  // is old node i, no node is new, and the nodes the test answers are those
  // whose owners move. The active tracks name them, so the test costs what
  // moves rather than the whole list.
  void find_unseen_in_place() {
    const std::vector<std::uint32_t> moving = moving_nodes();
    if (!outside_kept_runs(moving, joined_runs())) return;
    unseen_ = unseen_presence_of(unseen_inputs({}, {}, true), moving);
  }

  // The new nodes whose owners have an active track, ascending, each once.
  [[nodiscard]] std::vector<std::uint32_t> moving_nodes() const {
    const MotionStore& store = records_.motion.scene.store();
    std::vector<std::uint32_t> out;
    out.reserve(store.active_count());
    for (const std::uint32_t track : store.active_tracks()) {
      const std::uint32_t at = new_index_of(store.owner_of(track));
      if (at != kNone) out.push_back(at);
    }
    std::ranges::sort(out);
    const auto repeats = std::ranges::unique(out);
    out.erase(repeats.begin(), repeats.end());
    return out;
  }

  [[nodiscard]] UnseenInputs unseen_inputs(std::span<const std::optional<std::uint32_t>> old_of,
                                           std::span<const std::uint8_t> moving,
                                           bool same_order) const {
    return UnseenInputs{out_.nodes,
                        old_of,
                        moving,
                        records_.paint.painted,
                        &records_.scroll.states,
                        records_.metrics.logical_width,
                        records_.metrics.logical_height,
                        same_order};
  }

  void grow_lists() {
    if (!new_features_.has(NodeFeature::GrowthList)) return;
    const std::unordered_set<std::uint64_t, base::FxIdHash> no_live_tracks;
    const GrowthCommit growth{.cx = cx_,
                              .landing = {},
                              .live_tracks = no_live_tracks,
                              .first_commit = first_,
                              .instant = instant_,
                              .clock = records_.motion.clock,
                              .scale = records_.metrics.scale_factor};
    apply_growth_lists(GrowthRecords{records_.tree, records_.motion, records_.paint,
                                     records_.scroll, records_.lists, records_.metrics},
                       out_.nodes, out_.store, growth, row_states_);
  }

  // The runs the commit took over unchanged that the scene still shows in
  // place keep their motion as it runs; an instant commit sets every node
  // anew.
  void settle_runs() {
    std::vector<SettledRun>& kept = records_.commit.kept_runs;
    kept.clear();
    if (instant_ || out_.reuse_records.empty()) return;
    // Only a text revealing its words lays out otherwise than the scene
    // shows it: with none, the texts of the runs are not looked at.
    std::function<bool(std::uint64_t)> text_unchanged;
    if (!records_.paint.loops.reveals.empty())
      text_unchanged = [&](std::uint64_t id) {
        return fill_text_unchanged(records_.paint.loops.reveals, id);
      };
    const SettleRequest request{.first_ids = {},
                                .second_ids = {},
                                .text_unchanged = std::move(text_unchanged),
                                .check_colors = false,
                                .visits = out_.visits ? &*out_.visits : nullptr};
    kept = settle_reused_runs(SettleRecords{records_.motion, records_.tree, records_.scroll.states},
                              records_.tree.nodes, out_.nodes, out_.reuse_records, &request);
  }

  void walk_nodes() {
    index_in_walk();
    had_scene_node_.assign(out_.nodes.size(), 0);
    records_.motion.scene.reserve(out_.nodes.size(), records_.commit.state.ids.next_id);
    records_.motion.presence.reserve(out_.nodes.size(), records_.commit.state.ids.next_id);
    const std::vector<SettledRun>& kept = records_.commit.kept_runs;
    auto run = kept.begin();
    const bool may_keep = paint_keep_allowed();
    records_.commit.applied_reduced_motion = records_.motion.reduced_motion;
    PaintTrackRecord keep{.old_nodes = records_.tree.nodes,
                          .excluded_ids = {},
                          .reveals = &records_.paint.loops.reveals};
    // Only a growing list shifts its rows.
    if (!records_.motion.growth_states.empty()) {
      keep.row_shift = [this](std::size_t i) {
        return row_reorder_shift(records_.motion, out_.nodes, static_cast<std::uint32_t>(i));
      };
    }
    std::uint64_t kept_tracks = 0;
    for (std::uint32_t i = 0; i < out_.nodes.size();) {
      while (run != kept.end() && run->new_start < i)
        ++run;
      if (run != kept.end() && run->new_start == i) {
        // A settled node has its scene node, so children entering beside
        // it animate.
        std::fill_n(had_scene_node_.begin() + i, run->count, std::uint8_t{1});
        i += static_cast<std::uint32_t>(run->count);
        continue;
      }
      if (may_keep && !held(i) && keeps_paint_track(keep, i)) {
        had_scene_node_[i] = 1;
        ++kept_tracks;
      } else {
        apply_node_motion(i);
      }
      ++i;
    }
    records_.commit.kept_paint_tracks = kept_tracks;
  }

  // A first commit's walk reaches every node of the new list, which
  // becomes the tree's as it stands, and the old tree holds nothing: the
  // walk fills the tree's tables, gathers its summary and notes what the
  // paint order reads as it passes each node, whose lines and records it
  // reads anyway, rather than passes of their own reading them again.
  void index_in_walk() {
    if (!first_ || !records_.tree.nodes.empty()) return;
    walk_.emplace(records_.tree, records_.commit.state.ids, records_.paint.pass,
                  records_.commit.count, out_.nodes.size());
  }

  // A node unchanged since the last commit, declaring no motion and at
  // rest where the scene shows it, has nothing to start or retarget. The
  // test is off whenever the commit re-evaluates every node anyway.
  [[nodiscard]] bool paint_keep_allowed() const {
    return !first_ && !hides_secret_ && cx_.urgency < 3 &&
           records_.commit.applied_reduced_motion == records_.motion.reduced_motion;
  }

  [[nodiscard]] bool keeps_paint_track(const PaintTrackRecord& record, std::uint32_t i) const {
    const std::uint32_t found = old_index_of(out_.nodes[i].node_id);
    const std::optional<std::size_t> old =
        found == kNone ? std::nullopt : std::optional<std::size_t>(found);
    return paint_track_keep(record, records_.motion.scene, out_.nodes, i, old,
                            scene_frame(out_.nodes[i], out_.nodes));
  }

  // Out of line: most nodes of a steady commit pass the walk only to be
  // kept, and its loop stays lean without this body inlined into it.
  [[gnu::noinline]] void apply_node_motion(std::uint32_t i) {
    const RetainedNode& node = out_.nodes[i];
    if (node.parent && *node.parent >= i) base::fatal("apply: a parent after its child");
    // A first commit's walk comes to every node in turn.
    if (i + 1 < out_.nodes.size()) prefetch_colors(out_.nodes[i + 1]);
    if (walk_) {
      walk_->index.add(node, i);
      walk_->summary.add(node, i);
      walk_->order.add(out_.nodes, i);
    }
    const Spring spring{node.spring_duration, node.spring_bounce};
    const float half = half_duration_of(spring);
    const std::uint64_t id = node.node_id;
    Scene& scene = records_.motion.scene;
    const std::uint32_t slot = scene.slot_of(id);
    const bool had = slot != kNone && scene.node(slot).presence_state != PresenceState::Exiting;
    // A node the scene takes in now holds the radii and opacity it is
    // mounted with as its base values.
    const bool mounted_now = slot == kNone;
    had_scene_node_[i] = had ? 1 : 0;
    const RetainedNode* old = old_node(id);
    const Rect frame = scene_frame(node, out_.nodes);
    const std::array<float, 4> radii = corner_radii(node);
    const bool unseen = unseen_[i] != 0;
    // The node's slot while the store holds no track for its id, as for
    // most nodes mounted now: its colours need not ask channel by channel.
    // A slot rather than an optional one, which the calls below would
    // copy through memory piece by piece for every node.
    std::uint32_t untracked = kNone;
    std::uint32_t entered = kNone;
    if (!had) {
      entered = enter_node(i, frame, radii, mounted_now);
      if (mounted_now && !scene.store().holds_any(id)) untracked = entered;
    } else {
      if (cx_.urgency == 3) scene.complete_enter(id);
      const bool still = instant_ || unseen || cx_.no_layout_motion;
      const bool frame_left_to_track = driven(node, TrackProperty::Frame);
      // A held node lands at once, whether or not its layout moved.
      if (!frame_left_to_track &&
          (held(i) || !old || scene_frame(*old, records_.tree.nodes) != frame)) {
        if (!still) carry_growth_shift(id);
        const float slide = still ? 0.0f : content_slide(i, frame);
        const bool placed = still || held(i) || slide_placed_;
        scene.layout_pass(id, frame, placed ? LayoutMotion::instant() : spring_motion(spring));
        if (slide != 0.0f) shift_offset(node, 0.0f, slide, spring);
      }
      if (const LandingHold* hold = hold_of(i)) shift_offset(node, hold->offset, 0.0f, spring);
    }
    // A row the hand-off's growth left a state for is a growing row: the
    // urgent commit that placed it leaves its looks to move.
    const bool jump = !had || unseen || (instant_ && !row_states_.contains(id));
    // A record that moved over whole left a placeholder with its geometry
    // only; its looks are the new node's own.
    const RetainedNode* before = old && old->taken != 0 ? &node : old;
    const bool no_track = untracked != kNone;
    if ((!before || corner_radii(*before) != radii) &&
        !(mounted_now && holds_mounted_radii(id, radii, no_track)))
      retarget_radii(id, radii, jump, spring);
    if ((!before || before->opacity != node.opacity) && !driven(node, TrackProperty::Opacity) &&
        !(mounted_now && holds_mounted_opacity(node, no_track)))
      retarget_opacity(node, jump, spring);
    retarget_colors(node, before, jump, spring, half, had ? slot : entered, untracked);
    if (node.visual) {
      const ElVisual* was = before && before->visual ? &**before->visual : nullptr;
      sync_paint_tracks(scene, id, **node.visual, was, spring.duration, spring.bounce, jump);
    }
    records_.motion.presence.set(id, PresenceState::Present);
    // The node's lines are at hand once its values are all written.
    if (mounted_now) scene.record_mounted(entered);
  }

  // The landing holds of this commit, and the nodes they place at once.
  void hold_landings() {
    MotionState& motion = records_.motion;
    if (!new_features_.has(NodeFeature::LandingHold)) {
      motion.held.clear();
      motion.held_mask.clear();
      holds_.clear();
      return;
    }
    std::vector<std::uint8_t> old_mask = std::move(motion.held_mask);
    const LandingHoldInput in{
        .nodes = out_.nodes,
        .old_nodes = records_.tree.nodes,
        .old_mask = old_mask,
        .old_index = [this](std::uint64_t id) -> std::optional<std::uint32_t> {
          const std::uint32_t found = old_index_of(id);
          return found == kNone ? std::nullopt : std::optional<std::uint32_t>(found);
        },
        .enabled = !instant_ && !cx_.no_layout_motion,
        .motion_off = motion.reduced_motion != 0};
    holds_ = compute_landing_holds(motion, in, motion.held_mask);
  }

  [[nodiscard]] bool held(std::uint32_t i) const {
    const std::vector<std::uint8_t>& mask = records_.motion.held_mask;
    return !holds_.empty() && i < mask.size() && mask[i] != 0;
  }

  [[nodiscard]] const LandingHold* hold_of(std::uint32_t i) const {
    const auto found = std::ranges::find(holds_, i, &LandingHold::node);
    return found == holds_.end() ? nullptr : &*found;
  }

  // The node is drawn moved by (dx, dy) from its place and springs home by
  // its offset; an offset bound to a live value is the binding's.
  void shift_offset(const RetainedNode& node, float dx, float dy, Spring spring) {
    if (node.semantics &&
        std::ranges::any_of((*node.semantics)->live_bindings,
                            [](const LiveBinding& b) { return b.kind == LiveBinding::kOffset; }))
      return;
    Scene& scene = records_.motion.scene;
    const std::array<float, 2> now =
        scene.value(node.node_id, prop::kOffset).value_or(std::array<float, 2>{0.0f, 0.0f});
    scene.set_vec2(node.node_id, prop::kOffset, ValueKind::Geometry, now[0] + dx, now[1] + dy);
    scene.animate_vec2(node.node_id, prop::kOffset, ValueKind::Geometry, 0.0f, 0.0f,
                       spring.duration, spring.bounce);
  }

  // Inside a growing list, content that moved within its parent (the
  // parent's first child moved) slides there by its offset rather than by
  // its frame, unless the row still grows the other way: then the slide
  // waits in the list and the frame is placed at once. Answers the slide
  // to start now; `slide_placed_` says whether the frame is placed.
  float content_slide(std::uint32_t i, Rect frame) {
    slide_placed_ = false;
    if (!new_features_.has(NodeFeature::GrowthList) || records_.motion.growth_states.empty())
      return 0.0f;
    const RetainedNode& node = out_.nodes[i];
    if (!node.parent || !in_growing_list(out_.nodes, i)) return 0.0f;
    const std::uint32_t parent = *node.parent;
    Scene& scene = records_.motion.scene;
    const std::uint32_t slot = scene.slot_of(node.node_id);
    if (parent + 1 == i) {
      const std::optional<Rect> drawn = scene.frame_rect(node.node_id, prop::kFrame);
      const float moved = drawn ? drawn->y - frame.y : 0.0f;
      if (std::fabs(moved) > kSlideSlack) content_moves_[parent] = moved;
    }
    const auto moved = content_moves_.find(parent);
    if (moved == content_moves_.end() || (slot != kNone && scene.node(slot).travelling))
      return 0.0f;
    slide_placed_ = true;
    return slide_or_defer(records_.motion, out_.nodes, i, node.node_id, moved->second);
  }

  // A node mounted by this commit jumps (it had no scene node), and a jump
  // to the value a channel reads as its base writes nothing while the node
  // holds no track of the channel. Mounting gave it exactly these radii and
  // this opacity; only a track the store kept for its id, or a NaN, which
  // equals no base, leaves the write to the full road. `no_track`: the store
  // was found to hold no track for the id at all.
  [[nodiscard]] bool holds_mounted_radii(std::uint64_t id, const std::array<float, 4>& radii,
                                         bool no_track) const {
    // The four asked at once, not in a loop: every node a first commit
    // mounts comes here.
    const bool any_nan =
        std::isnan(radii[0]) | std::isnan(radii[1]) | std::isnan(radii[2]) | std::isnan(radii[3]);
    return !any_nan && (no_track || !records_.motion.scene.store().has_track(id, prop::kRadius));
  }
  [[nodiscard]] bool holds_mounted_opacity(const RetainedNode& node, bool no_track) const {
    return !std::isnan(node.opacity) &&
           (no_track || !records_.motion.scene.store().has_track(node.node_id, prop::kOpacity));
  }

  // Most nodes share one spring: its checked half duration is worked out
  // again only when a node's spring differs from the last one's.
  float half_duration_of(Spring spring) {
    if (!(spring == checked_spring_)) {
      checked_half_ = checked_half_duration(spring);
      checked_spring_ = spring;
    }
    return checked_half_;
  }

  // The flights handlers asked for start once the new nodes have their
  // scene nodes; what had none before has just appeared. Matched elements
  // fly first.
  void start_flights() {
    fly_matched();
    if (!flights_waiting(records_.motion)) return;
    std::vector<std::uint8_t> appeared(had_scene_node_.size());
    std::ranges::transform(had_scene_node_, appeared.begin(),
                           [](std::uint8_t had) { return had == 0 ? 1 : 0; });
    const bool still = instant_ || cx_.urgency > 2 || records_.motion.reduced_motion != 0;
    start_commit_flights(
        records_.motion,
        FlightCommit{out_.nodes, appeared, [this](std::uint32_t i) { return text_offset_in(i); },
                     [this](std::uint32_t i) { return displacement_of(i); }, still});
  }

  void fly_matched() {
    MotionState& motion = records_.motion;
    if (!new_features_.has(NodeFeature::MatchedId) && motion.matched_ids.empty()) return;
    const MatchedCommit commit{
        .old_nodes = records_.tree.nodes,
        .nodes = out_.nodes,
        .old_index = [this](std::uint64_t id) -> std::optional<std::uint32_t> {
          const std::uint32_t found = old_index_of(id);
          return found == kNone ? std::nullopt : std::optional<std::uint32_t>(found);
        },
        .in_new_tree = [this](std::uint64_t id) { return new_index_of(id) != kNone; },
        .content_shift = [this](std::uint64_t id) -> std::optional<Point> {
          const ScrollState* s = records_.scroll.states.find(id);
          if (s == nullptr) return std::nullopt;
          return Point{-s->painted_x, -s->painted_y};
        },
        .diagnostics = motion.diagnostics ? &*motion.diagnostics : nullptr,
        .still = instant_ || cx_.urgency > 2 || motion.reduced_motion != 0};
    start_matched_flights(motion, commit);
  }

  // A node inside a scrolled container is drawn up and left of its laid-out
  // place by the offsets the nearest one last painted.
  [[nodiscard]] Point displacement_of(std::uint32_t i) const {
    for (std::optional<std::uint32_t> p = out_.nodes[i].parent; p; p = out_.nodes[*p].parent) {
      if (const ScrollState* s = records_.scroll.states.find(out_.nodes[*p].node_id))
        return {-s->painted_x, -s->painted_y};
    }
    return {};
  }

  // Where the first shaped text inside node i starts, from i's top left.
  [[nodiscard]] Point text_offset_in(std::uint32_t i) const {
    const std::span<const RetainedNode> nodes = out_.nodes;
    for (std::uint32_t j = i; j < nodes.size(); ++j) {
      if (j > i && !(nodes[j].parent && *nodes[j].parent >= i)) break;
      const RetainedNode& n = nodes[j];
      if (!n.text || !n.measured_text) continue;
      const Rect r = laid_rect(n);
      const FlightTextBox box = flight_text_box(n, *n.measured_text, {r.x, r.y, r.width, r.height},
                                                records_.metrics.scale_factor);
      return {box.box.x - nodes[i].laid_rect[0], box.box.y - nodes[i].laid_rect[1]};
    }
    return {};
  }

  [[nodiscard]] const RetainedNode* old_node(std::uint64_t id) const {
    const std::uint32_t found = old_index_of(id);
    return found == kNone ? nullptr : &records_.tree.nodes[found];
  }

  // How far each growing row is drawn from its laid-out place.
  void note_growth_shifts(GrowthMap<float>& shifts) const {
    shifts.clear();
    for (const auto& [list, state] : records_.motion.growth_states)
      add_growth_row_shifts(state, records_.motion, shifts);
  }

  // A growing row is drawn at its frame moved by its growth shift, and the
  // shift already holds what the rows above it gained or lost. So that the
  // row moves once, its frame starts the commit's move from where the row
  // is drawn now, less the part the new shift draws; a row added or grown
  // above leaves the frame nothing to do.
  void carry_growth_shift(std::uint64_t id) {
    const auto before = shifts_before_.find(id);
    const auto after = shifts_after_.find(id);
    if (before == shifts_before_.end() || after == shifts_after_.end()) return;
    const float carried = before->second - after->second;
    if (std::fabs(carried) <= kGrowthSlack) return;
    Scene& scene = records_.motion.scene;
    std::optional<Rect> now = scene.frame_rect(id, prop::kFrame);
    if (!now) return;
    now->y += carried;
    scene.place_frame(id, *now);
  }

  // Answers the node's scene slot; `is_new`: the scene holds no node of its
  // id.
  std::uint32_t enter_node(std::uint32_t i, Rect frame, const std::array<float, 4>& radii,
                           bool is_new) {
    const RetainedNode& node = out_.nodes[i];
    const Semantics* s = node.semantics ? &**node.semantics : nullptr;
    static const PresenceDesc kDefaultPresence = default_presence();
    const PresenceDesc* presence = s && s->presence ? &*s->presence : &kDefaultPresence;
    // One description serves every node the pass mounts: most enter alike,
    // and their presence, most of its bytes, is copied only when it is
    // another than the last node's.
    MountDesc& desc = mount_desc_;
    desc.parent = node.parent ? std::optional(out_.nodes[*node.parent].node_id) : std::nullopt;
    desc.frame = frame;
    desc.radii = radii;
    desc.opacity = node.opacity;
    desc.same_presence = presence == mount_presence_;
    if (!desc.same_presence) {
      desc.presence = *presence;
      mount_presence_ = presence;
    }
    // A new child of a new parent enters with it.
    const bool parent_new = node.parent && had_scene_node_[*node.parent] == 0;
    const bool animate = !instant_ && !parent_new && unseen_[i] == 0;
    Scene& scene = records_.motion.scene;
    const std::uint32_t slot = is_new ? scene.mount_new(node.node_id, desc, animate, 0.0f)
                                      : scene.mount(node.node_id, desc, animate, 0.0f);
    note_list_row_entering(node);
    return slot;
  }

  // A list's new row whose enter motion began is looked at by the next
  // paint pass, which knows where it is drawn.
  void note_list_row_entering(const RetainedNode& node) {
    if (!node.parent || records_.lists.empty()) return;
    if (records_.motion.scene.presence_phase(node.node_id).phase != PresencePhase::Entering) return;
    ListEntry* list = records_.lists.find_entry(out_.nodes[*node.parent].path);
    if (list != nullptr) list->pending_presence.emplace_back(node.path);
  }

  // An element's own transition moves its opacity, else the node spring.
  void retarget_opacity(const RetainedNode& node, bool jump, Spring spring) {
    const std::optional<TransitionSpec>& own =
        node.semantics ? (*node.semantics)->transition : std::nullopt;
    if (own) {
      jump = jump || own->kind == TransitionSpec::kInstant;
      spring = Spring{own->duration, own->bounce};
    }
    retarget_channel(records_.motion.scene, node.node_id, prop::kOpacity,
                     static_cast<std::uint8_t>(ValueKind::Fraction), node.opacity, jump, 1.0f,
                     spring);
  }

  void retarget_radii(std::uint64_t id, const std::array<float, 4>& radii, bool jump,
                      Spring spring) {
    Scene& scene = records_.motion.scene;
    const auto kind = ValueKind::Radius;
    if (jump || spring == kJumpSpring) {
      scene.set_vec4(id, prop::kRadius, kind, radii);
    } else {
      scene.animate_vec4(id, prop::kRadius, kind, radii, spring.duration, spring.bounce);
    }
  }

  // A colour that did not change from the old node with the same id starts
  // no motion. `half` is the node spring's checked half duration; `slot`,
  // the node's scene slot; `untracked`, that slot while the store holds no
  // track for the node, kNone while it may.
  void retarget_colors(const RetainedNode& node, const RetainedNode* old, bool jump, Spring spring,
                       float half, std::uint32_t slot, std::uint32_t untracked) {
    if (untracked != kNone) {
      set_mounted_colors(node, untracked);
      return;
    }
    const NodeColors now = colors_of(node);
    const NodeColors before = old ? colors_of(*old) : NodeColors{};
    // The node has its scene node by now, so a colour channel, which reads
    // no base value, holds one exactly while the scene holds its track or
    // the colour its mount left at rest.
    const Scene& scene = records_.motion.scene;
    const std::uint64_t id = node.node_id;
    // Most nodes show few of the four colours and never had the others: a
    // colour neither shown nor held is done with here, asked once.
    const auto colour = [&](std::uint16_t channel, const std::optional<Color>& from,
                            const std::optional<Color>& to, Spring s) {
      const bool has = untracked == kNone && scene.has_track(slot, channel);
      // A colour that went away fades to transparent once it had a channel.
      if (!to && !has) return;
      retarget_color(ColorWrite{id, channel, untracked}, has, from, to, jump, s);
    };
    // Tracks and bindings live in the semantics record, which most nodes
    // lack: asked once for the node's three colours.
    const bool plain = !node.semantics;
    const auto own = [&](TrackProperty p) { return plain || !driven(node, p); };
    if (own(TrackProperty::FillColor))
      colour(prop_of(MotionChannel::FillColor), before.fill, now.fill, spring);
    if (own(TrackProperty::BorderColor))
      colour(prop_of(MotionChannel::BorderColor), before.border, now.border, spring);
    colour(prop_of(MotionChannel::PressColor), before.third, now.third, spring);
    if (own(TrackProperty::TextColor))
      colour(prop_of(MotionChannel::TextColor), before.text, now.text, Spring{half, spring.bounce});
  }

  // A node mounted now that the store holds no track for jumps, and holds
  // no colour yet: each colour it shows is written at once, together, and
  // one it does not show has nothing to fade from.
  void set_mounted_colors(const RetainedNode& node, std::uint32_t slot) {
    // Only a decoration or a text shows a colour: most nodes of a tree
    // hold neither and write none.
    if (!node.decor && !node.text) return;
    const NodeColors now = colors_of(node);
    std::array<ChannelColour, 4> shown;
    std::size_t count = 0;
    const bool plain = !node.semantics;
    const auto add = [&](std::optional<TrackProperty> driver, MotionChannel channel,
                         const std::optional<Color>& c) {
      if (c && (plain || !driver || !driven(node, *driver)))
        shown[count++] = ChannelColour{prop_of(channel), *c};
    };
    add(TrackProperty::FillColor, MotionChannel::FillColor, now.fill);
    add(TrackProperty::BorderColor, MotionChannel::BorderColor, now.border);
    add(std::nullopt, MotionChannel::PressColor, now.third);
    add(TrackProperty::TextColor, MotionChannel::TextColor, now.text);
    if (count != 0)
      records_.motion.scene.set_untracked_colours(slot, std::span(shown).first(count));
  }

  // `has`: whether the channel holds a value now.
  void retarget_color(const ColorWrite& write, bool has, const std::optional<Color>& before,
                      const std::optional<Color>& target, bool jump, Spring spring) {
    Scene& scene = records_.motion.scene;
    const auto [id, channel, untracked] = write;
    const Color goal = target.value_or(Color{});
    const Color from = before.value_or(Color{});
    if (has && before && lanes(from) == lanes(goal)) return;
    if (!has && !jump && !(spring == kJumpSpring) && lanes(from) == lanes(goal) && before) return;
    constexpr auto kind = ValueKind::Color;
    if (jump || spring == kJumpSpring) {
      if (untracked != kNone) {
        scene.set_untracked_color(untracked, channel, kind, goal);
      } else {
        scene.set_color(id, channel, kind, goal);
      }
      return;
    }
    if (!has) scene.set_color(id, channel, kind, from);
    scene.animate_color(id, channel, kind, goal, spring.duration, spring.bounce);
  }

  // Every scroll container of the new tree has a scroll state; a running
  // one is carried over by id.
  void keep_scroll_states() {
    if (!new_features_.has(NodeFeature::ScrollContainer)) return;
    for (const RetainedNode& node : out_.nodes) {
      if (!scrolls(node)) continue;
      ScrollState& state = records_.scroll.states.state(node.node_id);
      state.x_reversed = node.reversed_x;
      carry_scroll_phase(state.phase, **node.semantics);
    }
  }

  // A commit made instant to hide a secret again lets go of every
  // container's motion; an urgent one stops the vertical glides where they
  // stand, so the content it shows is not carried on by the old scroll.
  void carry_scroll_phase(ScrollPhase& phase, const Semantics& semantics) const {
    if (hides_secret_) {
      scroll_phase_step(phase, phase_event::Release{});
      scroll_phase_step(phase, phase_event::SetScrolling{false});
    }
    if (cx_.urgency == 3 && semantics.scroll_axes != ScrollAxes::Horizontal)
      scroll_phase_step(phase, phase_event::Halt{});
  }

  // Tracks go from old nodes to new ones, and restart in new ones.
  void carry_tracks() {
    if (!old_features_.has(NodeFeature::StateTracks) &&
        !new_features_.has(NodeFeature::StateTracks))
      return;
    const TrackCarry carry{records_.motion.scene, cx_.urgency};
    // A first commit's new list is not indexed for a carry that has no
    // old node to look up.
    if (records_.tree.nodes.empty()) {
      restart_state_tracks(carry, out_.nodes);
      return;
    }
    carry_state_tracks(carry, records_.tree.nodes, out_.nodes, new_list_index());
  }

  // The new list's own index, made the first time a pass needs it where
  // the old tree's table answered the lookups; the table's answers stand.
  const IdIndex& new_list_index() {
    if (!new_list_indexed_) {
      new_index_ = index_by_id(out_.nodes, records_.commit.state.ids.next_id, nullptr).first;
      new_list_indexed_ = true;
    }
    return new_index_;
  }

  void leave_old_nodes() {
    indexes_current_ = all_survive_ && indexes_hold_for(records_.tree, out_.nodes,
                                                        out_.reuse_records, ids_at_old_indexes_);
    std::vector<RetainedNode> old = std::exchange(records_.tree.nodes, {});
    // The new list is the tree's as its lay-out left it, unless exits join
    // it.
    records_.commit.laid_texts =
        all_survive_ && out_.visits ? std::optional(out_.visits->laid) : std::nullopt;
    if (all_survive_) {
      // What the commit moved over belongs to the new list now; what is
      // left is released, all but the placeholders the next flatten may
      // fill again.
      make_spare_around(old, joined_runs());
      records_.tree.spare_nodes = std::move(old);
      records_.commit.state.placeholders.hand_over();
      return;
    }
    records_.commit.state.placeholders.drop();
    std::vector<RetainedNode> removed;
    const ExitPass pass{records_.motion.scene, cx_.urgency, instant_, out_.nodes.size(),
                        &records_.lists};
    apply_exits(pass, out_.nodes, std::move(old), removed);
    for (const RetainedNode& gone : removed)
      release_departed(gone);
  }

  // A node that departs for good gives up its hover, and a hovered one
  // hears that once.
  void release_departed(const RetainedNode& gone) {
    records_.motion.presence.erase(gone.node_id);
    records_.motion.scene.remove(gone.node_id);
    if (hover_release_node(records_.pointer.state, gone)) {
      records_.input.input_queue.push_back(
          QueuedInput{input::HoverChange{std::string(gone.path), false},
                      std::chrono::steady_clock::now(), false});
    }
  }

  void swap_lists() { records_.tree.nodes = std::move(out_.nodes); }

  // Every node runs on its clock before its motion starts or retargets, so
  // that what it starts runs at its rate. While no element scales its
  // motion, and none did at the last commit, every node keeps the scene's
  // own clock.
  void clock_new_nodes() {
    clocked_ = records_.motion.any_clock_rate ||
               (new_features_.has(NodeFeature::ClockRate) && declares_clock_rate(out_.nodes));
    if (clocked_)
      update_clock_rates(records_.motion.scene, records_.paint.loops, out_.nodes, clock_rates_,
                         false);
  }

  // The nodes the exits appended still run at their parents' rates.
  void clock_leaving_nodes() {
    if (!clocked_) return;
    update_clock_rates(records_.motion.scene, records_.paint.loops, out_.nodes, clock_rates_, true);
    records_.motion.any_clock_rate = std::any_of(clock_rates_.begin(), clock_rates_.end(),
                                                 [](float rate) { return rate != 1.0f; });
  }

  // The loops the tree declares, once per commit. Under reduced motion a
  // loop runs at a short fixed period; urgent input and reduced motion
  // pause sequences on their end state.
  void sync_loops() {
    const bool reduced = records_.motion.reduced_motion != 0;
    std::vector<LoopSpec> shortened;
    std::vector<LoopElement> elements;
    // With no loop kept and none declared (as the summary just gathered
    // says) the registry only moves its clock on: the list of every node is
    // made only while a loop is in play.
    if (!records_.paint.loops.loops.empty() ||
        tree_features(records_.tree).has(NodeFeature::Loop)) {
      if (reduced) shortened.reserve(records_.tree.nodes.size());
      elements.reserve(records_.tree.nodes.size());
      for (const RetainedNode& node : records_.tree.nodes) {
        const LoopSpec* spec = declared_loop(node);
        if (spec && reduced) {
          spec = &shortened.emplace_back(*spec);
          shortened.back().period = kReducedLoopPeriod;
        }
        elements.push_back(LoopElement{node.node_id, spec});
      }
    }
    const LoopRegistry::SyncClocks clocks{records_.motion.time, records_.motion.clock,
                                          records_.motion.time_scale};
    const LoopRegistry::SyncFlags flags{.per_element_clock = records_.motion.any_clock_rate,
                                        .freeze_sequences = cx_.urgency == 3 || reduced};
    records_.paint.loops.sync_elements(elements, records_.motion.scene.store(), clocks, flags);
    // An element that left for good takes its loop state with it; one that
    // is still leaving keeps it until its exit ends.
    commit::keep_live_ids(records_.paint.loops.loops, records_.tree.node_ids);
  }

  // Texts that reveal their words take up what they gained since the last
  // commit; an element that stopped declaring a reveal, or left, forgets
  // it. An instant commit and reduced motion show new text at once.
  void step_reveals() {
    LoopRegistry& loops = records_.paint.loops;
    std::unordered_set<std::uint64_t> revealing;
    const RevealFlags flags{.restart = false,
                            .show = instant_ || records_.motion.reduced_motion != 0};
    // The summary just gathered says whether a text reveals its words.
    if (tree_features(records_.tree).has(NodeFeature::TextReveal)) {
      for (const RetainedNode& node : records_.tree.nodes) {
        if (!reveals_words(node)) continue;
        revealing.insert(node.node_id);
        step_reveal(loops, node.node_id, (*node.text)->text, reveal_fade(node), flags,
                    records_.motion.scene.store());
      }
    }
    if (!loops.reveals.empty()) commit::keep_live_ids(loops.reveals, revealing);
  }

  // The runs the commit took over whole stand where it put them unless an
  // exit was merged into the list.
  std::span<const ReuseRecord> carried_runs() const {
    if (!all_survive_) return {};
    return out_.reuse_records;
  }

  // The runs for the passes that join the moved ones among them themselves
  // (`ids_stand_at_old_indexes`, `make_spare_around`) or ask which nodes
  // they cover (`outside_kept_runs`, `unseen_pass_due`), which then find
  // their answers without reading every run: the summary's, joined
  // already, when there are any. Those are there only when every run lies
  // inside both lists, where no start plus count wraps: a stretch of moved
  // runs that follow one another is then the same joined once or twice,
  // and the joined runs cover the nodes the runs do.
  [[nodiscard]] std::span<const ReuseRecord> joined_runs() const {
    if (summary_runs_.empty()) return out_.reuse_records;
    return summary_runs_;
  }

  // The texts of the new list that any lay-out wrote since the last apply,
  // when the commit's one lay-out tells them all.
  std::optional<std::span<const std::uint32_t>> laid_since_apply() const {
    if (!all_survive_ || !out_.visits || !out_.visits->first_since_apply) return std::nullopt;
    return std::span<const std::uint32_t>(out_.visits->laid.texts);
  }

  // The carried runs as the tree's summary takes them.
  std::span<const ReuseRecord> carried_summary_runs() const {
    if (!all_survive_) return {};
    return summary_runs_;
  }

  // The memoised runs of the new list, for the next commit to take over.
  void record_memo() {
    commit::record_memo_runs(records_.commit.state.memo, records_.tree.nodes,
                             out_.memo_runs ? &*out_.memo_runs : nullptr, out_.reuse_records);
  }

  // A list that left the tree for good leaves the list table: the remount
  // serves a frame only when it finds every list of the table in the tree.
  void forget_gone_lists() {
    std::erase_if(records_.lists.entries(),
                  [&](const auto& entry) { return !records_.tree.path_ids.contains(entry.first); });
  }

  void refresh_indexes() {
    if (walk_) {
      walk_->index.finish();
    } else if (!indexes_current_) {
      refill_indexes(records_.tree, records_.commit.state.ids);
    }
    // Only the exits leave nodes in the tree detached: while every node
    // survives the list is the new one, whose features tell.
    if (!all_survive_ || new_features_.has(NodeFeature::Detached)) {
      for (const RetainedNode& n : records_.tree.nodes)
        if (n.detached) records_.motion.presence.set(n.node_id, PresenceState::Exiting);
    }
    records_.commit.mounted = true;
    records_.commit.last_scale = records_.metrics.scale_factor;
    records_.commit.last_node_count = records_.tree.nodes.size();
  }

  void end_layout_frame() {
    std::vector<RetainedNode>& nodes = records_.tree.nodes;
    out_.store.end_frame(out_.root_slot, [&](std::uint32_t owner, std::uint32_t slot) {
      if (owner < nodes.size()) nodes[owner].layout_index = slot;
      // The spare list's placeholders hold the slots as they were.
      records_.commit.state.placeholders.drop();
    });
    records_.layout = std::move(out_.store);
  }

  const ApplyCx& records_;
  AppView& view_;
  CommitOutput& out_;
  const HandlerCx& cx_;
  bool first_ = false;
  bool instant_ = false;
  bool hides_secret_ = false;
  // What the old and the new list hold.
  NodeFeatures old_features_;
  NodeFeatures new_features_;
  // The carried runs joined for the summary's passes, as `summary_runs`
  // finds them.
  std::vector<ReuseRecord> summary_runs_;
  bool all_survive_ = true;
  // The new list holds the old list's ids in the old order.
  bool same_ids_ = false;
  // The old tree's id table puts each new node's id at its own index.
  bool ids_at_old_indexes_ = false;
  // Some id stands twice in the new list.
  bool new_ids_repeat_ = false;
  // The tree's id, path and key tables already index the new list.
  bool indexes_current_ = false;
  // Set while a first commit's walk fills the tree's tables.
  std::optional<WalkFills> walk_;
  // Whether this commit set the nodes' clocks, and each node's rate.
  bool clocked_ = false;
  std::vector<float> clock_rates_;
  // Filled only once a pass needs it where the old tree's id table
  // serves (`index_new_list`).
  IdIndex new_index_;
  bool new_list_indexed_ = false;
  // Filled only when the id order changed.
  IdIndex old_index_;
  // The old list's first node of each id: the new list's index while the
  // ids did not move, none while the old tree's table serves.
  const IdIndex* old_ids_ = &new_index_;
  std::vector<std::uint8_t> had_scene_node_;
  // The last spring a node declared, and its checked half duration.
  Spring checked_spring_ = kJumpSpring;
  float checked_half_ = kJumpSpring.duration;
  // The description the pass mounts its nodes with, and the presence it
  // holds a copy of.
  MountDesc mount_desc_;
  const PresenceDesc* mount_presence_ = nullptr;
  // Each growing row's growth shift before and after this commit's growth
  // pass.
  GrowthMap<float> shifts_before_;
  GrowthMap<float> shifts_after_;
  std::vector<std::uint8_t> unseen_;
  RowStates row_states_;
  std::vector<LandingHold> holds_;
  // How far each parent's content moved within it, by the parent's index,
  // and whether the last content slide placed its node's frame.
  GrowthMap<float> content_moves_;
  bool slide_placed_ = false;
};

}  // namespace

float checked_half_duration(Spring spring) {
  if (spring == kJumpSpring) return kJumpSpring.duration;
  const float half = std::isnan(spring.duration) ? 0.1f : std::max(spring.duration * 0.5f, 0.1f);
  tarn::check_spring(half, spring.bounce);
  return half;
}

Spring marked_layout_spring(Spring spring) {
  if (spring == kJumpSpring) return spring;
  const Spring out{spring.duration * 0.78f, spring.bounce};
  tarn::check_spring(out.duration, out.bounce);
  return out;
}

namespace {

bool secure(const RetainedNode& node) {
  return node.text && (*node.text)->secure != 0;
}

bool revealed(const RetainedNode& node) {
  return (*node.text)->extras && (*(*node.text)->extras)->reveal != 0;
}

}  // namespace

bool shows_secret(const RetainedNode& node) {
  return secure(node) && revealed(node);
}

bool declares_loop(const RetainedNode& node) {
  return node.semantics && (*node.semantics)->loop;
}

bool reveals_words(const RetainedNode& node) {
  return reveal_fade(node) > 0.0f;
}

bool hides_revealed_secret(std::span<const RetainedNode> old_nodes,
                           std::span<const RetainedNode> new_nodes) {
  std::unordered_set<std::uint64_t> shown;
  for (const RetainedNode& n : old_nodes)
    if (shows_secret(n)) shown.insert(n.node_id);
  if (shown.empty()) return false;
  return std::ranges::any_of(new_nodes, [&](const RetainedNode& n) {
    return secure(n) && !revealed(n) && shown.contains(n.node_id);
  });
}

bool commit_is_instant(bool first_commit, std::uint8_t urgency) {
  return first_commit || (urgency >= 1 && urgency <= 3);
}

float whole_pixel_extent(float extent, float scale) {
  return std::max(std::ceil(extent * scale - 0.001f) / scale, 1.0f);
}

std::optional<float> content_height_request(float height, float scale,
                                            std::optional<float> last_request,
                                            float window_height) {
  const float h = whole_pixel_extent(height, scale);
  if (h == last_request.value_or(window_height)) return std::nullopt;
  return h;
}

PresenceDesc default_presence() {
  PresenceDesc d;
  d.enter_spring = SpringDesc{0.3f, 0.0f};
  d.exit_spring = SpringDesc{0.24f, 0.0f};
  d.enter.opacity = 0.0f;
  d.exit.opacity = 0.0f;
  return d;
}

void retarget_channel(Scene& scene, std::uint64_t owner, std::uint16_t channel, std::uint8_t kind,
                      float target, bool jump, float resting, Spring spring) {
  const auto value_kind = static_cast<ValueKind>(kind);
  if (jump || spring == kJumpSpring) {
    scene.set_scalar(owner, channel, value_kind, target);
    return;
  }
  const std::optional<float> goal = scene.store().goal_scalar(owner, channel);
  if (goal && std::fabs(*goal - target) <= 0.001f) return;
  if (!scene.has_channel(owner, channel)) scene.set_scalar(owner, channel, value_kind, resting);
  scene.animate_scalar(owner, channel, value_kind, target, spring.duration, spring.bounce);
}

void apply(const ApplyCx& records, AppView& view, CommitOutput output, const HandlerCx& cx) {
  PhaseTimer timer(CommitPhase::Apply);
  ApplyPass(records, view, output, cx).run();
}

}  // namespace tarn::commit
