#include "tarn/runtime/layout_read/layout_events.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/fx_hash.h"
#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/interaction/input_queue.h"
#include "tarn/runtime/layout_read/layout_read.h"
#include "tarn/runtime/layout_read/layout_read_record.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/apply_growth_state.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {
namespace {

// The channels whose tracks keep an element from being at rest: frame,
// offset, scale, rotation, presence, travel, press scale and typed scale.
constexpr std::array<PropId, 8> kPlacementChannels = {1, 2, 3, 4, 10, 11, 79, 89};

// Drops the events of kind `E` queued before `waiting` whose path was
// reported again since, so the newest report replaces an older one still
// waiting. A pass queues at most one report a node, so only the older
// events need looking at, and they are looked at once however many nodes
// reported: dropping them report by report scanned the growing queue each
// time.
template <class E>
void drop_replaced(std::vector<QueuedInput>& queue, std::size_t waiting) {
  const auto older_end = queue.begin() + static_cast<std::ptrdiff_t>(waiting);
  const auto holds = [](const QueuedInput& q) { return std::holds_alternative<E>(q.event); };
  if (std::none_of(queue.begin(), older_end, holds)) return;
  std::unordered_set<std::string_view> reported;
  for (auto it = older_end; it != queue.end(); ++it)
    if (const E* e = std::get_if<E>(&it->event)) reported.insert(e->path.view());
  const auto kept = std::remove_if(queue.begin(), older_end, [&](const QueuedInput& q) {
    const E* e = std::get_if<E>(&q.event);
    return e != nullptr && reported.contains(e->path.view());
  });
  queue.erase(kept, older_end);
}

// A node's entry moved out of the last report's map, or an empty handle.
// Moving entries from the last report's map into the new one allocates
// nothing, so a frame at rest reports without a heap block per node.
template <class Map>
typename Map::node_type take_entry(Map& old, std::uint64_t id) {
  const auto found = old.find(id);
  return found == old.end() ? typename Map::node_type{} : old.extract(found);
}

// Stores `value` for the node, in its old entry when there is one.
template <class Map>
void keep_entry(Map& memory, typename Map::node_type entry, std::uint64_t id,
                const typename Map::mapped_type& value) {
  if (entry.empty()) {
    memory.emplace(id, value);
    return;
  }
  entry.mapped() = value;
  memory.insert(std::move(entry));
}

bool scroll_at_rest(const ScrollState& s) {
  return !(s.fling_speed > 0.0f) && !s.phase.smooth();
}

bool drawn_at_rest(const LayoutEventCx& cx, std::uint32_t index) {
  for (std::optional<std::size_t> at = index; at;) {
    const RetainedNode& node = cx.tree.nodes[*at];
    const std::uint32_t slot = cx.motion.scene.slot_of(node.node_id);
    if (slot != kNone && std::ranges::any_of(kPlacementChannels, [&](PropId channel) {
          return cx.motion.scene.has_track(slot, channel);
        }))
      return false;
    if (const auto growth = cx.motion.growth_followers.find(node.node_id);
        growth != cx.motion.growth_followers.end() && !row_follower_settled(growth->second))
      return false;
    if (const ScrollState* state = cx.states.find(node.node_id); state && !scroll_at_rest(*state))
      return false;
    if (const std::optional<std::size_t> target = anchor_target(cx.tree.nodes, *at)) {
      at = target;
    } else {
      at = node.parent;
    }
  }
  return true;
}

Rect drawn_signature(const RetainedTree& tree, std::uint32_t index) {
  float s = 1.0f;
  for (std::optional<std::uint32_t> at = index; at; at = tree.nodes[*at].parent)
    s *= tree.nodes[*at].scale;
  const auto [x0, y0, x1, y1] = tree.nodes[index].laid_rect;
  return Rect{s * x0, s * y0, s * (x1 - x0), s * (y1 - y0)};
}

// Whether the exit table is current and was filled without a node
// leaving: then no node need ask it.
bool none_leaving(const LayoutEventCx& cx) {
  const ExitCache& exits = cx.paint.exit_cache;
  return exits.none && exits.current(cx.paint.frame_counter, cx.tree.nodes.size());
}

// What this pass reads, while it can be told: the tree was summarised as
// it stands and the exit table, current, lists no node leaving.
std::optional<LayoutReportInputs> report_inputs(const LayoutEventCx& cx, std::uint64_t applies) {
  const RetainedTree& tree = cx.tree;
  if (tree.summary.stamp == 0 || tree.summary.node_count != tree.nodes.size() ||
      !none_leaving(cx)) {
    return std::nullopt;
  }
  return LayoutReportInputs{tree.summary.stamp,       applies,
                            cx.states.offsets_hash(), cx.metrics.window_position,
                            cx.metrics.scale_factor,  cx.metrics.logical_width,
                            cx.metrics.logical_height};
}

// Each node placed where its layout put it (none anchored), none kept
// leaving, and each id held once.
bool plain_tree(const RetainedTree& tree) {
  const NodeFeatures features = tree.summary.features;
  return !features.has(NodeFeature::Anchored) && !features.has(NodeFeature::Detached) &&
         tree.node_ids.size() == tree.nodes.size();
}

// Whether the tree changed once between the passes, by one apply over the
// list the last pass read, with the offsets and the window as they were:
// every apply gathers the summary again, and so does every other change of
// the list.
bool one_apply_apart(const LayoutReportInputs& last, const LayoutReportInputs& now) {
  LayoutReportInputs moved = last;
  moved.summary_stamp += 1;
  moved.applies += 1;
  return moved == now;
}

// Where the reporting nodes are drawn, in window points. The rows of a list
// report side by side under one parent, and a node that is not anchored
// is drawn shifted as its parent's other such children are: the shift is
// found once for them rather than by climbing from each. In a tree whose
// summary found no anchor, no node's anchor is looked for.
class ReporterRects {
 public:
  ReporterRects(const LayoutEventCx& cx, bool anchors) : cx_(cx), anchors_(anchors) {}

