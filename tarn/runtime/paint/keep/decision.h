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
  // The runs a commit carried over whole stand as the last decision
  // checked them.
  TakeCarried,
  // Each visited node saves its last rows where a kept one is copied, so
  // rows stay at their nodes' indexes.
  KeepRowsInPlace,
  // A kept subtree is copied from its parent's record without a visit.
  CopyUnvisited,
  // A subtree drawn far out of view is passed over, its rows written
  // without a visit.
  PassOver,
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

// What the frame key check reads: CheckNodes, when last frame's lists may
// be copied from, or Paint.
struct KeyAsk {
  bool last_on = false;       // the last pass ran with keep on
  bool same_key = false;      // the frame key is the last pass's
  bool key_ignored = false;   // the frame key is not to be compared
  bool forgotten = false;     // last frame's lists were given up since
  bool last_entries = false;  // last frame's list holds entries
};

[[nodiscard]] KeepDecision decide_key(const KeyAsk& ask);

// What the check of the nodes reads to take the runs a commit carried over
// for checked: TakeCarried or CheckNodes.
struct CarriedAsk {
  bool last_checked = false;   // the last decision checked its tree
  bool next_commit = false;    // one commit has applied since it
  bool runs = false;           // that commit carried runs over whole
  bool noted_of_tree = false;  // the runs were noted of this tree
};

[[nodiscard]] KeepDecision decide_carried(const CarriedAsk& ask);

// What a checked decision reads to keep rows in place: KeepRowsInPlace, or
// Copy, where kept subtrees are appended as the walk reaches them.
struct RowsAsk {
  bool at_last_indexes = false;  // every node stands at its last index
  bool nodes = false;            // the tree holds nodes
  bool root_kept = false;        // the root's subtree is copied whole
  bool half_kept = false;        // at least half the nodes are kept
  bool reuse_allowed = false;    // last frame's lists may be copied from
  bool follows_order = false;    // the walk follows a paint order
};

[[nodiscard]] KeepDecision decide_rows(const RowsAsk& ask);

// What the walk reads to copy kept subtrees without visiting them:
// CopyUnvisited, or Copy, where each kept node is visited for its record.
// Each fact but the first four is something a node's placement reads
// besides its parent's record, its own node and its scene entry.
struct UnvisitedAsk {
  bool reuse_allowed = false;  // last frame's lists may be copied from
  bool recording = false;      // the pass notes entries for the next
  bool rows_in_place = false;  // the decision kept rows in place
  bool took_whole = false;     // the pass takes last frame's lists whole
  bool scene_changed_all = false;
  bool selection = false;      // a selection is drawn
  bool held = false;           // held values or nodes, or kept layer bytes
  bool loops = false;          // loops or reveals run
  bool scales_settle = false;  // a scale settles or a text drew scaled
  bool sticky = false;         // sticky nodes are on
  bool rows_grow = false;      // growing lists move rows
  bool flights = false;        // nodes fly
  bool follows_order = false;  // the walk follows a paint order
  bool cache_layers = false;   // cache layers are analysed this pass
};

[[nodiscard]] KeepDecision decide_unvisited(const UnvisitedAsk& ask);

// What the walk reads to pass over subtrees drawn far out of view:
// PassOver, or Paint, where every node is visited.
struct FarAsk {
  bool far_pass_on = false;    // tests may turn the far pass off
  bool ends_found = false;     // the decision found where each subtree ends
  bool follows_order = false;  // the walk follows a paint order
  bool flights = false;        // nodes fly
  bool cache_layers = false;   // cache layers are analysed this pass
  bool sticky = false;         // sticky nodes are on
  bool loops = false;          // loops or reveals run
  bool scales_settle = false;  // a scale settles
  bool rows_grow = false;      // growing lists move rows
  bool slides = false;         // a slide may open
  bool selection = false;      // a selection is drawn
};

[[nodiscard]] KeepDecision decide_far(const FarAsk& ask);

}  // namespace tarn
