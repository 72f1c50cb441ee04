#include "tarn/runtime/paint/keep/in_place.h"

#include <algorithm>
#include <span>

#include "tarn-motion/scene/scene.h"
#include "tarn-text/context.h"
#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/follow_order.h"
#include "tarn/runtime/paint/keep/decision.h"
#include "tarn/runtime/paint/keep/keep.h"
#include "tarn/runtime/paint/keep/list_copy.h"
#include "tarn/runtime/paint/keep/node_keys.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/slide.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn {

bool keep_copies_unvisited(const PaintCx& px, const KeepFrame& frame,
                           std::span<const NodeTextRange> selection, bool cache_layers) {
  const KeepState& keep = px.paint.pass.keep;
  const PaintKeepInputs& in = px.paint.keep;
  const UnvisitedAsk ask{
      .reuse_allowed = keep.reuse_allowed,
      .recording = keep.recording,
      .rows_in_place = frame.rows_in_place,
      .took_whole = frame.took_whole,
      .scene_changed_all = frame.scene_changed_all,
      .selection = !selection.empty(),
      .held = !in.held_values.empty() || !in.held_ids[0].empty() || !in.held_ids[1].empty() ||
              !in.layers.empty(),
      .loops = !px.paint.loops.loops.empty() || !px.paint.loops.reveals.empty(),
      .scales_settle =
          !px.paint.scale_settle.empty() || !px.paint.content.scaled_texts.last_scaled.empty(),
      .sticky = px.scroll.sticky.on,
      .rows_grow = !px.paint.pass.growth.at_defaults,
      .flights = !px.motion.flights.entries.empty(),
      .follows_order = follows_paint_order(px),
      .cache_layers = cache_layers,
  };
  return decide_unvisited(ask) == KeepDecision::CopyUnvisited;
}

namespace {

// Whether the runs, in index order, hold every node from `start` to `end`.
bool in_carried_runs(std::span<const RootedRun> runs, std::uint32_t start, std::uint32_t end) {
  auto run =
      std::ranges::upper_bound(runs, start, {}, [](const RootedRun& r) { return r.nodes.start; });
  if (run == runs.begin()) return false;
  --run;
  for (std::uint32_t at = start; at < end; at = run->nodes.end, ++run) {
    if (run == runs.end() || run->nodes.start > at || run->nodes.end <= at) return false;
  }
  return true;
}

// Whether kept nodes, their rows in place, may be copied without a visit:
// what holds for the whole of a pass is asked once, and each row only its
// own questions, since a run of rows asks them once a row.
class UnvisitedRows {
 public:
  UnvisitedRows(const PaintCx& px, const KeepFrame& frame, std::span<const std::uint64_t> flying)
      : presence_(px.motion.presence),
        frame_(frame),
        flying_(flying),
        nodes_(px.tree.nodes),
        entries_(px.paint.display_list.keep),
        // An open slide collects the text boxes a visit would add, and a
        // page recycled since the frame key would leave copied glyph
        // records on another glyph's texels.
        ready_(frame.rows_in_place && frame.keep.size() == nodes_.size() &&
               !px.paint.cycle.slides.open && px.text->atlas.generation == frame.atlas_generation),
        // With no flight and every node present, a row's id answers
        // nothing, and its line of the node is not read. The exit cache's
        // listing of the presence map holds while the map's count of
        // changes stands, which every write moves on.
        reads_ids_(!flying.empty() || !presence_all_present(px.motion, px.paint.exit_cache)) {}

  // Whether the kept node at `i` is neither scaled by itself, flying, nor
  // entering or leaving, and its subtree, its rows in place and last
  // pass's entry fit to be copied, may be copied as it stands. The entry's
  // placement answer still holds: the node kept its revision, so it
  // declares what it declared, its scene record did not change, and the
  // paint record beside the entry is the one the answer was found from.
  // Inlined into the run's loop, which asks it once a row.
  [[gnu::always_inline]] bool copyable(std::uint32_t i) const {
    if (!copyable_now(i)) return false;
    // Rows in place, every node is at its last index, its entry there of
    // its own id, and `previous` names it: the decision of every node
    // finds entries by id and keeps rows in place only where each lies at
    // its node's index; the check of every node gives the tree up at an
    // entry of another id; and a node inside a run a commit carried over
    // at its index and path kept the id of the node the last decision
    // found there, as a carried node does, with its entry.
    const KeepEntry& old = entries_[i];
    return old.fit != 0 && old.placed_by_edges != 0 && old.subtree_end == frame_.subtree_end[i];
  }

