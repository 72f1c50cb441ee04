#pragma once

#include <cstdint>
#include <optional>

#include "tarn/runtime/a11y/a11y_plan.h"

namespace tarn {

struct A11yInputs;

// Which elements get a node, where each hangs, their stamps and the focus.
[[nodiscard]] A11yPlan a11y_tree_pass(const A11yInputs& in);

// The row index of a keyed element in the virtual list its parent stacks.
[[nodiscard]] std::optional<std::uint64_t> virtual_row_index(const A11yInputs& in,
                                                             std::uint32_t index);

}  // namespace tarn
