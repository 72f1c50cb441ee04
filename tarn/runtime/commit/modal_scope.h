#pragma once

// While a modal element is open, input and focus reach only what lies
// inside its scope: the modal itself, everything drawn above it, what is
// anchored into it, and the window's caption bar.

#include <cstdint>
#include <optional>
#include <vector>

namespace tarn {

struct MotionState;
struct ModalRecord;
struct PaintState;
struct RetainedNode;
struct RetainedTree;

struct ModalScope {
  // One byte per node, 1 inside.
  std::vector<std::uint8_t> mask;
  std::uint32_t root = 0;
};

// Whether the element declares itself modal.
[[nodiscard]] bool declares_modal(const RetainedNode& node);

// The scope of the last modal element in tree order that is not leaving
// and whose whole ancestor chain is present; none without one.
[[nodiscard]] std::optional<ModalScope> modal_scope(const RetainedTree& tree,
                                                    const MotionState& motion,
                                                    const PaintState& paint);

// Stores the scope as the mask input reads and the root focus is trapped in.
void store_modal_scope(ModalRecord& modal, std::optional<ModalScope> scope);

}  // namespace tarn