  [[nodiscard]] Rect of(std::uint32_t i) {
    const std::span<const RetainedNode> nodes = cx_.tree.nodes;
    const RetainedNode& node = nodes[i];
    const bool moves_with_siblings =
        i != 0 && node.parent && (!anchors_ || node.anchor() == nullptr);
    if (!moves_with_siblings || !held_ || parent_ != *node.parent) {
      const Point shift =
          drawn_shift(nodes, &cx_.states, i, cx_.metrics.logical_width, cx_.metrics.logical_height);
      if (!moves_with_siblings) return placed(node, shift);
      held_ = true;
      parent_ = *node.parent;
      shift_ = shift;
    }
    return placed(node, shift_);
  }

 private:
  static Rect placed(const RetainedNode& node, Point shift) {
    return Rect{node.laid_rect[0] + shift.x, node.laid_rect[1] + shift.y, node.size.x, node.size.y};
  }

  const LayoutEventCx& cx_;
  bool anchors_;
  // Whether `shift_` is held for the children of `parent_`.
  bool held_ = false;
  std::uint32_t parent_ = 0;
  Point shift_;
};

// The last pass's reports, looked up by node: each lookup tries first the
// report after the one found last, so that a pass over a tree that kept
// its shape reads them straight through; an index of them is made when a
// node is found out of that order.
class LastReports {
 public:
  explicit LastReports(std::span<const ReportedRect> reports) : reports_(reports) {}

  // Inlined into both passes, as every reporter of a full pass asks.
  [[nodiscard, gnu::always_inline]] const ReportedRect* find(std::uint64_t id) {
    if (next_ < reports_.size() && reports_[next_].node_id == id) return &reports_[next_++];
    if (!index_) {
      index_.emplace();
      index_->reserve(reports_.size());
      for (std::size_t at = 0; at < reports_.size(); ++at)
        index_->emplace(reports_[at].node_id, at);
    }
    const auto found = index_->find(id);
    if (found == index_->end()) return nullptr;
    next_ = found->second + 1;
    return &reports_[found->second];
  }

 private:
  std::span<const ReportedRect> reports_;
  std::size_t next_ = 0;
  std::optional<std::unordered_map<std::uint64_t, std::size_t, base::FxIdHash>> index_;
};

// The pass's new memory, written over the last one while the pass finds
// each node at the place the last one held it, as a pass over a tree that
// kept its shape does: the entries are then overwritten where they were
// just read, and no second list is written. From the first node found
// elsewhere, or not at all, the entries go to a list of their own.
class NextMemory {
 public:
  NextMemory(std::vector<ReportedRect>& memory, std::size_t reporters)
      : memory_(memory), reporters_(reporters) {}

