#pragma once

// The commit's lookup of a node's counterpart in the previous list, the
// test by which a node's paint track carries on without new motion work,
// and the values a carried-over track hands to the retained node.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tarn-core/rect.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

class Scene;
struct El;
struct ListEntry;
struct RetainedNode;
struct RevealPhase;
struct Semantics;

// The index of an element id in a node list: in-order lookups, and lookups
// a few nodes ahead of the last one found (the text nodes of a list, say),
// cost a short scan; the map, the ids sorted with their indices, is built
// on the first lookup the scan misses.
class IdCursor {
 public:
  [[nodiscard]] std::optional<std::size_t> find(std::span<const RetainedNode> nodes,
                                                std::uint64_t id);
  [[nodiscard]] bool map_built() const { return map_.has_value(); }

 private:
  std::optional<std::vector<std::pair<std::uint64_t, std::size_t>>> map_;
  std::size_t next_ = 0;
};

// What the frame's paint tracks compare against.
struct PaintTrackRecord {
  std::span<const RetainedNode> old_nodes;
  // Nodes whose tracks must start over (flights among them).
  std::span<const std::uint64_t> excluded_ids;
  // The texts revealing their words; one still fading in is not kept.
  const std::unordered_map<std::uint64_t, RevealPhase>* reveals = nullptr;
  // How far a reorder of its growing list still shifts the node at an
  // index; a row on its way is not kept.
  std::function<double(std::size_t)> row_shift = nullptr;
};

// Whether an element declares no motion of its own: no presence, no
// transition, no loop, no state track and no live binding. A node without
// semantics is plain.
[[nodiscard]] bool motion_record_is_plain(const Semantics* semantics);

// A text lays out as the scene shows it while none of its words is still
// fading in.
[[nodiscard]] bool fill_text_unchanged(
    const std::unordered_map<std::uint64_t, RevealPhase>& reveals, std::uint64_t id);

// Whether the node at `new_index` is unchanged for its paint track: the
// same box, parent, opacity, visuals and text as its old counterpart, no
// motion declared on either, and a scene node at rest at `frame`.
[[nodiscard]] bool paint_track_keep(const PaintTrackRecord& record, const Scene& scene,
                                    std::span<const RetainedNode> nodes, std::size_t new_index,
                                    std::optional<std::size_t> old_index, Rect frame);

// Bits of the property set of a carried-over track.
inline constexpr std::uint64_t kTrackScale = 1ull << 0;
inline constexpr std::uint64_t kTrackContentColor = 1ull << 8;
inline constexpr std::uint64_t kTrackDecorColor = 1ull << 16;
inline constexpr std::uint64_t kTrackGradientEnd = 1ull << 24;
inline constexpr std::uint64_t kTrackPairFirst = 1ull << 32;
inline constexpr std::uint64_t kTrackPairSecond = 1ull << 40;

// Gives the retained node the fresh element's values of the properties in
// `properties`: the four scale floats, the content colour (text colour,
// else icon tint), the decoration's first colour, the vertical gradient's
// end and either colour of the visual record's colour pair. The scale is
// always written; any other property whose value is already equal writes
// nothing, so a shared side record stays shared; otherwise the record is
// made private first.
void sync_tracked_values(std::uint64_t properties, const El& fresh, RetainedNode& node);

// The values the list keeps for the rows keyed `keys`, in order; an
// unknown key, or a row without a value, reads the list's default.
[[nodiscard]] std::vector<std::uint32_t> row_values_by_key(const ListEntry& list,
                                                           std::span<const std::string> keys);

// For each node of a run, where the previous list holds the same id.
[[nodiscard]] std::vector<std::optional<std::size_t>> collect_node_tracks(
    std::span<const RetainedNode> run, std::span<const RetainedNode> previous, IdCursor& cursor);

}  // namespace tarn
