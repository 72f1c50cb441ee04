#pragma once

#include <cstdint>
#include <optional>

#include "tarn-core/shape.h"

// The per-element hover test the hover styling runs.
namespace tarn {

struct FocusRecord;
struct HitCx;
struct RetainedTree;

// The element holding keyboard focus while focus shows; none while it
// does not. Looked up once a styling pass, not once an element.
struct ShownFocus {
  std::optional<std::uint32_t> index;
};

[[nodiscard]] ShownFocus shown_focus(const RetainedTree& tree, const FocusRecord& focus);

// Whether the node takes hover now: the pointer at `at` hits it, or focus
// shows on the node or on an element inside it, unless the node draws a
// focus marker of its own. Never for a node that is leaving, detached or
// outside an active modal scope. Asked of the nodes that show hover.
[[nodiscard]] bool hover_entry_at(const HitCx& hit, const ShownFocus& focus, std::uint32_t index,
                                  std::optional<Point> at);
// Whether focus shows on the node or on an element inside it.
[[nodiscard]] bool focus_shown_within(const RetainedTree& tree, const ShownFocus& focus,
                                      std::uint32_t index);

}  // namespace tarn