  void keep(const ReportedRect* was, const ReportedRect& entry) {
    if (!apart_ && was != nullptr && was == memory_.data() + in_place_) {
      memory_[in_place_++].rect = entry.rect;
      return;
    }
    if (!apart_) {
      apart_ = true;
      written_.reserve(reporters_);
      written_.assign(memory_.begin(), memory_.begin() + static_cast<std::ptrdiff_t>(in_place_));
    }
    written_.push_back(entry);
  }

  // Nodes that left or stopped reporting since the last pass forget theirs.
  void finish() {
    if (apart_) {
      memory_ = std::move(written_);
    } else {
      memory_.resize(in_place_);
    }
  }

 private:
  std::vector<ReportedRect>& memory_;
  std::size_t reporters_;
  // The entries written in place, from the first.
  std::size_t in_place_ = 0;
  // Whether the entries went to a list of their own, `written_`.
  bool apart_ = false;
  std::vector<ReportedRect> written_;
};

// A reporter's report against its last entry: an event when it moved past
// half a point from it or has none, and the entry it keeps.
class ReportWriter {
 public:
  ReportWriter(const LayoutEventCx& cx, bool quiet, bool screen)
      : cx_(cx),
        quiet_(quiet),
        screen_(screen),
        origin_(screen ? cx.metrics.window_position : Point{}),
        s_(screen ? cx.metrics.scale_factor : 1.0f) {}

  // Inlined into both passes, as every reporter of a full pass reports.
  [[nodiscard, gnu::always_inline]] ReportedRect report(const RetainedNode& node, const Rect& r,
                                                        const ReportedRect* was) {
    const Rect reported{origin_.x + s_ * r.x, origin_.y + s_ * r.y, s_ * r.width, s_ * r.height};
    if (quiet_) return {node.node_id, reported};
    // Small drifts add up until they pass half a point from the last report.
    if (was != nullptr && within_half(was->rect, reported)) return {node.node_id, was->rect};
    if (screen_) {
      queue_input_event(cx_.queue, input::ScreenLayout{node.path, reported});
    } else {
      queue_input_event(cx_.queue, input::LayoutTransform{node.path, reported});
    }
    queued_ = true;
    return {node.node_id, reported};
  }

  [[nodiscard]] bool queued() const { return queued_; }

 private:
  const LayoutEventCx& cx_;
  bool quiet_;
  bool screen_;
  Point origin_;
  float s_;
  bool queued_ = false;
};

// The positions among `reporters`, [from, to), of a run's reporters.
struct HeldPositions {
  std::size_t from = 0;
  std::size_t to = 0;
};

// The positions of the kept runs' reporters, when each holds there the
// entry the last pass wrote for it: the last pass, with nobody leaving,
// wrote an entry for every reporter of the list, in list order, and a kept
// run's reporters were its old nodes' reporters, one after another in
// both lists. With each id held once in each list, the entry of the run's
// first reporter found at its position puts every entry of the run at
// its reporter's. Runs whose positions hold less than half the entries are
// not worth it: none then.
std::optional<std::vector<HeldPositions>> held_positions(const RetainedTree& tree,
                                                         std::span<const std::uint32_t> reporters,
                                                         std::span<const ReportedRect> memory,
                                                         std::span<const KeptNodes> kept) {
  if (memory.size() != reporters.size()) return std::nullopt;
  std::vector<HeldPositions> held;
  std::size_t count = 0;
  for (const KeptNodes& run : kept) {
    const auto at = [&](std::uint64_t index) {
      return static_cast<std::size_t>(std::ranges::lower_bound(reporters, index) -
                                      reporters.begin());
    };
    const HeldPositions p{at(run.start), at(run.start + run.count)};
    if (p.from == p.to) continue;
    if (!held.empty() && p.from < held.back().to) return std::nullopt;
    if (memory[p.from].node_id != tree.nodes[reporters[p.from]].node_id) return std::nullopt;
    held.push_back(p);
    count += p.to - p.from;
  }
  if (2 * count < reporters.size()) return std::nullopt;
  return held;
}

// The reports of a pass after one apply. A kept reporter's id, laid box
// and path are its old node's; so are its ancestors' ids, which follow
// from their paths, and with the offsets as they were and no node anchored
// in either tree it is drawn where the last pass found it. That pass left
// its entry within half a point of that place, so a full pass would queue
// nothing for it and keep its entry as it stands: only the other reporters
// are looked at, at their positions, each against the entry of its id
// among the others' (with each id held once, no kept reporter's entry can
// be its). None when the positions cannot be told.
std::optional<bool> report_beside_kept(const LayoutEventCx& cx,
                                       std::span<const std::uint32_t> reporters,
                                       std::vector<ReportedRect>& memory,
                                       std::span<const KeptNodes> kept, ReportWriter& writer) {
  const std::optional<std::vector<HeldPositions>> held =
      held_positions(cx.tree, reporters, memory, kept);
  if (!held) return std::nullopt;
  std::vector<std::size_t> others;
  std::size_t at = 0;
  for (const HeldPositions& p : *held) {
    for (; at < p.from; ++at)
      others.push_back(at);
    at = p.to;
  }
  for (; at < reporters.size(); ++at)
    others.push_back(at);
  std::vector<ReportedRect> others_last;
  others_last.reserve(others.size());
  for (const std::size_t p : others)
    others_last.push_back(memory[p]);
  LastReports last(others_last);
  ReporterRects rects(cx, false);
  for (const std::size_t p : others) {
    const std::uint32_t i = reporters[p];
    memory[p] = writer.report(cx.tree.nodes[i], rects.of(i), last.find(cx.tree.nodes[i].node_id));
  }
  return writer.queued();
}

}  // namespace

