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

}  // namespace tarn
