#pragma once

// The application the window benches open: a 1200 × 800 runtime with the
// system's fonts, building the history-shaped tree.

#include <memory>

#include "bench/history_tree.h"
#include "tarn/runtime/app_hooks.h"

namespace bench {

[[nodiscard]] std::unique_ptr<tarn::AppHooks> history_hooks(HistoryApp& app);

}  // namespace bench
