#include "tarn/runtime/paint/keep/decision.h"

namespace tarn {

// A pass that neither records nor may copy has nothing to decide; one
// after a pass that took the whole tree takes that decision again while
// nothing it read changed.
KeepDecision decide_pass(const PassAsk& ask) {
  if (!ask.nodes || (!ask.recording && !ask.reuse_allowed)) return KeepDecision::Paint;
  if (ask.last_took_whole && ask.reuse_allowed && ask.decided_alike) return KeepDecision::TakeLast;
  return KeepDecision::CheckNodes;
}

// A subtree the walk draws out of its index range, this pass or the last,
// brings other nodes' drawing along; one an open slide takes text boxes
// from would lose them.
KeepDecision decide_copy(const CopyAsk& ask) {
  const bool copies = ask.same_paint && ask.fit && ask.same_size && ask.drawn_in_place &&
                      ask.same_atlas && !ask.slide_takes_text;
  return copies ? KeepDecision::Copy : KeepDecision::Paint;
}

// Instances tagged with their owners are taken whole only with their tags.
KeepDecision decide_whole(const WholeAsk& ask) {
  const bool whole = ask.roots && ask.same_count && ask.covers_lists && ask.nothing_drawn &&
                     (!ask.owners_tagged || ask.last_tagged);
  return whole ? KeepDecision::TakeWhole : KeepDecision::Copy;
}

// A key other than the last pass's means every node paints differently
// (another scale, palette, atlas); so does a pass after keep forgot.
KeepDecision decide_key(const KeyAsk& ask) {
  const bool reuse =
      ask.last_on && (ask.same_key || ask.key_ignored) && !ask.forgotten && ask.last_entries;
  return reuse ? KeepDecision::CheckNodes : KeepDecision::Paint;
}

// Runs carried from another tree than the one the last decision checked
// say nothing of what it found.
KeepDecision decide_carried(const CarriedAsk& ask) {
  const bool take = ask.last_checked && ask.next_commit && ask.runs && ask.noted_of_tree;
  return take ? KeepDecision::TakeCarried : KeepDecision::CheckNodes;
}

// A kept root takes last frame's lists whole instead; below half kept,
// saving the visited rows costs more than appending the kept ones.
KeepDecision decide_rows(const RowsAsk& ask) {
  const bool in_place = ask.at_last_indexes && ask.nodes && !ask.root_kept && ask.half_kept &&
                        ask.reuse_allowed && !ask.follows_order;
  return in_place ? KeepDecision::KeepRowsInPlace : KeepDecision::Copy;
}

KeepDecision decide_unvisited(const UnvisitedAsk& ask) {
  const bool pass_holds = ask.reuse_allowed && ask.recording && ask.rows_in_place &&
                          !ask.took_whole && !ask.scene_changed_all;
  const bool placement_apart = ask.selection || ask.held || ask.loops || ask.scales_settle ||
                               ask.sticky || ask.rows_grow || ask.flights || ask.follows_order ||
                               ask.cache_layers;
  return pass_holds && !placement_apart ? KeepDecision::CopyUnvisited : KeepDecision::Copy;
}

// Whatever draws a node away from where its ancestors place it, cuts or
// fades it by a moving window, or keeps per-node state that a node's visit
// moves, needs every node visited.
KeepDecision decide_far(const FarAsk& ask) {
  const bool apart = ask.follows_order || ask.flights || ask.cache_layers || ask.sticky ||
                     ask.loops || ask.scales_settle || ask.rows_grow || ask.slides || ask.selection;
  return ask.far_pass_on && ask.ends_found && !apart ? KeepDecision::PassOver : KeepDecision::Paint;
}

}  // namespace tarn
