#pragma once

// Keep's decisions, each a function of the named facts it reads, so that
// what a decision answers can be read, and tested, apart from how the
// pass finds those facts.

#include <cstdint>

namespace tarn {

// What a keep decision answers.
enum class KeepDecision : std::uint8_t {
  // Nothing is kept: the pass, or the node's visit, paints afresh.
  Paint,
  // The last pass's decision stands as it was taken.
  TakeLast,
  // Every node is checked against its entry of the last pass.
  CheckNodes,
  // The node's subtree is copied from last frame's lists.
  Copy,
  // The tree is last frame's lists whole, taken over as they are.
  TakeWhole,
};

// What the pass's decision reads: Paint, TakeLast or CheckNodes.
struct PassAsk {
  bool nodes = false;            // the tree holds nodes
  bool recording = false;        // the pass notes entries for the next
  bool reuse_allowed = false;    // last frame's lists may be copied from
  bool last_took_whole = false;  // the last pass took the whole tree
  // The last decision read what this one would, and the pass is quiet:
  // nothing its answers follow from moved.
  bool decided_alike = false;
};

[[nodiscard]] KeepDecision decide_pass(const PassAsk& ask);

// What a visited node's copy of its subtree reads, once its paint record
// is final: Copy or Paint.
struct CopyAsk {
  bool same_paint = false;        // its paint hash is its entry's
  bool fit = false;               // nothing of its subtree was unfit last pass
  bool same_size = false;         // the entry's subtree holds as many nodes
  bool drawn_in_place = false;    // the walk drew its range alone, then and now
  bool same_atlas = false;        // the glyph atlas kept its places
  bool slide_takes_text = false;  // an open slide takes its text boxes
};

[[nodiscard]] KeepDecision decide_copy(const CopyAsk& ask);

// What a subtree being copied reads to take last frame's lists whole
// instead: TakeWhole or Copy.
struct WholeAsk {
  bool roots = false;          // the node is the root, as its entry was
  bool same_count = false;     // both passes hold as many nodes
  bool covers_lists = false;   // its entry's ranges are the last lists whole
  bool nothing_drawn = false;  // this pass drew nothing yet
  bool owners_tagged = false;  // the pass tags instances with their owners
  bool last_tagged = false;    // last pass's tags cover its instances
};

[[nodiscard]] KeepDecision decide_whole(const WholeAsk& ask);

}  // namespace tarn
