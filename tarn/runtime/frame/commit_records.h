#pragma once

#include "tarn/runtime/commit/apply.h"
#include "tarn/runtime/commit/relayout.h"

namespace tarn {

class Runtime;

// The runtime's records that a commit's apply step turns over.
[[nodiscard]] commit::ApplyCx apply_records(Runtime& rt);

// The runtime's records that a relayout without the view works on.
[[nodiscard]] commit::RelayoutCx relayout_records(Runtime& rt);

}  // namespace tarn