  // Of the siblings after `first` (itself copied) that the last pass
  // copied with it in one run, the last of those before the first that
  // is not copied now; `first` when that pass copied no run from it.
  // Their entries are asked nothing: the last pass found each of them fit
  // and placed from its edges, of its subtree's end, and beginning its
  // parts of the lists where the sibling before it ends them, and every
  // entry it read stands. Rows in place, this pass's entries are the ones
  // that pass left, whose copy of the run only moved all the run's ranges
  // by the same amounts and its subtree ends by none; no visit, far pass,
  // close or end of a pass writes a node's entry once the node lies behind
  // the walk; and no step of this pass before its walk reaches a node
  // writes its entry. The subtree ends are the ones that pass read: a
  // decision that checked the nodes, as this one did when it left the
  // runs, writes none. What the node and this pass answer is asked again.
  [[nodiscard]] std::uint32_t last_run_standing(std::uint32_t first, std::uint32_t end) const {
    if (!frame_.checked) return first;
    const std::vector<UnvisitedRun>& runs = frame_.checked->last_unvisited;
    const auto run = std::ranges::lower_bound(runs, first, {}, &UnvisitedRun::first);
    if (run == runs.end() || run->first != first) return first;
    if (stand_as_carried(frame_.subtree_end[first], frame_.subtree_end[run->last]))
      return run->last;
    std::uint32_t last = first;
    for (std::uint32_t next = frame_.subtree_end[last];
         last != run->last && next < end && copyable_now(next); next = frame_.subtree_end[last]) {
      last = next;
    }
    return last;
  }

 private:
  // What the node and this pass answer: the node's own scale is no part
  // of what it declares, so its revision does not vouch for it.
  [[gnu::always_inline]] bool copyable_now(std::uint32_t i) const {
    const RetainedNode& node = nodes_[i];
    if (!ready_ || node.scale != 1.0f || node.scale_animated) return false;
    if (reads_ids_ && (flies(node.node_id) || !present(node.node_id))) return false;
    return frame_.keep[i] != 0 && !scene_changed(frame_, i);
  }

  // Whether every node from `start` to `end` may be copied now, asked of
  // the nodes at once: each lies in a run the commit carried over whole
  // from the tree the last pass asked, at its index, and so is that tree's
  // node, its scale as it was; while no flight or presence reads its id,
  // its decision and the scene's changes answer the rest.
  [[nodiscard]] bool stand_as_carried(std::uint32_t start, std::uint32_t end) const {
    const CheckedDecision& checked = *frame_.checked;
    if (!ready_ || reads_ids_ || !checked.carried_from_last) return false;
    if (std::memchr(frame_.keep.data() + start, 0, end - start) != nullptr) return false;
    const std::vector<std::uint32_t>& changed = frame_.scene_changed_nodes;
    const auto change = std::ranges::lower_bound(changed, start);
    if (change != changed.end() && *change < end) return false;
    return in_carried_runs(checked.carried.runs, start, end);
  }

  [[nodiscard]] bool flies(std::uint64_t id) const {
    return !flying_.empty() && std::ranges::binary_search(flying_, id);
  }
  [[nodiscard]] bool present(std::uint64_t id) const {
    const auto p = presence_.find(id);
    return p == presence_.end() || p->second == PresenceState::Present;
  }

