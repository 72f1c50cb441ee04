#pragma once

// Which nodes of a freshly committed tree nobody can see: transparent,
// scrolled away or clipped off by their containers. Such a node must not
// spend its enter motion where it cannot be watched, so it enters, and
// takes its place, at once.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarn {

class ScrollTable;
struct PaintedRecord;
struct ReuseRecord;
struct RetainedNode;

// The new list against the old one. `old_index` names each new node's old
// counterpart; `old_moving` has one byte per old node, 1 when it had a live
// motion track; `old_painted` is what the last paint drew, by old index.
struct UnseenInputs {
  std::span<const RetainedNode> nodes;
  std::span<const std::optional<std::uint32_t>> old_index;
  std::span<const std::uint8_t> old_moving;
  std::span<const PaintedRecord> old_painted;
  const ScrollTable* scroll_states = nullptr;
  float window_width = 0.0f;
  float window_height = 0.0f;
  // The new list holds the old list's ids in the old order, each once: node
  // i's counterpart is old node i, and `old_index` is not read.
  bool same_order = false;
};

// A node is seen at an effective opacity of at least 1/512 with its bounds,
// grown by the room its focus ring takes, overlapping its clip.
inline constexpr float kSeenOpacity = 1.0f / 512.0f;

// Whether the pass has anything to find: the list grew, or a node that was
// moving now stands outside every run the commit carried over whole.
[[nodiscard]] bool unseen_pass_due(std::size_t old_count,
                                   std::span<const std::optional<std::uint32_t>> old_index,
                                   std::span<const std::uint8_t> old_moving,
                                   std::span<const ReuseRecord> kept_runs);

// Whether one of `nodes` (new indexes) stands outside every run the commit
// carried over whole.
[[nodiscard]] bool outside_kept_runs(std::span<const std::uint32_t> nodes,
                                     std::span<const ReuseRecord> kept_runs);

// One byte per new node: 1 when it cannot be seen and is either new or was
// moving in the previous frame.
[[nodiscard]] std::vector<std::uint8_t> unseen_presence(const UnseenInputs& in);

// The same answer from the nodes it is about, which the caller knows:
// `answered_nodes` lists, ascending and each once, the new nodes that are
// new or were moving; `old_moving` is not read.
[[nodiscard]] std::vector<std::uint8_t> unseen_presence_of(
    const UnseenInputs& in, std::span<const std::uint32_t> answered_nodes);

}  // namespace tarn
