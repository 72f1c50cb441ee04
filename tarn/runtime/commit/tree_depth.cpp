#include "tarn/runtime/commit/tree_depth.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "tarn/el/el.h"
#include "tarn/runtime/commit/sibling_keys.h"

namespace tarn::commit {

TreeExtent tree_extent(const El& root) {
  std::vector<std::pair<const El*, std::size_t>> pending{{&root, 1}};
  TreeExtent extent;
  const auto count_list = [&](const El& e) {
    if (e.list && (*e.list)->virtualize) ++extent.virtual_lists;
  };
  count_list(root);
  while (!pending.empty()) {
    const auto [e, depth] = pending.back();
    pending.pop_back();
    ++extent.elements;
    extent.depth = std::max(extent.depth, depth);
    if (extent.depth > kMaxTreeDepth)
      return {kMaxTreeDepth + 1, extent.elements, extent.virtual_lists, extent.repeating_levels};
    if (level_keys_may_repeat(*e)) ++extent.repeating_levels;
    const auto visit = [&](const El& c) {
      count_list(c);
      // A leaf is counted where it is met: most elements are leaves, and
      // the list need not hold them.
      if (!c.children_list.empty() || c.memo) {
        pending.emplace_back(&c, depth + 1);
        return;
      }
      ++extent.elements;
      extent.depth = std::max(extent.depth, depth + 1);
    };
    for (const El& c : e->memo_children())
      visit(c);
    for (const El& c : e->children_list)
      visit(c);
  }
  return extent;
}

void dismantle(El tree) {
  std::vector<El> pending = std::move(tree.children_list);
  while (!pending.empty()) {
    El last = std::move(pending.back());
    pending.pop_back();
    for (El& c : last.children_list)
      pending.push_back(std::move(c));
    last.children_list.clear();
  }
}

void warn_deep_tree(std::optional<std::vector<std::string>>& kept, std::string_view what) {
  std::string text = fmt::format("tarn: {} is deeper than {} levels; it is left out of the window",
                                 what, kMaxTreeDepth);
  if (kept) {
    kept->push_back(std::move(text));
    return;
  }
  text += "\n";
  // A diagnostic that cannot be written is dropped: the UI must go on.
  if (std::fwrite(text.data(), 1, text.size(), stderr) == text.size()) std::fflush(stderr);
}

}  // namespace tarn::commit
