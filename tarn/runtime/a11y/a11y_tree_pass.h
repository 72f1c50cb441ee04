#pragma once

#include "tarn/runtime/a11y/a11y_plan.h"

namespace tarn {

struct A11yInputs;

// Which elements get a node, where each hangs, their stamps and the focus.
[[nodiscard]] A11yPlan a11y_tree_pass(const A11yInputs& in);

}  // namespace tarn
