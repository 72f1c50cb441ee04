#pragma once

// The deepest element tree a commit takes. The commit, the layout and the
// paint follow a tree one call per level, and every retained node carries
// its whole path, so a chain's paths grow with the square of its depth: at
// this bound the walks stay far inside a thread's stack, and a chain's paths
// take a few megabytes (4,096 levels would take about a hundred).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {
struct El;
}

namespace tarn::commit {

inline constexpr std::size_t kMaxTreeDepth = 1024;

// How far the tree under `root` reaches: its levels (1 for a lone element),
// its elements, the virtual lists among them and the sibling levels whose
// keys may repeat (`level_keys_may_repeat`), memo children counted as
// children. The walk stops as soon as it passes the depth bound, with
// `kMaxTreeDepth + 1` levels and what it reached; it keeps its own stack,
// and enters one more call only for a memo nested in a memo. A memo
// record's children are walked once while the record lives: the thread
// keeps their extent with the record, so a view whose rows hold their
// memos walks only what changed.
// A tree within the bound with no such list has none for the commit to
// expand, and one with no such level has no key to rename: the walk the
// depth bound needs answers both.
struct TreeExtent {
  std::size_t depth = 0;
  std::size_t elements = 0;
  std::size_t virtual_lists = 0;
  std::size_t repeating_levels = 0;
};
[[nodiscard]] TreeExtent tree_extent(const El& root);

// Destroys the tree one element at a time: an element's own destructor
// recurses once per level, which a refused tree is too deep for.
void dismantle(El tree);

// Says that the tree `what` names was left out: kept in `kept` when that
// is present, printed otherwise.
void warn_deep_tree(std::optional<std::vector<std::string>>& kept, std::string_view what);

}  // namespace tarn::commit