bool report_layout_changes(const LayoutEventCx& cx, bool quiet, bool screen,
                           const AppliedChange& applied) {
  const RetainedTree& tree = cx.tree;
  auto& memory = screen ? cx.record.layout_events.screen : cx.record.layout_events.layout;
  // A pass over what the last one read reports nothing and changes no entry.
  auto& last_inputs =
      screen ? cx.record.layout_events.screen_inputs : cx.record.layout_events.layout_inputs;
  std::optional<LayoutReportInputs> inputs = report_inputs(cx, applied.applies);
  if (inputs && inputs == last_inputs) return false;
  auto& last_plain =
      screen ? cx.record.layout_events.screen_plain : cx.record.layout_events.layout_plain;
  const bool plain = inputs && plain_tree(tree);
  // A quiet pass overwrites the entries a drift left behind, kept or not.
  const bool after_one_apply = !quiet && plain && last_plain && last_inputs &&
                               one_apply_apart(*last_inputs, *inputs) && applied.kept;
  last_inputs = std::move(inputs);
  last_plain = plain;
  // Most frames have no node leaving, and then no reporter asks.
  const bool nobody_leaves = none_leaving(cx);
  // Only nodes with a layout handler of the pass's kind can report; the
  // tree's summary lists them.
  std::vector<std::uint32_t> walked;
  const std::span<const std::uint32_t> reporters =
      screen
          ? summary_nodes(tree.summary, tree.summary.screen_reporters,
                          std::span<const RetainedNode>(tree.nodes), reports_screen_layout, walked)
          : summary_nodes(tree.summary, tree.summary.layout_reporters,
                          std::span<const RetainedNode>(tree.nodes), reports_layout, walked);
  const std::size_t waiting = cx.queue.size();
  ReportWriter writer(cx, quiet, screen);
  std::optional<bool> queued;
  if (after_one_apply && !reporters.empty()) {
    const std::span<const KeptNodes> kept = applied.kept();
    queued = report_beside_kept(cx, reporters, memory, kept, writer);
  }
  if (!queued) {
    const bool anchors = tree.summary.node_count != tree.nodes.size() ||
                         tree.summary.features.has(NodeFeature::Anchored);
    ReporterRects rects(cx, anchors);
    // With no report kept, as on a first frame, every reporter reports: the
    // queue, grown an event at a time, would move its events again and
    // again.
    if (!quiet && memory.empty()) cx.queue.reserve(waiting + reporters.size());
    LastReports last(memory);
    NextMemory next(memory, reporters.size());
    for (const std::uint32_t i : reporters) {
      if (!nobody_leaves && node_in_exit(tree, cx.motion, cx.paint, i)) continue;
      const RetainedNode& node = tree.nodes[i];
      const ReportedRect* was = last.find(node.node_id);
      next.keep(was, writer.report(node, rects.of(i), was));
    }
    next.finish();
    queued = writer.queued();
  }
  if (screen) drop_replaced<input::ScreenLayout>(cx.queue, waiting);
  return *queued;
}

