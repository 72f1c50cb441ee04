#pragma once

// Key paths name elements by their key and, optionally, the keys of their
// ancestors: "list/row-7" answers to a node keyed row-7 whose path, "#"
// segments skipped, ends with list/row-7. The index answers the same
// questions as a scan of the retained nodes, from hashes of the keys.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarn {

struct RetainedNode;

// Whether the path's last segments are exactly the key: "a/b/c" ends with
// the keys "c" and "b/c", not "bc" or "a/b/c" itself.
[[nodiscard]] bool path_ends_with_key(std::string_view path, std::string_view key);

// Whether a named span of a node answers to the key path.
[[nodiscard]] bool span_name_matches(std::string_view key_path, std::string_view node_path,
                                     std::string_view span_name);

// The first node, in list order, that answers to the key path.
[[nodiscard]] std::optional<std::uint32_t> key_index_first_match(
    std::span<const RetainedNode> nodes, std::string_view key_path);

// Which node list an index was built from.
struct NodeListStamp {
  std::uint64_t generation = 0;
  std::uint64_t count = 0;
  const void* storage = nullptr;

  friend bool operator==(const NodeListStamp&, const NodeListStamp&) = default;
};

class KeyPathIndex {
 public:
  // Fills the index from the node list; the caller marks it built.
  void build(std::span<const RetainedNode> nodes);
  void mark_built(NodeListStamp stamp) {
    built_ = true;
    stamp_ = stamp;
  }
  void mark_seen(NodeListStamp stamp) {
    seen_ = true;
    seen_stamp_ = stamp;
  }
  // Valid only for the very node list it was built from.
  [[nodiscard]] bool valid_for(NodeListStamp stamp) const { return built_ && stamp_ == stamp; }
  [[nodiscard]] bool seen(NodeListStamp stamp) const { return seen_ && seen_stamp_ == stamp; }

  // The same answer as key_index_first_match.
  [[nodiscard]] std::optional<std::uint32_t> find(std::span<const RetainedNode> nodes,
                                                  std::string_view key_path) const;
  // The nodes that may hold a span the path names, ascending, without
  // repeats; the caller confirms each with span_name_matches.
  [[nodiscard]] std::vector<std::uint32_t> resolve_path(std::string_view key_path) const;

 private:
  bool built_ = false;
  NodeListStamp stamp_;
  bool seen_ = false;
  NodeListStamp seen_stamp_;
  std::vector<std::int32_t> next_;
  struct NameEntry {
    std::int32_t node = -1;
    std::int32_t next = -1;
  };
  std::vector<NameEntry> names_;
  std::unordered_map<std::uint64_t, std::int32_t> key_map_;
  std::unordered_map<std::uint64_t, std::int32_t> name_map_;
};

[[nodiscard]] inline std::vector<std::uint32_t> key_index_resolve_path(const KeyPathIndex& index,
                                                                       std::string_view key_path) {
  return index.resolve_path(key_path);
}

// The fixed-seed hash of a key text the index stores.
[[nodiscard]] std::uint64_t key_text_hash(std::string_view text);

}  // namespace tarn
