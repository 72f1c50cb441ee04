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
// its elements and the virtual lists among them, memo children counted as
// children. The walk stops as soon as it passes the depth bound, with
// `kMaxTreeDepth + 1` levels and the elements and lists it reached; it
// keeps its own stack.
struct TreeExtent {
  std::size_t depth = 0;
  std::size_t elements = 0;
  // A tree that reached no further than the bound and holds none has no
  // list for the commit to expand.
  std::size_t virtual_lists = 0;
};
[[nodiscard]] TreeExtent tree_extent(const El& root);

// Destroys the tree one element at a time: an element's own destructor
// recurses once per level, which a refused tree is too deep for.
void dismantle(El tree);

// Says that the tree `what` names was left out: kept in `kept` when that
// is present, printed otherwise.
void warn_deep_tree(std::optional<std::vector<std::string>>& kept, std::string_view what);

}  // namespace tarn::commit
