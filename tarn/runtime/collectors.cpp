/*
 * Derives small lists and answers from the retained nodes, their keys and per-node arrays. The
 * functions are independent of each other and keep no state of their own; those that pair arrays
 * by index mostly stop at the shorter one, while order_by_bottom expects valid indexes. Results
 * follow the order of the input, except for the unordered ancestor set.
 */
#include "tarn/runtime/collectors.h"

#include <cmath>
#include <compare>

#include "tarn-core/instance.h"
#include "tarn/el/el.h"
#include "tarn/memo/key_hash.h"
#include "tarn/runtime/paint/tracks.h"
#include "tarn/runtime/runtime.h"

namespace tarn {

std::unordered_set<std::uint32_t> ancestor_set(std::span<const RetainedNode> nodes,
                                               std::optional<std::uint32_t> start) {
  std::unordered_set<std::uint32_t> out;
  for (std::optional<std::uint32_t> at = start; at && *at < nodes.size(); at = nodes[*at].parent) {
    // A node met twice means the parent links form a loop; stopping here keeps the walk finite.
    if (!out.insert(*at).second) break;
  }
  return out;
}

bool keys_repeat(std::span<const std::optional<std::string>> first,
                 std::span<const std::optional<std::string>> second) {
  // Pointers into the caller's lists avoid copying the strings. Each pair is compared once, so the
  // cost grows with the square of the number of keys.
  std::vector<const std::string*> keys;
  for (auto list : {first, second})
    for (const std::optional<std::string>& key : list)
      if (key) keys.push_back(&*key);
  for (std::size_t i = 0; i < keys.size(); ++i)
    for (std::size_t j = i + 1; j < keys.size(); ++j)
      if (*keys[i] == *keys[j]) return true;
  return false;
}

std::vector<std::uint32_t> hot_candidates(std::span<const RetainedNode> nodes, std::uint32_t begin,
                                          std::uint32_t end, std::span<const std::uint64_t> counts,
                                          std::span<const std::uint64_t> largest) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t i = begin; i < end && i < nodes.size(); ++i) {
    if (!nodes[i].key || i >= counts.size() || i >= largest.size()) continue;
    const std::uint64_t c = counts[i];
    // With a count of 100, a largest descendant count of 89 passes (90 > 89) and one of 90 does
    // not, so a node whose count comes almost wholly from one keyed descendant is left out.
    if (c != 0 && static_cast<double>(c) * 0.9 > static_cast<double>(largest[i])) out.push_back(i);
  }
  return out;
}

std::vector<std::uint32_t> flagged_ids(std::span<const std::uint32_t> ids,
                                       std::span<const std::uint8_t> flags) {
  std::vector<std::uint32_t> out;
  // Only the value 1 counts as set, and ids beyond the end of the flags are dropped.
  for (std::size_t i = 0; i < ids.size() && i < flags.size(); ++i)
    if (flags[i] == 1) out.push_back(ids[i]);
  return out;
}

std::vector<std::uint8_t> classify_record_values(std::span<const Instance> records) {
  std::vector<std::uint8_t> out;
  out.reserve(records.size());
  for (const Instance& record : records) {
    const float v = record.params.y;
    // 14 stands unless a test below matches. NaN fails every comparison and so keeps it, as does
    // 13.5, while 7.0 gives 7.
    std::uint8_t kind = 14;
    if (v == 0.0f) {
      kind = 0;
    } else if (v >= 1.0f && v <= 13.0f && v == std::trunc(v)) {
      // The range test above makes this cast exact; converting a float outside the byte's range
      // would be undefined.
      kind = static_cast<std::uint8_t>(v);
    }
    out.push_back(kind);
  }
  return out;
}

bool order_by_bottom(std::span<const double> bottom_distances, std::uint32_t a, std::uint32_t b) {
  // Neither index is checked, so both must lie inside the span. A plain `<` would give no valid
  // sort order once a NaN is present.
  return std::strong_order(bottom_distances[a], bottom_distances[b]) < 0;
}

std::vector<std::optional<std::size_t>> collect_node_tracks(std::span<const RetainedNode> run,
                                                            std::span<const RetainedNode> previous,
                                                            IdCursor& cursor) {
  std::vector<std::optional<std::size_t>> out;
  // One entry is pushed per node of the run, found or not, so the result lines up with `run` by
  // index.
  out.reserve(run.size());
  for (const RetainedNode& node : run)
    out.push_back(cursor.find(previous, node.node_id));
  return out;
}

void key_hashes_of_children(const El& element, std::vector<std::uint64_t>& out) {
  // Only direct children are read, not their descendants, and equal keys leave equal hashes in
  // `out`.
  for (const El& child : element.memo_children())
    if (child.key_text) out.push_back(key_hash(*child.key_text));
  for (const El& child : element.children_list)
    if (child.key_text) out.push_back(key_hash(*child.key_text));
}

}  // namespace tarn
