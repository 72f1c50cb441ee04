/*
 * Finds nodes by key path, and nodes by the names of their text marks. KeyPathIndex::build links
 * nodes whose keys share a hash, and likewise mark names, into chains held in flat vectors; find
 * and resolve_path hash the candidates of a path and follow those chains. The chains hold node
 * indices, so a lookup needs the same node list that build saw. key_index_first_match searches the
 * list directly, without an index.
 */
#include "tarn/runtime/tree/key_index.h"

#include <algorithm>
#include <string>

#include "base/key_hasher.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/tree/text_marks.h"

namespace tarn {
namespace {

bool positional(std::string_view segment) {
  return !segment.empty() && segment.front() == '#';
}

// The rest segments of `wanted` (keys as given) against the whole of
// `present` (escaped segments), both from the back, "#" segments of
// `present` passed over.
bool segments_match_from_back(std::string_view wanted, std::string_view present) {
  // Set once the front segment is taken: `present` is not shortened then, and the same segment
  // would be handed out again.
  bool present_done = false;
  const auto next_present = [&]() -> std::optional<std::string_view> {
    while (!present_done) {
      const std::size_t slash = present.rfind('/');
      std::string_view segment;
      if (slash == std::string_view::npos) {
        segment = present;
        present_done = true;
      } else {
        segment = present.substr(slash + 1);
        present = present.substr(0, slash);
      }
      if (!positional(segment)) return segment;
    }
    return std::nullopt;
  };
  std::string name;
  while (true) {
    const std::size_t slash = wanted.rfind('/');
    name.clear();
    append_escaped_key(name, slash == std::string_view::npos ? wanted : wanted.substr(slash + 1));
    const std::optional<std::string_view> other = next_present();
    if (!other || *other != name) return false;
    // With wanted "a/b" and present "x/a/#3/b", b and a match, #3 is passed over and x is never
    // looked at.
    if (slash == std::string_view::npos) return true;
    wanted = wanted.substr(0, slash);
  }
}

// The path equals the key's segment, or ends with "/" and that segment.
bool node_answers(const RetainedNode& node, std::string_view key_path) {
  if (!node.key) return false;
  const std::string segment = escaped_key(*node.key);
  return (node.path == segment || path_ends_with_key(node.path, segment)) &&
         key_path_matches(key_path, node.path, node.key);
}

// Sorting comes first because unique only drops equal neighbours.
void sort_unique(std::vector<std::uint32_t>& indices) {
  if (indices.size() <= 20) {
    for (std::size_t i = 1; i < indices.size(); ++i)
      for (std::size_t j = i; j > 0 && indices[j - 1] > indices[j]; --j)
        std::swap(indices[j - 1], indices[j]);
  } else {
    std::ranges::sort(indices);
  }
  const auto repeats = std::ranges::unique(indices);
  indices.erase(repeats.begin(), repeats.end());
}

}  // namespace

std::uint64_t key_text_hash(std::string_view text) {
  base::KeyHasher hasher;
  hasher.write_str(text);
  return hasher.finish();
}

// "list/row" ends with "row", but "arrow" does not, and neither does "row" itself, so callers test
// equality on their own. The size test also keeps the index in range.
bool path_ends_with_key(std::string_view path, std::string_view key) {
  return path.size() > key.size() && path.ends_with(key) &&
         path[path.size() - key.size() - 1] == '/';
}

bool span_name_matches(std::string_view key_path, std::string_view node_path,
                       std::string_view span_name) {
  if (key_path == span_name) return true;
  if (key_path.size() <= span_name.size() || !key_path.ends_with(span_name)) return false;
  // For "a/b/name" and "name" this is 8 - 4 - 1 = 3, which leaves "a/b" to match against the
  // node's path.
  const std::size_t slash = key_path.size() - span_name.size() - 1;
  if (key_path[slash] != '/') return false;
  return segments_match_from_back(key_path.substr(0, slash), node_path);
}

std::optional<std::uint32_t> key_index_first_match(std::span<const RetainedNode> nodes,
                                                   std::string_view key_path) {
  for (std::uint32_t i = 0; i < nodes.size(); ++i)
    if (node_answers(nodes[i], key_path)) return i;
  return std::nullopt;
}

void KeyPathIndex::build(std::span<const RetainedNode> nodes) {
  key_map_.clear();
  name_map_.clear();
  names_.clear();
  next_.assign(nodes.size(), -1);
  // Going from back to front and adding at the head leaves each chain in rising order. With equal
  // keys at nodes 2 and 5, the head ends up as 2 and next_[2] as 5.
  for (std::size_t at = nodes.size(); at-- > 0;) {
    const RetainedNode& node = nodes[at];
    const auto i = static_cast<std::int32_t>(at);
    if (!node.key) continue;
    auto [slot, inserted] = key_map_.try_emplace(key_text_hash(*node.key), i);
    if (!inserted) next_[at] = std::exchange(slot->second, i);
    for (const TextMark& mark : node_marks(node)) {
      if (!mark.name) continue;
      auto [head, fresh] = name_map_.try_emplace(key_text_hash(*mark.name), -1);
      // A node's marks are handled together, so an entry it already made under this name can only
      // be the head; the test lists it once.
      if (head->second >= 0 && names_[static_cast<std::size_t>(head->second)].node == i) continue;
      names_.push_back(NameEntry{i, head->second});
      head->second = static_cast<std::int32_t>(names_.size() - 1);
    }
  }
}

std::optional<std::uint32_t> KeyPathIndex::find(std::span<const RetainedNode> nodes,
                                                std::string_view key_path) const {
  std::optional<std::uint32_t> best;
  key_path_candidates(key_path, [&](std::string_view candidate) {
    const auto head = key_map_.find(key_text_hash(candidate));
    if (head == key_map_.end()) return false;
    for (std::int32_t i = head->second; i >= 0; i = next_[static_cast<std::size_t>(i)]) {
      const auto index = static_cast<std::uint32_t>(i);
      // Chains rise, so nothing further along can beat the best of an earlier candidate.
      if (best && index >= *best) break;
      // Different keys can share a hash, so the real path and key decide.
      if (index < nodes.size() && key_path_matches(key_path, nodes[index].path, nodes[index].key)) {
        best = index;
        break;
      }
    }
    return false;
  });
  return best;
}

// Goes by the hash of the name and compares no text, so the nodes returned are candidates. A node
// reached through several path candidates is returned once, and the indices rise.
std::vector<std::uint32_t> KeyPathIndex::resolve_path(std::string_view key_path) const {
  std::vector<std::uint32_t> found;
  key_path_candidates(key_path, [&](std::string_view candidate) {
    const auto head = name_map_.find(key_text_hash(candidate));
    if (head == name_map_.end()) return false;
    for (std::int32_t e = head->second; e >= 0; e = names_[static_cast<std::size_t>(e)].next)
      found.push_back(static_cast<std::uint32_t>(names_[static_cast<std::size_t>(e)].node));
    return false;
  });
  sort_unique(found);
  return found;
}

}  // namespace tarn