  const PresenceMap& presence_;
  const KeepFrame& frame_;
  std::span<const std::uint64_t> flying_;
  std::span<const RetainedNode> nodes_;
  std::span<const KeepEntry> entries_;
  bool ready_;
  bool reads_ids_;
};

// Whether the sibling at `next` begins its parts of last pass's lists
// where the one at `last` ends them. Named one by one rather than through
// kEntryRanges: a run of rows asks this once a row.
bool unvisited_joins(const PaintCx& px, std::uint32_t last, std::uint32_t next) {
  const KeepEntry& a = px.paint.display_list.keep[last];
  const KeepEntry& b = px.paint.display_list.keep[next];
  return a.instances.end == b.instances.start && a.pointer_regions.end == b.pointer_regions.start &&
         a.wheel_regions.end == b.wheel_regions.start &&
         a.window_regions.end == b.window_regions.start &&
         a.tooltip_regions.end == b.tooltip_regions.start &&
         a.help_regions.end == b.help_regions.start && a.drawn.end == b.drawn.start &&
         a.glyph_pages.end == b.glyph_pages.start && a.draw_items.end == b.draw_items.start;
}

}  // namespace

namespace {

// Unscaled and in no snap blend, the snapper places the node from its
// edges alone. Inlined into the visit's note, which every visited node
// takes.
[[gnu::always_inline]] inline bool by_edges(const RetainedNode& node, const FrameRecord& frame,
                                            const PaintRecord& record) {
  return (node.el_flags & El::kOnTop) == 0 && node.anchor() == nullptr && frame.rotation == 0.0f &&
         frame.scale_x == 1.0f && record.scale == 1.0f && record.scale_shift_x == 0.0f &&
         record.scale_shift_y == 0.0f && record.snap_blend == 0 && record.skip == 0 &&
         record.hidden == 0;
}

}  // namespace

bool placed_by_edges(const RetainedNode& node, const FrameRecord& frame,
                     const PaintRecord& record) {
  return by_edges(node, frame, record);
}

void keep_note_placement(const PaintCx& px, std::uint32_t index, const FrameRecord& frame,
                         const PaintRecord& record) {
  if (!px.paint.pass.keep.recording) return;
  px.paint.display_list.keep[index].placed_by_edges =
      by_edges(px.tree.nodes[index], frame, record) ? 1 : 0;
}

bool keep_unvisited_copyable(const PaintCx& px, const KeepFrame& frame, std::uint32_t i,
                             std::span<const std::uint64_t> flying) {
  return UnvisitedRows(px, frame, flying).copyable(i);
}

std::uint32_t keep_unvisited_run_last(const PaintCx& px, const KeepFrame& frame,
                                      std::uint32_t first, std::span<const std::uint64_t> flying) {
  // The node after a child's subtree and inside its parent's is the
  // parent's next child, found without reading the node.
  const std::uint32_t end = frame.subtree_end[*px.tree.nodes[first].parent];
  const UnvisitedRows rows(px, frame, flying);
  std::uint32_t last = rows.last_run_standing(first, end);
  for (std::uint32_t next = frame.subtree_end[last];
       next < end && rows.copyable(next) && unvisited_joins(px, last, next);
       next = frame.subtree_end[last]) {
    last = next;
  }
  return last;
}

// A run of siblings whose parts of last pass's lists join end to end is
// appended as one part: each sibling's append would move its ranges as far
// as the one before it moved, and nothing is drawn between them, so the
// lists, the marked glyph pages and the shifted entries are the ones the
// siblings copied one by one leave.
std::uint32_t keep_copy_unvisited(const PaintCx& px, KeepFrame& frame, std::uint32_t first,
                                  std::uint32_t last, std::uint64_t& draw_items) {
  DisplayList& list = px.paint.display_list;
  // The subtrees' rows hold last pass's; their entries move with the lists.
  KeepEntry run = list.keep[first];
  for (KeepRange KeepEntry::*r : kEntryRanges)
    (run.*r).end = (list.keep[last].*r).end;
  const std::uint32_t size = frame.subtree_end[last] - first;
  const EntryShifts shifts =
      append_subtree_lists(px, run, first, first, draw_items, frame.rows_in_place);
  shift_entries(std::span(list.keep).subspan(first, size), shifts);
  px.paint.pass.keep.kept_nodes += size;
  if (frame.checked && last != first) frame.checked->unvisited.push_back({first, last});
  return size;
}

}  // namespace tarn