bool report_drawn_layouts(const LayoutEventCx& cx) {
  const RetainedTree& tree = cx.tree;
  LayoutReadRecord& layout_read = cx.record;
  if (!layout_read.layout_observer && layout_read.layout_events.drawn.empty()) return false;
  auto old = std::exchange(layout_read.layout_events.drawn, {});
  auto& memory = layout_read.layout_events.drawn;
  memory.reserve(old.size());
  bool queued = false;
  const std::size_t waiting = cx.queue.size();
  const auto queue_drawn = [&](const RetainedNode& node, const Rect& painted, bool moved_only) {
    queue_input_event(cx.queue, input::DrawnLayoutTransform{node.path, painted, moved_only});
    queued = true;
  };
  for (std::uint32_t i = 0; i < tree.nodes.size() && i < cx.paint.painted.size(); ++i) {
    const RetainedNode& node = tree.nodes[i];
    if (!node.handler_slots().on_drawn_layout_tx || node_in_exit(tree, cx.motion, cx.paint, i))
      continue;
    auto last = take_entry(old, node.node_id);
    if (!drawn_at_rest(cx, i)) {
      if (!last.empty()) memory.insert(std::move(last));
      continue;
    }
    const DrawnLayout now{cx.paint.painted[i].rect, drawn_signature(tree, i)};
    if (last.empty()) {
      if (!cx.read_silence) queue_drawn(node, now.painted, false);
    } else if (within_half(now.painted, last.mapped().painted)) {
      memory.insert(std::move(last));
      continue;
    } else if (within_half(now.signature, last.mapped().signature)) {
      queue_drawn(node, now.painted, true);
    } else if (!cx.read_silence) {
      queue_drawn(node, now.painted, false);
    }
    keep_entry(memory, std::move(last), node.node_id, now);
  }
  drop_replaced<input::DrawnLayoutTransform>(cx.queue, waiting);
  return queued;
}

bool report_visibility(const LayoutEventCx& cx) {
  const RetainedTree& tree = cx.tree;
  LayoutReadRecord& layout_read = cx.record;
  if (!layout_read.layout_observer && layout_read.layout_events.visible.empty()) return false;
  const float top = layout_read.viewport_band
                        ? layout_read.viewport_band->top - layout_read.viewport_band->offset
                        : 0.0f;
  const float band_height = layout_read.viewport_band && layout_read.viewport_band->height > 0.0f
                                ? layout_read.viewport_band->height
                                : cx.metrics.logical_height;
  const float width = cx.metrics.logical_width;
  auto old = std::exchange(layout_read.layout_events.visible, {});
  layout_read.layout_events.visible.reserve(old.size());
  bool queued = false;
  const std::size_t waiting = cx.queue.size();
  for (std::uint32_t i = 0; i < tree.nodes.size() && i < cx.paint.painted.size(); ++i) {
    const RetainedNode& node = tree.nodes[i];
    if (!node.handler_slots().on_visible || node_in_exit(tree, cx.motion, cx.paint, i)) continue;
    const Rect& r = cx.paint.painted[i].rect;
    const float y = r.y - top;
    // fmin and fmax pass over a NaN operand.
    const float seen_x = std::fmin(width, r.x + r.width) - std::fmax(0.0f, r.x);
    const float seen_y = std::fmin(band_height, y + r.height) - std::fmax(0.0f, y);
    const bool visible =
        seen_x > 0.0f && seen_y > 0.0f &&
        seen_x * seen_y >= 0.5f * std::min(width * band_height, r.width * r.height);
    auto last = take_entry(old, node.node_id);
    const bool unchanged = !last.empty() ? last.mapped() == visible : !visible;
    keep_entry(layout_read.layout_events.visible, std::move(last), node.node_id, visible);
    if (unchanged) continue;
    queue_input_event(cx.queue, input::Visible{node.path, visible});
    queued = true;
  }
  drop_replaced<input::Visible>(cx.queue, waiting);
  return queued;
}

}  // namespace tarn
