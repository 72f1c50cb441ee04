/*
 * Builds row paths, follows index chains and searches nodes by path prefix, each in a single loop
 * without state of its own.
 */
#include "tarn/runtime/paint/list_ops.h"

#include "tarn/runtime/tree/retained_node.h"

namespace tarn {

std::vector<std::pair<std::string, std::string>> row_paths(std::span<const std::string> texts,
                                                           std::string_view suffix) {
  std::vector<std::pair<std::string, std::string>> paths;
  paths.reserve(texts.size());
  for (const std::string& text : texts) {
    std::string joined = text;
    joined += '/';
    joined += suffix;
    paths.emplace_back(text, std::move(joined));
  }
  return paths;
}

void chain_indices(std::span<const ChainEntry> entries, std::optional<std::size_t> start,
                   std::unordered_set<std::size_t>& indices) {
  if (!start) return;
  std::size_t at = *start;
  // The insert comes first, so a start index past the entries is still added, and a repeated index
  // stops a cycle.
  while (indices.insert(at).second && at < entries.size() && entries[at].has_next)
    at = entries[at].next;
}

KeyedAncestor nearest_keyed_ancestor(std::span<const RetainedNode> nodes, std::string_view key,
                                     std::string_view target_path, KeyedAncestor best) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& node = nodes[i];
    if (!node.key || *node.key != key) continue;
    const std::string_view path = node.path;
    // The slash test keeps "a/b" from counting as an ancestor of "a/bc"; a node at the target path
    // itself is not inside either.
    const bool inside = target_path.size() > path.size() && target_path.starts_with(path) &&
                        target_path[path.size()] == '/';
    // `>=` lets a later node win a tie, also against the `best` passed in.
    if (inside && path.size() >= best.length) best = {path.size(), i};
  }
  return best;
}

}  // namespace tarn
