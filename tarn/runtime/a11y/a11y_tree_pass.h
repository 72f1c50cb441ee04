#pragma once

#include <cstdint>
#include <optional>

#include "tarn/runtime/a11y/a11y_plan.h"

namespace tarn {

struct A11yInputs;
struct RetainedNode;

// Which elements get a node, where each hangs, their stamps and the focus.
[[nodiscard]] A11yPlan a11y_tree_pass(const A11yInputs& in);

// A child's placement from its parent's: a scrolling parent clips it to
// its box and shifts it by its scroll offset.
void narrow_to_parent(const A11yInputs& in, const RetainedNode& parent, A11yPlacement& p);

// An element's placement made again from its ancestors, as the tree pass
// would, without walking the tree.
[[nodiscard]] A11yPlacement placement_of(const A11yInputs& in, std::uint32_t index);

// The row index of a keyed element in the virtual list its parent stacks.
[[nodiscard]] std::optional<std::uint64_t> virtual_row_index(const A11yInputs& in,
                                                             std::uint32_t index);

}  // namespace tarn
