#pragma once

// The commit's short road for a frame in which nothing changes but the
// windows of the virtual lists. Without calling the view, each list's window
// follows its viewport's scroll offset: only rows entering the window are
// built, with the list's row builder; every other node of the previous frame
// moves into the new list unchanged, whole untouched subtrees as one run,
// and the tree is laid out again from its root.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tarn/runtime/commit/measure.h"

namespace tarn {

class LayoutStore;
class TextContext;
struct ReuseRecord;
struct RetainedNode;

namespace commit {

enum class RemountAnswer : std::uint8_t {
  // The frame is committed from the remount's measured view.
  Committed,
  // Some window falls short once the new rows are laid out: the previous
  // node list is whole again and the measure step must run.
  Remeasure,
  // The remount cannot serve this tree: the full build must run.
  Rebuild,
};

// On `Committed`, `out` is the frame; otherwise `out` holds only the layout
// store and memo store, which go back to the runtime (on `Rebuild` as they
// came, on `Remeasure` with this attempt's layout).
RemountAnswer remount(CommitCx cx, std::unique_ptr<TextContext>& text, MeasuredView& out);

// Moves the nodes old_nodes[start, end), a subtree or a part of one in
// order, to the end of `new_nodes`, leaving a taken placeholder behind: each
// keeps its layout slot, its parent is mapped through `old_to_new`, and the
// run's first node takes bit 0 of `row_flag` as its stale-row mark (the
// others none). Appends one run to `runs`; nothing for an empty range.
void remount_node(std::span<RetainedNode> old_nodes, std::size_t start, std::size_t end,
                  std::vector<RetainedNode>& new_nodes, std::span<std::uint32_t> old_to_new,
                  LayoutStore& store, std::vector<ReuseRecord>& runs, std::uint8_t row_flag);

// Moves `n` to the end of `into`, leaving its placeholder
// (`fill_placeholder`) in its place. Answers the moved node.
RetainedNode& move_leaving_placeholder(RetainedNode& n, std::vector<RetainedNode>& into);

}  // namespace commit
}  // namespace tarn
