#pragma once

// What the native trace reads of a frame: the element snapshot, the
// childless elements that draw nothing, and the motion tracks that moved.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tarn/runtime/elements/element_entry.h"

namespace tarn {

class Runtime;
struct RetainedNode;

// One element of the snapshot: its entry and what only the trace packs.
// The state bytes: `focus` 1 focused, 2 with a visible focus ring;
// `selected`; `exiting`; `inert`. `hidden` when the paint drew it below
// the visibility threshold. `kind` 1 for an element with laid-out text.
struct TraceElement {
  ElementEntry entry;
  // Index into the same snapshot list.
  std::optional<std::uint32_t> parent;
  std::optional<std::pair<std::string, std::string>> class_host;
  Point scroll;
  float blur = 0.0f;
  float aux = 0.0f;
  std::uint32_t state_word = 0;
  std::uint8_t focus = 0;
  std::uint8_t selected = 0;
  std::uint8_t exiting = 0;
  std::uint8_t inert = 0;
  bool hidden = false;
  std::uint32_t kind = 0;
  // The node's index in the runtime's list.
  std::uint32_t index = 0;
};

// The runtime's elements this frame, in tree order; nodes the motion
// scene does not know are left out, and unless `all` so are nodes with
// neither a key nor a label, which a trace never shows (a record's parent
// is then set only when its parent is in the list).
[[nodiscard]] std::vector<TraceElement> collect_trace_elements(const Runtime& runtime,
                                                               bool all = true);

// The element of the node at `index` alone, its parent left unset; none
// for a node the motion scene does not know.
[[nodiscard]] std::optional<TraceElement> collect_trace_element(const Runtime& runtime,
                                                                std::uint32_t index);

// Whether node `index` is a childless node that draws nothing: no text, no
// decoration, no visual.
[[nodiscard]] bool paints_nothing(std::span<const RetainedNode> nodes, std::size_t index);

struct MotionTrack {
  // The owner node's path, or "node:" and its number without a node.
  std::string owner;
  std::string channel;
  bool gpu = false;
  friend auto operator<=>(const MotionTrack&, const MotionTrack&) = default;
};

// The tracks that moved this frame, sorted, without repeats.
[[nodiscard]] std::vector<MotionTrack> collect_motion_tracks(const Runtime& runtime);

}  // namespace tarn
