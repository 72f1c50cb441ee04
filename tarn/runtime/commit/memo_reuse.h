#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tarn/el/el.h"

namespace tarn {

struct ReuseRecord;
struct RetainedNode;
class LayoutStore;

namespace commit {
struct FlattenCx;
struct MemoInputs;
struct ReusePair;
}  // namespace commit

// Whether `element`, built this frame, may stand for the memo's recorded
// element, so that the retained nodes the memo produced last commit can be
// carried over. Neither the children nor the key are compared: memoised
// children live in the record, and the key is the retained node's to check.
// In strict mode the element is compared against its own memo slot: it must
// have no children of its own and carry a slot of the record's memo id.
// Floats compare with IEEE equality, so a NaN in a compared field is never
// reused, though a side record the element shares with the recording
// equals itself whatever it holds; closures, text records and live handles
// compare by identity.
[[nodiscard]] bool memo_reuse_compare(const El& element, const MemoRecord& record, bool strict);

// Takes the run of retained nodes the element's memo produced last commit
// over into `list` when nothing it depends on changed: moved (leaving
// placeholders) while the pass may consume the previous list, else copied;
// under new paths and ids when the element moved in the tree, which the
// parent's path tells. The answer is the layout slot of the run's first
// node, none (with nothing changed) when the run must be flattened again.
[[nodiscard]] std::optional<std::uint32_t> memo_reuse_element(
    const El& element, std::optional<std::uint32_t> parent, std::string_view parent_path,
    std::size_t child_index, const commit::MemoInputs& inputs, LayoutStore& store,
    std::vector<RetainedNode>& list, commit::FlattenCx& cx);

// Whether `old_path` is exactly the path an element with `key` at
// `child_index` gets under `parent_path`.
[[nodiscard]] bool old_path_continues(std::string_view old_path, std::string_view parent_path,
                                      const std::optional<std::string>& key,
                                      std::size_t child_index);

// The run checks: every node is live, and its layout slot is its own, inside
// the store, not yet claimed by this commit and not dirty. A node is live
// while it is not taken and holds its path; with `paths_held`, known for
// every node, the paths are not read.
[[nodiscard]] bool run_slots_free(std::span<const RetainedNode> run, const LayoutStore& store,
                                  bool paths_held = false);
// Every node whose style carries an aspect hint still shows an image of
// exactly that aspect.
[[nodiscard]] bool run_aspects_current(std::span<const RetainedNode> run);
// Whether the id's layout node is already claimed by this commit (or its
// slot lies outside the store); an unknown id is not.
[[nodiscard]] bool layout_slot_claimed(const LayoutStore& store, std::uint64_t id);

// Gives back what an outcome that is thrown away took over: every path it
// took goes back to its old record, and every run it moved goes back in
// place of its placeholder.
void memo_reuse_children(std::span<RetainedNode> old_nodes, std::vector<RetainedNode>& new_nodes,
                         std::span<const ReuseRecord> runs,
                         std::span<const commit::ReusePair> path_pairs);

// Settles the runs a flatten left where they stood: afterwards both lists
// are what a moving carry leaves (the previous one with a placeholder at
// each index of a run), and every such run is `Moved`. Where no more
// records lie outside the runs than inside them, the lists trade storage,
// each record outside the runs first trading places with the one at its
// index; else each run trades places with its placeholders. Answers
// whether the lists traded storage.
[[nodiscard]] bool settle_stayed_runs(std::vector<RetainedNode>& old_list,
                                      std::vector<RetainedNode>& new_list,
                                      std::span<ReuseRecord> runs);

}  // namespace tarn
